// save asks before it replaces a file another program changed since the
// editor's window loaded it: the real editor and the real save on a virtual
// display, the question answered by keys in the real box. No (the default,
// Return) writes nothing, sends no receipt and ends with 1; Yes replaces the
// file; after that save's receipt the window knows the file again, and the
// next save asks nothing.

#include <gtest/gtest.h>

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

using pel::test::LoggedBox;
using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

TEST(SaveChangedFile, AsksBeforeReplacingAnotherProgramsChangeNoKeepsItYesReplacesIt) {
  pel::test::Desk desk;
  if (!desk.ready()) return;
  pel::test::Xdo xdo(desk.display());
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  const std::string log = work + "/ui.log";
  writeFile(log, "");
  const QProcessEnvironment env = desk.env().without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL"});
  const std::string doc = work + "/doc.txt";
  const std::string dosDoc = "Z:" + doc;
  writeFile(doc, "v1");

  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dosDoc)}, work, env));
  const std::string window = xdo.windowNamed("doc.txt$");
  ASSERT_FALSE(window.empty());
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow([&] { return !window.empty(); }), dosDoc);
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
  xdo.run({"type", " typed"});
  ASSERT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == "v1 typed"; }));

  const std::string theirs = "v2, written by another program";
  writeFile(doc, theirs);
  const LoggedBox question{"save", dosDoc + " was changed by another program since Pelmora opened it. Replace it with "
                                            "the window's text?",
                           4 + 48 + 256};
  struct Row {
    const char* name;
    const char* key;  // nullptr: no box is awaited
    int exitCode;
    std::string file;
  } rows[] = {
      {"No, the default: Return", "Return", 1, theirs},
      {"Yes: alt+y", "alt+y", 0, "v1 typed\r\n"},
      {"after the receipt of that save the file is the window's again: no question", nullptr, 0, "v1 typed\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    writeFile(log, "");
    pel::test::TestProcess save;
    ASSERT_TRUE(save.start(pel::test::medium("save.exe"), {}, work, env));
    if (r.key != nullptr) {
      const std::string box = xdo.windowNamed("^save$", 200);  // a guard only
      ASSERT_FALSE(box.empty()) << "the question shows";
      EXPECT_EQ(readFile(doc), theirs) << "nothing written while it asks";
      xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
      xdo.run({"key", r.key});
    }
    ASSERT_TRUE(save.ended());
    EXPECT_FALSE(save.crashed());
    EXPECT_EQ(save.exitCode(), r.exitCode);
    EXPECT_EQ(pel::test::loggedBoxes(log), r.key ? std::vector<LoggedBox>{question} : std::vector<LoggedBox>{});
    EXPECT_EQ(readFile(doc), r.file);
    EXPECT_TRUE(editor.running());
    EXPECT_EQ(link.command("?GetActiveFormContents"), "v1 typed") << "the window keeps its text";
  }
}

}  // namespace
