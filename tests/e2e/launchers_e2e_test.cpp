// The three Start-menu launchers as processes, run from their copies in the
// Start-menu folder of a machine root of the test's own, their boxes answered
// and logged through the answer seam, on a private bus. The programs they start
// are stand-ins (pelstore.exe, pelpick.exe, pelhost.exe as /bin/sh scripts)
// that write down their arguments, folder and window style, and add a line of
// their own to the log of modal boxes, so that the order of box and start can
// be read there.
//
// A started program outlives its launcher. This test process adopts such
// programs (it is a child subreaper), so it can wait until every one of them
// has ended before it looks at what they wrote; "nothing was started" is then
// a fact, not a guess after a pause.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "adopted.h"
#include "core_app.h"
#include "dde/server.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "ui_log.h"

namespace {

namespace fs = std::filesystem;

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 30000;

const std::string Notice =
    "Pelmora has realized that a new file has been installed. So far, this does not mean anything. This is not a "
    "real shortcut, but a stub. This message will not appear again until you install a new component.";
const std::string StartIniHint =
    "The folder is read from C:\\WINDOWS\\startm~1\\pelmora\\start.ini, which must hold the install directory and "
    "nothing else: no line end, no trailing backslash.";
const std::string SetupHint =
    "Run setup.exe from the install medium again: it makes the Start-menu folder and its start.ini.";
const std::string InstallDos = "C:\\Program Files\\Pelmora";

struct Launcher {
  const char* file;     // its name in the Start-menu folder
  const char* title;    // the title of its boxes
  const char* program;  // what it starts: "pelstore" for pelstore.exe
};
const Launcher StoreUnder{"store under.exe", "store under", "pelstore"};
const Launcher Open{"open.exe", "open", "pelpick"};
const Launcher BlankPage{"blank page.exe", "blank page", "pelhost"};
const Launcher All[] = {StoreUnder, Open, BlankPage};

// What a stand-in wrote down when it was started.
struct Record {
  bool started = false;
  std::string path;  // the stand-in that ran (host path)
  std::vector<std::string> args;
  std::string folder;
  std::string show;
};

using pel::test::LoggedBox;

class Launchers : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    // Programs whose launcher has ended become children of this process.
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    for (const Launcher& l : All) {
      ASSERT_TRUE(fs::is_regular_file(pel::test::medium(l.file))) << "build " << l.file << " first";
    }
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());

    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    install = root.host("drive_c/Program Files/Pelmora");
    work = root.host("drive_c/work");
    records = root.folder() + "/records";
    logPath = root.folder() + "/ui.log";
    scriptPath = root.folder() + "/answers";
    for (const std::string& f : {startMenu, install, work, records}) root.makeFolder(f);
    for (const Launcher& l : All) fs::copy_file(pel::test::medium(l.file), startMenu + "/" + l.file);
    standIns(install);
    startIni(InstallDos);

    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"DISPLAY", "PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS"});
    baseline = pel::test::children();
  }
  void TearDown() override {
    waitForAdopted();
    link.reset();
  }

  // pelstore.exe, pelpick.exe and pelhost.exe in `folder`, each writing down
  // where it ran and how it was started.
  void standIns(const std::string& folder) {
    for (const Launcher& l : All) {
      const std::string path = folder + "/" + l.program + ".exe";
      const std::string out = records + "/" + l.program;
      root.writeFile(path, "#!/bin/sh\n"
                           "{\n"
                           "  printf 'path=%s\\n' '" + path + "'\n"
                           "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                           "  printf 'folder=%s\\n' \"$(pwd -P)\"\n"
                           "  printf 'show=%s\\n' \"$PELMORA_SHOW\"\n"
                           "} > '" + out + ".new' && mv '" + out + ".new' '" + out + "'\n"
                           "printf '{\"kind\":\"started\",\"program\":\"" + l.program +
                           "\"}\\n' >> \"$PELMORA_UI_LOG\"\n");
      fs::permissions(path, fs::perms::owner_all);
    }
  }
  void startIni(const std::string& bytes, const std::string& folder = {}) {
    root.writeFile((folder.empty() ? startMenu : folder) + "/start.ini", bytes);
  }
  void answers(const std::vector<std::string>& lines) { pel::test::writeUiScript(scriptPath, lines); }

  // Waits until every program adopted since SetUp has ended.
  void waitForAdopted() {
    if (!pel::test::waitForAdopted(baseline, kGuardMs)) ADD_FAILURE() << "a program started by a launcher did not end";
  }

  // Runs a launcher from the Start-menu folder (or `from`) in `cwd` (C:\work by
  // default) and returns its exit status (-1: it did not end) once it and
  // everything it started have ended. With `serve`, this thread's events run
  // meanwhile, so that a stand-in editor in this process answers.
  int run(const Launcher& l, bool serve = false, const std::string& cwd = {}, const std::string& from = {}) {
    for (const char* f : {"pelstore", "pelpick", "pelhost"}) fs::remove(records + "/" + f);
    fs::remove(logPath);
    QProcess p;
    p.setProgram(QString::fromStdString((from.empty() ? startMenu : from) + "/" + l.file));
    p.setWorkingDirectory(QString::fromStdString(cwd.empty() ? work : cwd));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    EXPECT_TRUE(p.waitForStarted(10000)) << l.file;
    if (serve) {
      QEventLoop loop;
      QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
      QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
      if (p.state() != QProcess::NotRunning) loop.exec();
    }
    if (!p.waitForFinished(serve ? 1000 : kGuardMs) && p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
      return -1;
    }
    waitForAdopted();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  Record record(const char* program) {
    Record r;
    std::ifstream in(records + "/" + program);
    r.started = in.good();
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("path=")) r.path = line.substr(5);
      if (line.starts_with("arg=")) r.args.push_back(line.substr(4));
      if (line.starts_with("folder=")) r.folder = line.substr(7);
      if (line.starts_with("show=")) r.show = line.substr(5);
    }
    return r;
  }
  // Whether any stand-in ran.
  bool anyStarted() {
    for (const Launcher& l : All) {
      if (record(l.program).started) return true;
    }
    return false;
  }

  std::vector<QJsonObject> logLines() { return pel::test::uiLogLines(logPath); }
  std::vector<LoggedBox> boxes() { return pel::test::loggedBoxes(logPath); }
  // The kinds of the log's lines in order: "msgbox" or "started <program>".
  std::vector<std::string> sequence() {
    std::vector<std::string> out;
    for (const QJsonObject& o : logLines()) {
      std::string kind = o["kind"].toString().toStdString();
      if (kind == "started") kind += " " + o["program"].toString().toStdString();
      out.push_back(kind);
    }
    return out;
  }

  static std::string real(const std::string& host) { return fs::canonical(host).string(); }
  // The box a launcher ends with when it cannot start its program.
  static LoggedBox cannotStart(const Launcher& l, const std::string& commandLine, const std::string& error) {
    return {l.title, std::string(l.title) + " could not start \"" + commandLine + "\": " + error + ".\r\n\r\n" +
                         StartIniHint,
            16};
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string startMenu;
  std::string install;
  std::string work;
  std::string records;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
};

