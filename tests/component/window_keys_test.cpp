// A document window's keys in-process: the Start-menu entries they start
// (from the Start-menu folder, begun there; a missing one told in a box), the
// text box's own keys left to it, find with its next and previous, and files
// dropped onto the window.

#include <gtest/gtest.h>

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "command_form.h"
#include "editor.h"
#include "gui_support.h"
#include "os/clock.h"
#include "os/machine.h"
#include "ui/clipboard.h"
#include "temp_root.h"
#include "wait_for.h"

namespace {

using pel::test::ModalScript;
using pel::test::TempRoot;
using pelhost::CommandForm;
using pelhost::DocumentWindow;
using pelhost::Editor;

// Runs an Editor with its CommandForm in a temporary work folder and sends key and drop events to
// the text widget of a document window. open() writes a file and opens it by putting its path into
// the command box; press() then activates that window and sends the key. The programs that keys
// start are small shell scripts from standIn(), which append a line to a record file that
// started() reads back. Boxes are answered and recorded by the ModalScript, and the clock is set
// by hand so that the windows' stamps can be compared.
class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::guiApp();
    pel::clock::setTimeOfDayForTesting(10 * 3600);
    work = root.host("work");
    root.makeFolder(work);
    root.enter(work);
    // Named here but not made: a test that wants the folder fills it through standIn().
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    record = root.host("started.txt");
    editor = std::make_unique<Editor>("");
    form = std::make_unique<CommandForm>(*editor);
    form->form().show();
    editor->startUp();
  }
  void TearDown() override {
    // The form was given the editor by reference, so it goes first.
    form.reset();
    editor.reset();
    pel::clock::setTimeOfDayForTesting(std::nullopt);
  }

  // A window of its own on `text` (a file of the work folder).
  DocumentWindow& open(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the editor opens it.
    std::ofstream(work + "/" + name, std::ios::binary) << text;
    form->commandBox().setText(pel::machine::dosPath(work + "/" + name).text());
    DocumentWindow* w = nullptr;
    // Keeps the last window visited as the one just opened, which holds as long as forEachOpen
    // goes in the order of opening.
    editor->docs().forEachOpen([&](DocumentWindow& d) { w = &d; });
    EXPECT_NE(w, nullptr);
    return *w;
  }
  QPlainTextEdit* edit(DocumentWindow& w) { return qobject_cast<QPlainTextEdit*>(w.textBox().widget()); }
  // A key pressed in the window's text, as the user presses it.
  void press(DocumentWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* window = w.form().window();
    window->activateWindow();
    // Qt's shortcuts work in the active window, so the key waits until this one is active. A
    // failed ASSERT leaves press() but not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    edit(w)->setFocus();
    QTest::keyClick(edit(w), key, modifiers);
  }
  // A stand-in program that records its name, where it began and its window
  // style.
  void standIn(const std::string& path, const std::string& name) {
    // The name and the record's path stand in single quotes, so blanks in them are fine but a
    // single quote is not. Output is appended, so a program started twice leaves two lines.
    root.writeFile(path, "#!/bin/sh\nprintf '%s in %s style %s\\n' '" + name + "' \"$PWD\" \"$PELMORA_SHOW\" >> '" +
                             record + "'\n");
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  std::string started() { return root.readFile(record); }
  int selectionStart(DocumentWindow& w) { return edit(w)->textCursor().selectionStart(); }

  TempRoot root;
  ModalScript modal;
  std::string work;
  std::string startMenu;
  std::string record;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CommandForm> form;
};

TEST_F(WindowKeys, EachKeyStartsItsEntryFromTheStartMenuFolderBegunThere) {
  struct Row {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* file;
    const char* name;
    bool stampsTheWindow;  // acts on the most recent document
  };
  const std::vector<Row> rows = {
      {Qt::Key_S, Qt::ControlModifier, "save.exe", "save", true},
      {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "store under.exe", "store under", true},
      {Qt::Key_O, Qt::ControlModifier, "open.exe", "open", false},
      {Qt::Key_N, Qt::ControlModifier, "blank page.exe", "blank page", false},
      {Qt::Key_P, Qt::ControlModifier, "print.exe", "print", true},
  };
  for (const Row& row : rows) standIn(startMenu + "/" + row.file, row.name);
  DocumentWindow& older = open("a.txt", "first");
  // Five seconds on, so that b.txt gets a later stamp than a.txt and the window pressed below
  // starts as the older one.
  pel::clock::setTimeOfDayForTesting(10 * 3600 + 5);
  DocumentWindow& newer = open("b.txt", "second");
  ASSERT_GT(newer.lastUpdated(), older.lastUpdated());

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this the lines of earlier rows would stay, and the exact comparison below would
    // fail.
    std::remove(record.c_str());
    const int olderStamp = older.lastUpdated();
    press(older, row.key, row.modifiers);
    const std::string wanted = std::string(row.name) + " in " + startMenu + " style 1\n";
    // The program runs as a process of its own, so its line has to be waited for.
    ASSERT_TRUE(pel::test::waitFor([&] { return started() == wanted; })) << started();
    EXPECT_EQ(older.lastUpdated() > newer.lastUpdated(), row.stampsTheWindow)
        << "the window the key was pressed in is the most recent one for a document command";
    if (!row.stampsTheWindow) {
      EXPECT_EQ(older.lastUpdated(), olderStamp);
    }
    // Puts b.txt back on top, so the next row again starts with a.txt behind it.
    newer.stampMostRecent();
  }
  EXPECT_TRUE(modal.lines().empty()) << "no box";
  EXPECT_EQ(pel::machine::curDir(), pel::machine::dosPath(work).text()) << "the editor stays in its folder";
  EXPECT_EQ(older.text(), "first");
}

