// The Save dialog: answered through the modal-answer seam, and shown for real
// on Qt's offscreen platform with the test playing the person at it.

#include "save_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "machine.h"
#include "temp_root.h"

namespace pel::ui {
namespace {

using pel::test::TempRoot;

// The first call builds the application and later calls return the same one, as Qt allows one per
// process. It is never deleted, and argc, name and argv are static so that they live as long as it
// does.
Application& app() {
  static int argc = 1;
  static char name[] = "save_dialog_test";
  static char* argv[] = {name, nullptr};
  static Application* a = new Application(argc, argv, "uitest", "UI Test");
  return *a;
}

// Descriptions and patterns alternate between the bars, so this text holds two filters.
const char* const TextFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// C:\docs with a file in it; the process starts in C:\docs.
class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application has to exist before a test builds a dialog.
    app();
    root.writeFile(root.host("drive_c/docs/a.txt"), "x");
    root.makeFolder(root.host("drive_c/other"));
    root.enter(root.host("drive_c/docs"));
  }
  void TearDown() override {
    ::unsetenv("PELMORA_UI_SCRIPT");
    ::unsetenv("PELMORA_UI_LOG");
  }

  // Points the seam at files of the test: these answers, and a log.
  void script(const std::vector<std::string>& lines) {
    scriptPath = dir.filePath("answers").toStdString();
    logPath = dir.filePath("log").toStdString();
    // Truncating drops answers left over from an earlier row. The stream closes when the function
    // returns, so the lines are on disk before a dialog asks for them.
    std::ofstream out(scriptPath, std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
    ::setenv("PELMORA_UI_SCRIPT", scriptPath.c_str(), 1);
    ::setenv("PELMORA_UI_LOG", logPath.c_str(), 1);
  }
  // A log that does not exist gives an empty list, not an error.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    std::ifstream in(logPath);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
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

TEST_F(SaveDialogTest, ScriptedAnswers) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    int flags;
    const char* initDir;
    const char* answer;
    // This shows how many lines were used: a refused path takes one and asks for the next, and a
    // cancel leaves the rest untouched.
    const char* left;  // what the script holds afterwards
  };
  // With flag 2048 the path in C:\nope is refused and the second line is taken; without it the
  // same path is accepted. "Q:\x.txt" is refused even with no flags, and the empty line after it
  // cancels. Under 4096 "A.TXT" counts as the existing a.txt, and the answer keeps the letter case
  // that was given.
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
    // Without this flag an accepted answer would move the current directory for the rows after it.
    // The second row chooses a file in C:\other, while the third expects a bare name to land in
    // C:\docs.
    d.setFlags(r.flags | save::NoChangeDir);
    d.setInitDir(r.initDir);
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(d.fileName(), r.answer) << r.name;
    EXPECT_EQ(scriptLeft(), r.left) << r.name;
  }
}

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
    // Log lines are appended and script() does not clear the file, so the line of the row before
    // would still be there and the comparison with a single line would fail.
    std::remove(logPath.c_str());
    SaveDialog d;
    // The three flags add up to the 2054 in the expected line: 2 + 4 + 2048.
    d.setFlags(save::OverwritePrompt | save::HideReadOnly | save::PathMustExist);
    d.setDialogTitle(r.title);
    d.setFilter(TextFilter);
    d.setInitDir("C:\\docs");
    (void)d.showSave();
    EXPECT_EQ(logLines(), std::vector<std::string>{r.expected}) << r.name;
  }
}

TEST_F(SaveDialogTest, OkMakesTheFoldersDriveAndFolderCurrentUnlessFlag8) {
  root.makeFolder(root.host("disk_d/Work"));
  // The drive needs its host folder in place, so that the answer D:\Work\x.txt has somewhere to
  // lead.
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
    // The first row leaves D:\Work current, so both the drive and C:'s directory are set again
    // before each row. An assertion stops the test if that fails, as the later comparisons would
    // mean nothing.
    ASSERT_TRUE(machine::chDrive("C:"));
    ASSERT_TRUE(machine::chDir("C:\\docs"));
    // For the Cancel row this writes an empty line, which the dialog takes as a cancel.
    script({r.answer});
    SaveDialog d;
    d.setFlags(r.flags);
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(machine::curDir(), r.curDir) << r.name;
  }
}

// Plays the person at the dialog once the event loop runs: `act` gets the
// dialog that is showing.
void whenShown(std::function<void(QFileDialog*)> act) {
  // showSave does not return while the dialog is open, so the action must be queued before that
  // call. The timer fires once the dialog's event loop runs, and variables that the action
  // captures by reference are still alive then.
  QTimer::singleShot(0, [act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        act(d);
        return;
      }
    }
    ADD_FAILURE() << "no Save dialog is showing";
  });
}

