// Two editors of one user (under Xvfb, real windows): the second waits behind
// the first for the link's name. A save on close in the second editor starts
// `save`, which talks to the editor that started it, not to the one that
// holds the name: the document the user asked to save is saved, and the
// first editor's draft stays where it is.

#include <gtest/gtest.h>

#include <QThread>
#include <string>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::readFile;
using pel::test::writeFile;

bool logged(const std::string& log, const std::string& title) {
  for (const pel::test::LoggedBox& b : pel::test::loggedBoxes(log)) {
    if (b.title == title) return true;
  }
  return false;
}

TEST(LinkPeer, ASaveOnCloseInTheQueuedEditorSavesThatEditorsDocument) {
  pel::test::Desk desk;
  if (!desk.ready()) return;
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  const std::string first = work + "/first.txt";
  const std::string second = work + "/second.txt";
  writeFile(first, "");
  writeFile(second, "");
  const std::string log = work + "/ui.log";
  const std::string script = work + "/answers";
  // The second editor's notice that it waits, then Yes to "Document Changed".
  pel::test::writeUiScript(script, {"1", "6"});
  const QProcessEnvironment env =
      desk.env().uiScript(script).without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_DDE_Pelhost"});
  pel::test::Xdo xdo(desk.display());
  auto typeInto = [&](const std::string& window, const char* text) {
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
    xdo.run({"type", text});
  };

  pel::test::TestProcess editor1;
  ASSERT_TRUE(editor1.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(first))}, work, env));
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), dos(first));
  const std::string window1 = xdo.windowNamed("first\\.txt$");
  ASSERT_FALSE(window1.empty());
  typeInto(window1, "the first editor's draft");
  // The keys reach the editor over the display, the command over the bus.
  ASSERT_TRUE(pel::test::waitFor([&] { return link.command("?GetActiveFormContents") == "the first editor's draft"; }));

  pel::test::TestProcess editor2;
  ASSERT_TRUE(editor2.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(second))}, work, env));
  const std::string window2 = xdo.windowNamed("second\\.txt$");
  ASSERT_FALSE(window2.empty()) << "the second editor's window shows";
  EXPECT_TRUE(logged(log, "Pelmora")) << "the second editor said that it waits";
  typeInto(window2, "the second document");

  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window2)));
  ASSERT_TRUE(pel::test::waitFor([&] { return logged(log, "Document Changed"); }));
  ASSERT_TRUE(editor2.ended()) << "the saved window closed, and with it the second editor";

  EXPECT_EQ(readFile(second), "the second document\r\n") << "the document the user asked to save is saved";
  EXPECT_EQ(readFile(first), "") << "the first editor's draft is not written";
  EXPECT_TRUE(editor1.running());
  EXPECT_EQ(link.command("?GetActiveFormContents"), "the first editor's draft");
  EXPECT_EQ(link.command("?GetFileName"), dos(first));
}

}  // namespace
