// The uninstaller as a user meets it: the real setup installs under Xvfb with
// a window manager (openbox), every box a real window of the real box helper
// answered with keys (no answer script), then setup's Uninstall button starts
// the uninstaller setup2 put into the Windows directory. Beside that: a folder
// swapped for a link while the uninstaller's question is up, and programs
// whose box cannot be shown at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "adopted.h"
#include "core_app.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;
using pel::test::readFile;
using pel::test::writeFile;

constexpr int kGuardMs = 30000;
const char* const kLogDos = "c:\\Program Files\\Pelmora\\ST4UNST.LOG";
const QString kSetupCommandLine = QString("-n \"") + kLogDos + "\"";

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Every file and folder below `folder`, with its size and time: what a run
// that removes nothing leaves as it was.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (name == "ui.log" || name.ends_with(".lock")) continue;
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[e.path().string().substr(folder.size())] =
        e.is_directory() ? "folder" : std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// The machine, the bus and the display with openbox on it, and the real
// programs of the build's medium started on them.
class RealBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's window cannot be driven";
    for (const char* tool : {"xdotool", "openbox", "xprop"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh)";
    }
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    medium = fs::canonical(PEL_MEDIUM_DIR).string();
    logPath = root.folder() + "/ui.log";
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    installLog = root.host("drive_c/Program Files/Pelmora/ST4UNST.LOG");
    uninstaller = root.host("drive_c/windows/ST4UNST.EXE");
    // The boxes are logged once answered; nothing answers them but keys.
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .uiLog(logPath)
              .without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_SHOW", "PELMORA_WINDOWS_DIR",
                        "PELMORA_LINK_TIMEOUT_MS", "PELMORA_START_MENU_MIRROR"});
    baseline = pel::test::children();
    startWindowManager();
  }
  void TearDown() override {
    pel::test::killAdopted(baseline);
    pel::test::waitForAdopted(baseline, kGuardMs);
  }

  // openbox on the display; it is ready once it has claimed the screen
  // (the root window names its check window).
  void startWindowManager() {
    ASSERT_TRUE(wm.start(QStandardPaths::findExecutable("openbox").toStdString(), {"--sm-disable"}, root.folder(),
                         env));
    baseline.insert(static_cast<pid_t>(wm.pid()));
    ASSERT_TRUE(pel::test::waitFor(
        [&] {
          return pel::test::run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).find("window id") !=
                 std::string::npos;
        },
        kGuardMs))
        << "openbox manages the display";
  }

  // The window named `pattern` other than `previous`, once it shows and the
  // window manager has given it the focus, as a person sees a box come up. A
  // window is told by its id and its program's process: the X server gives a
  // new program's window the id of one that has gone.
  std::string focusedWindow(const QString& pattern, const std::string& previous = {}) {
    std::string found;
    const bool shown = pel::test::waitFor(
        [&] {
          const std::string id = xdo.visibleWindow(pattern);
          if (id.empty() || trimmed(xdo.run({"getactivewindow"})) != id) return false;
          found = id + "@" + trimmed(xdo.run({"getwindowpid", QString::fromStdString(id)}));
          return found != previous;
        },
        kGuardMs);
    EXPECT_TRUE(shown) << pattern.toStdString() << " shows with the focus";
    return shown ? found : std::string();
  }
  void key(const QString& keys) { xdo.run({"key", keys}); }
  std::vector<pel::test::LoggedBox> boxesOf(const char* program) {
    std::vector<pel::test::LoggedBox> out;
    for (const QJsonObject& o : pel::test::uiLogLinesOf(logPath, program)) out.push_back(pel::test::loggedBox(o));
    return out;
  }

  void startSetup() {
    setup = std::make_unique<pel::test::TestProcess>();
    ASSERT_TRUE(setup->start(medium + "/setup.exe", {}, medium, env));
    setupWindow = focusedWindow("^Pelmora 1.0 setup$");
    ASSERT_FALSE(setupWindow.empty());
  }
  // A whole install as a user makes it: Return, No to the remove question,
  // Return to the last box; setup2 has ended when this returns.
  void install() {
    startSetup();
    key("Return");
    ASSERT_FALSE(focusedWindow("^Warning$").empty());
    key("n");
    ASSERT_FALSE(focusedWindow("^Setup$").empty()) << "the last box of the install";
    key("Return");
    ASSERT_TRUE(setup->ended(kGuardMs));
    ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs)) << "setup2 ended";
    ASSERT_TRUE(fs::is_regular_file(installLog)) << "setup2 wrote the log";
    ASSERT_TRUE(fs::is_regular_file(uninstaller)) << "setup2 put the uninstaller into the Windows directory";
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  pel::test::TestProcess wm;
  std::string medium;
  std::string logPath;
  std::string startMenu;
  std::string installLog;
  std::string uninstaller;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
  std::unique_ptr<pel::test::TestProcess> setup;
  std::string setupWindow;
};

