// The Save dialog: the names it takes, answered through the modal-answer
// seam, and shown for real on Qt's offscreen platform with the test playing
// the person at it with keys and clicks.

#include "dialogs/save_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include "list_filled.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/application.h"
#include "os/machine.h"
#include "dialogs/save_name.h"
#include "temp_root.h"

namespace pel::dialogs {
namespace {

using pel::test::TempRoot;

// Everything here is static because Qt refers to argc and argv for as long as the application
// lives, and a process can have one application object. The first call builds it, later calls
// return the same one, and it is never deleted.
Application& app() {
  static int argc = 1;
  static char name[] = "save_dialog_test";
  static char* argv[] = {name, nullptr};
  static Application* a = new Application(argc, argv, "uitest", "UI Test");
  return *a;
}

// Pairs of caption and pattern, split by bars. The dialog's filter index counts these pairs from 1
// while the type combo counts from 0, so filter index 2 is combo row 1, All Files.
const char* const TextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// C:\docs with a file in it; the process starts in C:\docs.
class SaveDialogTest : public ::testing::Test {
 protected:
  // The application has to exist before a dialog is made. a.txt is the existing file behind the
  // replace questions, and notes.ini shows up only when the type or pattern lets it. The folder
  // behind E: is named but never made, which gives the tests a drive without a medium.
  void SetUp() override {
    app();
    root.writeFile(root.host("drive_c/docs/a.txt"), "x");
    root.writeFile(root.host("drive_c/docs/notes.ini"), "x");
    root.makeFolder(root.host("drive_c/docs/Reports"));
    root.makeFolder(root.host("drive_c/other"));
    root.addDrive('E', root.host("no_medium"));
    root.enter(root.host("drive_c/docs"));
  }
  // The environment belongs to the whole process, so a script left set would reach the next test,
  // and the tests that show the dialog for real need it unset.
  void TearDown() override {
    ::unsetenv("PELMORA_UI_SCRIPT");
    ::unsetenv("PELMORA_UI_LOG");
  }

