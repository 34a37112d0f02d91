// The Debian package, built from the source package (dpkg-buildpackage, by
// packaging/build_deb.sh) twice, in two folders of different paths one after
// the other, and the two compared byte for byte; the first unpacked with
// dpkg -x into a temporary folder (nothing is installed on the machine), and
// the suite run from the unpacked paths: pelmora opens a file in a new editor
// and then in the running one; setup, run from the unpacked medium, which the
// person running it cannot write, fills a Start-menu folder and its start.ini;
// blank page from there starts the unpacked editor; a launcher's failure
// message is shown by the unpacked pelmodal. The package's own files pass
// desktop-file-validate, appstreamcli validate and lintian.
//
// With PELMORA_PACKAGE_INSTALLED=1 (the package's own tests, debian/tests)
// the same checks look at the installed package instead: its files as dpkg
// lists them, the medium in /usr/libexec/pelmora; nothing is built.
//
// When the test runs as root (who may write anything), setup runs as nobody,
// so that the medium is as read-only to it as it is to a user.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <grp.h>
#include <memory>
#include <set>
#include <signal.h>
#include <string>
#include <thread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "adopted.h"
#include "core_app.h"
#include "editor_link.h"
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
using pel::test::jsonText;

constexpr int kGuardMs = 30000;
// One build of the package from its sources.
constexpr int kPackMs = 400000;
constexpr uid_t kNobody = 65534;

const char* const SuitePrograms[] = {"pelhost.exe", "save.exe",       "pelstore.exe", "pelpick.exe", "store under.exe",
                                     "open.exe",    "blank page.exe", "print.exe",    "setup.exe",   "setup2.exe",
                                     "ST4UNST.EXE", "pelmodal"};

// What a command printed on stdout and stderr, and its exit status.
struct Ran {
  std::string out;
  int status = -1;
};

Ran runCommand(const QString& program, const QStringList& args, int timeoutMs = 60000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted()) return {program.toStdString() + " could not be started", -1};
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
  }
  return {p.readAll().toStdString(), p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
}

std::string dosOf(const std::string& host) {
  std::string dos = "Z:" + host;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

std::string exeOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

bool installedMode() { return qEnvironmentVariable("PELMORA_PACKAGE_INSTALLED") == "1"; }

// The package, made and unpacked once for all tests of this program.
struct Unpacked {
  std::string folder;  // temporary
  std::string deb;
  std::string changes;
  std::string tree;    // what dpkg -x wrote ("/" for the installed package)
  std::string medium;  // tree + /usr/libexec/pelmora
  std::vector<std::string> files;  // the package's files, as paths below tree
  // The two builds: the folders they were made in, and their packages.
  std::string builtIn[2];
  std::string debs[2];
  std::string error;
};

// Builds the package from this source tree in `work`, as the README's
// command does; "" or why not.
std::string buildPackage(const std::string& work) {
  const QString jobs = QString::number(std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2));
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("PEL_DEB_JOBS", jobs);
  p.setProcessEnvironment(e);
  p.start(PEL_SOURCE_DIR "/packaging/build_deb.sh", {PEL_SOURCE_DIR, QString::fromStdString(work)});
  if (!p.waitForStarted() || !p.waitForFinished(kPackMs) || p.exitStatus() != QProcess::NormalExit ||
      p.exitCode() != 0) {
    p.kill();
    p.waitForFinished();
    const std::string out = p.readAll().toStdString();
    return "dpkg-buildpackage in " + work + " failed:\n" + out.substr(out.size() > 6000 ? out.size() - 6000 : 0);
  }
  return "";
}