TEST_F(RealBoxes, SetupsUninstallButtonRemovesTheInstall) {
  install();
  ASSERT_TRUE(fs::is_directory(startMenu));

  startSetup();
  key("alt+u");
  const std::string note = focusedWindow("^Setup$");
  ASSERT_FALSE(note.empty()) << "setup's note before it starts the uninstaller";
  key("Return");
  const std::string question = focusedWindow("^Uninstall Pelmora$");
  ASSERT_FALSE(question.empty()) << "the uninstaller setup started asks";
  key("y");
  ASSERT_FALSE(focusedWindow("^Uninstall Pelmora$", question).empty()) << "the uninstaller tells what it did";
  key("Return");
  ASSERT_TRUE(pel::test::waitFor([&] { return boxesOf("ST4UNST").size() == 2; }, kGuardMs));

  const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
  EXPECT_TRUE(shown[0].text.starts_with("Uninstall Pelmora? This removes what its install made:")) << shown[0].text;
  EXPECT_EQ(shown[1].text, "Pelmora has been uninstalled.");
  EXPECT_FALSE(fs::exists(startMenu)) << "the Start-menu folder is gone";
  EXPECT_FALSE(fs::exists(installLog)) << "the log is gone";
  EXPECT_FALSE(fs::exists(uninstaller));
  EXPECT_FALSE(fs::exists(root.host("drive_c/windows/ST4UNST.INI")));

  // Setup's window stayed as it was; Escape cancels it.
  xdo.run({"windowactivate", "--sync", QString::fromStdString(setupWindow.substr(0, setupWindow.find('@')))});
  ASSERT_FALSE(focusedWindow("^Pelmora 1.0 setup$").empty());
  key("Escape");
  ASSERT_FALSE(focusedWindow("^Setup$", note).empty()) << "the cancel box";
  key("Return");
  ASSERT_TRUE(setup->ended(kGuardMs));
  EXPECT_EQ(setup->exitCode(), 0);
}