  // Points the seam at files of the test: these answers, and a log.
  void script(const std::vector<std::string>& lines) {
    // Both paths lie in the fixture's own temporary folder, which goes with it. The answers file
    // is cut and rewritten at each call, but the log is left as it is, so a test that counts log
    // lines has to remove it first.
    scriptPath = dir.filePath("answers").toStdString();
    logPath = dir.filePath("log").toStdString();
    std::ofstream out(scriptPath, std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
    ::setenv("PELMORA_UI_SCRIPT", scriptPath.c_str(), 1);
    ::setenv("PELMORA_UI_LOG", logPath.c_str(), 1);
  }
  // A log that was never written reads as no lines, not as an error.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    std::ifstream in(logPath);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Gives the text with its line ends, so one untouched answer 6 comes back as "6\n". The seam
  // takes the lines it uses out of the file, which makes this the measure of how many a dialog
  // used. An empty or missing file gives "".
  std::string scriptLeft() const {
    std::ifstream in(scriptPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempRoot root;
  QTemporaryDir dir;
  std::string scriptPath;
  std::string logPath;
};

// The seam takes one line for each name it tries. A refused name moves on to the next line; an
// accepted name, an empty line or the end of the script ends the dialog.
TEST_F(SaveDialogTest, ScriptedAnswers) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    int flags;
    const char* initDir;
    const char* answer;
    const char* left;  // what the script holds afterwards
  };
  // For example, under 2048 C:\nope\x.txt is refused, so the second line, C:\docs\y.txt, is the
  // answer and nothing is left. In the 4096 row A.TXT is found although the disk has a.txt, and
  // the answer keeps the letters as typed.
  const Row rows[] = {
      {"a full path", {"C:\\docs\\new.txt", "6"}, 0, "", "C:\\docs\\new.txt", "6\n"},
      {"a name from the initial directory", {"letter"}, 0, "C:\\other", "C:\\other\\letter", ""},
      {"a name from the current directory", {"letter.txt"}, 0, "", "C:\\docs\\letter.txt", ""},
      {"an empty line cancels", {"", "C:\\docs\\x.txt"}, 0, "", "", "C:\\docs\\x.txt\n"},
      {"no line left cancels", {}, 0, "", "", ""},
      {"an existing file, asked before replacing", {"C:\\docs\\a.txt"}, 2, "", "C:\\docs\\a.txt", ""},
      {"a missing folder is refused under 2048", {"C:\\nope\\x.txt", "C:\\docs\\y.txt"}, 2048, "",
       "C:\\docs\\y.txt", ""},
      {"a missing folder without 2048", {"C:\\nope\\x.txt"}, 0, "", "C:\\nope\\x.txt", ""},
      {"a missing file is refused under 4096", {"C:\\docs\\b.txt", "C:\\docs\\A.TXT"}, 4096, "",
       "C:\\docs\\A.TXT", ""},
      {"a missing drive is refused", {"Q:\\x.txt", ""}, 0, "", "", ""},
  };
  for (const Row& r : rows) {
    script(r.lines);
    SaveDialog d;
    // Without NoChangeDir an accepted name would move the current directory. The second row would
    // leave C:\other current, and letter.txt in the third would no longer come out as
    // C:\docs\letter.txt.
    d.setFlags(r.flags | save::NoChangeDir);
    d.setInitDir(r.initDir);
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    // The property follows the return value, on a cancel too, where both are empty.
    EXPECT_EQ(d.fileName(), r.answer) << r.name;
    EXPECT_EQ(scriptLeft(), r.left) << r.name;
  }
}

// A scripted dialog leaves one JSON line in the log, with backslashes doubled. The flags are
// logged as their sum, 2 + 4 + 2048 = 2054, and an empty title is logged as the "Save As" that
// stands in for it.
TEST_F(SaveDialogTest, LogLine) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    const char* title;
    const char* expected;
  };
  const Row rows[] = {
      {"chosen", {"C:\\docs\\x.txt"}, "Save Document",
       R"({"kind":"savedialog","program":"uitest","title":"Save Document","initdir":"C:\\docs",)"
       R"("filter":"Text Files (*.txt)|*.txt|All Files (*.*)|*.*","flags":2054,"answer":"C:\\docs\\x.txt"})"},
      {"cancelled, with the classic title", {""}, "",
       R"({"kind":"savedialog","program":"uitest","title":"Save As","initdir":"C:\\docs",)"
       R"("filter":"Text Files (*.txt)|*.txt|All Files (*.*)|*.*","flags":2054,"answer":""})"},
  };
  for (const Row& r : rows) {
    script(r.lines);
    // script() does not clear the log, so without this the second row would find the first row's
    // line as well.
    std::remove(logPath.c_str());
    SaveDialog d;
    d.setFlags(save::OverwritePrompt | save::HideReadOnly | save::PathMustExist);
    d.setDialogTitle(r.title);
    d.setFilter(TextFilter);
    d.setInitDir("C:\\docs");
    (void)d.showSave();
    EXPECT_EQ(logLines(), std::vector<std::string>{r.expected}) << r.name;
  }
}

// The answer lies on another drive than the current one, so the test sees both the drive and the
// folder change, or both stay.
TEST_F(SaveDialogTest, OkMakesTheFoldersDriveAndFolderCurrentUnlessFlag8) {
  root.makeFolder(root.host("disk_d/Work"));
  root.addDrive('D', root.host("disk_d"));
  struct Row {
    const char* name;
    int flags;
    const char* answer;
    const char* curDir;
  };
  const Row rows[] = {
      {"OK", 0, "D:\\Work\\x.txt", "D:\\Work"},
      {"OK under flag 8", save::NoChangeDir, "D:\\Work\\x.txt", "C:\\docs"},
      {"Cancel", 0, "", "C:\\docs"},
  };
  for (const Row& r : rows) {
    // The first row leaves D:\Work current. Each row has to start from C:\docs again, or the flag
    // 8 and Cancel rows would find D:\Work without having moved there.
    ASSERT_TRUE(machine::chDrive("C:"));
    ASSERT_TRUE(machine::chDir("C:\\docs"));
    // The Cancel row's empty answer becomes an empty line in the script, which is what cancels.
    script({r.answer});
    SaveDialog d;
    d.setFlags(r.flags);
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(machine::curDir(), r.curDir) << r.name;
  }
}


// Calls checkSaveName directly, with no dialog and no script, so the verdict, path and message of
// a typed name can be checked apart from the widgets.
TEST_F(SaveDialogTest, TypedNames) {
  using Kind = SaveName::Kind;
  struct Row {
    const char* typed;
    int flags;
    Kind kind;
    const char* path;     // or the pattern's folder
    const char* message;  // how the message or question begins ("" none)
  };
  const int all = save::OverwritePrompt | save::HideReadOnly | save::PathMustExist;
  const Row rows[] = {
      {"new.txt", all, Kind::Chosen, "C:\\docs\\new.txt", ""},
      {"a long name with blanks.text", all, Kind::Chosen, "C:\\docs\\a long name with blanks.text", ""},
      {"plain", all, Kind::Chosen, "C:\\docs\\plain", ""},
      {"c:\\x.txt", all, Kind::Chosen, "C:\\x.txt", ""},
      {"..\\y.txt", all, Kind::Chosen, "C:\\y.txt", ""},
      {"\\z.txt", all, Kind::Chosen, "C:\\z.txt", ""},
      {"Reports\\r.txt", all, Kind::Chosen, "C:\\docs\\Reports\\r.txt", ""},
      {"..\\OTHER\\o.txt", all, Kind::Chosen, "C:\\OTHER\\o.txt", ""},
      {"A.TXT", all, Kind::Ask, "C:\\docs\\A.TXT", "C:\\docs\\A.TXT already exists.\nDo you want to replace it?"},
      {"a.txt", 0, Kind::Chosen, "C:\\docs\\a.txt", ""},
      {"nope\\x.txt", all, Kind::Refused, "", "C:\\docs\\nope\\x.txt\nPath does not exist."},
      {"nope\\x.txt", 0, Kind::Chosen, "C:\\docs\\nope\\x.txt", ""},
      {"nope\\", 0, Kind::Refused, "", "C:\\docs\\nope\nPath does not exist."},
      {"q:\\x.txt", 0, Kind::Refused, "", "Q:\\x.txt\nPath does not exist."},
      {"e:\\x.txt", 0, Kind::Refused, "", "e:\\ is not accessible.\n\nThe device is not ready."},
      {"a|b.txt", all, Kind::Refused, "", "a|b.txt\nThe filename is not valid."},
      {"b.txt", save::FileMustExist, Kind::Refused, "", "C:\\docs\\b.txt\nFile not found."},
      {"Reports", all, Kind::Folder, "C:\\docs\\Reports", ""},
      {"..", all, Kind::Folder, "C:\\", ""},
      {"*.ini", all, Kind::Pattern, "C:\\docs", ""},
      {"..\\other\\*.*", all, Kind::Pattern, "C:\\other", ""},
      {"nope\\*.txt", all, Kind::Refused, "", "C:\\docs\\nope\nPath does not exist."},
      // A DOS name drops its trailing dots and blanks.
      {"trail.txt.", all, Kind::Chosen, "C:\\docs\\trail.txt", ""},
      {"trail.txt . .", all, Kind::Chosen, "C:\\docs\\trail.txt", ""},
      {"a.txt.", all, Kind::Ask, "C:\\docs\\a.txt", "C:\\docs\\a.txt already exists."},
      {"Reports.", all, Kind::Folder, "C:\\docs\\Reports", ""},
      {"...", all, Kind::Refused, "", "...\nThe filename is not valid."},
  };
  const dospath::FullPath docs{'C', {"docs"}};
  for (const Row& r : rows) {
    const SaveName got = checkSaveName(r.typed, docs, r.flags);
    EXPECT_EQ(got.kind, r.kind) << r.typed;
    // A refused name has no path worth comparing; those rows hold "" as a filler.
    if (r.kind != Kind::Refused) {
      EXPECT_EQ(got.path, r.path) << r.typed;
    }
    EXPECT_TRUE(got.message.starts_with(r.message)) << r.typed << ": " << got.message;
    // Any text starts with "", so the check above passes for a row without a message whatever was
    // said. This one makes sure nothing was.
    if (!*r.message) {
      EXPECT_EQ(got.message, "") << r.typed;
    }
  }
}

// --- the dialog shown, played by the test -----------------------------------

QWidget* shownDialog() {
  // Looks afresh at each call, because the dialog comes and goes during a test. The visibility
  // check matters since a closed dialog can still exist as a widget.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("SaveDialog") && w->isVisible()) return w;
  }
  return nullptr;
}

