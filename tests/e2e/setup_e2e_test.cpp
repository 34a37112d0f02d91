// setup.exe as a real process under Xvfb, started from a copy of the install
// medium in a machine root of the test's own, driven by real key presses, its
// message boxes answered through the answer seam (or, where the moment of the
// question counts, shown and answered with keys). The programs it starts,
// ST4UNST.EXE in the Windows directory and setup2.exe on the medium, are
// stand-ins that write down their arguments, folder and window style, and add
// a line of their own to the log of modal boxes.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core_app.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;

const std::string RemoveQuestion =
    "This program will not install well if other versions are already installed. Do you want to click the remove "
    "button now?";
// These texts are compared whole with the logged ones, spelling and spacing included, so a change
// of wording in setup has to be made here too.
const std::string UninstallMessage =
    "Uninstall will fail if the directory where you want to install Pelmora does not have Pelmora already "
    "installed.";
const std::string FinalMessage =
    "Thne preliminary files are now copied. Setup will now start the main procedure. You'll need to restart "
    "Windows to use this program.";
const std::string CancelMessage = "You've hurt me! You cancelled Install! Please continue later.";

// The medium's sources and the Start-menu entries made of them. The sizes
// differ, one is past 64 KB, and the programs are executable.
struct Source {
  const char* medium;
  const char* entry;
  // In bytes; it also seeds the file's contents, so no two sources hold the same bytes.
  std::size_t size;
};
const Source Sources[] = {{"save.exe", "save.exe", 5000},
                          {"store under.exe", "store under.exe", 70001},
                          {"open.exe", "open.exe", 1},
                          {"print.exe", "print.exe", 333},
                          {"blank page.exe", "blank page.exe", 4096}};
// The five sources plus start.ini, which has no source on the medium and is expected empty.
const std::set<std::string> AllEntries = {"save.exe",  "store under.exe", "start.ini",
                                          "open.exe",  "print.exe",       "blank page.exe"};

// What a stand-in wrote down when it was started.
struct Record {
  // Stays false when there is no record, which is how a test sees that a program was not started.
  bool started = false;
  // One element for each argument as received, so a quoted path with spaces that was wrongly split
  // would show as several.
  std::vector<std::string> args;
  std::string folder;
  std::string show;
};

