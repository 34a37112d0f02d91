// The uninstaller ST4UNST.EXE and its log ST4UNST.LOG as processes: a whole
// install by the real setup.exe under Xvfb (setup2 writes the log), then the
// uninstaller as setup's Uninstall button starts it, answered through the
// seam; and, without a display, the uninstaller on logs it must refuse.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonObject>
#include <QStandardPaths>
#include <filesystem>
#include <map>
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
using pel::test::jsonText;
using pel::test::readFile;
using pel::test::writeFile;

// Limit in milliseconds for a single wait, so 30 seconds. It bounds one process end or one
// condition, not a whole test: a test with several waits can take a multiple of it before it
// fails.
constexpr int kGuardMs = 30000;
// The log as the command line names it. The expected box texts repeat this spelling, lower-case c:
// included, while the entries read from a log are expected with C:, so the two must not be
// unified.
const char* const kLogDos = "c:\\Program Files\\Pelmora\\ST4UNST.LOG";

// Every file and folder below `folder` with its size and time (the seam's
// files aside): what a run that removes nothing leaves as it was.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  // Keys are paths with the `folder` prefix cut off, values are "folder" or size@nanoseconds. Two
  // snapshots of the same root can therefore be compared with ==, and a file added, removed or
  // rewritten shows up as a difference.
  std::map<std::string, std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename();
    // ui.log and answers lie inside the snapshotted root and change with a run that removes
    // nothing, so counting them would make an untouched root look changed.
    if (name == "ui.log" || name == "answers" || name.ends_with(".lock")) continue;
    // lstat describes a link itself, not its target, so a link that was replaced by a copy of its
    // target is noticed.
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[e.path().string().substr(folder.size())] =
        e.is_directory() ? "folder" : std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

// The log's line for a file as it is now.
std::string fileLine(const char* kind, const std::string& host, const std::string& dos) {
  // Builds the fields kind, size, modification time in nanoseconds, SHA-256 in hex and DOS path,
  // parted by tabs and ended by CR LF. For win.ini holding "[windows]\r\n" the size field is 11.
  // The figures come from `host` and the path from `dos`, and nothing checks that they belong
  // together; the link test relies on that.
  struct stat st {};
  ::lstat(host.c_str(), &st);
  const QByteArray sha =
      QCryptographicHash::hash(QByteArray::fromStdString(readFile(host)), QCryptographicHash::Sha256).toHex();
  // The seconds are widened to 64 bits before they are multiplied: a present-day time in
  // nanoseconds has 19 digits and would overflow 32 bits.
  return std::string(kind) + "\t" + std::to_string(st.st_size) + "\t" +
         std::to_string(std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) + "\t" +
         sha.toStdString() + "\t" + dos + "\r\n";
}

// What the uninstaller's runs share: a machine root, the seam's files, and
// the environment setup starts it with (minimized with the focus).
class UninstallBase : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    logPath = root.folder() + "/ui.log";
    scriptPath = root.folder() + "/answers";
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    installLog = root.host("drive_c/Program Files/Pelmora/ST4UNST.LOG");
    uninstaller = root.host("drive_c/windows/ST4UNST.EXE");
  }
  void answers(const std::vector<std::string>& lines) { pel::test::writeUiScript(scriptPath, lines); }
  // Reads the log afresh at each call, so it can be polled while a program still runs. The log
  // gathers the boxes of successive runs; a test that counts boxes removes ui.log first if an
  // earlier run wrote to it.
  std::vector<pel::test::LoggedBox> boxesOf(const char* program) {
    std::vector<pel::test::LoggedBox> out;
    for (const QJsonObject& o : pel::test::uiLogLinesOf(logPath, program)) out.push_back(pel::test::loggedBox(o));
    return out;
  }
  // The uninstaller from `program` with setup's command line; its status.
  int runUninstaller(const std::string& program, const QProcessEnvironment& env,
                     const QStringList& args = {QString("-n \"") + kLogDos + "\""}) {
    // The variable goes into a copy, so the fixture's own environment stays without PELMORA_SHOW
    // for the setup runs that follow.
    QProcessEnvironment e = env;
    e.insert("PELMORA_SHOW", "2");
    pel::test::TestProcess u;
    EXPECT_TRUE(u.start(program, args, root.folder(), e));
    EXPECT_TRUE(u.ended(kGuardMs));
    return u.exitCode();
  }

  pel::test::TempRoot root;
  std::string logPath;
  std::string scriptPath;
  std::string startMenu;
  std::string installLog;
  std::string uninstaller;
};

