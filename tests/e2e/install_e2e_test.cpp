// A whole install, under Xvfb, in a machine root of the test's own and on a
// private bus: the real setup.exe of the install medium, started with the
// medium as its current directory and driven by a real Return, makes the
// Start-menu folder and starts the real setup2.exe, which records the medium
// in start.ini. Then every entry of the folder is started as a user starts it
// from the Start menu, and the real program behind it is seen to run: pelstore
// shows its Save dialog, pelpick its Open window, blank page starts the editor
// (none runs), and save, with no editor, says so. Boxes and the Save dialog
// are answered through the answer seam.
//
// The programs started outlive the program that started them; this process
// adopts them (a child subreaper), waits for their end, and ends the editor
// it had started by its process id.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "adopted.h"
#include "core_app.h"
#include "rules/dospath.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "xdo.h"

namespace {

using pel::test::jsonText;

namespace fs = std::filesystem;

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 30000;

const std::string RemoveQuestion =
    "This program will not install well if other versions are already installed. Do you want to click the remove "
    "button now?";
const std::string FinalMessage =
    "Thne preliminary files are now copied. Setup will now start the main procedure. You'll need to restart "
    "Windows to use this program.";
const std::string SaveWithoutEditor =
    "There does not seem to be a document open. If there is, please report the bug and the error #282.";

// Starts a program and waits for its end; its exit status (-1: it did not end).
int runToEnd(const std::string& path, const std::string& cwd, const QProcessEnvironment& env) {
  pel::test::TestProcess p;
  const bool started = p.start(path, {}, cwd, env);
  EXPECT_TRUE(started) << path;
  if (!started || !p.ended(kGuardMs)) return -1;
  return p.crashed() ? -1 : p.exitCode();
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's window cannot be driven";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    for (const char* p : {"setup.exe", "setup2.exe", "store under.exe", "open.exe", "blank page.exe", "pelstore.exe",
                          "pelpick.exe", "pelhost.exe", "save.exe"}) {
      ASSERT_TRUE(fs::is_regular_file(pel::test::medium(p))) << "build " << p << " first";
    }
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
    medium = fs::canonical(PEL_MEDIUM_DIR).string();
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    logPath = root.folder() + "/ui.log";
    scriptPath = root.folder() + "/answers";

    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS"});
    baseline = pel::test::children();
  }
  void TearDown() override {
    // Whatever is still running of what this test started (an editor after a
    // failed check) is ended by its process id.
    pel::test::killAdopted(baseline);
    waitForAdopted();
    link.reset();
  }

  // Waits until every program adopted since SetUp has ended.
  void waitForAdopted() {
    if (!pel::test::waitForAdopted(baseline, kGuardMs)) ADD_FAILURE() << "a started program did not end";
  }

  void answers(const std::vector<std::string>& lines) { pel::test::writeUiScript(scriptPath, lines); }
  // The log's lines of one program.
  std::vector<QJsonObject> logOf(const char* program) { return pel::test::uiLogLinesOf(logPath, program); }

  int entry(const char* name) { return runToEnd(startMenu + "/" + name, root.host("drive_c"), env); }

  std::set<std::string> entries() {
    std::set<std::string> names;
    if (!fs::is_directory(startMenu)) return names;
    for (const fs::directory_entry& e : fs::directory_iterator(startMenu)) names.insert(e.path().filename());
    return names;
  }
  static std::string cwdOf(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec).string();
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string medium;
  std::string startMenu;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
};

