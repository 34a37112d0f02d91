// save.exe as a process on a private bus: against the real editor host (the
// document and caption of its most recent window, an untitled window), and
// against a stand-in editor in this process that records every call and can
// hold its answer back (the exchange on the link, the receipt, the paths it
// writes, its failures, and the tick routine that runs while it waits).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "desk.h"
#include "document_standin.h"
#include "dde/server.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "sanitized.h"
#include "standin_editor.h"
#include "temp_root.h"
#include "wait_for.h"

namespace {

using pel::test::dos;
using pel::test::Program;

// Generous guards against a hung test; no result depends on them.
constexpr int kGuardMs = 20000;

using pel::test::readFile;
using pel::test::writeFile;

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

using pel::test::exists;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The log line of one of save's message boxes, answered with OK.
std::string boxLine(const std::string& text) {
  return R"({"kind":"msgbox","program":"save","title":"save","text":")" + text + R"(","buttons":0,"answer":1})";
}
std::string editorMissing(int number) {
  return boxLine("There does not seem to be a document open. If there is, please report the bug and the error #" +
                 std::to_string(number) + ".");
}
std::string unknownError(int number) {
  return boxLine("Unknown Error #" + std::to_string(number) + ". Please report this in the bug report. Quitting.");
}

// The processes whose command line holds `word` (zombies have none). A
// process that ends between the listing and the read is passed over: its
// command line reads as "".
std::vector<pid_t> processesWith(const std::string& word) {
  std::vector<pid_t> out;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
    if (!number) continue;
    std::string cmdline = readFile("/proc/" + entry.toStdString() + "/cmdline");
    if (cmdline.empty()) continue;
    for (char& c : cmdline) {
      if (c == '\0') c = ' ';
    }
    if (cmdline.find(word) != std::string::npos) out.push_back(pid);
  }
  return out;
}

using pel::test::waitFor;

// What the test runs save with: the folder it runs in, the environment, and
// what the child does to itself before it starts (limits, capabilities).
struct SaveRun {
  std::unique_ptr<QProcess> process;

  bool ended(int ms = kGuardMs) { return process->state() == QProcess::NotRunning || process->waitForFinished(ms); }
  int exitCode() const { return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1; }
  qint64 pid() const { return process->processId(); }
};

SaveRun startProgram(const std::string& program, const QStringList& args, const std::string& cwd,
                     const QProcessEnvironment& env, std::function<void()> beforeStart = {}) {
  SaveRun run{std::make_unique<QProcess>()};
  run.process->setProgram(QString::fromStdString(program));
  run.process->setArguments(args);
  run.process->setWorkingDirectory(QString::fromStdString(cwd));
  run.process->setProcessEnvironment(env);
  run.process->setProcessChannelMode(QProcess::ForwardedChannels);
  if (beforeStart) run.process->setChildProcessModifier(beforeStart);
  run.process->start();
  run.process->waitForStarted(kGuardMs);
  return run;
}

// Files are checked as a person without special rights would meet them: root
// loses the right to write what it may not (a read-only file stays one).
void withoutOverridingPermissions() {
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_LINUX_IMMUTABLE}) {
    ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  }
}