// Fixture that owns the machine root, the X server and the running setup. A skip or a failed
// assertion in SetUp keeps the test body from running.
class SetupOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's windows cannot be driven";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(fs::is_regular_file(pel::test::medium("setup.exe"))) << "build setup.exe first";
    medium = root.host("medium");
    records = root.folder() + "/records";
    // Only the path is set here. The folder is not made, so tests can tell whether setup made it.
    startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
    root.makeFolder(medium);
    root.makeFolder(records);
    fs::copy_file(pel::test::medium("setup.exe"), medium + "/setup.exe");
    for (const Source& s : Sources) {
      std::string bytes(s.size, '\0');
      // The pattern repeats every 251 bytes, which fits no power-of-two block size, so a block
      // that is lost, doubled or out of place changes the bytes. For save.exe, byte 0 is 5000 %
      // 251 = 231 and byte 1 is 238.
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + s.size) % 251);
      root.writeFile(medium + "/" + s.medium, bytes);
      // Mode 0744, which differs from the usual defaults of 0644 and 0755, so an entry shows
      // whether the permissions were copied or newly made.
      fs::permissions(medium + "/" + s.medium, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    // The record's path is written into the script, so `records` has to be set before this call.
    standIn(medium + "/setup2.exe", "setup2");
    standIn(root.host("drive_c/windows/ST4UNST.EXE"), "ST4UNST");

    env = pel::test::ProgramEnv(root)
              .display(x.display())
              .uiLog(log())
              .uiScript(root.folder() + "/answers")
              .without({"PELMORA_SHOW", "PELMORA_WINDOWS_DIR"});
  }
  void TearDown() override {
    // Lets go of setup while the display and the folders it uses still exist.
    process.reset();
  }

  // A program that logs that it was started, then writes down how. The record
  // is put in place last, so a test that sees it finds the log line too.
  void standIn(const std::string& path, const std::string& name) {
    const std::string out = records + "/" + name;
    // For the uninstaller the record reads, for example, arg=-n "c:\Program
    // Files\Pelmora\ST4UNST.LOG", then a folder= and a show=2 line. printf with %s keeps the
    // backslashes as they are, where echo in some shells would interpret them. The mv within one
    // folder is a rename, so a reader finds either no record or a whole one.
    root.writeFile(path, "#!/bin/sh\n"
                         "printf '{\"kind\":\"started\",\"program\":\"" + name + "\"}\\n' >> \"$PELMORA_UI_LOG\"\n"
                         "{\n"
                         "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                         "  printf 'folder=%s\\n' \"$(pwd -P)\"\n"
                         "  printf 'show=%s\\n' \"$PELMORA_SHOW\"\n"
                         "} > '" + out + ".new' && mv '" + out + ".new' '" + out + "'\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  // Waits for a stand-in's record when `wait`; else reads what is there.
  Record record(const std::string& name, bool wait = true) {
    const std::string path = records + "/" + name;
    // Gives up after 200 rounds of 50 ms, about 10 seconds, and then returns a record with
    // `started` false instead of failing by itself.
    for (int i = 0; wait && i < 200 && !fs::exists(path); ++i) QThread::msleep(50);
    Record r;
    std::ifstream in(path);
    // Has to be read before the loop, since reading to the end of the file clears the good state.
    r.started = in.good();
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("arg=")) r.args.push_back(line.substr(4));
      if (line.starts_with("folder=")) r.folder = line.substr(7);
      if (line.starts_with("show=")) r.show = line.substr(5);
    }
    return r;
  }

  // Replaces the whole list, one number to a line in the order the boxes come: 1 is OK, 6 is Yes,
  // 7 is No.
  void answers(const std::vector<int>& list) {
    std::ofstream out(root.folder() + "/answers", std::ios::trunc);
    for (int a : list) out << a << "\n";
  }
  std::string log() const { return root.folder() + "/ui.log"; }
  std::vector<QJsonObject> logLines() { return pel::test::uiLogLines(log()); }
  // The texts of the message boxes, in order.
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const QJsonObject& o : logLines()) {
      if (o["kind"] == "msgbox") texts.push_back(o["text"].toString().toStdString());
    }
    return texts;
  }
  // Where in the log a box or a start is (-1: not there).
  int logIndex(const std::string& textOrProgram) {
    std::vector<QJsonObject> lines = logLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const QJsonObject& o = lines[i];
      // A text matches on a line of any kind, a program name only on a "started" line. The first
      // match wins, so with a repeated box this is the earliest one.
      if (o["text"].toString().toStdString() == textOrProgram ||
          (o["kind"] == "started" && o["program"].toString().toStdString() == textOrProgram)) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::set<std::string> entries() {
    std::set<std::string> names;
    // A missing folder gives the same empty set as an empty one; tests that care about the
    // difference check the path itself.
    if (!fs::is_directory(startMenu)) return names;
    // Names keep their case, and subfolders and links are listed like files.
    for (const fs::directory_entry& e : fs::directory_iterator(startMenu)) names.insert(e.path().filename());
    return names;
  }
  // Every entry that was written holds its source's bytes and permissions.
  void expectEntriesAreCopies(const std::string& row) {
    for (const Source& s : Sources) {
      const std::string target = startMenu + "/" + s.entry;
      // Absent entries are passed over here, so callers compare entries() as well to notice one
      // that is missing.
      if (!fs::exists(target)) continue;
      EXPECT_EQ(root.readFile(target), root.readFile(medium + "/" + s.medium)) << row << ": " << s.entry;
      EXPECT_EQ(fs::status(target).permissions(), fs::status(medium + "/" + s.medium).permissions())
          << row << ": " << s.entry;
    }
    if (fs::exists(startMenu + "/start.ini")) {
      EXPECT_EQ(fs::file_size(startMenu + "/start.ini"), 0u) << row;
    }
  }

  void start() {
    process = std::make_unique<pel::test::TestProcess>();
    ASSERT_TRUE(process->start(medium + "/setup.exe", {}, medium, env));
    // Waiting for the window also makes sure that no key is sent before setup can take it.
    window = xdo.windowNamed("^Pelmora 1.0 setup$");
    ASSERT_FALSE(window.empty()) << "the setup window shows";
    // key() and retype() name no window, so their input goes to whatever has the focus.
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  }
  // Tests also use it with a short time to show the opposite: a false from ended(300) means setup
  // was still running after 300 ms.
  bool ended(int ms = 15000) { return process->ended(ms); }
  // Empties what a run leaves behind, for the next row of a table.
  void fresh() {
    // The old process goes first, so that it cannot write into the folders while they are emptied.
    process.reset();
    fs::remove_all(startMenu);
    fs::remove(medium + "/FirstTime.ini");
    // Boxes and starts are appended to the log, so old lines would shift every index of the next
    // row.
    fs::remove(log());
    // A record left here would satisfy record() at once with the previous row's data. The answers
    // and the medium's sources are not reset; each row sees to those itself.
    for (const fs::directory_entry& e : fs::directory_iterator(records)) fs::remove(e.path());
  }

  void key(const QString& keys) { xdo.run({"key", keys}); }
  // Replaces the text of the box that has the focus with `text`.
  void retype(const QString& text) {
    // Selects the old text, so that the first typed character replaces it.
    key("ctrl+a");
    xdo.run({"type", "--delay", "20", text});
  }
  // Clicks into a control of the window at a point given in twips.
  void clickAt(int leftTwips, int topTwips) {
    // There are 15 twips to a pixel at 96 dpi. The point 3220, 5020 becomes pixel 214, 334; the
    // division drops the fraction, which is less than a pixel.
    xdo.run({"mousemove", "--window", QString::fromStdString(window), QString::number(leftTwips / 15),
             QString::number(topTwips / 15), "click", "1"});
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  // Built from x.display(), so `x` must stay declared above it.
  pel::test::Xdo xdo{x.display()};
  // Handed over at each start(), so a test can change it after SetUp and before it starts setup.
  QProcessEnvironment env;
  std::string medium;
  std::string records;
  std::string startMenu;
  std::unique_ptr<pel::test::TestProcess> process;
  // The X window id as text, from the latest start().
  std::string window;
};

TEST_F(SetupOnDisplay, InstallKeysFillAFreshStartMenuFolder) {
  for (const char* keys : {"Return", "alt+y"}) {
    fresh();
    // No to the remove question, then OK to the final message.
    answers({7, 1});
    start();
    std::string geometry = xdo.run({"getwindowgeometry", QString::fromStdString(window)});
    EXPECT_NE(geometry.find("Position: 126,22"), std::string::npos) << keys << ": " << geometry;
    EXPECT_NE(geometry.find("Geometry: 433x446"), std::string::npos) << keys << ": " << geometry;

    key(keys);
    ASSERT_TRUE(ended()) << keys;
    EXPECT_EQ(process->exitCode(), 0) << keys;
    EXPECT_EQ(entries(), AllEntries) << keys;
    expectEntriesAreCopies(keys);
    EXPECT_TRUE(fs::is_regular_file(medium + "/FirstTime.ini")) << keys;
    EXPECT_EQ(fs::file_size(medium + "/FirstTime.ini"), 0u) << keys;

    EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, FinalMessage})) << keys;
    std::vector<QJsonObject> lines = logLines();
    // Stops here on a short log, since the next lines index into it.
    ASSERT_GE(lines.size(), 2u) << keys;
    EXPECT_EQ(lines[0]["title"], "Warning") << keys;
    // 4 is the Windows message box style with Yes and No, 0 the one with OK alone.
    EXPECT_EQ(lines[0]["buttons"], 4) << keys;
    EXPECT_EQ(lines[1]["title"], "Setup") << keys;
    EXPECT_EQ(lines[1]["buttons"], 0) << keys;

    // Setup may have ended before its successor has written anything, so this waits for the
    // record.
    Record second = record("setup2");
    EXPECT_TRUE(second.started) << keys;
    EXPECT_TRUE(second.args.empty()) << keys;
    EXPECT_EQ(second.folder, medium) << keys;
    EXPECT_EQ(second.show, "1") << keys;
    // Does not wait: nothing is expected, and waiting would cost the full 10 seconds in each row.
    EXPECT_FALSE(record("ST4UNST", false).started) << keys << ": No starts no uninstaller";
    EXPECT_EQ(logIndex(UninstallMessage), -1) << keys;
  }
}

