// A save on close whose program ends before it fetches (killed, crashed; a
// stand-in save.exe that only exits shows it), with the real editor on a
// private bus and a virtual display: once the editor has seen it end, the
// commands describe the most recent window again (the one clicked into), and
// the window answered Yes stays open with its changes and asks again.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;
using pel::test::dos;
using pel::test::readFile;
using pel::test::waitFor;

// Whether the process has ended: gone, or a zombie its parent has not yet
// collected.
bool ended(const std::string& pid) {
  const std::string stat = readFile("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

TEST(SaveProgramEnded, TheCommandsDescribeTheMostRecentWindowAgainAndTheWindowAsksAgain) {
  pel::test::Desk desk;
  if (!desk.ready()) return;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  // The editor, copied beside a save.exe that ends at once: the editor
  // starts the save.exe of its own folder.
  const std::string medium = root.host("medium");
  root.makeFolder(medium);
  fs::copy_file(pel::test::medium("pelhost.exe"), medium + "/pelhost.exe");
  const std::string pidFile = work + "/save.pid";
  std::ofstream(medium + "/save.exe") << "#!/bin/sh\necho $$ > '" << pidFile << "'\nexit 0\n";
  ASSERT_EQ(::chmod((medium + "/save.exe").c_str(), 0755), 0);

  const std::string a = work + "/a.txt", b = work + "/b.txt";
  pel::test::writeFile(a, "text of A");
  pel::test::writeFile(b, "text of B");
  const std::string log = work + "/ui.log", script = work + "/answers";
  pel::test::writeUiScript(script, {"6"});  // Yes to "Document Changed"
  const QProcessEnvironment env = desk.env().uiScript(script);
  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(medium + "/pelhost.exe", {QString::fromStdString(dos(a))}, work, env));
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), dos(a));
  ASSERT_TRUE(link.openInNewWindow(dos(b)).ok());
  pel::test::Xdo xdo(desk.display());
  const std::string windowA = xdo.windowNamed("a\\.txt$");
  const std::string windowB = xdo.windowNamed("b\\.txt$");
  ASSERT_FALSE(windowA.empty());
  ASSERT_FALSE(windowB.empty());

  // Yes on A: the save program starts and ends without a fetch.
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(windowA)));
  ASSERT_TRUE(waitFor([&] { return !readFile(pidFile).empty(); })) << "save.exe was started";
  const std::time_t answered = std::time(nullptr);
  std::string pid = readFile(pidFile);
  pid.erase(pid.find_last_not_of("\n") + 1);
  ASSERT_TRUE(waitFor([&] { return ended(pid); })) << "save.exe has ended";

  // A click into B, in a second later than A's stamp of the Yes (windows are
  // stamped with the time of day in seconds).
  ASSERT_TRUE(waitFor([&] { return std::time(nullptr) >= answered + 2; }));
  xdo.run({"windowfocus", "--sync", QString::fromStdString(windowB)});
  xdo.run({"mousemove", "--window", QString::fromStdString(windowB), "60", "60", "click", "1"});
  EXPECT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == "text of B"; }))
      << "the content command describes the window clicked into";
  EXPECT_EQ(link.command("?GetFileName"), dos(b));

  // A is still open, with its changes: closing it asks again.
  pel::test::writeUiScript(script, {"2"});  // Cancel
  const std::size_t before = pel::test::loggedBoxes(log).size();
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(windowA)));
  ASSERT_TRUE(waitFor([&] { return pel::test::loggedBoxes(log).size() == before + 1; }));
  EXPECT_EQ(pel::test::loggedBoxes(log).back().title, "Document Changed");
  EXPECT_EQ(readFile(a), "text of A") << "nothing was written";
  EXPECT_TRUE(editor.running());
}

}  // namespace
