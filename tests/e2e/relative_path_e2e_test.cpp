// The real editor started with a relative document name, as `./run.sh
// notes.txt` starts it: the window opens the file of the folder the editor
// started in, and its name over the link is that file's full DOS path, so
// that a save started from another folder writes the same file.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <fstream>

#include "core_app.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"

namespace {

TEST(RelativePath, TheEditorNamesTheFullPathOfARelativeCommandLine) {
  pel::test::coreApp();
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  pel::test::EditorLink link(bus.address());
  ASSERT_TRUE(link.connected());
  const std::string work = root.host("work");
  root.makeFolder(work);
  std::ofstream(work + "/notes.txt", std::ios::binary) << "my notes";
  std::ofstream(work + "/answers").flush();
  QProcessEnvironment env = pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiScript(work + "/answers");

  pel::test::Program editor("pelhost.exe", {"notes.txt"}, work, env);
  std::string full = "Z:" + work + "/notes.txt";
  std::replace(full.begin(), full.end(), '/', '\\');
  EXPECT_EQ(link.waitForFirstWindow(), full);
  EXPECT_EQ(link.command("?GetFileName"), full);
  EXPECT_EQ(link.command("?GetActiveFormContents"), "my notes");
}

}  // namespace