// The boxes are shown for real here, so the folder can be looked at while the
// question waits for its answer. What an install put there goes (an older
// install's programs too); a document the user saved there, and a folder,
// stay.
TEST_F(SetupOnDisplay, OlderEntriesAreDeletedBeforeTheQuestion) {
  // With no answer script the boxes open as real windows and wait for keys.
  env.remove("PELMORA_UI_SCRIPT");
  root.writeFile(startMenu + "/old entry.exe", "old");
  root.writeFile(startMenu + "/save.exe", "an old save");
  // Differs from the medium's name in case only. The host's file system tells the two apart, so a
  // delete that matched case exactly would leave this one behind.
  root.writeFile(startMenu + "/OPEN.EXE", "an old open");
  root.writeFile(startMenu + "/START.INI", "C:\\old");
  root.writeFile(startMenu + "/FirstTime.ini", "marker");
  const std::string outside = root.folder() + "/program";
  root.writeFile(outside, "#!/bin/sh\n");
  fs::create_symlink(outside, startMenu + "/a link.exe");
  // Near misses: each resembles an installed name or the .exe ending without being one, so a loose
  // match would delete a user's document.
  const std::set<std::string> documents = {"letter.txt", "notes.exe.txt", "exe", "Start.ini.bak", "print.ex"};
  for (const std::string& d : documents) root.writeFile(startMenu + "/" + d, "mine: " + d);
  // Ends in .exe but is a folder, so the ending alone must not decide.
  root.makeFolder(startMenu + "/kept folder.exe");
  std::set<std::string> stay = documents;
  stay.insert("kept folder.exe");
  start();
  key("Return");
  std::string question = xdo.windowNamed("^Warning$");
  ASSERT_FALSE(question.empty()) << "the remove question shows";
  EXPECT_TRUE(fs::is_directory(startMenu)) << "the folder itself stays";
  EXPECT_EQ(entries(), stay) << "emptied of the install's files before the question, nothing new yet";
  EXPECT_EQ(root.readFile(outside), "#!/bin/sh\n") << "a link goes, never what it leads to";
  EXPECT_FALSE(fs::exists(medium + "/FirstTime.ini")) << "made only after the question";
  // A box reaches the log only with its answer, so the log is still empty while the question is
  // open.
  EXPECT_TRUE(logLines().empty());

  xdo.run({"windowfocus", "--sync", QString::fromStdString(question)});
  key("n");
  std::string final = xdo.windowNamed("^Setup$");
  ASSERT_FALSE(final.empty()) << "the final message shows";
  std::set<std::string> filled = AllEntries;
  // Six entries that stayed and six new ones, twelve in all.
  filled.insert(stay.begin(), stay.end());
  EXPECT_EQ(entries(), filled);
  expectEntriesAreCopies("older entries");
  for (const std::string& d : documents) EXPECT_EQ(root.readFile(startMenu + "/" + d), "mine: " + d) << d;
  xdo.run({"windowfocus", "--sync", QString::fromStdString(final)});
  key("Return");
  ASSERT_TRUE(ended());

  EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, FinalMessage}));
  std::vector<QJsonObject> lines = logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["answer"], 7);
  EXPECT_TRUE(record("setup2").started);
  EXPECT_FALSE(record("ST4UNST", false).started) << "No starts no uninstaller";
}