Unpacked& package() {
  static Unpacked u = [] {
    Unpacked p;
    char pattern[] = "/tmp/pel-package-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      p.error = "mkdtemp failed";
      return p;
    }
    ::chmod(pattern, 0755);
    p.folder = pattern;
    if (installedMode()) {
      p.tree = "/";
      p.medium = "/usr/libexec/pelmora";
      for (const QString& f : QString::fromStdString(runCommand("dpkg", {"-L", "pelmora"}).out).split('\n', Qt::SkipEmptyParts)) {
        if (fs::is_regular_file(f.toStdString())) p.files.push_back(f.toStdString());
      }
      if (p.files.empty()) p.error = "the package pelmora is not installed";
      return p;
    }
    // Two folders whose paths differ, also in length; built one after the
    // other, so at two different times.
    p.builtIn[0] = p.folder + "/one";
    p.builtIn[1] = p.folder + "/the-second-build";
    for (int i = 0; i < 2; ++i) {
      if (const std::string failed = buildPackage(p.builtIn[i]); !failed.empty()) {
        p.error = failed;
        return p;
      }
      p.debs[i] = p.builtIn[i] + "/pelmora_" PEL_VERSION "_amd64.deb";
    }
    p.deb = p.debs[0];
    p.changes = p.builtIn[0] + "/pelmora_" PEL_VERSION "_amd64.changes";
    p.tree = p.folder + "/unpacked";
    const Ran unpack = runCommand("dpkg", {"-x", QString::fromStdString(p.deb), QString::fromStdString(p.tree)});
    if (unpack.status != 0) p.error = "dpkg -x: " + unpack.out;
    p.medium = p.tree + "/usr/libexec/pelmora";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(p.tree)) {
      if (e.is_regular_file()) p.files.push_back(e.path().string());
    }
    // Read-only to whoever runs the programs, as an installed suite is.
    runCommand("chmod", {"-R", "a-w", QString::fromStdString(p.medium)});
    return p;
  }();
  return u;
}

void removePackage() {
  Unpacked& p = package();
  if (p.folder.empty()) return;
  runCommand("chmod", {"-R", "u+w", QString::fromStdString(p.folder)});
  std::error_code ec;
  fs::remove_all(p.folder, ec);
}

class PackageEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { removePackage(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PackageEnvironment);

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool hasLine(const std::string& text, const std::string& line) {
  return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    for (const char* tool : {"dpkg-deb", "readelf", "lintian", "appstreamcli", "desktop-file-validate"}) {
      ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " is missing: run scripts/deps.sh";
    }
    ASSERT_TRUE(package().error.empty()) << package().error;
  }
  const Unpacked& p = package();
};

