// The Start menu as the desktop shows it, after a whole install under Xvfb in
// a machine root and XDG folders of the test's own: the real setup.exe of the
// install medium, driven by a real Return, fills the Start-menu folder, and
// the layer mirrors it into the desktop's application menu. The entries are
// then started as a desktop starts them: the Exec line split by the Desktop
// Entry quoting rules, the program spawned in the entry's Path, with an
// environment that does not name the machine root (a desktop session has no
// PELMORA_ROOT), and the real program behind each one is seen to run. A second
// setup run leaves the same entries, each once.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <string>
#include <vector>

#include "adopted.h"
#include "core_app.h"
#include "desktop_validate.h"
#include "rules/dospath.h"
#include "file_bytes.h"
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

const std::string SaveWithoutEditor =
    "There does not seem to be a document open. If there is, please report the bug and the error #282.";

std::vector<std::string> namesIn(const std::string& folder, const std::string& suffix = "") {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != ".." && n.ends_with(suffix)) out.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

using pel::test::readFile;

// A value of a desktop entry with its string escapes undone.
std::string unescapeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    switch (v[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\', out += v[i];
    }
  }
  return out;
}

// The [Desktop Entry] group of a desktop entry, values unescaped.
std::map<std::string, std::string> desktopEntry(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = unescapeValue(line.substr(eq + 1));
  }
  return keys;
}

// The arguments of an Exec value (string escapes already undone) as a desktop
// splits it: blanks separate, a double-quoted argument takes " ` $ \ after a
// backslash literally, then "%%" is "%". nullopt for a line it would refuse
// (an unclosed quote, a field code: these entries name no file).
std::optional<std::vector<std::string>> splitExec(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size() && std::string_view("\"`$\\").find(line[i + 1]) != std::string::npos) {
          ++i;
        }
        arg += line[i++];
      }
      if (i == line.size()) return std::nullopt;
      ++i;
      if (i < line.size() && line[i] != ' ') return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ' ') arg += line[i++];
    }
    std::string expanded;
    for (std::size_t k = 0; k < arg.size(); ++k) {
      if (arg[k] != '%') {
        expanded += arg[k];
      } else if (k + 1 < arg.size() && arg[k + 1] == '%') {
        expanded += '%';
        ++k;
      } else {
        return std::nullopt;
      }
    }
    args.push_back(expanded);
  }
  return args;
}

class StartMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's window cannot be driven";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    for (const char* p : {"setup.exe", "setup2.exe", "store under.exe", "open.exe", "blank page.exe", "pelstore.exe",
                          "pelpick.exe", "save.exe", "print.exe"}) {
      ASSERT_TRUE(fs::is_regular_file(pel::test::medium(p))) << "build " << p << " first";
    }
    medium = fs::canonical(PEL_MEDIUM_DIR).string();
    startMenu = fs::canonical(root.host("drive_c/windows/Start Menu")).string() + "/Pelmora";
    applications = root.dataHome() + "/applications";
    directories = root.dataHome() + "/desktop-directories";
    menus = root.configHome() + "/menus/applications-merged";
    icons = root.dataHome() + "/icons/hicolor/32x32/apps";
    logPath = root.folder() + "/ui.log";
    scriptPath = root.folder() + "/answers";

    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_START_MENU_MIRROR"});
    // The programs inherit the XDG folders TempRoot set in this process.
    ASSERT_EQ(env.value("XDG_DATA_HOME").toStdString(), root.dataHome());
    ASSERT_EQ(env.value("XDG_CONFIG_HOME").toStdString(), root.configHome());
    baseline = pel::test::children();
  }
  void TearDown() override {
    pel::test::killAdopted(baseline);
    waitForAdopted();
  }

  // Waits until every program started or adopted since SetUp has ended.
  void waitForAdopted() {
    if (!pel::test::waitForAdopted(baseline, kGuardMs)) ADD_FAILURE() << "a started program did not end";
  }

  void answers(const std::vector<std::string>& lines) { pel::test::writeUiScript(scriptPath, lines); }
  // The log's lines of one program.
  std::vector<QJsonObject> logOf(const char* program) { return pel::test::uiLogLinesOf(logPath, program); }

  // The real setup, from the medium, Return pressed; the remove question is
  // answered No and the final message OK. setup2 ends before this returns.
  void runSetup() {
    answers({"7", "1"});
    pel::test::TestProcess setup;
    ASSERT_TRUE(setup.start(medium + "/setup.exe", {}, medium, env));
    const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
    ASSERT_FALSE(window.empty()) << "the setup window shows";
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"key", "Return"});
    ASSERT_TRUE(setup.ended(kGuardMs));
    EXPECT_EQ(setup.exitCode(), 0);
    waitForAdopted();
  }

  // The entries by Name: file name and keys.
  std::map<std::string, std::map<std::string, std::string>> entries() {
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const std::string& n : namesIn(applications, ".desktop")) {
      auto keys = desktopEntry(applications + "/" + n);
      keys["file"] = n;
      out[keys["Name"]] = keys;
    }
    return out;
  }
  // The Names of every entry, sorted, each as often as it is there.
  std::vector<std::string> entryNames() {
    std::vector<std::string> out;
    for (const std::string& n : namesIn(applications, ".desktop")) out.push_back(desktopEntry(applications + "/" + n)["Name"]);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::map<std::string, std::string> mirrorFiles() {
    std::map<std::string, std::string> out;
    for (const std::string& folder : {applications, directories, menus, icons}) {
      for (const std::string& n : namesIn(folder)) out[folder + "/" + n] = readFile(folder + "/" + n);
    }
    return out;
  }

  // Starts an entry as a desktop does and returns at once: its Exec split,
  // spawned in its Path, with the test's environment less PELMORA_ROOT.
  void startEntry(const std::map<std::string, std::string>& entry) {
    const std::optional<std::vector<std::string>> args = splitExec(entry.at("Exec"));
    ASSERT_TRUE(args && !args->empty()) << entry.at("Exec");
    QProcessEnvironment desktop = env;
    desktop.remove("PELMORA_ROOT");
    std::vector<std::string> envStrings;
    for (const QString& s : desktop.toStringList()) envStrings.push_back(s.toStdString());
    std::vector<char*> argv, envp;
    for (const std::string& a : *args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, entry.at("Path").c_str());
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0) << "spawn " << entry.at("Exec");
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  std::string medium;
  std::string startMenu;
  std::string applications;
  std::string directories;
  std::string menus;
  std::string icons;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
};