TEST_F(SetupOnDisplay, YesStartsTheUninstallerMinimizedWithItsLogInQuotes) {
  struct Row {
    const char* name;
    const char* text2;  // typed into Text2, or null to keep it
    const char* argument;
  };
  for (const Row& r : std::initializer_list<Row>{
           {"Text2 as it opens", nullptr, "-n \"c:\\Program Files\\Pelmora\\ST4UNST.LOG\""},
           {"Text2 ending in a backslash", "D:\\Old Pelmora\\", "-n \"D:\\Old Pelmora\\\\ST4UNST.LOG\""}}) {
    fresh();
    // Yes to the remove question, then OK to the uninstall message and to the final one.
    answers({6, 1, 1});
    start();
    if (r.text2) {
      // Text1 has the focus when the window opens, so Text2 must be clicked before it can be typed
      // into.
      clickAt(3120 + 100, 4920 + 100);
      retype(r.text2);
    }
    clickAt(120 + 100, 3480 + 100);  // Command1

    ASSERT_TRUE(ended()) << r.name;
    EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, UninstallMessage, FinalMessage})) << r.name;
    Record uninstaller = record("ST4UNST");
    ASSERT_TRUE(uninstaller.started) << r.name;
    // The quotes are part of the argument. In the second row Text2's own backslash and the one
    // setup adds both stay, which gives D:\Old Pelmora\\ST4UNST.LOG.
    EXPECT_EQ(uninstaller.args, std::vector<std::string>{r.argument}) << r.name << ": one argument";
    EXPECT_EQ(uninstaller.show, "2") << r.name << ": minimized with the focus";
    EXPECT_EQ(uninstaller.folder, medium) << r.name;
    EXPECT_GT(logIndex("ST4UNST"), logIndex(UninstallMessage)) << r.name << ": started after its message";
    EXPECT_EQ(entries(), AllEntries) << r.name << ": the sequence went on";
    EXPECT_TRUE(record("setup2").started) << r.name;
  }
}