// Null when no dialog is showing or it has no child of that type and name. Callers that use the
// result unchecked count on the dialog being open.
template <typename T>
T* part(const char* name) {
  QWidget* d = shownDialog();
  return d ? d->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// A list's view fills once its window's first reading of the folder is done
// (the view says so by its "pelmoraReading" property): the rows are taken
// after that.
QListView* listPart(const char* name) {
  auto* view = part<QListView>(name);
  if (view) EXPECT_TRUE(pel::test::waitForList(view)) << name << ": the folder was never read";
  return view;
}

// Reads the shown text of the rows from top to bottom, after listPart has waited for the folder. A
// missing list gives the same empty result as a list without rows.
std::vector<std::string> rowsOf(const char* list) {
  std::vector<std::string> out;
  if (auto* view = listPart(list)) {
    for (int i = 0; i < view->model()->rowCount(); ++i) {
      out.push_back(view->model()->index(i, 0).data().toString().toStdString());
    }
  }
  return out;
}

// "(none)" tells a missing label from one that is there but empty.
std::string textOf(const char* label) {
  auto* l = part<QLabel>(label);
  return l ? l->text().toStdString() : std::string("(none)");
}

// Answers the dialog's message boxes as they show, by the caption of a
// button, and keeps what they said. With no answer left a box is answered by
// its first button and the test fails.
class Boxes : public QObject {
 public:
  // A filter on the application sees the events of all its widgets, so boxes are caught without
  // knowing who opens them. Build this before showSave(), which does not return until the dialog
  // has closed.
  explicit Boxes(std::vector<QString> answers) : m_answers(std::move(answers)) { qApp->installEventFilter(this); }
  ~Boxes() override { qApp->removeEventFilter(this); }
  std::vector<std::string> said;
  std::vector<std::string> titles;

 protected:
  // Returns false throughout, so the box still gets its Show event; the filter only takes note of
  // it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Show || watched->objectName() != QLatin1String("pelmoraMessageBox")) return false;
    auto* box = static_cast<QWidget*>(watched);
    // The click waits for the next turn of the event loop, since at the Show event the box is not
    // yet ready to be answered. With the box as context, the call is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, box, [this, box] {
      said.push_back(box->findChild<QLabel*>(QStringLiteral("text"))->text().toStdString());
      titles.push_back(box->windowTitle().toStdString());
      QString wanted;
      if (m_next < m_answers.size()) {
        wanted = m_answers[m_next++];
      } else {
        ADD_FAILURE() << "a box nobody expected: " << said.back();
      }
      const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
      for (QPushButton* b : buttons) {
        // Captions carry an ampersand before their underlined letter, so "&Yes" has to lose it to
        // match "Yes". text() returns a copy, and the button keeps its caption. An empty wanted
        // matches the first button.
        if (wanted.isEmpty() || b->text().remove(QLatin1Char('&')) == wanted) {
          b->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << wanted.toStdString();
      // Some button has to be pressed even after the failure, or the box would stay up and
      // showSave() would never return.
      buttons.front()->click();
    });
    return false;
  }

 private:
  std::vector<QString> m_answers;
  // The place of the next answer. Answers left unused raise no failure here; a test that minds
  // compares said with what it expected.
  std::size_t m_next = 0;
};