// While the question is up, a folder of the install is moved out of the
// machine root and a link to it put in its place: its files, exactly as
// installed, are not removed through the link.
TEST_F(RealBoxes, AFolderSwappedForALinkWhileTheQuestionIsUpLeadsNowhere) {
  struct Row {
    const char* name;
    std::string folder;           // below the root
    std::vector<std::string> in;  // files in it, as installed
    std::vector<std::string> kept;
  };
  const std::vector<Row> rows = {
      {"the Start-menu folder",
       "drive_c/windows/Start Menu/Pelmora",
       {"save.exe", "start.ini", "open.exe"},
       {"C:\\windows\\Start Menu\\Pelmora\\blank page.exe", "C:\\windows\\Start Menu\\Pelmora\\open.exe",
        "C:\\windows\\Start Menu\\Pelmora\\print.exe", "C:\\windows\\Start Menu\\Pelmora\\save.exe",
        "C:\\windows\\Start Menu\\Pelmora\\start.ini", "C:\\windows\\Start Menu\\Pelmora\\store under.exe",
        "C:\\windows\\Start Menu\\Pelmora"}},
      {"the log's folder", "drive_c/Program Files/Pelmora", {"ST4UNST.LOG"},
       {kLogDos, "C:\\Program Files\\Pelmora", "C:\\Program Files (not empty)"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(logPath);
    install();
    const std::string folder = root.host(r.folder);
    const std::string outside = root.folder() + "/moved";

    pel::test::TestProcess u;
    QProcessEnvironment started = env;
    started.insert("PELMORA_SHOW", "2");
    ASSERT_TRUE(u.start(uninstaller, {kSetupCommandLine}, root.host("drive_c/windows"), started));
    const std::string question = focusedWindow("^Uninstall Pelmora$");
    ASSERT_FALSE(question.empty());
    fs::rename(folder, outside);
    fs::create_directory_symlink(outside, folder);
    const std::map<std::string, std::string> moved = snapshot(outside);
    key("y");
    ASSERT_FALSE(focusedWindow("^Uninstall Pelmora$", question).empty()) << "the last box";
    key("Return");
    ASSERT_TRUE(u.ended(kGuardMs));
    EXPECT_EQ(u.exitCode(), 0);

    EXPECT_EQ(snapshot(outside), moved) << "nothing outside the machine root is removed";
    for (const std::string& f : r.in) EXPECT_TRUE(fs::is_regular_file(outside + "/" + f)) << f;
    EXPECT_TRUE(fs::is_symlink(folder)) << "the link stays";
    const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
    ASSERT_EQ(shown.size(), 2u);
    std::string told = "Pelmora has been uninstalled.\r\n\r\nThese stay:\r\n";
    for (const std::string& k : r.kept) {
      told += k + (k.ends_with(")") ? "" : " (reached through a link since the log was read)") + "\r\n";
    }
    EXPECT_EQ(shown[1].text, told);

    fs::remove(folder);
    fs::remove_all(outside);
    fs::remove_all(root.host("drive_c/windows/Start Menu/Pelmora"));
    fs::remove_all(root.host("drive_c/Program Files"));
  }
}

// ---------------------------------------------------------------------------
// A box that cannot be shown is no answer.

class BoxNotShown : public ::testing::Test {
 protected:
  void SetUp() override { pel::test::coreApp(); }

  // The program run without any display; its status and what it said on stderr.
  int runWithoutDisplay(const std::string& program, const QStringList& args, const std::string& cwd,
                        std::string& said) {
    QProcess p;
    p.setProcessEnvironment(pel::test::ProgramEnv(root).without(
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PELMORA_UI_SCRIPT", "PELMORA_MODAL", "PELMORA_SHOW",
         "PELMORA_WINDOWS_DIR", "PELMORA_START_MENU_MIRROR", "DBUS_SESSION_BUS_ADDRESS"}));
    p.setWorkingDirectory(QString::fromStdString(cwd));
    p.start(QString::fromStdString(program), args);
    EXPECT_TRUE(p.waitForFinished(kGuardMs));
    said = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  pel::test::TempRoot root;
};

// The uninstaller of an install (setup2 wrote its log) and a launcher with
// its one-time notice to show: each says why on stderr, ends with status 1,
// and does nothing its box's answer would have decided.
TEST_F(BoxNotShown, TheProgramSaysWhyAndDoesNothing) {
  const std::string startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
  root.makeFolder(startMenu);
  for (const char* entry : {"save.exe", "open.exe"}) fs::copy_file(pel::test::medium(entry), startMenu + "/" + entry);
  writeFile(startMenu + "/start.ini", "");
  std::string said;
  ASSERT_EQ(runWithoutDisplay(pel::test::medium("setup2.exe"), {}, root.folder(), said), 0) << said;
  writeFile(startMenu + "/FirstTime.ini", "");
  const std::string windows = root.host("drive_c/windows");

  struct Row {
    const char* name;
    std::string program;
    QStringList args;
    std::string cwd;
    std::string box;
    std::function<void()> before;
  };
  const std::vector<Row> rows = {
      {"the uninstaller, its helper found without a display", windows + "/ST4UNST.EXE", {kSetupCommandLine},
       windows, "ST4UNST: the message box \"Uninstall Pelmora\" could not be shown", {}},
      {"the uninstaller without its record: no helper", windows + "/ST4UNST.EXE", {kSetupCommandLine}, windows,
       "ST4UNST: the message box \"Uninstall Pelmora\" could not be shown",
       [&] { fs::rename(windows + "/ST4UNST.INI", root.folder() + "/ST4UNST.INI"); }},
      {"the launcher open and its notice", startMenu + "/open.exe", {}, startMenu,
       "open: the message box \"open\" could not be shown", {}},
  };
  for (const Row& r : rows) {
    if (r.before) r.before();
    const std::map<std::string, std::string> was = snapshot(root.root());
    EXPECT_EQ(runWithoutDisplay(r.program, r.args, r.cwd, said), 1) << r.name << ": " << said;
    EXPECT_NE(said.find(r.box), std::string::npos) << r.name << ": " << said;
    EXPECT_NE(said.find("ends without acting on an answer"), std::string::npos) << r.name << ": " << said;
    EXPECT_EQ(snapshot(root.root()), was) << r.name << ": nothing removed";
  }
}

}  // namespace