// ---------------------------------------------------------------------------
// A whole install, then the uninstaller.

class Uninstall : public UninstallBase {
 protected:
  // The order matters: display and bus must be up before their addresses go into the environment,
  // and the baseline and the snapshot must be taken before any setup starts. A skip or a failed
  // ASSERT here keeps the test body from running, but googletest still calls TearDown.
  void SetUp() override {
    UninstallBase::SetUp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's window cannot be driven";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(pel::test::adoptOrphans());
    ASSERT_TRUE(bus.ok()) << bus.error();
    medium = fs::canonical(PEL_MEDIUM_DIR).string();
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_START_MENU_MIRROR"});
    // The fixture's members exist by now, so processes started for the display or the bus count as
    // known and are not waited for or killed as leftovers of setup.
    baseline = pel::test::children();
    before = snapshot(root.folder());
  }
  void TearDown() override {
    // Killing comes before waiting, so a program still sitting in a box after a failed test does
    // not hold the wait until its limit.
    pel::test::killAdopted(baseline);
    pel::test::waitForAdopted(baseline, kGuardMs);
  }

  pel::test::TestProcess& startSetup() {
    setup = std::make_unique<pel::test::TestProcess>();
    EXPECT_TRUE(setup->start(medium + "/setup.exe", {}, medium, env));
    window = xdo.windowNamed("^Pelmora 1.0 setup$");
    EXPECT_FALSE(window.empty()) << "the setup window shows";
    // xdotool sends keys without a named window to whichever window has the focus, so the key
    // presses of the callers depend on this step.
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    return *setup;
  }
  // The real setup, Return pressed, the remove question answered No; setup2
  // has written the log when this returns.
  void install() {
    answers({"7", "1"});
    startSetup();
    xdo.run({"key", "Return"});
    // The end of setup.exe says nothing about setup2, which goes on by itself and is adopted by
    // the test. Only after the second wait can the log be expected on disk.
    ASSERT_TRUE(setup->ended(kGuardMs));
    ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs)) << "setup2 ended";
    ASSERT_TRUE(fs::is_regular_file(installLog)) << "setup2 wrote the log";
  }
  // Setup's Uninstall button, the uninstaller's question answered `answer`;
  // then setup cancelled.
  void uninstallFromSetup(const std::string& answer) {
    // The middle answer is the one to the uninstaller's question: 6 is Yes, 7 is No.
    answers({"1", answer, "1"});
    startSetup();
    xdo.run({"key", "alt+u"});
    // Yes brings two boxes, the question and the report; No brings the question alone. The wait
    // below compares for equality, so ui.log must hold no earlier ST4UNST box when this function
    // is called.
    const std::size_t boxes = answer == "6" ? 2 : 1;
    ASSERT_TRUE(pel::test::waitFor([&] { return boxesOf("ST4UNST").size() == boxes; }, kGuardMs))
        << "the uninstaller asked" << (boxes == 2 ? " and told what it did" : "");
    // The script is replaced only after the awaited boxes are logged, as setup's own box after
    // Escape needs a fresh answer whatever the uninstaller left over.
    answers({"1"});
    // The uninstaller was started with the focus, so setup's window needs it back before Escape
    // can reach it.
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"key", "Escape"});
    ASSERT_TRUE(setup->ended(kGuardMs));
    ASSERT_TRUE(pel::test::waitForAdopted(baseline, kGuardMs));
  }
  // The order is part of the expectation: the box text is compared whole, and these lines must
  // come in the order the uninstaller lists them.
  std::string startMenuEntriesText() {
    std::string text;
    for (const char* n : {"blank page.exe", "open.exe", "print.exe", "save.exe", "start.ini", "store under.exe"}) {
      text += "C:\\windows\\Start Menu\\Pelmora\\" + std::string(n) + "\r\n";
    }
    return text;
  }

  // Declaration order counts. `xdo` is built from `x`, so it must follow it, and since members are
  // destroyed in reverse, `setup` goes before the bus and the display it was started with.
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::PrivateBus bus;
  std::string medium;
  QProcessEnvironment env;
  std::set<pid_t> baseline;
  std::map<std::string, std::string> before;
  std::unique_ptr<pel::test::TestProcess> setup;
  std::string window;
};

