// Two saves on close at once, as the user meets them, with the real boxes
// and dialogs and real keys under Xvfb: the editor's own "Document Changed",
// the real save and pelstore with pelstore's Save dialog, no answer seam.
// The user closes the untitled window A and answers Yes; while A's Save
// dialog is up, the user closes a second window B and answers Yes too. B's
// save runs as its own (save writes B's file, or B gets a Save dialog of its
// own), and A's dialog still writes A's text, never B's, and closes A.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "desk.h"
#include "editor_desk_test.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "wait_for.h"
#include "window_clicks.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::Program;
using pel::test::readFile;
using pel::test::waitFor;

class TwoSavesOnClose : public pel::test::EditorDeskTest {
 protected:
  // Every visible window whose name matches the pattern, now.
  std::vector<std::string> visibleWindows(const QString& pattern) {
    std::istringstream ids(xdo.search({"--onlyvisible", "--name", pattern}));
    std::vector<std::string> out;
    for (std::string id; std::getline(ids, id);) {
      if (!id.empty()) out.push_back(id);
    }
    return out;
  }
  // The visible window matching the pattern that is not `known`, once it shows.
  std::string anotherWindow(const QString& pattern, const std::string& known) {
    std::string found;
    waitFor([&] {
      for (const std::string& id : visibleWindows(pattern)) {
        if (id != known) found = id;
      }
      return !found.empty();
    });
    return found;
  }
  bool shows(const std::string& window) {
    const std::vector<std::string> all = visibleWindows(".*");
    return std::find(all.begin(), all.end(), window) != all.end();
  }
  void focus(const std::string& window) { clicks.focus(window); }
  void clickInto(const std::string& window) { clicks.clickInto(window); }
  // Closes the window and answers Yes (the default button) to its
  // "Document Changed" through the keyboard.
  bool closeWithYes(const std::string& window) {
    if (!xdo.closeRequest(QString::fromStdString(window))) return false;
    const std::string question = xdo.windowNamed("^Document Changed$");
    if (question.empty()) return false;
    focus(question);
    xdo.run({"key", "Return"});
    return waitFor([&] { return xdo.visibleWindow("^Document Changed$").empty(); });
  }
  // The Save dialog `dialog`: a name typed and taken.
  void storeAs(const std::string& dialog, const std::string& hostPath) {
    focus(dialog);
    xdo.run({"type", QString::fromStdString(hostPath)});
    xdo.run({"key", "Return"});
  }

  pel::test::WindowClicks clicks{xdo};
};

TEST_F(TwoSavesOnClose, ASecondYesWhileTheFirstSaveDialogIsUpSavesEachWindowToItsOwnFile) {
  for (bool bUntitled : {false, true}) {
    SCOPED_TRACE(bUntitled ? "B untitled" : "B with a file");
    const std::string aFile = work + (bUntitled ? "/a2.txt" : "/a1.txt");
    const std::string bFile = work + (bUntitled ? "/b2.txt" : "/b1.txt");
    editor = std::make_unique<Program>("pelhost.exe", QStringList{}, work, env);
    const std::string a = xdo.windowNamed("^--UNTITLED--$");
    ASSERT_FALSE(a.empty()) << "the first window shows";
    clickInto(a);
    xdo.run({"type", "alpha"});

    std::string b;
    if (bUntitled) {
      EXPECT_EQ(link->command("?"), "");
      link->command("?IsFirstTime");  // a further, untitled window
      b = anotherWindow("^--UNTITLED--$", a);
      ASSERT_FALSE(b.empty()) << "B shows";
    } else {
      root.writeFile(bFile, "beta");
      ASSERT_TRUE(link->openInNewWindow(dos(bFile)));
      b = xdo.windowNamed(exactly(dos(bFile)));
      ASSERT_FALSE(b.empty()) << "B shows";
    }

    ASSERT_TRUE(closeWithYes(a)) << "Yes on A";
    const std::string aDialog = xdo.windowNamed("^Store Under$");
    ASSERT_FALSE(aDialog.empty()) << "A's Save dialog shows";

    clickInto(b);
    xdo.run({"type", bUntitled ? "beta+" : "+"});
    ASSERT_TRUE(closeWithYes(b)) << "Yes on B";
    if (bUntitled) {
      const std::string bDialog = anotherWindow("^Store Under$", aDialog);
      ASSERT_FALSE(bDialog.empty()) << "B's own Save dialog shows";
      EXPECT_TRUE(shows(aDialog)) << "A's stays";
      // A's dialog is answered first: its save was handed over first.
      storeAs(aDialog, aFile);
      ASSERT_TRUE(waitFor([&] { return readFile(aFile) == "alpha"; })) << "A's text: " << readFile(aFile);
      EXPECT_TRUE(waitFor([&] { return !shows(a); })) << "A closes after its own save";
      EXPECT_TRUE(shows(b)) << "B waits for its own dialog";
      storeAs(bDialog, bFile);
    }
    ASSERT_TRUE(waitFor([&] { return readFile(bFile).find('+') != std::string::npos; }))
        << "B's save writes B: " << readFile(bFile);
    EXPECT_NE(readFile(bFile).find("beta"), std::string::npos) << readFile(bFile);
    EXPECT_TRUE(waitFor([&] { return !shows(b); })) << "B closes after its own save";

    if (!bUntitled) {
      EXPECT_TRUE(shows(aDialog)) << "A's dialog is still up";
      storeAs(aDialog, aFile);
      ASSERT_TRUE(waitFor([&] { return readFile(aFile) == "alpha"; })) << "A's text: " << readFile(aFile);
      EXPECT_TRUE(waitFor([&] { return !shows(a); })) << "A closes after its own save";
    }
    EXPECT_TRUE(editor->waitForEnd(20000)) << "both windows closed: the editor ends";
    editor.reset();
  }
}

}  // namespace
