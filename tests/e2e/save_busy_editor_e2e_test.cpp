// A save started while the editor is busy: a file handed over to an editor
// that shows ten documents has its "ten documents" box up (the editor holds
// every link call meanwhile, and the box makes no window), and the user runs
// the Start-menu save, whose folder has no file2.tmp. save waits past its
// timer's first tick; once the user answers the box, the held exchange goes
// on and save writes the changed window, the one opened last (in a second
// of its own, so that it is the most recent one).
// Before, the first tick found no file2.tmp and ended save with nothing
// written and nothing said. Real editor and save on a virtual display.

#include <gtest/gtest.h>

#include <sys/stat.h>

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

using pel::test::readFile;
using pel::test::writeFile;

using pel::test::exists;

// Longer than save's first tick (one second after it starts).
constexpr int kPastTheFirstTickMs = 1800;

TEST(SaveBusyEditor, ASaveStartedUnderTheEditorsBoxWaitsAndWrites) {
  pel::test::Desk desk;
  if (!desk.ready()) return;
  pel::test::Xdo xdo(desk.display());
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  const std::string menu = root.host("menu");  // where the Start-menu copy runs: no file2.tmp
  root.makeFolder(menu);
  const std::string doc = work + "/notes.txt";
  writeFile(doc, "abc");
  const auto other = [&](int i) { return "Z:" + work + "/w" + std::to_string(i) + ".txt"; };
  for (int i = 1; i <= 9; ++i) writeFile(other(i).substr(2), "");
  const std::string log = work + "/ui.log";
  const QProcessEnvironment env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS"});

  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(other(1))}, work, env));
  ASSERT_FALSE(xdo.windowNamed("w1.txt$").empty());
  pel::test::EditorLink link(bus.address());
  for (int i = 2; i <= 9; ++i) link.command(other(i));
  pel::test::waitForNextSecond();
  link.command("Z:" + doc);
  const std::string window = xdo.windowNamed("notes.txt$");
  ASSERT_FALSE(window.empty());
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "ctrl+End"});
  xdo.run({"type", "d"});
  // An eleventh file handed over as the suite's clients do, by a poke of its path.
  pel::test::TestProcess handOver;
  ASSERT_TRUE(handOver.start("/usr/bin/gdbus",
                             {"call", "--session", "--dest", "org.pelmora.dde.Pelhost", "--object-path", "/Form2",
                              "--method", "org.pelmora.dde.Topic.Poke", "text2",
                              QString::fromStdString("Z:" + work + "/eleventh.txt")},
                             work, env));
  const std::string box = xdo.windowNamed("^Pelmora$");
  ASSERT_FALSE(box.empty()) << "the editor says it shows ten documents";

  pel::test::TestProcess save;
  ASSERT_TRUE(save.start(pel::test::medium("save.exe"), {}, menu, env));
  EXPECT_FALSE(save.ended(kPastTheFirstTickMs)) << "save still waits for the editor after its first tick";
  EXPECT_FALSE(exists(menu + "/file1.tmp")) << "no tick reached the closing steps";

  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(save.ended()) << "save goes on once the editor answers, and ends";
  EXPECT_EQ(save.exitCode(), 0);
  EXPECT_EQ(readFile(doc), "abcd\r\n") << "the document is saved";
  EXPECT_FALSE(exists(menu + "/file1.tmp"));
  const std::vector<pel::test::LoggedBox> boxes = pel::test::loggedBoxes(log);
  ASSERT_EQ(boxes.size(), 1u) << "save showed nothing";
  EXPECT_EQ(boxes[0].text, "Pelmora can show ten documents at once. Close one of them and try again.");
  EXPECT_TRUE(editor.running());
}

}  // namespace