// Plays the person at the dialog once it shows; `act` ends with the dialog
// closed (a Save that took, Cancel, Escape); if it does not, Escape closes it.
void whenShown(std::function<void()> act) {
  // Call this before showSave(): the timer fires inside the event loop that the dialog runs. The
  // action is copied into the timer, but what it captures by reference must outlive the dialog,
  // which holds while showSave() is called in the same scope.
  QTimer::singleShot(0, [act] {
    if (!shownDialog()) {
      ADD_FAILURE() << "no Save dialog is showing";
      return;
    }
    // The application has no focus widget until one of its windows is active, and the actions send
    // their keys there.
    if (!QTest::qWaitForWindowActive(shownDialog())) ADD_FAILURE() << "the dialog is not the active window";
    act();
    if (QWidget* still = shownDialog()) {
      ADD_FAILURE() << "the dialog is still showing";
      QTest::keyClick(still, Qt::Key_Escape);
    }
  });
}

void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // After a box the dialog is the active window again.
  if (QWidget* d = shownDialog()) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  }
  // The key goes to the widget with the focus rather than to the dialog, as it would from a
  // keyboard. Read it after the wait above, because a box that has just closed may have taken the
  // focus with it.
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, k, mods);
}

// Types into File name, over what it holds, and presses Enter.
void typeAndEnter(const QString& name) {
  auto* edit = part<QLineEdit>("Text1");
  ASSERT_NE(edit, nullptr);
  // After a box the dialog is the active window again.
  ASSERT_TRUE(QTest::qWaitForWindowActive(shownDialog()));
  ASSERT_TRUE(edit->hasFocus()) << "File name has the focus";
  // The selection makes the first typed letter replace the old text. With an empty name nothing is
  // typed, so the field keeps what it held and Enter acts on that.
  edit->selectAll();
  QTest::keyClicks(edit, name);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The widgets are read while the dialog is up and compared after it has closed. The action ends
// with Escape, so the answer is empty.
TEST_F(SaveDialogTest, ShownDialogOpensAsToldInDosPaths) {
  SaveDialog d;
  d.setFlags(2054);
  d.setDialogTitle("Store Under");
  d.setFilter(TextFilter);
  d.setFilterIndex(1);
  d.setInitDir("C:\\docs");
  std::string title, folder, focus;
  std::vector<std::string> types, folders, files, allFiles;
  int typeShown = -1;
  bool readOnlyBox = true;
  whenShown([&] {
    title = shownDialog()->windowTitle().toStdString();
    folder = textOf("lblFolder");
    auto* combo = part<QComboBox>("Combo1");
    for (int i = 0; i < combo->count(); ++i) types.push_back(combo->itemText(i).toStdString());
    typeShown = combo->currentIndex();
    folders = rowsOf("Dir1");
    files = rowsOf("File1");
    combo->setCurrentIndex(1);  // the person picks All Files
    allFiles = rowsOf("File1");
    // Flag 4 within 2054 hides the read-only box, so no check box of any name may be found.
    readOnlyBox = shownDialog()->findChild<QCheckBox*>() != nullptr;
    focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
    key(Qt::Key_Escape);
  });
  EXPECT_EQ(d.showSave(), "");
  EXPECT_EQ(title, "Store Under");
  EXPECT_EQ(folder, "c:\\docs");
  EXPECT_EQ(types, (std::vector<std::string>{"Text Files (*.txt)", "All Files (*.*)"}));
  EXPECT_EQ(typeShown, 0);
  // The folder list holds the path from the drive's root down to the open folder, then that
  // folder's subfolders.
  EXPECT_EQ(folders, (std::vector<std::string>{"c:\\", "docs", "Reports"}));
  EXPECT_EQ(files, std::vector<std::string>{"a.txt"}) << "the text files of the folder";
  EXPECT_EQ(allFiles, (std::vector<std::string>{"a.txt", "notes.ini"}));
  EXPECT_FALSE(readOnlyBox);
  EXPECT_EQ(focus, "Text1") << "the focus starts in File name";
}

// One dialog takes several names in a row: an opened folder, a refused name, a "No" to the replace
// question and an empty name all leave it open for the next.
TEST_F(SaveDialogTest, ShownDialogTakesTypedNames) {
  struct Row {
    const char* name;
    std::vector<QString> typed;  // each followed by Enter
    std::vector<QString> answers;  // to the boxes, in order
    const char* answer;
    std::vector<std::string> boxes;  // how each box began
  };
  // In the folder row, Reports and Enter open C:\docs\Reports, so in.txt is then taken from there.
  // In the row answered "No", a.txt raises one box, the dialog stays, and b.txt is new and closes
  // it without another.
  const Row rows[] = {
      {"a new name", {"new.txt"}, {}, "C:\\docs\\new.txt", {}},
      {"blanks and a long name, outer blanks dropped", {"  my long letter name.txt  "}, {},
       "C:\\docs\\my long letter name.txt", {}},
      {"a typed DOS path", {"c:\\x.txt"}, {}, "C:\\x.txt", {}},
      {"a relative DOS path", {"..\\y.txt"}, {}, "C:\\y.txt", {}},
      {"a folder opens, then a name in it", {"Reports", "in.txt"}, {}, "C:\\docs\\Reports\\in.txt", {}},
      {"an existing file, replaced", {"a.txt"}, {"Yes"}, "C:\\docs\\a.txt",
       {"C:\\docs\\a.txt already exists.\nDo you want to replace it?"}},
      {"an existing file, not replaced, then another name", {"a.txt", "b.txt"}, {"No"}, "C:\\docs\\b.txt",
       {"C:\\docs\\a.txt already exists."}},
      {"a missing folder refused, then a name", {"nope\\x.txt", "kept.txt"}, {"OK"}, "C:\\docs\\kept.txt",
       {"C:\\docs\\nope\\x.txt\nPath does not exist."}},
      {"an empty name does nothing", {"", "e.txt"}, {}, "C:\\docs\\e.txt", {}},
  };
  for (const Row& r : rows) {
    Boxes boxes(r.answers);
    SaveDialog d;
    d.setFlags(2054 | save::NoChangeDir);
    d.setDialogTitle("Store Under");
    d.setFilter(TextFilter);
    d.setInitDir("C:\\docs");
    whenShown([&] {
      // Enter on a name that raises a box comes back after Boxes has answered it, so the loop can
      // type the next name straight away. Had a name closed the dialog too early, the next
      // typeAndEnter would fail for want of the field.
      for (const QString& t : r.typed) typeAndEnter(t);
    });
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    // Has to stop the test on a mismatch, since the loop below indexes said and titles by the
    // expected count.
    ASSERT_EQ(boxes.said.size(), r.boxes.size()) << r.name;
    for (std::size_t i = 0; i < r.boxes.size(); ++i) {
      EXPECT_TRUE(boxes.said[i].starts_with(r.boxes[i])) << r.name << ": " << boxes.said[i];
      EXPECT_EQ(boxes.titles[i], "Store Under") << r.name;
    }
  }
}

TEST_F(SaveDialogTest, ShownDialogKeysAndClicks) {
  struct Row {
    const char* name;
    std::function<void()> act;
    const char* answer;
    int filterIndex;
    // The default lets rows that expect no box leave this out.
    std::vector<QString> boxAnswers = {};
  };
  // Lives outside the rows because the Tab row fills it through a reference and it is compared
  // after the loop.
  std::vector<std::string> tabs;
  const Row rows[] = {
      {"Escape cancels", [] { key(Qt::Key_Escape); }, "", 1},
      {"Cancel cancels", [] { part<QPushButton>("cmdCancel")->click(); }, "", 1},
      {"the close box cancels", [] { shownDialog()->close(); }, "", 1},
      {"Enter on Cancel cancels",
       [] {
         // A name is typed first so that Enter would have something to save; the empty answer then
         // shows that it pressed Cancel and not the default Save.
         QTest::keyClicks(QApplication::focusWidget(), "x.txt");
         part<QPushButton>("cmdCancel")->setFocus();
         key(Qt::Key_Return);
       },
       "", 1},
      {"Save saves",
       [] {
         QTest::keyClicks(QApplication::focusWidget(), "s.txt");
         part<QPushButton>("cmdSave")->click();
       },
       "C:\\docs\\s.txt", 1},
      {"Alt+S saves",
       [] {
         QTest::keyClicks(QApplication::focusWidget(), "s.txt");
         key(Qt::Key_S, Qt::AltModifier);
       },
       "C:\\docs\\s.txt", 1},
      {"Tab goes name, type, Save, Cancel, drive, folders, files and round",
       [&tabs] {
         // The focus starts in File name and the dialog has seven stops, so the seventh Tab must
         // land on Text1 again.
         for (int i = 0; i < 7; ++i) {
           key(Qt::Key_Tab);
           tabs.push_back(QApplication::focusWidget()->objectName().toStdString());
         }
         key(Qt::Key_Escape);
       },
       "", 1},
      {"a click on a file names it, Enter saves it",
       [] {
         auto* files = listPart("File1");
         // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
         // list itself.
         QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(files->model()->index(0, 0)).center());
         EXPECT_EQ(part<QLineEdit>("Text1")->text().toStdString(), "a.txt");
         key(Qt::Key_Return);
       },
       "C:\\docs\\a.txt", 1, {"Yes"}},
      {"a double-click on a file saves it, of the type chosen",
       [] {
         part<QComboBox>("Combo1")->setCurrentIndex(1);
         auto* files = listPart("File1");
         // All Files lists a.txt and then notes.ini, so row 1 is notes.ini. Picking that type is
         // also why this row ends with filter index 2.
         const QPoint at = files->visualRect(files->model()->index(1, 0)).center();
         QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
       },
       "C:\\docs\\notes.ini", 2, {"Yes"}},
      {"a folder opened in the folder list",
       [] {
         auto* dirs = listPart("Dir1");
         dirs->setFocus();
         key(Qt::Key_End);  // Reports
         key(Qt::Key_Return);
         EXPECT_EQ(textOf("lblFolder"), "c:\\docs\\Reports");
         // The keys that follow go to whatever has the focus, which the folder list still holds.
         part<QLineEdit>("Text1")->setFocus();
         QTest::keyClicks(QApplication::focusWidget(), "r.txt");
         key(Qt::Key_Return);
       },
       "C:\\docs\\Reports\\r.txt", 1},
      {"a typed pattern lists its files",
       [] {
         // A pattern leaves the dialog open and overrules the chosen type: notes.ini is listed
         // although the type is still Text Files. The name typed next need not match either.
         typeAndEnter("*.ini");
         EXPECT_EQ(rowsOf("File1"), std::vector<std::string>{"notes.ini"});
         typeAndEnter("n.ini");
       },
       "C:\\docs\\n.ini", 1},
  };
  for (const Row& r : rows) {
    Boxes boxes(r.boxAnswers);
    SaveDialog d;
    d.setFlags(2054 | save::NoChangeDir);
    d.setFilter(TextFilter);
    d.setInitDir("C:\\docs");
    whenShown(r.act);
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(d.filterIndex(), r.filterIndex) << r.name;
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"Combo1", "cmdSave", "cmdCancel", "Drive1", "Dir1", "File1", "Text1"}));
}

