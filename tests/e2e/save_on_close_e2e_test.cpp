// Save on close from end to end, as real processes on a private bus and a
// virtual display: the user closes a changed window, answers Yes, and the
// editor, `save` and (for an untitled window) `pelstore` write it and close it.
// The modal answers come from PELMORA_UI_SCRIPT, shared by all three programs.

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <fstream>
#include <sys/stat.h>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::Program;
using pel::test::readFile;

class SaveOnClose : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    env = desk.env().uiScript(work + "/answers");
  }

  void answers(const std::string& lines) { std::ofstream(work + "/answers", std::ios::binary) << lines; }
  void type(const std::string& window, const QString& text) {
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"mousemove", "300", "200", "click", "1"});
    xdo.run({"type", text});
  }
  // Asks the window to close as a window manager would, once, and waits for
  // the editor's question.
  void closeRequest(const std::string& window) {
    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window))) << "the X server takes the close request";
    EXPECT_TRUE(pel::test::waitFor([&] {
      return readFile(work + "/ui.log").find("\"title\":\"Document Changed\"") != std::string::npos;
    })) << "the editor asks";
  }

  pel::test::Desk desk;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  QProcessEnvironment env;
};

TEST_F(SaveOnClose, ATitledWindowIsWrittenBySaveAndClosedByTheEditor) {
  std::string doc = work + "/notes.txt";
  std::ofstream(doc, std::ios::binary) << "abc";
  answers("6\n");  // Yes to "Document Changed"
  Program editor("pelhost.exe", {QString::fromStdString(dos(doc))}, work, env);
  std::string window = xdo.windowNamed("notes.txt$");
  ASSERT_FALSE(window.empty());
  type(window, "d");
  closeRequest(window);
  EXPECT_TRUE(editor.waitForEnd(15000)) << "the saved window closes, and with it the editor";
  EXPECT_EQ(readFile(doc), "abcd\r\n") << "the click below the text put the caret at its end";
  std::string log = readFile(work + "/ui.log");
  EXPECT_NE(log.find("\"title\":\"Document Changed\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"program\":\"save\""), std::string::npos) << "save showed nothing: " << log;
  EXPECT_EQ(readFile(work + "/file2.tmp"), "\r\n");
}

TEST_F(SaveOnClose, AnUntitledWindowGoesOnThroughPelstoreAndItsSaveDialog) {
  std::string out = work + "/chosen.txt";
  answers("6\n" + dos(out) + "\n");  // Yes, then the name in the Save dialog
  Program editor("pelhost.exe", {}, work, env);
  std::string window = xdo.windowNamed("^--UNTITLED--$");
  ASSERT_FALSE(window.empty());
  type(window, "hello");
  closeRequest(window);
  EXPECT_TRUE(editor.waitForEnd(20000));
  EXPECT_EQ(readFile(out), "hello") << "pelstore writes the text with nothing appended";
  std::string log = readFile(work + "/ui.log");
  EXPECT_NE(log.find("\"kind\":\"savedialog\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"flags\":2054"), std::string::npos) << log;
}

TEST_F(SaveOnClose, AFailedSaveLeavesTheWindowOpenWithItsChanges) {
  std::string folder = work + "/gone";
  root.makeFolder(folder);
  std::string doc = folder + "/notes.txt";
  std::ofstream(doc, std::ios::binary) << "abc";
  answers("6\n1\n");  // Yes, then OK to save's message
  Program editor("pelhost.exe", {QString::fromStdString(dos(doc))}, work, env);
  std::string window = xdo.windowNamed("notes.txt$");
  ASSERT_FALSE(window.empty());
  type(window, "d");
  // The folder goes while the document is open: save cannot write it.
  ASSERT_EQ(std::remove(doc.c_str()), 0);
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  closeRequest(window);
  std::string log;
  for (int i = 0; i < 100 && log.find("Unknown Error #76") == std::string::npos; ++i) {
    QThread::msleep(100);
    log = readFile(work + "/ui.log");
  }
  EXPECT_NE(log.find("Unknown Error #76. Please report this in the bug report. Quitting."), std::string::npos)
      << log;
  QThread::msleep(2500);  // past the close timer's second
  ASSERT_TRUE(editor.running()) << "the window was not closed";
  pel::test::EditorLink link(bus.address());
  EXPECT_EQ(link.command("?GetActiveFormContents"), "abcd") << "the changes are still there";
}

}  // namespace
