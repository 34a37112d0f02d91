// A save on close of an untitled window as the user meets it, with the real
// boxes and dialogs and real keys under Xvfb: the editor's own "Document
// Changed", the real save and pelstore with pelstore's Save dialog, no answer
// seam. The user closes the untitled window A and answers Yes; while A's Save
// dialog is up, or after it was cancelled or pelstore was killed, the keys of
// another window B act on B, and A is closed only by its own save.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <csignal>
#include <memory>

#include "desk.h"
#include "editor_desk_test.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "print_server.h"
#include "programs.h"
#include "wait_for.h"
#include "window_clicks.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::Program;
using pel::test::readFile;
using pel::test::waitFor;

class SaveCancelledOnDisplay : public pel::test::EditorDeskTest {
 protected:
  void focus(const std::string& window) { clicks.focus(window); }
  void clickInto(const std::string& window) { clicks.clickInto(window); }

  // The editor with an untitled window A holding "alpha" and the window B of
  // b.txt ("beta"), B the most recent; then A closed and Yes answered to its
  // "Document Changed" through the keyboard. Returns A's Save dialog.
  std::string closeAWithYes() {
    editor = std::make_unique<Program>("pelhost.exe", QStringList{}, work, env);
    a = xdo.windowNamed("^--UNTITLED--$");
    if (a.empty()) return "";
    clickInto(a);
    xdo.run({"type", "alpha"});
    root.writeFile(work + "/b.txt", "beta");
    EXPECT_TRUE(link->openInNewWindow(dos(work + "/b.txt")));
    b = xdo.windowNamed(exactly(dos(work + "/b.txt")));
    if (b.empty()) return "";
    EXPECT_TRUE(xdo.closeRequest(QString::fromStdString(a)));
    const std::string question = xdo.windowNamed("^Document Changed$");
    if (question.empty()) return "";
    focus(question);
    xdo.run({"key", "Return"});  // Yes, the default button
    return xdo.windowNamed("^Store Under$");
  }
  // The Save dialog `dialog`: a name typed and taken.
  void storeAs(const std::string& dialog, const std::string& hostPath) {
    focus(dialog);
    xdo.run({"type", QString::fromStdString(hostPath)});
    xdo.run({"key", "Return"});
  }
  bool open(const std::string& window) { return !xdo.visibleWindow(QString::fromStdString("^" + window + "$")).empty(); }
  bool aOpen() { return !xdo.visibleWindow("^--UNTITLED--$").empty(); }

  std::string a, b;
  pel::test::WindowClicks clicks{xdo};
};

// A's Save dialog cancelled with Escape, or its pelstore killed: the save is
// over. Store under from B (Ctrl+Shift+S) writes B's text into the file
// chosen for it, and A stays open with its changes: it asks again when
// closed, and nothing closes it by itself.
TEST_F(SaveCancelledOnDisplay, AfterTheSaveDialogIsCancelledOrPelstoreKilledStoreUnderWritesB) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "pelstore killed" : "the Save dialog cancelled");
    const std::string dialog = closeAWithYes();
    ASSERT_FALSE(dialog.empty()) << "A's Save dialog shows";
    if (killed) {
      const int pid = xdo.pidOf(dialog);
      ASSERT_GT(pid, 0) << "the dialog says whose it is";
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
    } else {
      focus(dialog);
      xdo.run({"key", "Escape"});
    }
    ASSERT_TRUE(waitFor([&] { return xdo.visibleWindow("^Store Under$").empty(); })) << "the dialog goes";

    clickInto(b);
    xdo.run({"key", "ctrl+shift+s"});
    const std::string second = xdo.windowNamed("^Store Under$");
    ASSERT_FALSE(second.empty()) << "store under's Save dialog shows";
    const std::string chosen = work + (killed ? "/for-b-2.txt" : "/for-b-1.txt");
    storeAs(second, chosen);
    ASSERT_TRUE(waitFor([&] { return readFile(chosen) == "beta"; })) << "B's text: " << readFile(chosen);
    EXPECT_TRUE(aOpen()) << "A stays open";

    // A still holds its changes: closing it asks again (Cancel keeps it).
    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(a)));
    const std::string question = xdo.windowNamed("^Document Changed$");
    ASSERT_FALSE(question.empty()) << "A asks again";
    focus(question);
    xdo.run({"key", "Escape"});  // Cancel
    ASSERT_TRUE(waitFor([&] { return xdo.visibleWindow("^Document Changed$").empty(); }));
    EXPECT_EQ(link->command("?GetActiveFormContents"), "beta") << "B is still the one the commands describe";
    EXPECT_TRUE(aOpen());
    editor.reset();
  }
}

// While A's Save dialog is up, Ctrl+S in B saves B (its file gets B's text),
// and no second dialog for A opens; Ctrl+P in B prints B, through the
// desktop's print dialog to a print server of the test's own; then A's own
// dialog writes A's text to the file chosen and A closes, B staying open.
TEST_F(SaveCancelledOnDisplay, WhileTheSaveDialogIsUpCtrlSAndCtrlPActOnBAndAStillClosesAfterItsOwnSave) {
  pel::test::PrintServer cups;
  if (!cups.ok()) GTEST_SKIP() << cups.error();
  ASSERT_TRUE(cups.addPrinter("pelq"));
  env.insert("CUPS_SERVER", cups.socket());
  env.remove("PRINTER");
  env.remove("LPDEST");
  const std::string dialog = closeAWithYes();
  ASSERT_FALSE(dialog.empty()) << "A's Save dialog shows";
  clickInto(b);
  xdo.run({"type", "+"});
  xdo.run({"key", "ctrl+s"});
  ASSERT_TRUE(waitFor([&] { return readFile(work + "/b.txt").ends_with("\r\n"); }))
      << "save writes B: " << readFile(work + "/b.txt");
  EXPECT_NE(readFile(work + "/b.txt").find("beta"), std::string::npos) << readFile(work + "/b.txt");
  EXPECT_NE(readFile(work + "/b.txt").find('+'), std::string::npos) << "with what was typed into B";
  const std::string dialogs = xdo.search({"--onlyvisible", "--name", "^Store Under$"});
  EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), '\n'), 1) << "no second dialog for A: " << dialogs;

  focus(b);
  xdo.run({"key", "ctrl+p"});
  const std::string printDialog = xdo.windowNamed("^Print");
  ASSERT_FALSE(printDialog.empty()) << "the print dialog shows";
  focus(printDialog);
  xdo.run({"key", "Return"});
  ASSERT_TRUE(cups.waitForCompletedJobs("pelq", 1)) << "one job printed";
  const std::string printed = cups.pagesText("pelq");
  EXPECT_NE(printed.find("beta"), std::string::npos) << "B printed: " << printed;
  EXPECT_EQ(printed.find("alpha"), std::string::npos) << "not A: " << printed;

  storeAs(dialog, work + "/a.txt");
  ASSERT_TRUE(waitFor([&] { return readFile(work + "/a.txt") == "alpha"; })) << readFile(work + "/a.txt");
  EXPECT_TRUE(waitFor([&] { return !aOpen(); })) << "A closes after its own save";
  EXPECT_TRUE(open(QRegularExpression::escape(QString::fromStdString(dos(work + "/b.txt"))).toStdString()))
      << "B stays open";
}

}  // namespace
