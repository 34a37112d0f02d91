// The copy of save in the Start-menu folder, started there on an untitled
// window: pelstore is not beside it, so when the program search finds none,
// save starts the one of the install directory that the folder's start.ini
// names, read as the launchers read it. First against a stand-in editor with
// stand-in pelstores that record which one was started, then the whole chain
// with the real editor and the real pelstore, whose Save dialog writes the
// document.

#include <gtest/gtest.h>

#include <QFile>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core_app.h"
#include "dde/server.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"

namespace {

using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

// A host path as a DOS path of drive Z: (the host's root).
std::string dos(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

class StartMenuSave : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    root.makeFolder(startMenu);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("save.exe")),
                            QString::fromStdString(startMenu + "/save.exe")));
    seam = root.host("seam");
    root.makeFolder(seam);
    writeFile(seam + "/answers", "");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(seam + "/ui.log")
              .uiScript(seam + "/answers")
              .without({"PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS"});
  }

  // Runs the Start-menu copy of save in the Start-menu folder to its end;
  // its status (0 when it did its part, 1 after a failure it reported).
  int runSave() {
    pel::test::TestProcess save;
    EXPECT_TRUE(save.start(startMenu + "/save.exe", {}, startMenu, env));
    EXPECT_TRUE(save.ended()) << "save ends by itself";
    return save.exitCode();
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::string startMenu;
  std::string seam;
  QProcessEnvironment env;
};

TEST_F(StartMenuSave, PelstoreNotFoundBesideSaveIsStartedFromTheInstallDirectory) {
  pel::dde::ItemTable untitled;  // every reply is the untitled marker
  untitled.set("text2", "");
  untitled.set("text1", "--UNTITLED--");
  pel::test::StandInEditorThread editor(bus.address(), untitled);
  ASSERT_TRUE(editor.ok());
  // Nothing to find on the host's PATH either.
  env.insert("PATH", QString::fromStdString(root.host("empty")));

  const std::string record = root.host("started.txt");
  auto standIn = [&](const std::string& path, const std::string& which) {
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"" + which +
                        " style $PELMORA_SHOW arguments $# in $PWD\" > '" + record + "'\n");
    ::chmod(path.c_str(), 0755);
  };
  const std::string install = root.host("install");
  const std::string spaced = root.host("my programs/pelmora");
  root.makeFolder(install);
  root.makeFolder(spaced);
  standIn(install + "/pelstore.exe", "install");
  standIn(spaced + "/pelstore.exe", "spaced");
  // What an unquoted command line with blanks would try first.
  standIn(root.host("my.exe"), "decoy");
  const std::string beside = startMenu + "/pelstore.exe";

  const std::string notFound =
      R"({"kind":"msgbox","program":"save","title":"save","text":"Unknown Error #53. Please report this in the bug )"
      R"(report. Quitting.","buttons":0,"answer":1})";
  struct Row {
    const char* name;
    std::optional<std::string> startIni;  // nothing: no start.ini
    bool besideSave;                      // a pelstore.exe beside save
    const char* started;                  // which pelstore; nullptr: none
  };
  const std::vector<Row> rows = {
      {"start.ini names the install directory", dos(install), false, "install"},
      {"an install directory with blanks: exactly its pelstore", dos(spaced), false, "spaced"},
      {"pelstore beside save is found first", dos(install), true, "beside"},
      {"no start.ini: the search's 53 stands", std::nullopt, false, nullptr},
      {"start.ini ending with a line end, taken whole", dos(install) + "\r\n", false, nullptr},
      {"start.ini names a folder without pelstore", dos(root.host("empty")), false, nullptr},
      {"a quote in start.ini would start another program", dos(root.host("my.exe")) + "\" \"x", false, nullptr},
  };
  for (const Row& r : rows) {
    ::unlink(record.c_str());
    ::unlink(beside.c_str());
    ::unlink((startMenu + "/start.ini").c_str());
    writeFile(seam + "/ui.log", "");
    if (r.startIni) writeFile(startMenu + "/start.ini", *r.startIni);
    if (r.besideSave) standIn(beside, "beside");

    EXPECT_EQ(runSave(), r.started ? 0 : 1) << r.name;
    if (r.started) {
      ASSERT_TRUE(waitFor([&] { return !readFile(record).empty(); })) << r.name << ": a pelstore is started";
      EXPECT_EQ(readFile(record), std::string(r.started) + " style 1 arguments 0 in " + startMenu + "\n") << r.name;
      EXPECT_EQ(readFile(seam + "/ui.log"), "") << r.name << ": no message";
    } else {
      EXPECT_EQ(readFile(seam + "/ui.log"), notFound + "\n") << r.name;
      EXPECT_EQ(readFile(record), "") << r.name << ": nothing is started";
    }
  }
}

// The whole chain: the real editor's untitled window, the Start-menu save,
// and the real pelstore of the install directory, whose Save dialog takes the
// name from the answer seam and writes the document there.
TEST_F(StartMenuSave, TheRealPelstoreOfTheInstallDirectorySavesTheUntitledWindow) {
  const std::string work = root.host("work");
  root.makeFolder(work);
  pel::test::EditorLink link(bus.address());
  ASSERT_TRUE(link.connected());
  pel::test::Program editor("pelhost.exe", {}, work, env);
  ASSERT_EQ(link.waitForFirstWindow(), "--UNTITLED--");
  writeFile(startMenu + "/start.ini", dos(PEL_MEDIUM_DIR));
  const std::string chosen = work + "/chosen.txt";
  writeFile(seam + "/answers", dos(chosen) + "\n");

  EXPECT_EQ(runSave(), 0);
  ASSERT_TRUE(waitFor([&] {
    return !pel::test::uiLogLinesOf(seam + "/ui.log", "pelstore").empty() && QFile::exists(chosen.c_str());
  })) << readFile(seam + "/ui.log");
  const std::vector<QJsonObject> dialog = pel::test::uiLogLinesOf(seam + "/ui.log", "pelstore");
  ASSERT_EQ(dialog.size(), 1u);
  EXPECT_EQ(pel::test::jsonText(dialog[0]["kind"]), "savedialog");
  EXPECT_EQ(dialog[0]["flags"].toInt(), 2054);
  EXPECT_TRUE(pel::test::uiLogLinesOf(seam + "/ui.log", "save").empty()) << "save showed nothing";
  EXPECT_EQ(readFile(chosen), "") << "the empty document, with nothing appended, as pelstore writes it";
  link.disconnect();
}

}  // namespace