// A disk that has room for 4096 bytes of any one file.
void smallDisk() {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// What every test shares: a machine root, a private bus, the folder save runs
// in, the seam's files, and a copy of save.exe in a folder of its own with a
// stand-in pelstore.exe beside it (save's own folder is searched first), which
// records how it was started.
class SaveProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    work = root.host("work");
    root.makeFolder(work);
    programs = root.host("programs");
    root.makeFolder(programs);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("save.exe")),
                            QString::fromStdString(programs + "/save.exe")));
    writeFile(programs + "/pelstore.exe",
              "#!/bin/sh\n"
              "printf '%s\\n' \"style $PELMORA_SHOW\" \"arguments $#\" \"in $PWD\" > pelstore-started.txt\n");
    ::chmod((programs + "/pelstore.exe").c_str(), 0755);
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(work + "/ui.log")
              .uiScript(work + "/answers")
              .without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_MODAL"});
    writeFile(work + "/answers", "");
    // As the editor leaves it after every close request: a tick finds nothing to do.
    writeFile(work + "/file2.tmp", "\r\n");
  }

  // Runs the copy of save in the work folder to its end; its exit code.
  int runSave(const QStringList& args = {}, std::function<void()> beforeStart = {}) {
    SaveRun run = startProgram(programs + "/save.exe", args, work, env, std::move(beforeStart));
    EXPECT_TRUE(run.ended()) << "save ends by itself";
    return run.exitCode();
  }

  std::vector<std::string> boxes() const { return lines(readFile(work + "/ui.log")); }
  std::string pelstoreStarted() const { return readFile(work + "/pelstore-started.txt"); }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::string work;
  std::string programs;
  QProcessEnvironment env;
};

// ---------------------------------------------------------------------------
// Against the real editor.

class SaveWithEditor : public SaveProcess {
 protected:
  void SetUp() override {
    SaveProcess::SetUp();
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
    editor = std::make_unique<Program>("pelhost.exe", QStringList{}, work, env);
  }
  void TearDown() override {
    editor.reset();
    link.reset();
  }

  std::unique_ptr<pel::test::EditorLink> link;
  std::unique_ptr<Program> editor;
};

TEST_F(SaveWithEditor, WritesTheMostRecentWindowsTextWithOneMoreCrLf) {
  ASSERT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  struct Row {
    const char* name;
    std::string file;  // what the window loaded
    std::string saved;
    QStringList args;
  };
  const std::vector<Row> rows = {
      {"three letters", "abc", "abc\r\n", {}},
      {"an empty document", "", "\r\n", {}},
      {"a text that ends with CR LF", "one\r\ntwo\r\n", "one\r\ntwo\r\n\r\n", {}},
      {"lone LF and CR stay as they were", "a\nb\rc", "a\nb\rc\r\n", {}},
      {"arguments change nothing", "abc", "abc\r\n", {"--UNTITLED--", "Z:\\elsewhere.txt"}},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string path = work + "/doc" + std::to_string(++n) + ".txt";
    writeFile(path, r.file);
    ASSERT_TRUE(link->openInNewWindow(dos(path)).ok()) << r.name;
    ASSERT_EQ(link->command("?GetFileName"), dos(path)) << r.name;
    EXPECT_EQ(runSave(r.args), 0) << r.name;
    EXPECT_EQ(readFile(path), r.saved) << r.name;
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{}) << "no message";
  EXPECT_FALSE(exists(work + "/elsewhere.txt"));
  EXPECT_FALSE(exists(work + "/file1.tmp")) << "no tick reached its closing steps";
  EXPECT_TRUE(editor->running());
}

TEST_F(SaveWithEditor, AnUntitledWindowWritesNothingAndStartsPelstore) {
  ASSERT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  const QStringList before = QDir(QString::fromStdString(work)).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(runSave(), 0);
  ASSERT_TRUE(waitFor([&] { return !pelstoreStarted().empty(); })) << "pelstore is started";
  EXPECT_EQ(pelstoreStarted(), "style 1\narguments 0\nin " + work + "\n") << "a normal window with focus, no arguments";
  QStringList after = QDir(QString::fromStdString(work)).entryList(QDir::Files | QDir::Hidden);
  after.removeAll("pelstore-started.txt");
  EXPECT_EQ(after, before) << "nothing is written";
  EXPECT_EQ(boxes(), std::vector<std::string>{});
  EXPECT_EQ(link->command("?GetFileName"), "--UNTITLED--") << "the window stays";
}

// ---------------------------------------------------------------------------
// Against a stand-in editor that records the calls.