TEST_F(Launchers, EachStartsItsProgramFromTheInstallDirectoryInTheStartMenuFolder) {
  // blank page finds no editor on the bus, so it starts one.
  for (const Launcher& l : All) {
    EXPECT_EQ(run(l), 0) << l.file;
    const Record r = record(l.program);
    ASSERT_TRUE(r.started) << l.file;
    EXPECT_EQ(r.path, install + "/" + l.program + ".exe") << l.file;
    EXPECT_TRUE(r.args.empty()) << l.file << ": no command line";
    EXPECT_EQ(r.folder, real(startMenu)) << l.file << ": the started program begins in the Start-menu folder";
    EXPECT_EQ(r.show, "1") << l.file << ": normal with the focus";
    EXPECT_EQ(boxes(), std::vector<LoggedBox>{}) << l.file;
    for (const Launcher& other : All) {
      if (other.program != l.program) {
        EXPECT_FALSE(record(other.program).started) << l.file;
      }
    }
  }
}

TEST_F(Launchers, TheNoticeComesBeforeTheStartAndOnlyOnce) {
  struct Row {
    Launcher first;
    Launcher next;
  };
  for (const Row& r : {Row{StoreUnder, Open}, Row{Open, StoreUnder}, Row{StoreUnder, StoreUnder}}) {
    const std::string row = std::string(r.first.file) + " then " + r.next.file;
    root.writeFile(startMenu + "/FirstTime.ini", "anything");
    answers({"1"});
    EXPECT_EQ(run(r.first), 0) << row;
    EXPECT_EQ(boxes(), (std::vector<LoggedBox>{{r.first.title, Notice, 0}})) << row;
    EXPECT_EQ(sequence(), (std::vector<std::string>{"msgbox", std::string("started ") + r.first.program}))
        << row << ": the program starts only once the box has been answered";
    EXPECT_FALSE(fs::exists(startMenu + "/FirstTime.ini")) << row << ": the marker is gone";
    EXPECT_EQ(record(r.first.program).folder, real(startMenu)) << row;

    EXPECT_EQ(run(r.next), 0) << row;
    EXPECT_EQ(boxes(), std::vector<LoggedBox>{}) << row << ": the next start shows no notice";
    EXPECT_TRUE(record(r.next.program).started) << row;
  }
}