TEST_F(SetupOnDisplay, YesWithoutAnUninstallerGoesOnWithoutAWord) {
  // The boxes expected below are the same as with the uninstaller present; only the Uninstall
  // button on its own reports a failed start.
  fs::remove(root.host("drive_c/windows/ST4UNST.EXE"));
  answers({6, 1, 1});
  start();
  key("Return");
  ASSERT_TRUE(ended());
  EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, UninstallMessage, FinalMessage}));
  EXPECT_EQ(entries(), AllEntries);
  EXPECT_TRUE(record("setup2").started);
}

TEST_F(SetupOnDisplay, FailingStepsAreSkippedSilently) {
  struct Row {
    const char* name;
    const char* missingSource;  // removed from the medium, or null
    const char* text1;          // typed into Text1 (which has the focus), or null
    std::set<std::string> entries;
  };
  std::set<std::string> withoutPrint = AllEntries;
  withoutPrint.erase("print.exe");
  for (const Row& r : std::initializer_list<Row>{
           {"print.exe missing", "print.exe", nullptr, withoutPrint},
           {"Text1 names a missing folder", nullptr, "C:\\NOWHERE", {}},
           {"Text1 ends in a backslash", nullptr, "C:\\WINDOWS\\", AllEntries}}) {
    fresh();
    // Comes after fresh(), which leaves the sources alone; the last line of the loop puts the file
    // back.
    if (r.missingSource) fs::remove(medium + "/" + r.missingSource);
    answers({7, 1});
    start();
    if (r.text1) retype(r.text1);
    key("Return");
    ASSERT_TRUE(ended()) << r.name;
    EXPECT_EQ(entries(), r.entries) << r.name;
    expectEntriesAreCopies(r.name);
    EXPECT_EQ(boxes(), (std::vector<std::string>{RemoveQuestion, FinalMessage})) << r.name << ": nothing told";
    EXPECT_TRUE(record("setup2").started) << r.name << ": the hand-over still happens";
    // The last row expects all entries again. The new contents do no harm, as entries are compared
    // with what the medium holds at that time.
    if (r.missingSource) root.writeFile(medium + "/" + r.missingSource, "back");
  }
  EXPECT_FALSE(fs::exists(root.host("drive_c/NOWHERE"))) << "nothing made where Text1 pointed";
}