TEST_F(WindowKeys, AnEntryWithNoProgramSaysSoInABox) {
  // No Start-menu folder, and the test program's folder holds no print.exe.
  DocumentWindow& w = open("a.txt", "text");
  // Cleared here, the change flag speaks for the key press alone and not for the opening.
  w.clearChanged();
  press(w, Qt::Key_P, Qt::ControlModifier);
  const std::vector<std::string> lines = modal.lines();
  ASSERT_EQ(lines.size(), 1u);
  // The recorded line is JSON, so a backslash in the path shows as two. The match stops before the
  // install folder's own path.
  EXPECT_NE(lines[0].find(R"("text":"Pelmora cannot run print: there is no print.exe in the Start-menu folder )"
                          R"(C:\\WINDOWS\\startm~1\\Pelmora, and no print.exe in the install folder )"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(R"("title":"Pelmora")"), std::string::npos) << lines[0];
  EXPECT_EQ(w.text(), "text");
  EXPECT_FALSE(w.changed());
  EXPECT_TRUE(w.isOpen());
}

TEST_F(WindowKeys, TheTextBoxKeepsItsOwnKeys) {
  // The programs are all in place, so a key that started one by mistake would leave a line in the
  // record.
  for (const char* file : {"save.exe", "store under.exe", "open.exe", "blank page.exe", "print.exe"}) {
    standIn(startMenu + "/" + file, file);
  }
  DocumentWindow& w = open("a.txt", "");
  edit(w)->setFocus();
  QTest::keyClicks(edit(w), "abc");
  press(w, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(w.textBox().selText(), "abc") << "Ctrl+A selects all";
  press(w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(w.text(), "") << "Ctrl+X cuts";
  press(w, Qt::Key_V, Qt::ControlModifier);
  // Two pastes, so that one undo can be seen to take back just the last: abcabc becomes abc.
  press(w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(w.text(), "abcabc") << "Ctrl+V pastes";
  press(w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w.text(), "abc") << "Ctrl+Z undoes";
  press(w, Qt::Key_A, Qt::ControlModifier);
  press(w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(pel::ui::clipboardTextInProcess().value_or(""), "abc") << "Ctrl+C copies";
  QCoreApplication::processEvents();
  EXPECT_EQ(started(), "") << "none of them starts an entry";
}

TEST_F(WindowKeys, FindSelectsNextAndPreviousAndTouchesNothingElse) {
  DocumentWindow& w = open("a.txt", "one two\r\nOne three one");
  w.clearChanged();
  const int stamp = w.lastUpdated();
  // An hour on, so a new stamp taken while finding would differ from the one kept above.
  pel::clock::setTimeOfDayForTesting(11 * 3600);
  edit(w)->moveCursor(QTextCursor::Start);

  // The answer has to be ready before the key press, because the box is shown and answered within
  // it.
  modal.answerLines({"one"});
  press(w, Qt::Key_F, Qt::ControlModifier);
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int start;  // where the selection starts, in the document's positions (a break is one)
  };
  // "one two" then the break at 7, "One" at 8, "one" at 18.
  EXPECT_EQ(selectionStart(w), 0);
  const std::vector<Step> steps = {
      {Qt::Key_F3, Qt::NoModifier, 8},        // letter case ignored
      {Qt::Key_F3, Qt::NoModifier, 18},
      {Qt::Key_F3, Qt::NoModifier, 0},        // round past the end
      {Qt::Key_F3, Qt::ShiftModifier, 18},    // round past the start
      {Qt::Key_F3, Qt::ShiftModifier, 8},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    press(w, steps[i].key, steps[i].modifiers);
    EXPECT_EQ(selectionStart(w), steps[i].start) << "step " << i;
    // Steps 0 and 4 land on position 8, where the document has a capital: selText gives the
    // document's letters, not the word searched for.
    EXPECT_EQ(w.textBox().selText(), i == 0 || i == 4 ? "One" : "one") << "step " << i;
  }

  modal.answerLines({"four"});
  press(w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(selectionStart(w), 8) << "not found leaves the selection";
  const std::vector<std::string> lines = modal.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            R"({"kind":"inputbox","program":"pelhost","title":"Find","prompt":"Find what:","default":"",)"
            R"("answer":"one"})");
  EXPECT_NE(lines[1].find(R"("default":"one","answer":"four")"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(R"("title":"Pelmora","text":"Cannot find \"four\".","buttons":64)"), std::string::npos)
      << lines[2];

  // An empty answer stands for Cancel. The fourth line is this input box itself, with no message
  // after it.
  modal.answerLines({""});
  press(w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(selectionStart(w), 8) << "Cancel finds nothing";
  EXPECT_EQ(modal.lines().size(), 4u) << "and says nothing";

  EXPECT_EQ(w.text(), "one two\r\nOne three one");
  EXPECT_FALSE(w.changed()) << "the change flag is untouched";
  EXPECT_EQ(w.lastUpdated(), stamp) << "finding is no click";
}

TEST_F(WindowKeys, F3BeforeAnyFindAsksFirst) {
  DocumentWindow& w = open("a.txt", "abc abc");
  // From the end at 7 the match before starts at 4; a search forward would wrap round to 0.
  edit(w)->moveCursor(QTextCursor::End);
  modal.answerLines({"abc"});
  press(w, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(selectionStart(w), 4) << "Shift+F3 asks, then finds the one before";
  EXPECT_EQ(modal.lines().size(), 1u);
}

// A drop on the text, as the window system hands it over: the drag enters,
// then drops.
void drop(QPlainTextEdit* edit, QMimeData* data) {
  // Both events go to the viewport, which is where Qt's scroll areas take drags and drops. They
  // borrow the data, so it stays the caller's.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit->viewport(), &enter);
  QDropEvent e(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(edit->viewport(), &e);
}

TEST_F(WindowKeys, DroppedFilesOpenInWindowsOfTheirOwn) {
  DocumentWindow& w = open("a.txt", "kept");
  w.clearChanged();
  root.writeFile(work + "/b c.txt", "bee");
  root.writeFile(work + "/d.txt", "dee");
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(work + "/b c.txt")),
                 QUrl::fromLocalFile(QString::fromStdString(work + "/d.txt"))});
  // The drop carries text beside the files, so a paste by the text box would show in the first
  // window.
  files.setText("file://" + QString::fromStdString(work) + "/b%20c.txt");
  drop(edit(w), &files);
  EXPECT_EQ(editor->docs().at(2), nullptr) << "the files open once the drop is over";
  // The opening was put off until events are processed, which happens here. The files take 2 and 3
  // in the order of their URLs.
  QCoreApplication::processEvents();
  ASSERT_NE(editor->docs().at(2), nullptr);
  ASSERT_NE(editor->docs().at(3), nullptr);
  EXPECT_EQ(editor->docs().at(2)->caption(), pel::machine::dosPath(work + "/b c.txt").text());
  EXPECT_EQ(editor->docs().at(2)->text(), "bee");
  EXPECT_EQ(editor->docs().at(3)->text(), "dee");
  EXPECT_EQ(w.text(), "kept") << "nothing is pasted";
  EXPECT_FALSE(w.changed());

  // The same file once more: it opens again, as a window of its own.
  QMimeData again;
  again.setUrls({QUrl::fromLocalFile(QString::fromStdString(work + "/d.txt"))});
  drop(edit(w), &again);
  QCoreApplication::processEvents();
  // d.txt already has a window at 3; one more at 4 shows that the open window is not reused.
  ASSERT_NE(editor->docs().at(4), nullptr);
  EXPECT_EQ(editor->docs().at(4)->text(), "dee");
}

TEST_F(WindowKeys, DroppedTextIsStillInserted) {
  struct Row {
    const char* name;
    // A function that fills the data in place, since QMimeData is a QObject and cannot be copied
    // into a row.
    std::function<void(QMimeData&)> fill;
    const char* inserted;
    const char* file;
  };
  const std::vector<Row> rows = {
      {"plain text", [](QMimeData& d) { d.setText("typed"); }, "typed", "a.txt"},
      {"an address of another machine",
       [](QMimeData& d) {
         // This URL is no local file, so there is nothing to open and the text that goes with it
         // is inserted instead.
         d.setUrls({QUrl("https://example.org/a.txt")});
         d.setText("https://example.org/a.txt");
       },
       "https://example.org/a.txt", "b.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DocumentWindow& w = open(row.file, "");
    QMimeData data;
    row.fill(data);
    drop(edit(w), &data);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.text(), row.inserted);
    EXPECT_TRUE(w.changed());
  }
}

}  // namespace