TEST_F(Package, HoldsTheSuiteStrippedWithWhatTheDesktopNeeds) {
  const auto field = [&](const char* name) {
    std::string v = installedMode()
                        ? runCommand("dpkg-query", {"-W", "-f", QString("${%1}").arg(name), "pelmora"}).out
                        : runCommand("dpkg-deb", {"-f", QString::fromStdString(p.deb), name}).out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };
  EXPECT_EQ(field("Package"), "pelmora");
  EXPECT_EQ(field("Version"), PEL_VERSION) << "a native package: no Debian revision";
  EXPECT_EQ(field("Section"), "editors");
  const std::string depends = field("Depends");
  for (const char* needed : {"dbus-session-bus", "fonts-liberation", "libqt6widgets6", "libdbus-1-3", "libc6"}) {
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " in " << depends;
  }

  for (const char* program : SuitePrograms) {
    const std::string path = p.medium + "/" + program;
    EXPECT_EQ(::access(path.c_str(), X_OK), 0) << program << " in the medium";
    EXPECT_EQ(runCommand("readelf", {"-S", QString::fromStdString(path)}).out.find(".debug_info"), std::string::npos)
        << program << " is stripped";
  }
  EXPECT_EQ(::access((p.tree + "/usr/bin/pelmora").c_str(), X_OK), 0);
  // print's Qt part, loaded from beside it; what it links is the package's
  // too (Qt Print Support is no longer linked by any program).
  const std::string qtPart = p.medium + "/pel_print_qt.so";
  EXPECT_TRUE(fs::is_regular_file(qtPart)) << "print's Qt part in the medium";
  EXPECT_EQ(runCommand("readelf", {"-S", QString::fromStdString(qtPart)}).out.find(".debug_info"), std::string::npos)
      << "print's Qt part is stripped";
  for (const char* needed : {"libqt6printsupport6", "libcups2", "libfontconfig1"}) {
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " in " << depends;
  }

  // No maintainer scripts: removing the package removes its files and nothing else.
  std::set<std::string> members;
  if (installedMode()) {
    for (const fs::directory_entry& e : fs::directory_iterator("/var/lib/dpkg/info")) {
      const std::string name = e.path().filename();
      if (name.starts_with("pelmora.") || name.starts_with("pelmora:")) members.insert(name.substr(name.rfind('.') + 1));
    }
    EXPECT_EQ(members, (std::set<std::string>{"list", "md5sums"}));
    return;
  }
  const std::string control = p.folder + "/control";
  ASSERT_EQ(runCommand("dpkg-deb", {"-e", QString::fromStdString(p.deb), QString::fromStdString(control)}).status, 0);
  for (const fs::directory_entry& e : fs::directory_iterator(control)) members.insert(e.path().filename());
  EXPECT_EQ(members, (std::set<std::string>{"control", "md5sums"}));
  // The debug information went into the package's debug symbols package, by
  // the build ID of each program.
  const std::string buildId = runCommand("readelf", {"-n", QString::fromStdString(p.medium + "/pelhost.exe")}).out;
  const std::size_t at = buildId.find("Build ID: ");
  ASSERT_NE(at, std::string::npos) << buildId;
  const std::string id = buildId.substr(at + 10, 40);
  const std::string dbgsym = p.builtIn[0] + "/pelmora-dbgsym_" PEL_VERSION "_amd64.deb";
  EXPECT_NE(runCommand("dpkg-deb", {"-c", QString::fromStdString(dbgsym)}).out.find(
                "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug"),
            std::string::npos)
      << "pelhost.exe's debug information in " << dbgsym;

  const std::string share = p.tree + "/usr/share";
  const std::string editor = fileText(share + "/applications/org.pelmora.Pelmora.desktop");
  for (const char* line : {"Name=Pelmora", "Exec=pelmora %F", "MimeType=text/plain;", "Icon=org.pelmora.Pelmora"}) {
    EXPECT_TRUE(hasLine(editor, line)) << line;
  }
  const std::string setup = fileText(share + "/applications/org.pelmora.Pelmora.Setup.desktop");
  EXPECT_TRUE(hasLine(setup, "Path=/usr/libexec/pelmora")) << "setup starts in the medium";
  EXPECT_TRUE(hasLine(setup, "Exec=\"/usr/libexec/pelmora/setup.exe\""));
  EXPECT_TRUE(hasLine(editor, "StartupWMClass=org.pelmora.Pelmora")) << "the class of every window of the suite";
  // Every size a software centre or a dock asks for, and a scalable one.
  for (const char* icon : {"org.pelmora.Pelmora", "org.pelmora.Pelmora.Setup"}) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
      const std::string png = share + "/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                              icon + ".png";
      EXPECT_NE(runCommand("identify", {"-format", "%wx%h", QString::fromStdString(png)}).out.find(
                    std::to_string(size) + "x" + std::to_string(size)),
                std::string::npos)
          << png;
    }
    const std::string svg = fileText(share + "/icons/hicolor/scalable/apps/" + icon + ".svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << icon;
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << icon;
  }
  const std::string copyright = fileText(share + "/doc/pelmora/copyright");
  for (const char* line : {"Copyright: 2026 The Pelmora developers", "License: MIT"}) {
    EXPECT_TRUE(hasLine(copyright, line)) << line;
  }
  EXPECT_TRUE(fs::is_regular_file(share + "/man/man1/pelmora.1.gz"));
  EXPECT_TRUE(fs::is_regular_file(share + "/doc/pelmora/copyright"));
  EXPECT_TRUE(fs::is_regular_file(share + "/doc/pelmora/changelog.gz"));
}