TEST_F(Install, SetupFillsTheStartMenuFolderAndEveryEntryStartsItsProgram) {
  // --- setup, then setup2 ---
  answers({"7", "1"});
  pel::test::TestProcess setup;
  ASSERT_TRUE(setup.start(medium + "/setup.exe", {}, medium, env));
  const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
  ASSERT_FALSE(window.empty()) << "the setup window shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(setup.ended(kGuardMs));
  EXPECT_EQ(setup.exitCode(), 0);
  waitForAdopted();  // setup2 too

  std::vector<std::string> setupBoxes;
  for (const QJsonObject& o : logOf("setup")) setupBoxes.push_back(jsonText(o["text"]));
  EXPECT_EQ(setupBoxes, (std::vector<std::string>{RemoveQuestion, FinalMessage}));
  EXPECT_TRUE(logOf("setup2").empty()) << "setup2 shows nothing when it works";

  std::set<std::string> wanted = {"save.exe", "store under.exe", "start.ini", "open.exe", "blank page.exe"};
  if (fs::exists(medium + "/print.exe")) wanted.insert("print.exe");
  EXPECT_EQ(entries(), wanted);
  std::string dosMedium = "Z:" + medium;
  std::replace(dosMedium.begin(), dosMedium.end(), '/', '\\');
  EXPECT_EQ(root.readFile(startMenu + "/start.ini"), dosMedium)
      << "the medium, no line end, no trailing backslash";

  // --- store under: pelstore's Save dialog, cancelled ---
  answers({""});
  EXPECT_EQ(entry("store under.exe"), 0);
  waitForAdopted();
  std::vector<QJsonObject> store = logOf("pelstore");
  std::vector<std::string> kinds;
  for (const QJsonObject& o : store) kinds.push_back(jsonText(o["kind"]));
  ASSERT_EQ(kinds, std::vector<std::string>{"savedialog"}) << "pelstore ran, showed its dialog and ended on Cancel";
  EXPECT_EQ(jsonText(store[0]["answer"]), "");
  EXPECT_TRUE(pel::dospath::equalsIgnoringCase(jsonText(store[0]["initdir"]), "C:\\WINDOWS\\Start Menu\\Pelmora"))
      << jsonText(store[0]["initdir"]) << ": pelstore began in the Start-menu folder";
  EXPECT_TRUE(logOf("store under").empty()) << "no notice: setup puts no FirstTime.ini into the folder";

  // --- open: pelpick's window, closed with Escape ---
  EXPECT_EQ(entry("open.exe"), 0);
  const std::string open = xdo.windowNamed("^Open$");
  ASSERT_FALSE(open.empty()) << "pelpick's window shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(open)});
  xdo.run({"key", "Escape"});
  waitForAdopted();  // pelpick ends with its window

  // --- blank page: no editor runs, so it starts the real one ---
  EXPECT_EQ(entry("blank page.exe"), 0);
  const QString pelhost = "org.pelmora.dde.Pelhost";
  bool registered = false;
  for (int i = 0; i < kGuardMs / 50 && !registered; ++i) {
    registered = link->connection().interface()->isServiceRegistered(pelhost);
    if (!registered) QThread::msleep(50);
  }
  ASSERT_TRUE(registered) << "the editor took its name on the bus";
  const pid_t editor = static_cast<pid_t>(link->connection().interface()->servicePid(pelhost).value());
  ASSERT_TRUE(pel::test::children().count(editor)) << "the editor is the one blank page started";
  EXPECT_EQ(cwdOf(editor), fs::canonical(startMenu).string()) << "it began in the Start-menu folder";
  ::kill(editor, SIGTERM);
  waitForAdopted();

  // --- save: no editor, so it says so ---
  answers({"1"});
  EXPECT_EQ(entry("save.exe"), 1) << "after its box";
  waitForAdopted();
  std::vector<std::string> saveBoxes;
  for (const QJsonObject& o : logOf("save")) saveBoxes.push_back(jsonText(o["title"]) + ": " + jsonText(o["text"]));
  EXPECT_EQ(saveBoxes, std::vector<std::string>{"save: " + SaveWithoutEditor});
}

// setup2 alone, run from copies of it in media of the test's own (no display
// needed): what it writes into start.ini, and what it says when it cannot.
class SecondStage : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(fs::is_regular_file(pel::test::medium("setup2.exe"))) << "build setup2.exe first";
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    logPath = root.folder() + "/ui.log";
    env = pel::test::ProgramEnv(root)
              .offscreen()
              .uiLog(logPath)
              .uiScript(root.folder() + "/answers")
              .without({"DISPLAY", "PELMORA_WINDOWS_DIR", "PELMORA_CODEPAGE"});
    root.addDrive('D', root.host("disk_d"));
  }
  // Runs a copy of setup2 placed in `mediumHost` (with the medium as its
  // current directory, as setup starts it); its exit status.
  int runFrom(const std::string& mediumHost) {
    root.makeFolder(mediumHost);
    fs::copy_file(pel::test::medium("setup2.exe"), mediumHost + "/setup2.exe", fs::copy_options::overwrite_existing);
    fs::remove(logPath);
    return runToEnd(mediumHost + "/setup2.exe", mediumHost, env);
  }
  // The boxes it showed: "title: text".
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const QJsonObject& o : pel::test::uiLogLines(logPath)) out.push_back(jsonText(o["title"]) + ": " + jsonText(o["text"]));
    return out;
  }

  pel::test::TempRoot root;
  std::string startMenu;
  std::string logPath;
  QProcessEnvironment env;
};

TEST_F(SecondStage, RecordsItsOwnFolderInStartIni) {
  struct Row {
    const char* name;
    std::string medium;       // host, below the root
    const char* codePage;     // PELMORA_CODEPAGE
    std::string before;       // start.ini before
    std::string written;      // start.ini after (bytes)
  };
  const std::vector<Row> rows = {
      {"a folder with a blank, over setup's empty start.ini", "drive_c/Pelmora Medium", "65001", "",
       "C:\\Pelmora Medium"},
      {"a longer older content is replaced whole", "drive_c/cd", "65001", "C:\\an older and longer install\r\n",
       "C:\\cd"},
      {"the root of a drive: no trailing backslash", "disk_d", "65001", "", "D:"},
      {"a name in the code page 1252", "drive_c/Caf\xc3\xa9", "1252", "", "C:\\Caf\xe9"},
      {"a name in UTF-8", "drive_c/Caf\xc3\xa9", "65001", "", "C:\\Caf\xc3\xa9"},
  };
  for (const Row& r : rows) {
    root.makeFolder(startMenu);
    root.writeFile(startMenu + "/start.ini", r.before);
    env.insert("PELMORA_CODEPAGE", r.codePage);
    EXPECT_EQ(runFrom(root.host(r.medium)), 0) << r.name;
    EXPECT_EQ(root.readFile(startMenu + "/start.ini"), r.written) << r.name;
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << r.name << ": nothing shown when it works";
  }
}