TEST_F(Launchers, BlankPageNeverShowsTheNoticeAndLeavesTheMarker) {
  root.writeFile(startMenu + "/FirstTime.ini", "marker");
  answers({"1"});
  EXPECT_EQ(run(BlankPage), 0);
  EXPECT_EQ(boxes(), std::vector<LoggedBox>{});
  EXPECT_EQ(root.readFile(startMenu + "/FirstTime.ini"), "marker");
  EXPECT_TRUE(record("pelhost").started);
}

// The whole content of start.ini is the install directory, character for
// character; the launcher starts that followed by "\<program>.exe".
TEST_F(Launchers, StartIniIsTakenCharacterForCharacter) {
  struct Row {
    const char* name;
    std::optional<std::string> content;  // nullopt: no start.ini
    // Where the started program lies (host, below the root), or null when the
    // start fails.
    const char* startedFrom;
    // The command line of a failed start, without the program, and its error.
    std::string tried = {};
    std::string error = {};
    const char* codePage = "65001";  // PELMORA_CODEPAGE
  };
  root.makeFolder(root.host("drive_c/Elsewhere"));
  standIns(root.host("drive_c"));  // C:\pelstore.exe ...
  standIns(root.host("drive_c/Caf\xc3\xa9"));
  const std::vector<Row> rows = {
      {"a line end after the folder", InstallDos + "\r\n", nullptr, InstallDos + "\r\n", "File not found (error 53)"},
      {"a lone LF after the folder", InstallDos + "\n", nullptr, InstallDos + "\n", "File not found (error 53)"},
      {"empty: the root of the current drive", "", "drive_c"},
      {"a folder without the program", "C:\\Elsewhere", nullptr, "C:\\Elsewhere", "File not found (error 53)"},
      {"a drive that is not there", "Q:\\Pelmora", nullptr, "Q:\\Pelmora", "File not found (error 53)"},
      {"a trailing backslash folds into the one added", InstallDos + "\\", "drive_c/Program Files/Pelmora"},
      {"letter case does not matter", "c:\\PROGRAM FILES\\pelmora", "drive_c/Program Files/Pelmora"},
      {"read in the code page 1252", "C:\\Caf\xe9", "drive_c/Caf\xc3\xa9", {}, {}, "1252"},
      {"read in the code page UTF-8", "C:\\Caf\xc3\xa9", "drive_c/Caf\xc3\xa9"},
      {"UTF-8 bytes read in the code page 1252 name another folder", "C:\\Caf\xc3\xa9", nullptr,
       "C:\\Caf\xc3\x83\xc2\xa9", "File not found (error 53)", "1252"},
  };
  for (const Row& r : rows) {
    if (r.content) {
      startIni(*r.content);
    } else {
      fs::remove(startMenu + "/start.ini");
    }
    env.insert("PELMORA_CODEPAGE", r.codePage);
    for (const Launcher& l : All) {
      const std::string row = std::string(r.name) + ", " + l.file;
      const int status = run(l);
      const Record started = record(l.program);
      if (r.startedFrom) {
        EXPECT_EQ(status, 0) << row;
        EXPECT_EQ(started.path, root.host(r.startedFrom) + "/" + l.program + ".exe") << row;
        EXPECT_EQ(started.folder, real(startMenu)) << row;
        EXPECT_EQ(boxes(), std::vector<LoggedBox>{}) << row;
      } else {
        EXPECT_EQ(status, 1) << row;
        EXPECT_FALSE(anyStarted()) << row;
        EXPECT_EQ(boxes(), std::vector<LoggedBox>{cannotStart(l, r.tried + "\\" + l.program + ".exe", r.error)}) << row;
      }
    }
  }
}