class SaveWithStandIn : public SaveProcess {
 protected:
  void SetUp() override {
    SaveProcess::SetUp();
    server = std::make_unique<pel::test::StandInEditorThread>(bus.address(), editor);
    ASSERT_TRUE(server->ok());
  }
  void TearDown() override {
    editor.release();
    server.reset();
  }
  // The calls of a whole save, up to the reply with the caption.
  static std::vector<std::string> exchange() { return pel::test::DocumentStandIn::fetches(); }
  static std::vector<std::string> withReceipt(const std::string& caption) {
    std::vector<std::string> calls = exchange();
    calls.push_back("request text4");  // the cut notice
    calls.push_back("request text7");  // the identity notice
    calls.push_back("poke text3 " + caption);
    return calls;
  }

  pel::test::DocumentStandIn editor;
  std::unique_ptr<pel::test::StandInEditorThread> server;
};

TEST_F(SaveWithStandIn, ThreeCommandsTwoRepliesThenTheReceiptOfThePathWritten) {
  const std::string caption = dos(work + "/letter.txt");
  editor.setWindow("Dear Sir,\r\n", caption);
  EXPECT_EQ(runSave(), 0);
  EXPECT_EQ(readFile(work + "/letter.txt"), "Dear Sir,\r\n\r\n");
  EXPECT_EQ(editor.calls(), withReceipt(caption));
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SaveWithStandIn, EveryOtherCaptionIsAPath) {
  struct Row {
    const char* name;
    std::string caption;
    std::string file;  // host path that gets the text
  };
  const std::vector<Row> rows = {
      {"one that only begins with the marker", "--UNTITLED--.txt", work + "/--UNTITLED--.txt"},
      {"the marker in other letter case", "--untitled--", work + "/--untitled--"},
      {"the marker with a folder before it", dos(work + "/sub/--UNTITLED--"), work + "/sub/--UNTITLED--"},
  };
  root.makeFolder(work + "/sub");
  for (const Row& r : rows) {
    editor.setWindow("text of " + r.caption, r.caption);
    const std::size_t before = editor.calls().size();
    EXPECT_EQ(runSave(), 0) << r.name;
    EXPECT_EQ(readFile(r.file), "text of " + r.caption + "\r\n") << r.name;
    std::vector<std::string> calls = editor.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(calls, withReceipt(r.caption)) << r.name;
  }
  EXPECT_EQ(pelstoreStarted(), "") << "pelstore is never started";
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SaveWithStandIn, TheFileIsReplacedWholeAndKeepsWhatItIs) {
  const std::string target = work + "/target.txt";
  const mode_t created = 0666 & ~currentUmask();
  struct Row {
    const char* name;
    std::function<void()> before;
    std::string path;  // the caption's file
    mode_t mode;       // of the file written
  };
  const std::vector<Row> rows = {
      {"a new file", [] {}, work + "/new.txt", created},
      {"a longer file is replaced whole", [&] { writeFile(work + "/long.txt", std::string(5000, 'x')); },
       work + "/long.txt", created},
      {"permissions are kept",
       [&] {
         writeFile(work + "/private.txt", "old");
         ::chmod((work + "/private.txt").c_str(), 0600);
       },
       work + "/private.txt", 0600},
      {"a symbolic link stays a link",
       [&] {
         writeFile(target, "old");
         ::chmod(target.c_str(), 0644);
         EXPECT_EQ(::symlink(target.c_str(), (work + "/link.txt").c_str()), 0);
       },
       work + "/link.txt", 0644},
  };
  for (const Row& r : rows) {
    r.before();
    editor.setWindow(std::string("saved ") + r.name, dos(r.path));
    EXPECT_EQ(runSave(), 0) << r.name;
    EXPECT_EQ(readFile(r.path), std::string("saved ") + r.name + "\r\n") << r.name;
    struct stat st {};
    ASSERT_EQ(::stat(r.path.c_str(), &st), 0) << r.name;
    EXPECT_EQ(st.st_mode & 07777, r.mode) << r.name;
    EXPECT_EQ(editor.calls().back(), "poke text3 " + dos(r.path)) << r.name << ": the receipt";
  }
  struct stat st {};
  ASSERT_EQ(::lstat((work + "/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(readFile(target), "saved a symbolic link stays a link\r\n") << "its target got the text";
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SaveWithStandIn, AFailedWriteShowsTheSecondMessageAndSendsNoReceipt) {
  struct Row {
    const char* name;
    std::string path;      // the caption's file (host path)
    std::string text;      // the window's text
    std::function<void()> prepare;
    std::function<void()> inChild;
    int number;
    std::optional<std::string> left;  // what the file holds afterwards; nothing: no file
  };
  const std::vector<Row> rows = {
      {"a missing folder", work + "/missing/a.txt", "abc", [] {}, {}, 76, std::nullopt},
      {"a read-only file",
       work + "/readonly.txt",
       "abc",
       [&] {
         writeFile(work + "/readonly.txt", "old");
         ::chmod((work + "/readonly.txt").c_str(), 0444);
       },
       &withoutOverridingPermissions,
       70,
       "old"},
      {"a folder", work + "/folder", "abc", [&] { root.makeFolder(work + "/folder"); }, {}, 75, std::nullopt},
      {"a full disk", work + "/big.txt", std::string(10000, 'x'), [&] { writeFile(work + "/big.txt", "old"); },
       &smallDisk, 61, "old"},
  };
  for (const Row& r : rows) {
    writeFile(work + "/ui.log", "");
    r.prepare();
    editor.setWindow(r.text, dos(r.path));
    EXPECT_EQ(runSave({}, r.inChild), 1) << r.name << ": after its box";
    EXPECT_EQ(boxes(), std::vector<std::string>{unknownError(r.number)}) << r.name;
    if (r.left) {
      EXPECT_EQ(readFile(r.path), *r.left) << r.name << ": the file is unchanged";
    } else {
      struct stat st {};
      EXPECT_FALSE(::stat(r.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << r.name << ": no file is created";
    }
    const std::vector<std::string> calls = editor.calls();
    EXPECT_TRUE(calls.back().starts_with("request ")) << r.name << ": no receipt after " << calls.back();
  }
  QStringList hidden = QDir(QString::fromStdString(work)).entryList({".*.pel-*"}, QDir::Files | QDir::Hidden);
  EXPECT_TRUE(hidden.isEmpty()) << "no partial file is left: " << hidden.join(' ').toStdString();
}

TEST_F(SaveWithStandIn, AnUntitledWindowStartsPelstoreFromSavesOwnFolder) {
  editor.setWindow("some text", "--UNTITLED--");
  EXPECT_EQ(runSave(), 0);
  ASSERT_TRUE(waitFor([&] { return !pelstoreStarted().empty(); }));
  EXPECT_EQ(pelstoreStarted(), "style 1\narguments 0\nin " + work + "\n");
  // Three commands, no receipt; then the hand-over: the process id of the
  // pelstore it started, a number.
  std::vector<std::string> calls = editor.calls();
  ASSERT_EQ(calls.size(), exchange().size() + 1) << "three commands and the hand-over";
  const std::string handOver = calls.back();
  calls.pop_back();
  EXPECT_EQ(calls, exchange());
  ASSERT_TRUE(handOver.starts_with("poke text6 ")) << handOver;
  EXPECT_EQ(handOver.find_first_not_of("0123456789", 11), std::string::npos) << handOver;
  EXPECT_GT(handOver.size(), 11u) << handOver;
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SaveWithStandIn, PelstoreThatCannotBeStartedIsAnUnknownError) {
  ASSERT_EQ(::unlink((programs + "/pelstore.exe").c_str()), 0);
  // Nor anywhere else save looks: its current directory, the Windows folders, PATH.
  env.insert("PATH", QString::fromStdString(work + "/empty"));
  editor.setWindow("some text", "--UNTITLED--");
  EXPECT_EQ(runSave(), 1) << "after its box";
  EXPECT_EQ(boxes(), std::vector<std::string>{unknownError(53)});
}

TEST_F(SaveWithStandIn, AnEditorThatDoesNotAnswerInTimeIs286) {
  editor.holdNudge();
  env.insert("PELMORA_LINK_TIMEOUT_MS", "300");
  writeFile(work + "/file2.tmp", "\r\n");
  EXPECT_EQ(runSave(), 1) << "after its box";
  editor.release();
  EXPECT_EQ(boxes(), std::vector<std::string>{editorMissing(286)});
  EXPECT_EQ(editor.calls(), std::vector<std::string>{"poke text2 ?"}) << "nothing more is sent";
}

// A document of tens of megabytes is held once: the reply is read into one
// buffer and written from it, so save's peak resident set, as the kernel
// counts it (time(1), a small parent of its own), is little more than the
// text.
TEST_F(SaveWithStandIn, ALargeDocumentIsHeldOnce) {
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789.\r\n";
  std::string text;
  text.reserve(48000000);
  while (text.size() + line.size() <= 48000000) text += line;
  const std::string caption = dos(work + "/large.txt");
  editor.setWindow(text, caption);
  const std::string peakFile = work + "/peak";
  const QStringList timed = {"-f", "%M", "-o", QString::fromStdString(peakFile),
                             QString::fromStdString(programs + "/save.exe")};
  SaveRun run = startProgram("/usr/bin/time", timed, work, env);
  ASSERT_TRUE(run.ended(60000));
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(readFile(work + "/large.txt"), text + "\r\n");
  const std::string measured = readFile(peakFile);
  ASSERT_FALSE(measured.empty()) << "time(1) wrote the peak";
  const long long peak = std::stoll(measured) * 1024;
  EXPECT_GT(peak, static_cast<long long>(text.size())) << "the text is in memory once";
  if (!pel::test::kAddressSanitized) {
    EXPECT_LE(peak, static_cast<long long>(text.size()) * 3 / 2)
        << "save's peak " << peak << " bytes for a text of " << text.size();
  }
  RecordProperty("peak_bytes", std::to_string(peak));
}

TEST(SaveProgram, LinksNeitherQtNorDisplayNorBusLibraries) {
  pel::test::coreApp();
  const QString program = QString::fromStdString(pel::test::medium("save.exe"));
  const std::string needed = pel::test::run("ldd", {program}, QProcessEnvironment::systemEnvironment());
  ASSERT_NE(needed.find("libc.so"), std::string::npos) << needed;
  // The link is spoken on the bus's socket by save itself (dde/bus_socket.h).
  for (const char* library : {"libdbus-1", "libQt6", "libxcb", "libX11", "libEGL", "libGL"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library << " in\n" << needed;
  }
}

TEST(SaveWithoutEditor, SaysSoWith282AndEnds) {
  pel::test::coreApp();
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  const std::string work = root.host("work");
  root.makeFolder(work);
  writeFile(work + "/answers", "");
  const QProcessEnvironment env =
      pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiLog(work + "/ui.log").uiScript(work + "/answers");
  SaveRun run = startProgram(pel::test::medium("save.exe"), {}, work, env);
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.exitCode(), 1) << "after its box";
  EXPECT_EQ(lines(readFile(work + "/ui.log")), std::vector<std::string>{editorMissing(282)});
  EXPECT_FALSE(exists(work + "/file1.tmp"));
}

// The tick routine: the nudge is held back, so save is still waiting when its
// timer ticks one second after the load event enabled it. Only the user's own
// file2.tmp of one name counts; a missing one, a link, or a file of two names
// leaves nothing to do, so the load event goes on and writes the document.
// (Another user's file2.tmp: shared_folder_e2e_test.cpp.)
TEST_F(SaveWithStandIn, ATickDuringTheWaitWorksFromTheHandOffFile) {
  const std::string caption = dos(work + "/doc.txt");
  enum class Made { File, SymbolicLink, HardLink };
  struct Row {
    const char* name;
    std::optional<std::string> handOff;  // file2.tmp; nothing: missing
    bool ends;                           // the tick ends the program
    std::optional<std::string> handedFile;
    std::optional<std::string> handedBytes;  // what that file holds afterwards; nothing: no file
    bool pelstore;
    Made made = Made::File;  // how file2.tmp holds the hand-off
  };
  const std::string handed = work + "/handed.txt";
  const std::vector<Row> rows = {
      {"CR LF: nothing happens and the load event goes on", "\r\n", false, std::nullopt, std::nullopt, false},
      {"missing: nothing to do, the load event goes on and writes", std::nullopt, false, std::nullopt, std::nullopt,
       false},
      {"a path: the clipboard's text and CR LF", dos(handed), true, handed, "\r\n", false},
      {"a path that ends with CR LF cannot be opened", dos(handed) + "\r\n", true, handed, std::nullopt, false},
      {"the marker: pelstore", "--UNTITLED--" + dos(handed), true, handed, std::nullopt, true},
      {"a link to a file naming a path: nothing to do", dos(handed), false, handed, std::nullopt, false,
       Made::SymbolicLink},
      {"a file of two names naming a path: nothing to do", dos(handed), false, handed, std::nullopt, false,
       Made::HardLink},
      {"a link to a file holding the marker: nothing to do", "--UNTITLED--", false, std::nullopt, std::nullopt, false,
       Made::SymbolicLink},
  };
  const std::string elsewhere = work + "/elsewhere.tmp";
  for (const Row& r : rows) {
    pel::test::DocumentStandIn& e = editor;
    ::unlink((work + "/doc.txt").c_str());
    ::unlink(handed.c_str());
    ::unlink((work + "/pelstore-started.txt").c_str());
    writeFile(work + "/file1.tmp", "left from before");
    writeFile(work + "/ui.log", "");
    ::unlink((work + "/file2.tmp").c_str());
    ::unlink(elsewhere.c_str());
    if (r.handOff && r.made == Made::File) writeFile(work + "/file2.tmp", *r.handOff);
    if (r.handOff && r.made == Made::SymbolicLink) {
      writeFile(elsewhere, *r.handOff);
      ASSERT_EQ(::symlink("elsewhere.tmp", (work + "/file2.tmp").c_str()), 0) << r.name;
    }
    if (r.handOff && r.made == Made::HardLink) {
      writeFile(elsewhere, *r.handOff);
      ASSERT_EQ(::link(elsewhere.c_str(), (work + "/file2.tmp").c_str()), 0) << r.name;
    }
    e.setWindow("the document", caption);
    e.holdNudge();
    const std::size_t before = e.calls().size();
    SaveRun run = startProgram(programs + "/save.exe", {}, work, env);
    if (r.ends) {
      EXPECT_TRUE(run.ended()) << r.name << ": the tick ends save while it waits";
    } else {
      EXPECT_FALSE(run.ended(1800)) << r.name << ": save still waits after its first tick";
    }
    e.release();
    ASSERT_TRUE(run.ended()) << r.name;
    // 1 only where the tick's write failed (a path it cannot open).
    EXPECT_EQ(run.exitCode(), r.ends && !r.pelstore && !r.handedBytes ? 1 : 0) << r.name;
    std::vector<std::string> calls = e.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    if (r.ends) {
      EXPECT_EQ(readFile(work + "/file1.tmp"), "") << r.name << ": file1.tmp is emptied";
      EXPECT_TRUE(exists(work + "/file1.tmp")) << r.name;
      EXPECT_FALSE(exists(work + "/doc.txt")) << r.name << ": the document is not written";
      EXPECT_EQ(calls, std::vector<std::string>{"poke text2 ?"}) << r.name << ": nothing after the held nudge";
    } else {
      EXPECT_EQ(readFile(work + "/file1.tmp"), "left from before") << r.name;
      EXPECT_EQ(readFile(work + "/doc.txt"), "the document\r\n") << r.name;
      EXPECT_EQ(calls.back(), "poke text3 " + caption) << r.name;
    }
    if (r.handedFile) {
      if (r.handedBytes) {
        EXPECT_EQ(readFile(*r.handedFile), *r.handedBytes) << r.name;
      } else {
        EXPECT_FALSE(exists(*r.handedFile)) << r.name;
        EXPECT_FALSE(exists(*r.handedFile + "\r\n")) << r.name;
      }
    }
    if (r.pelstore) {
      EXPECT_TRUE(waitFor([&] { return !pelstoreStarted().empty(); })) << r.name;
      EXPECT_EQ(pelstoreStarted(), "style 1\narguments 0\nin " + work + "\n") << r.name;
    } else {
      EXPECT_FALSE(exists(work + "/pelstore-started.txt")) << r.name;
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << r.name;
  }
}

// The closing steps cannot create file1.tmp (the folder may not be written):
// the error is reported as the classic runtime reports an error no handler
// catches, and the program ends.
TEST_F(SaveWithStandIn, ClosingStepsThatFailReportTheErrorAndEnd) {
  const std::string seam = root.host("seam");
  root.makeFolder(seam);
  env = pel::test::ProgramEnv(env).uiLog(seam + "/ui.log").uiScript(seam + "/answers");
  writeFile(seam + "/answers", "");
  // The marker: the tick starts pelstore and goes to the closing steps.
  writeFile(work + "/file2.tmp", "--UNTITLED--");
  ASSERT_EQ(::chmod(work.c_str(), 0555), 0);
  editor.setWindow("the document", dos(work + "/doc.txt"));
  editor.holdNudge();
  SaveRun run = startProgram(programs + "/save.exe", {}, work, env, &withoutOverridingPermissions);
  EXPECT_TRUE(run.ended()) << "the tick ends save while it waits";
  editor.release();
  ::chmod(work.c_str(), 0755);
  EXPECT_EQ(run.exitCode(), 1) << "after its box";
  EXPECT_FALSE(exists(work + "/file1.tmp"));
  EXPECT_EQ(lines(readFile(seam + "/ui.log")),
            std::vector<std::string>{boxLine("Run-time error '70':\\r\\n\\r\\nPermission denied")});
}

// A message box of the load event is up (shown by the helper, as nobody
// answers it) when save is killed: the box goes with it. (The tick routine
// does not run while the box is up: save_box_e2e_test.cpp.)
TEST(SaveBox, TheHelpersBoxEndsWithSave) {
  pel::test::coreApp();
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  const std::string work = root.host("work");
  root.makeFolder(work);
  const QProcessEnvironment env = pel::test::ProgramEnv(root)
                                      .bus(bus.address())
                                      .offscreen()
                                      .uiLog(work + "/ui.log")
                                      .without({"PELMORA_UI_SCRIPT", "PELMORA_MODAL"});
  struct Row {
    const char* name;
    std::function<void(SaveRun&)> end;
    bool marker;  // file1.tmp is left
  };
  const std::vector<Row> rows = {
      {"save killed", [](SaveRun& run) { ::kill(static_cast<pid_t>(run.pid()), SIGKILL); }, false},
  };
  for (const Row& r : rows) {
    ::unlink((work + "/file1.tmp").c_str());
    writeFile(work + "/file2.tmp", "\r\n");
    SaveRun run = startProgram(pel::test::medium("save.exe"), {}, work, env);
    const std::string helperOf = "--parent=" + std::to_string(run.pid()) + " msgbox 0 save There does not seem";
    ASSERT_TRUE(waitFor([&] { return !processesWith(helperOf).empty(); })) << r.name << ": the box is shown";
    EXPECT_TRUE(run.process->state() != QProcess::NotRunning) << r.name << ": save waits for the answer";
    r.end(run);
    EXPECT_TRUE(run.ended()) << r.name;
    EXPECT_TRUE(waitFor([&] { return processesWith(helperOf).empty(); })) << r.name << ": the box is gone";
    EXPECT_EQ(exists(work + "/file1.tmp"), r.marker) << r.name;
    EXPECT_EQ(readFile(work + "/ui.log"), "") << r.name << ": the box was never answered";
  }
}

}  // namespace