TEST_F(StartMenu, SetupsFolderIsTheDesktopsSubmenuAndItsEntriesStartTheirPrograms) {
  runSetup();

  // --- the entries, the submenu and the icon ---
  const std::vector<std::string> wanted = {"blank page", "open", "print", "save", "store under"};
  ASSERT_EQ(entryNames(), wanted);
  auto found = entries();
  std::string menuText;
  for (const std::string& n : namesIn(menus, ".menu")) menuText += readFile(menus + "/" + n);
  for (const std::string& name : wanted) {
    auto& e = found[name];
    EXPECT_EQ(e["Type"], "Application") << name;
    EXPECT_EQ(e["Path"], startMenu) << name;
    EXPECT_EQ(e["Icon"], "pelmora-window") << name;
    EXPECT_EQ(splitExec(e["Exec"]),
              (std::vector<std::string>{"env", "PELMORA_ROOT=" + root.root(), startMenu + "/" + name + ".exe"}))
        << name;
    EXPECT_NE(menuText.find("<Filename>" + e["file"] + "</Filename>"), std::string::npos) << name;
  }
  EXPECT_NE(menuText.find("<Name>Pelmora</Name>"), std::string::npos) << menuText;
  const std::vector<std::string> dirs = namesIn(directories, ".directory");
  std::vector<std::string> submenuNames;
  for (const std::string& d : dirs) {
    submenuNames.push_back(desktopEntry(directories + "/" + d)["Name"]);
    EXPECT_NE(menuText.find("<Directory>" + d + "</Directory>"), std::string::npos) << menuText;
  }
  EXPECT_EQ(submenuNames, std::vector<std::string>{"Pelmora"});
  EXPECT_EQ(readFile(icons + "/pelmora-window.png"), readFile(PEL_SOURCE_DIR "/resources/window.png"));

  // --- store under: pelstore's Save dialog, in the Start-menu folder ---
  answers({""});
  startEntry(found["store under"]);
  waitForAdopted();
  std::vector<QJsonObject> store = logOf("pelstore");
  std::vector<std::string> kinds;
  for (const QJsonObject& o : store) kinds.push_back(jsonText(o["kind"]));
  ASSERT_EQ(kinds, std::vector<std::string>{"savedialog"}) << "pelstore ran and showed its dialog";
  EXPECT_TRUE(pel::dospath::equalsIgnoringCase(jsonText(store[0]["initdir"]), "C:\\WINDOWS\\Start Menu\\Pelmora"))
      << jsonText(store[0]["initdir"]) << ": the entry's Path is where the programs began, on this machine's drive C";

  // --- open: pelpick's window ---
  startEntry(found["open"]);
  const std::string open = xdo.windowNamed("^Open$");
  ASSERT_FALSE(open.empty()) << "pelpick's window shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(open)});
  xdo.run({"key", "Escape"});
  waitForAdopted();

  // --- save: no editor runs, so it says so ---
  answers({"1"});
  startEntry(found["save"]);
  waitForAdopted();
  std::vector<std::string> saveBoxes;
  for (const QJsonObject& o : logOf("save")) saveBoxes.push_back(jsonText(o["title"]) + ": " + jsonText(o["text"]));
  EXPECT_EQ(saveBoxes, std::vector<std::string>{"save: " + SaveWithoutEditor});

  // --- print: no editor runs, so it says so as save does ---
  answers({"1"});
  startEntry(found["print"]);
  waitForAdopted();
  std::vector<std::string> printBoxes;
  for (const QJsonObject& o : logOf("print")) printBoxes.push_back(jsonText(o["title"]) + ": " + jsonText(o["text"]));
  EXPECT_EQ(printBoxes, std::vector<std::string>{"print: " + SaveWithoutEditor});

  // --- a second install: the same files, each entry once ---
  const std::map<std::string, std::string> first = mirrorFiles();
  runSetup();
  EXPECT_EQ(entryNames(), wanted);
  EXPECT_EQ(mirrorFiles(), first);

  // --- every entry and directory entry passes the validator ---
  if (!pel::test::haveDesktopFileValidate()) {
    GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils): the files were not validated";
  }
  std::vector<std::string> written;
  for (const std::string& n : namesIn(applications, ".desktop")) written.push_back(applications + "/" + n);
  for (const std::string& n : dirs) written.push_back(directories + "/" + n);
  for (const std::string& path : written) {
    const pel::test::Validated v = pel::test::validateMirrorFile(path);
    EXPECT_EQ(v.status, 0) << path << "\n" << v.said;
    EXPECT_EQ(v.said, "") << path;
  }
}

}  // namespace