// The added notes.txt is what keeps one folder alive: Start Menu\Pelmora is reported as not empty
// and stays, while both Program Files folders are emptied and go.
TEST_F(Uninstall, YesLeavesNothingOfTheInstallButWhatTheUserAdded) {
  install();
  EXPECT_TRUE(fs::exists(uninstaller)) << "setup2 put the uninstaller where setup starts it";
  writeFile(startMenu + "/notes.txt", "mine");

  uninstallFromSetup("6");
  const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Uninstall Pelmora");
  EXPECT_EQ(shown[0].buttons, 4 + 32 + 256) << "Yes/No, No the default";
  EXPECT_EQ(shown[0].text, "Uninstall Pelmora? This removes what its install made:\r\n\r\n" +
                               startMenuEntriesText() + "C:\\WINDOWS\\ST4UNST.EXE\r\nC:\\WINDOWS\\ST4UNST.INI\r\n" + kLogDos +
                               "\r\n11 files of the desktop's application menu\r\n"
                               "and then, once they are empty, the folders C:\\windows\\Start Menu\\Pelmora, "
                               "C:\\Program Files\\Pelmora, C:\\Program Files\r\n");
  EXPECT_EQ(shown[1], (pel::test::LoggedBox{"Uninstall Pelmora",
                                             "Pelmora has been uninstalled.\r\n\r\nThese stay:\r\n"
                                             "C:\\windows\\Start Menu\\Pelmora (not empty)\r\n",
                                             64}));
  std::map<std::string, std::string> left = snapshot(root.folder());
  std::map<std::string, std::string> expected = before;
  // The entry is dropped and then taken over from what is really there, so the map comparison says
  // nothing about this folder. Its content is pinned further down: notes.txt with its text, and
  // exactly one entry.
  expected.erase("/root/drive_c/windows/Start Menu/Pelmora");
  for (const auto& [path, what] : left) {
    if (path.starts_with("/root/drive_c/windows/Start Menu/Pelmora")) expected[path] = what;
    // The desktop's own folders for menus and icons stay, empty, as a
    // desktop has them.
    if (path.starts_with("/xdg-") && what == "folder") {
      expected[path] = what;
    }
  }
  EXPECT_EQ(left, expected) << "nothing of the install is left";
  // The map comparison already excuses folders here, not files. This loop names each file left
  // behind by path. The iterator throws if one of the two folders is missing, so both must outlive
  // the uninstall.
  for (const std::string& folder : {root.dataHome(), root.configHome()}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
      EXPECT_TRUE(e.is_directory()) << e.path() << " of the desktop menu is left";
    }
  }
  EXPECT_EQ(readFile(startMenu + "/notes.txt"), "mine");
  ASSERT_TRUE(fs::is_directory(startMenu));
  EXPECT_EQ(std::distance(fs::directory_iterator(startMenu), fs::directory_iterator()), 1);

  // A second install starts clean: the entries and a new log.
  fs::remove(logPath);
  // With ui.log removed, the count of setup2's boxes covers the second install alone. Zero means
  // it found nothing to ask about, though notes.txt still lies in the Start Menu folder.
  install();
  EXPECT_EQ(boxesOf("setup2").size(), 0u);
  EXPECT_NE(readFile(installLog).find("C:\\WINDOWS\\ST4UNST.EXE"), std::string::npos);
}

TEST_F(Uninstall, NoRemovesNothing) {
  install();
  // Taken after the install, not in SetUp, so it holds the installed files, the log and the
  // uninstaller, all of which must survive the No.
  const std::map<std::string, std::string> installed = snapshot(root.folder());
  uninstallFromSetup("7");
  EXPECT_EQ(snapshot(root.folder()), installed);
}

TEST_F(Uninstall, AnEntryChangedSinceTheInstallIsKeptAndNamed) {
  install();
  writeFile(startMenu + "/start.ini", "C:\\elsewhere");
  // The same bytes written again are another file than the one installed.
  const std::string open = readFile(startMenu + "/open.exe");
  // Size and hash stay equal to those in the log; the modification time is what differs. The test
  // thus shows that equal content alone does not get a file removed.
  fs::remove(startMenu + "/open.exe");
  writeFile(startMenu + "/open.exe", open);

  answers({"6", "1"});
  // Kept files are no failure: the status is 0, and the log is removed too, although two of its
  // entries stay.
  EXPECT_EQ(runUninstaller(uninstaller, env), 0);
  const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].text.ends_with("\r\nChanged since the install, so they stay:\r\n"
                                      "C:\\windows\\Start Menu\\Pelmora\\open.exe\r\n"
                                      "C:\\windows\\Start Menu\\Pelmora\\start.ini\r\n"))
      << shown[0].text;
  EXPECT_EQ(shown[1].text, "Pelmora has been uninstalled.\r\n\r\nThese stay:\r\n"
                           "C:\\windows\\Start Menu\\Pelmora\\open.exe (changed since the install)\r\n"
                           "C:\\windows\\Start Menu\\Pelmora\\start.ini (changed since the install)\r\n"
                           "C:\\windows\\Start Menu\\Pelmora (not empty)\r\n");
  EXPECT_EQ(readFile(startMenu + "/start.ini"), "C:\\elsewhere");
  EXPECT_EQ(readFile(startMenu + "/open.exe"), open);
  EXPECT_FALSE(fs::exists(startMenu + "/save.exe"));
  EXPECT_FALSE(fs::exists(installLog));
}