TEST_F(Package, PassesTheValidatorsAndLintian) {
  const std::string share = p.tree + "/usr/share";
  for (const char* entry : {"org.pelmora.Pelmora.desktop", "org.pelmora.Pelmora.Setup.desktop"}) {
    const Ran r = runCommand("desktop-file-validate", {QString::fromStdString(share + "/applications/" + entry)});
    EXPECT_EQ(r.status, 0) << entry << ":\n" << r.out;
    EXPECT_EQ(r.out, "") << entry;
  }
  // --no-net: the test machine need not reach the homepage and screenshot.
  const std::string metainfo = share + "/metainfo/org.pelmora.pelmora.metainfo.xml";
  const Ran appstream = runCommand("appstreamcli", {"validate", "--pedantic", "--no-net", QString::fromStdString(metainfo)});
  EXPECT_EQ(appstream.status, 0) << appstream.out;
  EXPECT_EQ(appstream.out, "\xE2\x9C\x94 Validation was successful.\n") << "not even a pedantic note";
  const std::string component = fileText(metainfo);
  for (const char* part : {"<project_license>MIT</project_license>", "<developer_name>The Pelmora developers</developer_name>",
                           "<url type=\"homepage\">", "<screenshot type=\"default\">", "<content_rating type=\"oars-1.1\"/>"}) {
    EXPECT_NE(component.find(part), std::string::npos) << part;
  }

  // Hardened and stripped as a Debian build is: lintian, down to its
  // pedantic findings, finds nothing in the .changes and the packages it
  // names (the one override it meets is explained in lintian-overrides).
  if (installedMode()) return;  // lintian reads packages, not installed files
  const Ran lintian = runCommand("lintian", {"-I", "--pedantic", QString::fromStdString(p.changes)}, kPackMs);
  ASSERT_EQ(lintian.status, 0) << lintian.out;
  for (const QString& line : QString::fromStdString(lintian.out).split('\n', Qt::SkipEmptyParts)) {
    EXPECT_TRUE(line.startsWith("running with root privileges")) << line.toStdString();
  }
}

// Two builds from two folders, one after the other: the same bytes.
TEST_F(Package, BuiltTwiceInTwoFoldersIsTheSame) {
  if (installedMode()) GTEST_SKIP() << "nothing is built for the installed package";
  for (const char* name : {"pelmora_" PEL_VERSION "_amd64.deb", "pelmora-dbgsym_" PEL_VERSION "_amd64.deb"}) {
    const std::string a = fileText(p.builtIn[0] + "/" + name);
    const std::string b = fileText(p.builtIn[1] + "/" + name);
    ASSERT_FALSE(a.empty()) << name;
    if (a == b) continue;
    // Which files differ, to say where to look.
    std::string differ;
    for (int i = 0; i < 2; ++i) {
      runCommand("dpkg-deb", {"-R", QString::fromStdString(p.builtIn[i] + "/" + name),
                              QString::fromStdString(p.builtIn[i] + "/compare")});
    }
    differ = runCommand("diff", {"-rq", QString::fromStdString(p.builtIn[0] + "/compare"),
                                 QString::fromStdString(p.builtIn[1] + "/compare")}).out;
    ADD_FAILURE() << name << " differs between the two builds:\n" << (differ.empty() ? "(only the archive)" : differ);
  }
}

// No installed file holds a path of the machine the package was built on: the
// programs find the medium and the helper from where they run.
TEST_F(Package, HoldsNoPathOfTheBuild) {
  QStringList files;
  for (const std::string& f : p.files) files << QString::fromStdString(f);
  ASSERT_FALSE(files.empty());
  for (const std::string& tree : {std::string(PEL_SOURCE_DIR), std::string(PEL_BUILD_DIR), p.builtIn[0], p.builtIn[1]}) {
    if (tree.empty()) continue;
    const Ran grep = runCommand("grep", QStringList{"-l", "-F", QString::fromStdString(tree), "--"} + files);
    EXPECT_EQ(grep.status, 1) << "grep found " << tree << " in:\n" << grep.out;
  }
}