TEST_F(SetupOnDisplay, CancelKeysTellAndEndWithNothingCopied) {
  for (const char* keys : {"Escape", "alt+n"}) {
    fresh();
    answers({1});
    start();
    key(keys);
    ASSERT_TRUE(ended()) << keys;
    EXPECT_EQ(process->exitCode(), 0) << keys;
    EXPECT_EQ(boxes(), std::vector<std::string>{CancelMessage}) << keys;
    EXPECT_EQ(logLines().front()["title"], "Setup") << keys;
    EXPECT_FALSE(fs::exists(startMenu)) << keys;
    EXPECT_FALSE(fs::exists(medium + "/FirstTime.ini")) << keys;
    // Setup has already ended and no start is expected, so there is nothing to wait for.
    EXPECT_FALSE(record("setup2", false).started) << keys;
  }
}

TEST_F(SetupOnDisplay, UninstallAloneStartsItAndTheWindowStays) {
  answers({1});
  start();
  key("alt+u");
  // Setup keeps running here, so the record, not the end of the process, tells when to look at the
  // log.
  Record uninstaller = record("ST4UNST");
  ASSERT_TRUE(uninstaller.started);
  EXPECT_EQ(uninstaller.args, std::vector<std::string>{"-n \"c:\\Program Files\\Pelmora\\ST4UNST.LOG\""});
  EXPECT_EQ(uninstaller.show, "2");
  EXPECT_EQ(boxes(), std::vector<std::string>{UninstallMessage});
  EXPECT_GT(logIndex("ST4UNST"), logIndex(UninstallMessage));
  EXPECT_FALSE(ended(300)) << "the window stays";
  // The same id as before, so it is the first window and not one opened anew.
  EXPECT_EQ(xdo.windowNamed("^Pelmora 1.0 setup$"), window);

  // Once more, and then the window still takes Escape.
  answers({1, 1});
  key("alt+u");
  // The first start's record is still there and record() would return at once, so the second
  // message in the log is the sign to go on, for at most 5 seconds. Escape must come after that
  // box is answered to reach the main window.
  for (int i = 0; i < 100 && boxes().size() < 2; ++i) QThread::msleep(50);
  key("Escape");
  ASSERT_TRUE(ended());
  EXPECT_EQ(boxes(), (std::vector<std::string>{UninstallMessage, UninstallMessage, CancelMessage}));
  EXPECT_FALSE(fs::exists(startMenu));
}

TEST_F(SetupOnDisplay, AnUninstallerThatCannotStartIsTold) {
  fs::remove(root.host("drive_c/windows/ST4UNST.EXE"));
  answers({1, 1});
  start();
  key("alt+u");
  for (int i = 0; i < 100 && boxes().size() < 2; ++i) QThread::msleep(50);
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         UninstallMessage,
                         "Setup could not start the uninstaller (File not found). It was looked for as: "
                         "C:\\WINDOWS\\ST4UNST.EXE -n \"c:\\Program Files\\Pelmora\\ST4UNST.LOG\""}));
  for (const QJsonObject& line : logLines()) EXPECT_EQ(line["title"], "Setup");
  EXPECT_FALSE(ended(300)) << "the window stays";
}

TEST_F(SetupOnDisplay, TheCloseBoxEndsQuietlyWithNothingCopied) {
  start();
  // No answers were written for this run, since closing the window is expected to ask and tell
  // nothing.
  ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
  ASSERT_TRUE(ended());
  EXPECT_EQ(process->exitCode(), 0);
  EXPECT_TRUE(logLines().empty()) << "no message";
  EXPECT_FALSE(fs::exists(startMenu));
  EXPECT_FALSE(fs::exists(medium + "/FirstTime.ini"));
  EXPECT_FALSE(record("setup2", false).started);
}

}  // namespace