// ---------------------------------------------------------------------------
// Logs the uninstaller refuses: one box, nothing removed.

class ForeignLog : public UninstallBase {
 protected:
  // No install runs here, so the folder for the log is made by hand. `victim` lies within the
  // machine root and `outside` beside it, but both are below root.folder(), so the snapshots watch
  // both.
  void SetUp() override {
    UninstallBase::SetUp();
    env = pel::test::ProgramEnv(root).offscreen().uiLog(logPath).uiScript(scriptPath).without(
        {"PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_START_MENU_MIRROR", "PELMORA_MODAL"});
    root.makeFolder(root.host("drive_c/Program Files/Pelmora"));
    victim = root.host("drive_c/windows/win.ini");
    writeFile(victim, "[windows]\r\n");
    outside = root.folder() + "/outside.txt";
    writeFile(outside, "not the machine's");
  }
  // The uninstaller of the medium on the log as it is now: its status, and
  // the one box it showed.
  void expectRefused(const std::string& why, const char* row,
                     const QStringList& args = {QString("-n \"") + kLogDos + "\""}) {
    fs::remove(logPath);
    // Yes lies ready on purpose. An uninstaller that wrongly accepted the log would go on to
    // remove files, and both the box count and the snapshot would show it.
    answers({"6", "1"});
    const std::map<std::string, std::string> was = snapshot(root.folder());
    EXPECT_EQ(runUninstaller(pel::test::medium("ST4UNST.EXE"), env, args), 1) << row;
    const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
    ASSERT_EQ(shown.size(), 1u) << row;
    EXPECT_EQ(shown[0].buttons, 16) << row;
    EXPECT_EQ(shown[0].text, why) << row;
    EXPECT_EQ(snapshot(root.folder()), was) << row << ": nothing removed";
  }
  static std::string refusal(const std::string& why) {
    return std::string("Pelmora cannot be uninstalled with the log ") + kLogDos + ": " + why + ". Nothing was removed.";
  }

  QProcessEnvironment env;
  std::string victim;
  std::string outside;
};

TEST_F(ForeignLog, MissingGarbledOrNamingWhatNoInstallMadeIsRefused) {
  const std::string head = "Pelmora uninstall log 1\r\n";
  // Stays valid for all rows because no run may touch win.ini. Rewriting `victim` after this point
  // would change its time and make the line stale.
  const std::string good = fileLine("file", victim, "C:\\WINDOWS\\win.ini");
  struct Row {
    const char* name;
    std::optional<std::string> log;  // nothing: no log at all
    std::string why;
  };
  const std::vector<Row> rows = {
      {"no log", std::nullopt, "it is not there"},
      {"an empty file", "", "its line 1 is not a line of an uninstall log"},
      {"another first line", "Some other log\r\n" + good, "its line 1 is not a line of an uninstall log"},
      {"a kind no install writes", head + "program\tC:\\WINDOWS\\win.ini\r\n",
       "its line 2 is not a line of an uninstall log"},
      {"a hash cut short", head + "file\t11\t1\tabc\tC:\\WINDOWS\\win.ini\r\n",
       "its line 2 is not a line of an uninstall log"},
      {"a path that is not full", head + "folder\twindows\r\n", "its line 2 is not a line of an uninstall log"},
      {"..", head + fileLine("file", victim, "C:\\WINDOWS\\..\\windows\\win.ini"),
       "its line 2 names a path through \".\" or \"..\""},
      {"outside the machine root", head + good + fileLine("file", outside, "Z:" + outside),
       "line 3 names Z:" + outside + ", which is outside this machine's folder " + root.root()},
      {"a menu file that is none of the mirror's", head + fileLine("menu", outside, "Z:" + outside),
       "line 2 names Z:" + outside + ", which is no file of Pelmora's entries in the desktop menu"},
  };
  for (const Row& r : rows) {
    // Removed for each row, so the row without a log really finds none.
    fs::remove(installLog);
    if (r.log) writeFile(installLog, *r.log);
    expectRefused(refusal(r.why), r.name);
  }
}