TEST_F(Launchers, WithoutStartIniTheLauncherSaysWhereItLooked) {
  fs::remove(startMenu + "/start.ini");
  for (const Launcher& l : All) {
    EXPECT_EQ(run(l), 1) << l.file;
    EXPECT_FALSE(anyStarted()) << l.file;
    EXPECT_EQ(boxes(), (std::vector<LoggedBox>{{l.title,
                                          std::string(l.title) +
                                              " could not read the install directory from "
                                              "C:\\WINDOWS\\startm~1\\pelmora\\start.ini: File not found "
                                              "(error 53).\r\n\r\n" +
                                              SetupHint,
                                          16}}))
        << l.file;
  }
}

// A launcher takes the Windows directory's drive as the current one, so it
// reaches the Start-menu folder, and its start.ini, from whatever drive it was
// started on: a start.ini in the folder it was started in (another user's
// folder, perhaps) is never read.
TEST_F(Launchers, TheStartMenuFolderIsReachedFromAnyDrive) {
  struct Row {
    const char* name;
    const char* windowsDir;  // PELMORA_WINDOWS_DIR
    std::string cwd;         // host: where the launcher is started
    std::string startMenuIn; // host: the Start-menu folder it reaches
  };
  root.addDrive('D', root.host("disk_d"));
  const std::string dStartMenu = root.host("disk_d/WINDOWS/Start Menu/Pelmora");
  root.makeFolder(dStartMenu);
  startIni(InstallDos, dStartMenu);
  // A folder outside every drive but Z:, with a start.ini that names a
  // program of its own.
  const std::string elsewhere = root.folder() + "/elsewhere";
  root.makeFolder(elsewhere);
  startIni("C:\\from elsewhere", elsewhere);
  startIni("C:\\from work", work);
  for (const char* f : {"from elsewhere", "from work"}) standIns(root.host("drive_c/") + f);
  const std::vector<Row> rows = {
      {"the Windows directory on D:, the launcher on C:", "D:\\WINDOWS", work, dStartMenu},
      {"the Windows directory on C:, the launcher on Z:", "C:\\WINDOWS", elsewhere, startMenu},
  };
  for (const Row& r : rows) {
    env.insert("PELMORA_WINDOWS_DIR", r.windowsDir);
    for (const Launcher& l : All) {
      const std::string row = std::string(r.name) + ", " + l.file;
      EXPECT_EQ(run(l, false, r.cwd), 0) << row;
      const Record started = record(l.program);
      EXPECT_EQ(started.path, install + "/" + l.program + ".exe") << row << ": start.ini of the Start-menu folder";
      EXPECT_EQ(started.folder, real(r.startMenuIn)) << row;
      EXPECT_EQ(boxes(), std::vector<LoggedBox>{}) << row;
    }
  }
}

