// A document window's keys pressed on a real window under Xvfb: Ctrl+S
// writes a titled document through the Start-menu folder's save, Ctrl+N
// opens a further window through blank page of the install medium (no
// Start-menu folder has it), find with the real find box and F3, and a file
// dropped onto a window as a file manager drops it.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "desk.h"
#include "editor_desk_test.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::Program;
using pel::test::readFile;
using pel::test::waitFor;

class WindowKeysOnDisplay : public pel::test::EditorDeskTest {
 protected:
  // The editor on `file` of the work folder; its window, focused, the caret
  // at the end of the text.
  std::string startOn(const std::string& file) {
    editor = std::make_unique<Program>("pelhost.exe", QStringList{QString::fromStdString(dos(work + "/" + file))},
                                       work, env);
    const std::string window = xdo.windowNamed(exactly(dos(work + "/" + file)));
    if (window.empty()) return window;
    focus(window);
    xdo.run({"key", "ctrl+End"});
    return window;
  }
  void focus(const std::string& window) { xdo.run({"windowfocus", "--sync", QString::fromStdString(window)}); }
  static std::string dos(std::string hostPath) {
    for (char& c : hostPath) {
      if (c == '/') c = '\\';
    }
    return "Z:" + hostPath;
  }
  std::string uiLog() { return root.readFile(work + "/ui.log"); }

};

TEST_F(WindowKeysOnDisplay, CtrlSSavesThroughTheStartMenuAndCtrlNOpensAWindow) {
  const std::string startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
  root.makeFolder(startMenu);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("save.exe")),
                          QString::fromStdString(startMenu + "/save.exe")));
  root.writeFile(work + "/a.txt", "first\r\n");
  const std::string window = startOn("a.txt");
  ASSERT_FALSE(window.empty());
  xdo.run({"type", "typed"});
  xdo.run({"key", "ctrl+s"});
  // Polled, because save is a program of its own and writes the file some time after the key
  // press.
  EXPECT_TRUE(waitFor([&] { return root.readFile(work + "/a.txt") == "first\r\ntyped\r\n"; }))
      << "save writes the text and a line end: " << root.readFile(work + "/a.txt");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(work + "/file1.tmp"))) << "save ran in the Start-menu folder";
  EXPECT_EQ(link->command("?GetFileName"), dos(work + "/a.txt")) << "the window stays open";

  focus(window);
  xdo.run({"key", "ctrl+n"});
  EXPECT_FALSE(xdo.windowNamed("^--UNTITLED--$").empty()) << "blank page of the install medium opens a window";
  EXPECT_EQ(uiLog(), "") << "no box";
}

TEST_F(WindowKeysOnDisplay, FindWithTheFindBoxAndF3) {
  root.writeFile(work + "/a.txt", "one two one two");
  const std::string window = startOn("a.txt");
  ASSERT_FALSE(window.empty());
  xdo.run({"key", "ctrl+f"});
  const std::string box = xdo.windowNamed("^Find$");
  ASSERT_FALSE(box.empty()) << "the find box shows";
  focus(box);
  // Upper case on purpose: the text holds only "two", so a match shows that letter case is
  // ignored.
  xdo.run({"type", "TWO"});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return xdo.visibleWindow("^Find$").empty(); })) << "the box goes";
  focus(window);
  xdo.run({"key", "F3"});       // the second "two"
  xdo.run({"key", "shift+F3"});  // the first again
  xdo.run({"type", "2"});        // typed over the selection
  // The first "two" covers offsets 4 to 6; only that one is replaced, which shows that Shift+F3
  // came back from the second at 12.
  EXPECT_EQ(link->command("?GetActiveFormContents"), "one 2 one two");

  focus(window);
  xdo.run({"key", "ctrl+f"});
  const std::string again = xdo.windowNamed("^Find$");
  ASSERT_FALSE(again.empty());
  focus(again);
  // Selects whatever the box may still hold from the first search, so that "three" replaces it.
  xdo.run({"key", "ctrl+a"});
  xdo.run({"type", "three"});
  xdo.run({"key", "Return"});
  const std::string notFound = xdo.windowNamed("^Pelmora$");
  ASSERT_FALSE(notFound.empty()) << "not found is told";
  focus(notFound);
  xdo.run({"key", "Return"});
  EXPECT_TRUE(waitFor([&] { return uiLog().find(R"("text":"Cannot find \"three\".")") != std::string::npos; }))
      << uiLog();
  EXPECT_EQ(link->command("?GetActiveFormContents"), "one 2 one two");
}

TEST_F(WindowKeysOnDisplay, AFileDroppedOnTheWindowOpensInAWindowOfItsOwn) {
  root.writeFile(work + "/a.txt", "kept");
  // The space in the name checks that the path survives the drop in one piece, and the differing
  // contents tell which window answers the link.
  root.writeFile(work + "/b c.txt", "dropped");
  const std::string window = startOn("a.txt");
  ASSERT_FALSE(window.empty());
  pel::test::waitForNextSecond();  // the new window is stamped the most recent one
  ASSERT_TRUE(xdo.dropFiles(QString::fromStdString(window), 100, 100, {QString::fromStdString(work + "/b c.txt")}))
      << "the window takes the drop";
  const QString dropped = QString::fromStdString(dos(work + "/b c.txt"));
  EXPECT_FALSE(xdo.windowNamed("^" + QRegularExpression::escape(dropped) + "$").empty()) << "a window of its own";
  EXPECT_EQ(link->command("?GetActiveFormContents"), "dropped");
  EXPECT_EQ(uiLog(), "") << "no box";
}

}  // namespace