TEST_F(ForeignLog, LinksAreRefused) {
  // The content is a log with a correct entry; being reached through a link is its one defect.
  const std::string log = "Pelmora uninstall log 1\r\n" + fileLine("file", victim, "C:\\WINDOWS\\win.ini");
  writeFile(root.folder() + "/real.log", log);
  fs::create_symlink(root.folder() + "/real.log", installLog);
  expectRefused(refusal("it is a link, not the log an install wrote"), "the log a link");

  fs::remove(installLog);
  // The entry carries the figures of win.ini, the link's target. An uninstaller that followed the
  // link would find size, time and hash all matching, so the refusal has to come from noticing the
  // link. The fs::remove above deletes the first link, not real.log.
  fs::create_symlink(victim, root.host("drive_c/windows/link.ini"));
  writeFile(installLog, "Pelmora uninstall log 1\r\n" + fileLine("file", victim, "C:\\WINDOWS\\link.ini"));
  expectRefused(refusal("line 2 names C:\\WINDOWS\\link.ini, which is a link"), "an entry a link");
}

TEST_F(ForeignLog, ALogOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to write the log as another user (setpriv)";
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is missing (Debian: util-linux)";
  // The folder is one another user may write: that user puts a log there
  // naming a file of ours, exactly as it is.
  const std::string folder = root.host("drive_c/Program Files/Pelmora");
  ::chmod(root.folder().c_str(), 0755);
  // The other user must be able to pass through each folder down to the log. The loop climbs from
  // Pelmora and stops at root.folder(), which was opened just before. It also sets Pelmora itself
  // to 0755, so the 01777 must come after it.
  for (std::string p = folder; p.size() > root.folder().size(); p = fs::path(p).parent_path().string()) {
    ::chmod(p.c_str(), 0755);
  }
  ::chmod(folder.c_str(), 01777);
  const std::string log = "Pelmora uninstall log 1\r\n" + fileLine("file", victim, "C:\\WINDOWS\\win.ini");
  writeFile(root.folder() + "/hostile.log", log);
  ::chmod((root.folder() + "/hostile.log").c_str(), 0644);
  int code = -1;
  // cp runs as user 65534 and creates the file, which makes that user its owner. The log must not
  // exist beforehand, since cp would then write into the existing file and leave its owner as it
  // was.
  pel::test::run(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "cp",
                           QString::fromStdString(root.folder() + "/hostile.log"), QString::fromStdString(installLog)},
                 QProcessEnvironment::systemEnvironment(), kGuardMs, &code);
  ASSERT_EQ(code, 0) << "the other user wrote the log";
  struct stat st {};
  ASSERT_EQ(::stat(installLog.c_str(), &st), 0);
  // Confirms the setup of the case: without the foreign owner, this log with its correct entry
  // would give no reason for a refusal.
  ASSERT_EQ(st.st_uid, 65534u);
  expectRefused(refusal("it belongs to another user"), "another user's log");
  EXPECT_EQ(readFile(victim), "[windows]\r\n");
}

TEST_F(ForeignLog, ACommandLineWithoutTheLogIsTold) {
  // No arguments, another switch, -n without a path, and a path whose quote is never closed. Each
  // must end with status 1 and a single box.
  for (const QStringList& args : std::vector<QStringList>{{}, {"-x \"C:\\a.log\""}, {"-n"}, {"-n \"C:\\a.log"}}) {
    fs::remove(logPath);
    answers({"1"});
    EXPECT_EQ(runUninstaller(pel::test::medium("ST4UNST.EXE"), env, args), 1) << args.join(' ').toStdString();
    const std::vector<pel::test::LoggedBox> shown = boxesOf("ST4UNST");
    ASSERT_EQ(shown.size(), 1u);
    // Only the beginning is compared, because the text goes on with the command line, which
    // differs from case to case.
    EXPECT_TRUE(shown[0].text.starts_with("The uninstaller is started with the log of an install: "
                                          "ST4UNST.EXE -n \"<folder>\\ST4UNST.LOG\". It was started with: "))
        << shown[0].text;
  }
}

}  // namespace
