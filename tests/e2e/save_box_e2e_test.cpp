// save's message box stays until the user answers it: started with no editor
// running, save shows its 282 message (the real box of the helper, on a
// virtual display) and its timer, enabled before the link was tried, does not
// end the program under the box. The box is answered late, by a key, once
// more than two of the timer's ticks would have come; the log of the answer
// seam shows the box was answered, and the tick routine did nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "desk.h"
#include "file_bytes.h"
#include "programs.h"
#include "test_process.h"
#include "xdo.h"

namespace {

using pel::test::readFile;
using pel::test::writeFile;

using pel::test::exists;

// Long enough for more than two ticks of save's one-second timer, counted
// from the moment its box shows (the timer started before the box).
constexpr int kPastTwoTicksMs = 2500;

TEST(SaveBox, StaysUntilAnsweredAndTheTickRoutineDoesNothingMeanwhile) {
  pel::test::Desk desk;  // no editor on it
  if (!desk.ready()) return;
  pel::test::Xdo xdo(desk.display());
  const std::string work = desk.work();
  const std::string log = work + "/ui.log";
  const QProcessEnvironment env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS"});
  const std::string handed = work + "/handed.txt";
  struct Row {
    const char* name;
    std::optional<std::string> handOff;  // file2.tmp; nothing: missing
  };
  const std::vector<Row> rows = {
      {"no file2.tmp, as beside the Start-menu copy", std::nullopt},
      {"file2.tmp names a file for the clipboard's text", "Z:" + handed},
  };
  for (const Row& r : rows) {
    ::unlink((work + "/file1.tmp").c_str());
    ::unlink((work + "/file2.tmp").c_str());
    ::unlink(handed.c_str());
    writeFile(log, "");
    if (r.handOff) writeFile(work + "/file2.tmp", *r.handOff);

    pel::test::TestProcess save;
    ASSERT_TRUE(save.start(pel::test::medium("save.exe"), {}, work, env)) << r.name;
    const std::string box = xdo.windowNamed("^save$", 200);  // looked for up to 20 s, a guard only
    ASSERT_FALSE(box.empty()) << r.name << ": the box shows";
    EXPECT_FALSE(save.ended(kPastTwoTicksMs)) << r.name << ": save still waits for the answer";
    EXPECT_EQ(xdo.visibleWindow("^save$"), box) << r.name << ": the box still shows";
    EXPECT_EQ(readFile(log), "") << r.name << ": not answered yet";

    xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
    xdo.run({"key", "Return"});
    ASSERT_TRUE(save.ended()) << r.name << ": save ends once the box is answered";
    EXPECT_FALSE(save.crashed()) << r.name;
    EXPECT_EQ(save.exitCode(), 1) << r.name << ": 1 after the failure it reported";
    EXPECT_EQ(readFile(log),
              R"({"kind":"msgbox","program":"save","title":"save","text":"There does not seem to be a document )"
              R"(open. If there is, please report the bug and the error #282.","buttons":0,"answer":1})"
              "\n")
        << r.name << ": the box was answered with OK, not closed with the program";
    EXPECT_FALSE(exists(work + "/file1.tmp")) << r.name << ": no tick reached the closing steps";
    EXPECT_FALSE(exists(handed)) << r.name << ": no tick wrote the clipboard's text";
  }
}

}  // namespace