// The unpacked suite on a display and a private bus, in a machine root of the
// test's own.
class Unpacked_ : public Package {
 protected:
  void SetUp() override {
    Package::SetUp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    logPath = root.folder() + "/ui.log";
    scriptPath = root.folder() + "/answers";
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .uiLog(logPath)
              .without({"PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_UI_SCRIPT",
                        "PELMORA_MODAL"});
    baseline = pel::test::children();
  }
  void TearDown() override {
    pel::test::killAdopted(baseline);
    if (!pel::test::waitForAdopted(baseline, kGuardMs)) ADD_FAILURE() << "a started program did not end";
    if (link) link->disconnect();
  }

  int runToEnd(const std::string& program, const QStringList& args, const std::string& cwd,
               const QProcessEnvironment& e, std::function<void()> inChild = {}) {
    pel::test::TestProcess proc;
    if (!proc.start(program, args, cwd, e, std::move(inChild))) return -1;
    if (!proc.ended(kGuardMs) || proc.crashed()) return -1;
    return proc.exitCode();
  }
  // How many windows have this title, looked for until there are `wanted`
  // (a window shows a moment after the editor made it).
  int countWindows(const std::string& title, int wanted = 1) {
    const QString pattern = "^" + QRegularExpression::escape(QString::fromStdString(title)) + "$";
    int n = 0;
    for (int waited = 0; waited < kGuardMs; waited += 100) {
      n = static_cast<int>(QString::fromStdString(xdo.search({"--name", pattern})).split('\n', Qt::SkipEmptyParts).size());
      if (n >= wanted) break;
      QThread::msleep(100);
    }
    return n;
  }
  std::string windowFor(const std::string& title) {
    return xdo.windowNamed("^" + QRegularExpression::escape(QString::fromStdString(title)) + "$");
  }
  // The editor that holds the link's name: its process id (0: none in time).
  pid_t editor() {
    const QString name = "org.pelmora.dde.Pelhost";
    for (int waited = 0; waited < kGuardMs; waited += 50) {
      if (link->connection().interface()->isServiceRegistered(name)) {
        return static_cast<pid_t>(link->connection().interface()->servicePid(name).value());
      }
      QThread::msleep(50);
    }
    return 0;
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string startMenu;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
};

TEST_F(Unpacked_, PelmoraOpensAFileInANewEditorThenInTheRunningOne) {
  const std::string work = root.folder() + "/my notes";
  root.writeFile(work + "/first note.txt", "first");
  root.writeFile(work + "/second.txt", "second");
  const std::string pelmora = p.tree + "/usr/bin/pelmora";

  EXPECT_EQ(runToEnd(pelmora, {"first note.txt"}, work, env), 0);
  EXPECT_FALSE(windowFor(dosOf(work + "/first note.txt")).empty()) << "the relative path opened, blank and all";
  const pid_t started = editor();
  ASSERT_NE(started, 0);
  EXPECT_EQ(exeOf(started), p.medium + "/pelhost.exe") << "the unpacked editor";

  EXPECT_EQ(runToEnd(pelmora, {QString::fromStdString(work + "/second.txt")}, root.folder(), env), 0);
  EXPECT_FALSE(windowFor(dosOf(work + "/second.txt")).empty());
  EXPECT_EQ(editor(), started) << "in the running editor";
  // Named again, the same file gets a window again, though the command box
  // still holds its path.
  EXPECT_EQ(runToEnd(pelmora, {QString::fromStdString(work + "/second.txt")}, root.folder(), env), 0);
  EXPECT_EQ(countWindows(dosOf(work + "/second.txt"), 2), 2);
  // No file: what blank page gets, a further, untitled window from the
  // running editor, never a second copy of the file on its command line.
  EXPECT_EQ(runToEnd(pelmora, {}, work, env), 0);
  EXPECT_EQ(countWindows("--UNTITLED--"), 1);
  EXPECT_EQ(countWindows(dosOf(work + "/first note.txt")), 1);
  EXPECT_EQ(editor(), started);

  // The editor works in a folder of the suite's own machine, so the files it
  // hands itself on a close (file2.tmp) never land among the user's.
  const std::string temp = root.host("drive_c/windows/TEMP");
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(started) + "/cwd"), fs::canonical(temp));
  // A close request writes file2.tmp first (then the window asks "Document
  // Changed", which the editor's end below answers).
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(windowFor(dosOf(work + "/first note.txt")))));
  EXPECT_TRUE(pel::test::waitFor([&] { return fs::exists(temp + "/file2.tmp"); })) << "the close wrote its hand-off file";
  for (const std::string& folder : {work, root.folder()}) EXPECT_FALSE(fs::exists(folder + "/file2.tmp")) << folder;
  ::kill(started, SIGTERM);
}