void type(QFileDialog* d, const QString& name) {
  // The name field is looked up by the object name it has in Qt's own widget dialog. If it is
  // missing, the assertion leaves this helper only, and the caller carries on.
  auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

// The dialog's OK, as its Save button and Enter give it.
void ok(QFileDialog* d) { static_cast<QDialog*>(d)->accept(); }

TEST_F(SaveDialogTest, ShownDialogOpensWhereToldAndReturnsTheDosPath) {
  struct Row {
    const char* name;
    int flags;
    QString typed;
    const char* answer;
  };
  // Typed names are resolved from the dialog's folder: "..\docs\there.txt" leaves C:\OTHER and
  // gives C:\docs\there.txt.
  const Row rows[] = {
      {"a new name", 0, "new.txt", "C:\\other\\new.txt"},
      {"a name without extension is kept as typed", 0, "plain", "C:\\other\\plain"},
      {"a DOS path typed", 0, "..\\docs\\there.txt", "C:\\docs\\there.txt"},
  };
  for (const Row& r : rows) {
    SaveDialog d;
    d.setFlags(r.flags | save::NoChangeDir);
    d.setDialogTitle("Save Document");
    d.setFilter(TextFilter);
    d.setFilterIndex(2);
    // The folder is found whatever its letter case; the dialog is expected to open at the host's
    // spelling, "other".
    d.setInitDir("C:\\OTHER");
    QString directory, title, filter;
    QStringList filters;
    bool confirms = false;
    // These values are copied while the dialog is showing and checked after showSave has returned.
    whenShown([&](QFileDialog* dlg) {
      directory = dlg->directory().absolutePath();
      title = dlg->windowTitle();
      filters = dlg->nameFilters();
      filter = dlg->selectedNameFilter();
      confirms = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
      // The dialog opened with filter 2, so choosing the first one proves that filterIndex reports
      // the person's choice and not the value set before.
      dlg->selectNameFilter(filters[0]);  // the person picks the first filter
      type(dlg, r.typed);
      ok(dlg);
    });
    EXPECT_EQ(d.showSave(), r.answer) << r.name;
    EXPECT_EQ(directory.toStdString(), root.host("drive_c/other")) << r.name;
    EXPECT_EQ(title.toStdString(), "Save Document") << r.name;
    ASSERT_EQ(filters.size(), 2) << r.name;
    EXPECT_TRUE(filters[0].endsWith("(*.txt)")) << r.name << ": " << filters[0].toStdString();
    EXPECT_TRUE(filters[1].endsWith("(*)")) << "*.* is every name: " << filters[1].toStdString();
    EXPECT_EQ(filter.toStdString(), "All Files (*.*)") << "the filter index counts from 1; only descriptions show";
    EXPECT_FALSE(confirms) << "no question before replacing without flag 2";
    EXPECT_EQ(d.filterIndex(), 1) << "the filter chosen: " << r.name;
  }
}

TEST_F(SaveDialogTest, ShownDialogCancelAndTheReplaceQuestion) {
  SaveDialog d;
  d.setFlags(save::OverwritePrompt);
  bool confirms = false;
  whenShown([&](QFileDialog* dlg) {
    // The Qt option is a negative one: confirming is on when DontConfirmOverwrite is not set.
    confirms = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
    dlg->reject();
  });
  EXPECT_EQ(d.showSave(), "");
  EXPECT_EQ(d.fileName(), "");
  EXPECT_TRUE(confirms) << "flag 2 asks before replacing";
  // The flag that keeps the directory is not set here, so the unchanged directory is due to the
  // cancel.
  EXPECT_EQ(machine::curDir(), "C:\\docs");
}

TEST_F(SaveDialogTest, ShownDialogRefusesAMissingFolderUnder2048) {
  SaveDialog d;
  d.setFlags(save::PathMustExist);
  d.setDialogTitle("Save Document");
  d.setInitDir("C:\\docs");
  QString message, messageTitle;
  bool stayed = false;
  whenShown([&](QFileDialog* dlg) {
    // The message comes up inside the dialog's OK; the person reads it and
    // presses OK, then gives a name that is there.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          message = box->text();
          messageTitle = box->windowTitle();
          box->accept();
          return;
        }
      }
      ADD_FAILURE() << "no message about the missing folder";
    });
    type(dlg, "nope\\x.txt");
    ok(dlg);
    // Read between the two attempts: the refusal must leave the dialog open so that another name
    // can be given.
    stayed = dlg->isVisible();
    type(dlg, "kept.txt");
    ok(dlg);
  });
  EXPECT_EQ(d.showSave(), "C:\\docs\\kept.txt");
  EXPECT_TRUE(stayed);
  // The message names the full path, resolved from the dialog's folder, and not the text as typed.
  EXPECT_TRUE(message.startsWith("C:\\docs\\nope\\x.txt\n")) << message.toStdString();
  EXPECT_TRUE(message.contains("Path does not exist")) << message.toStdString();
  EXPECT_EQ(messageTitle.toStdString(), "Save Document");
  EXPECT_EQ(machine::curDir(), "C:\\docs");
}

}  // namespace
}  // namespace pel::ui