// Names a DOS name cannot hold show as the disk spells them (a"b.txt, not
// its carrier U+F722), a name that really holds U+F722 as itself; a click or
// the name typed so chooses that very file.
TEST_F(SaveDialogTest, ShownDialogShowsNamesAsTheDiskSpellsThem) {
  const std::string quote = "a\"b.txt";
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  const std::string realPua = "a\xEF\x9C\xA2" "b.txt";  // U+F722 in the name itself
  root.writeFile(root.host("drive_c/odd/" + quote), "q");
  root.writeFile(root.host("drive_c/odd/" + realPua), "p");
  root.makeFolder(root.host("drive_c/odd/q\"f"));
  // The DOS spelling carries the quote, byte 22 hex, as U+F722, which is F700 + 22.
  const std::string quoteDos = "C:\\odd\\a\xEF\x9C\xA2" "b.txt";
  // A real U+F722 is the UTF-8 bytes EF 9C A2, and each is carried by itself as U+F7EF, U+F79C and
  // U+F7A2. So the two files keep different DOS names.
  const std::string realPuaDos = "C:\\odd\\a\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2" "b.txt";
  auto clickFile = [](int row) {
    auto* files = listPart("File1");
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(files->model()->index(row, 0)).center());
  };
  struct Row {
    const char* name;
    std::function<void()> act;
    std::string named;  // what File name shows before Enter
    std::string answer;
  };
  const Row rows[] = {
      {"a click on the quote's file", [&] { clickFile(0); }, quote, quoteDos},
      {"a click on the file with U+F722", [&] { clickFile(1); }, realPua, realPuaDos},
      {"the quote's name typed", [&] { QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(quote)); },
       quote, quoteDos},
  };
  for (const Row& r : rows) {
    Boxes boxes({"Yes"});
    SaveDialog d;
    d.setFlags(2054 | save::NoChangeDir);
    d.setFilter(TextFilter);
    d.setInitDir("C:\\odd");
    std::vector<std::string> files, folders;
    std::string named;
    whenShown([&] {
      files = rowsOf("File1");
      folders = rowsOf("Dir1");
      // The lists are read before the action and File name before Enter, since Enter closes the
      // dialog and the widgets can no longer be found.
      r.act();
      named = part<QLineEdit>("Text1")->text().toStdString();
      key(Qt::Key_Return);
    });
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(files, (std::vector<std::string>{quote, realPua})) << r.name;
    EXPECT_EQ(folders, (std::vector<std::string>{"c:\\", "odd", "q\"f"})) << r.name;
    EXPECT_EQ(named, r.named) << r.name;
    // Both names exist on disk, so the right file raises exactly one question. A name taken as new
    // would raise none.
    ASSERT_EQ(boxes.said.size(), 1u) << r.name << ": the replace question of that very file";
  }

  SaveDialog in;
  in.setFilter(TextFilter);
  // The folder is given in its DOS spelling, with the carrier, and the label must turn it back
  // into the quote.
  in.setInitDir("C:\\odd\\q\xEF\x9C\xA2" "f");
  std::string folder;
  whenShown([&] {
    folder = textOf("lblFolder");
    key(Qt::Key_Escape);
  });
  EXPECT_EQ(in.showSave(), "");
  EXPECT_EQ(folder, "c:\\odd\\q\"f") << "the folder label as the disk spells it";
}

TEST_F(SaveDialogTest, ShownDialogTellsADriveWithoutAMediumAndStays) {
  Boxes boxes({"OK"});
  SaveDialog d;
  d.setFlags(2054);
  d.setDialogTitle("Store Under");
  d.setInitDir("C:\\docs");
  std::string drive, folder;
  whenShown([&] {
    auto* drives = part<QComboBox>("Drive1");
    // The box comes up and is answered within this call, so the next lines already read the state
    // after it. If e: were not listed, findText would give -1 and no box would appear.
    drives->setCurrentIndex(drives->findText(QStringLiteral("e:")));
    drive = drives->currentText().toStdString();
    folder = textOf("lblFolder");
    key(Qt::Key_Escape);
  });
  EXPECT_EQ(d.showSave(), "");
  // Exactly one box: the return to c: raises none of its own.
  EXPECT_EQ(boxes.said, std::vector<std::string>{"e:\\ is not accessible.\n\nThe device is not ready."});
  EXPECT_EQ(drive, "c:") << "back on the folders' drive";
  EXPECT_EQ(folder, "c:\\docs");
}

}  // namespace
}  // namespace pel::dialogs