// With the suite installed where the package puts it, the build's own
// programs still show their boxes through the build's own helper. The
// unpacked medium is mounted at /usr/libexec/pelmora in a mount namespace of
// the program's own, so the machine itself is not touched (root only).
// What a program started by the test runs in: with the unpacked medium
// mounted at /usr/libexec/pelmora in a mount namespace of its own (root
// only), where the package installs it; the installed package is there
// already.
std::function<void()> withSuiteInstalled(const std::string& medium) {
  if (installedMode()) return {};
  return [medium] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/usr/libexec", "tmpfs", 0, nullptr) != 0 || ::mkdir("/usr/libexec/pelmora", 0755) != 0 ||
        ::mount(medium.c_str(), "/usr/libexec/pelmora", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(126);
    }
  };
}

TEST_F(Unpacked_, TheBuildsProgramsUseTheBuildsHelperWithTheSuiteInstalled) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may mount the installed medium in a namespace of its own";
  pel::test::TestProcess open;
  ASSERT_TRUE(open.start(PEL_MEDIUM_DIR "/open.exe", {}, root.host("drive_c"), env, withSuiteInstalled(p.medium)));
  const std::string box = xdo.windowNamed("^open$");
  ASSERT_FALSE(box.empty()) << "open's message shows";
  const pid_t shownBy = xdo.pidOf(box);
  EXPECT_TRUE(fs::is_regular_file("/proc/" + std::to_string(shownBy) + "/root/usr/libexec/pelmora/pelmodal"))
      << "the installed suite is where the package puts it";
  // The same file, whichever way the mount namespaces name it.
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent("/proc/" + std::to_string(shownBy) + "/exe", PEL_MEDIUM_DIR "/pelmodal", ec))
      << "the build's own helper, not " << exeOf(shownBy);
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(open.ended(kGuardMs));
  EXPECT_EQ(open.exitCode(), 1);
}

TEST_F(Unpacked_, PelmoraStartsOneEditorForSeveralFilesAndOpensEachOnce) {
  const std::string work = root.folder() + "/work";
  root.writeFile(work + "/a.txt", "a");
  root.writeFile(work + "/b.txt", "b");
  // The editor starts with a.txt; b.txt follows once its splash is over, and
  // a.txt named twice is one window.
  EXPECT_EQ(runToEnd(p.tree + "/usr/bin/pelmora", {"a.txt", "b.txt", "./a.txt"}, work, env), 0);
  ASSERT_FALSE(windowFor(dosOf(work + "/b.txt")).empty());
  EXPECT_EQ(countWindows(dosOf(work + "/a.txt")), 1);
  EXPECT_EQ(countWindows(dosOf(work + "/b.txt")), 1);
  ::kill(editor(), SIGTERM);
}