TEST_F(SecondStage, SaysWhyWhenItCannotRecordTheFolder) {
  struct Row {
    const char* name;
    bool folder;               // the Start-menu folder is there
    bool iniIsFolder;          // start.ini in it is a folder
    std::string medium;        // host, below the root
    const char* codePage;
    std::string box;
  };
  const std::vector<Row> rows = {
      {"no Start-menu folder", false, false, "drive_c/cd", "65001",
       "Setup: Setup could not find the Start-menu folder C:\\WINDOWS\\startm~1\\pelmora, so the install directory "
       "C:\\cd was not recorded in its start.ini. Run setup.exe from the install medium first: it makes the folder."},
      {"a name the code page cannot hold", true, false, "drive_c/\xce\xa9mega", "1252",
       "Setup: Setup could not record the install directory C:\\\xce\xa9mega in "
       "C:\\WINDOWS\\startm~1\\pelmora\\start.ini: the code page of this system (Windows-1252) cannot hold every "
       "character of its name. Install from a folder whose path it can hold."},
      {"start.ini is a folder", true, true, "drive_c/cd", "65001",
       "Setup: Setup could not write the install directory C:\\cd into C:\\WINDOWS\\startm~1\\pelmora\\start.ini: "
       "Path/File access error (error 75)."},
  };
  for (const Row& r : rows) {
    fs::remove_all(startMenu);
    if (r.folder) root.makeFolder(startMenu);
    if (r.iniIsFolder) root.makeFolder(startMenu + "/start.ini");
    env.insert("PELMORA_CODEPAGE", r.codePage);
    EXPECT_EQ(runFrom(root.host(r.medium)), 1) << r.name;
    EXPECT_EQ(boxes(), std::vector<std::string>{r.box}) << r.name;
    EXPECT_FALSE(fs::is_regular_file(startMenu + "/start.ini")) << r.name << ": nothing written";
  }
}

}  // namespace

namespace {

TEST_F(SecondStage, PutsTheUninstallerInTheWindowsDirectoryAndWritesItsLog) {
  const std::string medium = root.host("drive_c/cd");
  root.makeFolder(medium);
  fs::copy_file(pel::test::medium("ST4UNST.EXE"), medium + "/ST4UNST.EXE");
  root.makeFolder(startMenu);
  root.writeFile(startMenu + "/save.exe", "#!/bin/sh\n");
  root.writeFile(startMenu + "/start.ini", "");
  EXPECT_EQ(runFrom(medium), 0);
  EXPECT_EQ(boxes(), std::vector<std::string>{});
  EXPECT_EQ(root.readFile(root.host("drive_c/windows/ST4UNST.EXE")), root.readFile(medium + "/ST4UNST.EXE"));
  EXPECT_EQ(root.readFile(root.host("drive_c/windows/ST4UNST.INI")), "C:\\cd")
      << "beside the copy, the medium whose box helper it shows its boxes with";
  const std::string log = root.readFile(root.host("drive_c/Program Files/Pelmora/ST4UNST.LOG"));
  std::vector<std::string> kinds;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    const std::string line = log.substr(at, end - at);
    at = end + 2;
    const std::size_t tab = line.find('\t');
    kinds.push_back(tab == std::string::npos ? line : line.substr(0, tab) + " " + line.substr(line.rfind('\t') + 1));
  }
  // The test wrote the entries itself, so the desktop menu has none of them
  // (the whole install's log has its lines: uninstall_e2e_test).
  EXPECT_EQ(kinds, (std::vector<std::string>{"Pelmora uninstall log 1", "file C:\\windows\\Start Menu\\Pelmora\\save.exe",
                                             "file C:\\windows\\Start Menu\\Pelmora\\start.ini",
                                             "file C:\\WINDOWS\\ST4UNST.EXE", "file C:\\WINDOWS\\ST4UNST.INI",
                                             "folder C:\\windows\\Start Menu\\Pelmora",
                                             "folder C:\\Program Files\\Pelmora", "folder C:\\Program Files"}));
}

TEST_F(SecondStage, SaysSoWhenTheLogCannotBeWritten) {
  root.makeFolder(startMenu);
  root.makeFolder(root.host("drive_c/Program Files/Pelmora/ST4UNST.LOG"));
  EXPECT_EQ(runFrom(root.host("drive_c/cd")), 1);
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "Setup: Setup could not write the uninstall log C:\\Program Files\\Pelmora\\ST4UNST.LOG: "
                         "Path/File access error (error 75). Pelmora is installed, but its uninstaller will not "
                         "know what to remove."}));
  EXPECT_EQ(root.readFile(startMenu + "/start.ini"), "C:\\cd") << "the install directory is recorded all the same";
}

}  // namespace