TEST_F(Launchers, AMissedStartMenuFolderLeavesTheLauncherWhereItStood) {
  // C:\WINDOWS\OTHER has no Start-menu folder.
  const std::string other = root.host("drive_c/windows/OTHER");
  root.makeFolder(other);
  startIni("C:\\from other", other);
  startIni("C:\\from work", work);
  for (const char* f : {"from other", "from work"}) standIns(root.host("drive_c/") + f);
  env.insert("PELMORA_WINDOWS_DIR", "C:\\WINDOWS\\OTHER");
  for (const Launcher& l : {StoreUnder, Open}) {
    EXPECT_EQ(run(l), 0) << l.file;
    const Record started = record(l.program);
    EXPECT_EQ(started.path, root.host("drive_c/from other/") + l.program + ".exe")
        << l.file << ": start.ini of the Windows directory";
    EXPECT_EQ(started.folder, real(other)) << l.file;
  }
  // blank page's way into the folder is not caught: it says so and ends.
  EXPECT_EQ(run(BlankPage), 1);
  EXPECT_FALSE(anyStarted());
  EXPECT_EQ(boxes(), (std::vector<LoggedBox>{{"blank page",
                                        "blank page could not change to the Start-menu folder startm~1\\pelmora "
                                        "in C:\\WINDOWS\\OTHER: Path not found (error 76).\r\n\r\nRun setup.exe "
                                        "from the install medium again: it makes the Start-menu folder.",
                                        16}}));
  env.insert("PELMORA_WINDOWS_DIR", "C:\\NOWHERE");
  EXPECT_EQ(run(BlankPage), 1);
  EXPECT_EQ(boxes(), (std::vector<LoggedBox>{{"blank page",
                                        "blank page could not change to the Windows directory C:\\NOWHERE: Path not "
                                        "found (error 76).",
                                        16}}));
  EXPECT_EQ(run(StoreUnder), 0) << "store under reads start.ini where it stands";
  EXPECT_EQ(record("pelstore").path, root.host("drive_c/from work/pelstore.exe"));
}

// The editor's command topic as a stand-in that notes every poke.
class NotingTable : public pel::dde::ItemTable {
 public:
  bool pokeItem(const QString& item, const QString& data) override {
    const bool known = ItemTable::pokeItem(item, data);
    pokes.push_back("poke " + item.toStdString() + " " + data.toStdString() + (known ? "" : " (no such item)"));
    return known;
  }
  std::vector<std::string> pokes;
};

TEST_F(Launchers, BlankPageAsksARunningEditorForAWindowAndStartsNothing) {
  struct Row {
    const char* name;
    bool hasCommandBox;  // false: the poke is refused (285)
    bool answers;        // false: the stand-in answers nothing in time (286)
    std::optional<std::vector<std::string>> pokes;
    int status;
  };
  const std::vector<Row> rows = {
      {"the editor answers", true, true, std::vector<std::string>{"poke text2 ?", "poke text2 ?IsFirstTime"}, 0},
      {"the editor refuses the poke", false, true, std::vector<std::string>{"poke text2 ? (no such item)"}, 1},
      {"the editor answers nothing in time", true, false, std::nullopt, 1},
  };
  root.writeFile(startMenu + "/FirstTime.ini", "marker");
  for (const Row& r : rows) {
    NotingTable items;
    if (r.hasCommandBox) items.set("Text2", "");
    items.set("Text1", "");
    pel::dde::Server server("Pelhost", "Form2", items, link->connection());
    ASSERT_TRUE(server.start().ok()) << r.name;
    if (!r.answers) env.insert("PELMORA_LINK_TIMEOUT_MS", "300");
    EXPECT_EQ(run(BlankPage, r.answers), r.status) << r.name;
    env.remove("PELMORA_LINK_TIMEOUT_MS");
    if (r.pokes) {
      EXPECT_EQ(items.pokes, *r.pokes) << r.name;
    }
    EXPECT_FALSE(anyStarted()) << r.name;
    EXPECT_EQ(boxes(), std::vector<LoggedBox>{}) << r.name << ": any failure but 282 ends without a word";
    EXPECT_EQ(root.readFile(startMenu + "/FirstTime.ini"), "marker") << r.name;
  }
}

}  // namespace