TEST_F(Unpacked_, BadInputGetsWhatTheEditorGivesIt) {
  const std::string work = root.folder() + "/work";
  root.writeFile(work + "/good.txt", "good");
  root.makeFolder(work + "/a folder");
  ASSERT_EQ(::mkfifo((work + "/a fifo").c_str(), 0600), 0);
  pel::test::writeUiScript(scriptPath, {});  // every box takes its default
  const QProcessEnvironment scripted = pel::test::ProgramEnv(env).uiScript(scriptPath);
  const std::string pelmora = p.tree + "/usr/bin/pelmora";
  ASSERT_EQ(runToEnd(pelmora, {"good.txt"}, work, scripted), 0);
  ASSERT_FALSE(windowFor(dosOf(work + "/good.txt")).empty());
  const pid_t started = editor();

  EXPECT_EQ(runToEnd(pelmora, {"missing.txt", "a folder", "a fifo", "say \"hi\".txt"}, work, scripted), 0);
  std::vector<std::string> texts;
  for (const QJsonObject& o : pel::test::uiLogLinesOf(logPath, "pelhost")) texts.push_back(jsonText(o["text"]));
  EXPECT_EQ(texts, std::vector<std::string>(4, "file not found")) << "the editor's own answer, once for each";
  EXPECT_EQ(editor(), started) << "the editor is still there";
  EXPECT_FALSE(fs::exists(work + "/missing.txt"));
  ::kill(started, SIGTERM);
}

TEST_F(Unpacked_, SetupFromTheReadOnlyMediumFillsTheStartMenuAndItsEntriesRunTheUnpackedSuite) {
  const bool asNobody = ::geteuid() == 0;
  if (asNobody) runCommand("chown", {"-R", "65534:65534", QString::fromStdString(root.folder())});
  const auto unprivileged = [asNobody] {
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(127);
  };

  // --- setup and setup2, from the medium, as its current directory ---
  pel::test::writeUiScript(scriptPath, {"7", "1"});
  if (asNobody) {
    EXPECT_EQ(::chown(scriptPath.c_str(), kNobody, kNobody), 0);
  }
  QProcessEnvironment scripted = pel::test::ProgramEnv(env).uiScript(scriptPath);
  pel::test::TestProcess setup;
  ASSERT_TRUE(setup.start(p.medium + "/setup.exe", {}, p.medium, scripted, unprivileged));
  const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
  ASSERT_FALSE(window.empty()) << "the setup window shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(setup.ended(kGuardMs));
  EXPECT_EQ(setup.exitCode(), 0);
  ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs)) << "setup2 ended";

  std::set<std::string> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(startMenu)) entries.insert(e.path().filename());
  // FirstTime.ini, which setup cannot make in the medium, is in the
  // Start-menu folder, where store under and open look for it.
  EXPECT_EQ(entries, (std::set<std::string>{"save.exe", "store under.exe", "start.ini", "open.exe", "print.exe",
                                            "blank page.exe", "FirstTime.ini"}));
  EXPECT_EQ(root.readFile(startMenu + "/start.ini"), dosOf(p.medium)) << "setup2 recorded the unpacked medium";
  EXPECT_FALSE(fs::exists(p.medium + "/FirstTime.ini")) << "nothing was written beside setup";
  EXPECT_TRUE(pel::test::uiLogLinesOf(logPath, "setup2").empty()) << "setup2 said nothing: it worked";

  // --- blank page from the Start-menu folder: no editor runs, it starts the unpacked one ---
  EXPECT_EQ(runToEnd(startMenu + "/blank page.exe", {}, root.host("drive_c"), env), 0);
  const pid_t started = editor();
  ASSERT_NE(started, 0);
  EXPECT_EQ(exeOf(started), p.medium + "/pelhost.exe");
  ::kill(started, SIGTERM);
  ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs));

  // --- a launcher's failure: its box shown by the unpacked pelmodal ---
  // (Without its one-time notice: that is the next test's.)
  fs::remove(startMenu + "/start.ini");
  fs::remove(startMenu + "/FirstTime.ini");
  pel::test::TestProcess open;
  ASSERT_TRUE(open.start(p.medium + "/open.exe", {}, root.host("drive_c"), env));
  const std::string box = xdo.windowNamed("^open$");
  ASSERT_FALSE(box.empty()) << "open's message shows";
  const pid_t shownBy = xdo.pidOf(box);
  EXPECT_EQ(exeOf(shownBy), p.medium + "/pelmodal");
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(open.ended(kGuardMs));
  EXPECT_EQ(open.exitCode(), 1);
  const std::vector<QJsonObject> logged = pel::test::uiLogLinesOf(logPath, "open");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(jsonText(logged[0]["text"]).rfind("open could not read the install directory from ", 0), 0u)
      << jsonText(logged[0]["text"]);
}

// Root runs "Pelmora Setup" from the installed medium, as its desktop entry
// starts it: nothing is written into the medium, which belongs to the
// package; FirstTime.ini goes into the Start-menu folder, where open finds
// it: its one-time notice shows, through the installed pelmodal, before
// pelpick's window.
TEST_F(Unpacked_, RootsSetupFromTheInstalledMediumLeavesItAsInstalled) {
  if (::geteuid() != 0) GTEST_SKIP() << "root's setup: run the test as root";
  const std::string installed = "/usr/libexec/pelmora";
  // The medium's place exists only in the program's own mount namespace:
  // the program enters it there.
  const std::function<void()> mount = withSuiteInstalled(p.medium);
  const auto inside = [mount, installed] {
    if (mount) mount();
    if (::chdir(installed.c_str()) != 0) ::_exit(126);
  };
  // The package's files as dpkg -x (or the install) left them.
  const auto listing = [&] {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(p.medium)) names.insert(e.path().filename());
    return names;
  };
  const std::set<std::string> before = listing();
  ASSERT_TRUE(before.count("setup.exe"));
  runCommand("chmod", {"-R", "u+w", QString::fromStdString(p.medium)});  // root may write it, as installed

  pel::test::writeUiScript(scriptPath, {"7", "1"});
  pel::test::TestProcess setup;
  ASSERT_TRUE(setup.start(installed + "/setup.exe", {}, "/",
                          pel::test::ProgramEnv(env).uiScript(scriptPath), inside));
  const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
  ASSERT_FALSE(window.empty()) << "the setup window shows";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(setup.ended(kGuardMs));
  EXPECT_EQ(setup.exitCode(), 0);
  ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs)) << "setup2 ended";
  if (!installedMode()) runCommand("chmod", {"-R", "a-w", QString::fromStdString(p.medium)});

  EXPECT_EQ(listing(), before) << "setup wrote nothing into the installed medium";
  EXPECT_TRUE(fs::is_regular_file(startMenu + "/FirstTime.ini"));
  EXPECT_EQ(root.readFile(startMenu + "/start.ini"), dosOf(installed)) << "setup2 recorded the installed medium";

  // open from the Start-menu folder: the notice first, in a real box.
  pel::test::TestProcess open;
  ASSERT_TRUE(open.start(startMenu + "/open.exe", {}, startMenu, env, mount));
  const std::string box = xdo.windowNamed("^open$");
  ASSERT_FALSE(box.empty()) << "open's notice shows";
  const pid_t shownBy = xdo.pidOf(box);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent("/proc/" + std::to_string(shownBy) + "/exe", p.medium + "/pelmodal", ec))
      << "the installed helper, not " << exeOf(shownBy);
  xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
  xdo.run({"key", "Return"});
  ASSERT_TRUE(open.ended(kGuardMs));
  EXPECT_EQ(open.exitCode(), 0);
  const std::vector<QJsonObject> logged = pel::test::uiLogLinesOf(logPath, "open");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(jsonText(logged[0]["text"]).rfind("Pelmora has realized that a new file has been installed.", 0), 0u)
      << jsonText(logged[0]["text"]);
  EXPECT_FALSE(fs::exists(startMenu + "/FirstTime.ini")) << "the notice shows once";
  EXPECT_FALSE(xdo.windowNamed("^Open$").empty()) << "then pelpick's window";
}

}  // namespace
