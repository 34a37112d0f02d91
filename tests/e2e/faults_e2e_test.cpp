// Faults from end to end, with the real programs as processes on a private
// bus: a disk that fills part way through a save, `save` and `pelstore` killed
// at every point of their exchange and of their write, the editor killed while
// a client waits for it, the bus daemon gone, and a read-only Start-menu
// folder during setup. After each, no document file is truncated or
// half-written (its bytes are compared), and no open window has lost its
// changes (the editor is asked for its text) unless the user said No.
//
// How the faults are made:
// - A disk that fills: a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored,
//   so that a write past it fails with EFBIG, error 61), or a tmpfs of a few
//   pages mounted as drive D: (when the test may mount one, as root).
// - A program killed part way through its write: it runs under strace, which
//   kills it with SIGKILL when it makes a chosen system call (the rename that
//   puts the new file in place, or the sync that follows it).
// - A program killed at a step of its exchange: a stand-in editor in this
//   process kills it when the call of that step arrives.
// The editor starts save.exe and save starts pelstore.exe from their own
// folders, so a save on close runs under a fault through a folder of the
// test's own: a copy of the editor, a copy of save, and small /bin/sh
// wrappers named save.exe and pelstore.exe that run the real programs under
// the row's fault and write down how they ended.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "bus_monitor.h"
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
#include "xdo.h"

namespace {

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 20000;
// The editor's close timer runs 1000 ms after the last change of its reply
// box; waiting this long after a save has ended lets it tick once.
constexpr int kPastCloseTimerMs = 1400;

const std::string kCannotSave =
    "Either no file is selected, the name is invalid, or the StoreUnder application was launched from command line. "
    "type in a valid file and try again.";
const std::string kNotOpen = "What are you saving? Pelmora isn't even open!";
const std::string kFinalMessage =
    "Thne preliminary files are now copied. Setup will now start the main procedure. You'll need to restart "
    "Windows to use this program.";

using pel::test::jsonText;
using pel::test::readFile;
using pel::test::writeFile;

using pel::test::exists;

// Every name in a folder, hidden ones too.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> out;
  for (const QString& n : QDir(QString::fromStdString(folder))
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name)) {
    out.push_back(n.toStdString());
  }
  return out;
}

// The hidden files a whole-or-nothing write leaves when it is killed before
// its rename.
std::vector<std::string> partialFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& n : namesIn(folder)) {
    if (n.starts_with(".") && n.find(".pel-") != std::string::npos) out.push_back(n);
  }
  return out;
}

using pel::test::waitFor;

// Whether two texts are the same bytes; when not, where they part, without
// printing kilobytes of document.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& wanted) {
  if (got == wanted) return ::testing::AssertionSuccess();
  const auto at = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin();
  return ::testing::AssertionFailure() << got.size() << " bytes where " << wanted.size()
                                       << " were wanted, the first difference at byte " << at << ": \""
                                       << got.substr(static_cast<std::size_t>(at), 40) << "\"";
}

// A document of about `size` bytes, lines ended by CR LF.
std::string documentOf(std::size_t size) {
  std::string out;
  for (int i = 1; out.size() < size; ++i) out += "line " + std::to_string(i) + " of the document\r\n";
  out.resize(size);
  return out;
}

struct LogBox {
  std::string program;
  std::string title;
  std::string text;
  bool operator==(const LogBox&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LogBox& b) {
  return os << "{" << b.program << ", \"" << b.title << "\", \"" << b.text << "\"}";
}

// The message boxes of the log, in order (the Save dialog's lines aside).
std::vector<LogBox> boxesIn(const std::string& log) {
  std::vector<LogBox> out;
  for (const QJsonObject& o : pel::test::uiLogLines(log)) {
    if (o["kind"].toString() != "msgbox") continue;
    out.push_back({jsonText(o["program"]), jsonText(o["title"]), jsonText(o["text"])});
  }
  return out;
}
LogBox saveUnknown(int number) {
  return {"save", "save", "Unknown Error #" + std::to_string(number) + ". Please report this in the bug report. Quitting."};
}
std::string saveMissingText(int number) {
  return "There does not seem to be a document open. If there is, please report the bug and the error #" +
         std::to_string(number) + ".";
}

using pel::test::TestProcess;

bool found(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// What every test shares: a machine root, a private bus, a connection of the
// test's own, the folder the editor runs in, and the seam's files.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
    work = root.host("work");
    docs = root.host("docs");
    root.makeFolder(work);
    root.makeFolder(docs);
    logPath = work + "/ui.log";
    scriptPath = work + "/answers";
    writeFile(scriptPath, "");
    // As the editor leaves it after every close request: save's timer, which
    // ticks while save waits, finds nothing to do.
    writeFile(work + "/file2.tmp", "\r\n");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"DISPLAY", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_MODAL", "PELMORA_WINDOWS_DIR"});
  }
  void TearDown() override {
    editor.reset();
    link.reset();
  }

  void startEditor(const std::string& program, const QStringList& args = {}) {
    editor = std::make_unique<TestProcess>();
    editor->start(program, args, work, env);
  }

  // The unique name of the process's connection on the bus ("" while it has
  // none).
  QString nameOnTheBus(qint64 pid) {
    QDBusConnectionInterface* bus = link->connection().interface();
    for (const QString& name : bus->registeredServiceNames().value()) {
      if (name.startsWith(':') && bus->servicePid(name).value() == pid) return name;
    }
    return {};
  }
  // Waits until the process's first poke has passed the bus (into the queue
  // of an editor that does not answer).
  bool poked(pel::test::BusMonitor& pokes, qint64 pid) {
    QString name;
    return waitFor([&] { return !(name = nameOnTheBus(pid)).isEmpty(); }) && pokes.waitForCallFrom(name);
  }

  void answers(const std::string& lines) { writeFile(scriptPath, lines); }
  // The DOS path of a host path, through drive Z:.
  static std::string dos(std::string hostPath) {
    for (char& c : hostPath) {
      if (c == '/') c = '\\';
    }
    return "Z:" + hostPath;
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string work;
  std::string docs;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::unique_ptr<TestProcess> editor;
};

// ---------------------------------------------------------------------------
// A save on close under a fault, with real windows: the user closes a changed
// window and answers Yes; save (and for an untitled window pelstore) runs
// under the row's fault.

enum class Fault {
  None,
  FileSizeLimit,       // RLIMIT_FSIZE of 4096 bytes, SIGXFSZ ignored
  FullDisk,            // the tmpfs drive D: has less room than the new file needs
  KilledBeforeRename,  // SIGKILL when the program renames its new file into place
  KilledAfterRename,   // SIGKILL at the sync after the rename, before the receipt
};
enum class Who { Save, Pelstore };

class FaultsOnDisplay : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    if (::testing::Test::IsSkipped() || HasFatalFailure()) return;
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: no close request can be made";
    if (!found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    env = pel::test::ProgramEnv(env).display(x.display());
    programs = root.folder() + "/programs";
    records = root.folder() + "/records";
    root.makeFolder(programs);
    root.makeFolder(records);
  }
  void TearDown() override {
    Faults::TearDown();
    if (mounted) {
      pel::test::run("umount", {"-l", QString::fromStdString(mountPoint)}, env);
      mounted = false;
    }
  }

  // A tmpfs of `bytes` as the folder of drive D:, or a plain folder when the
  // test may not mount one.
  void diskD(int bytes) {
    mountPoint = root.folder() + "/disk_d";
    root.makeFolder(mountPoint);
    int code = -1;
    if (::geteuid() == 0 && found("mount")) {
      pel::test::run("mount", {"-t", "tmpfs", "-o", QString("size=%1,mode=0777").arg(bytes), "tmpfs",
                               QString::fromStdString(mountPoint)},
                     env, 10000, &code);
    }
    mounted = code == 0;
    root.addDrive('D', mountPoint);
  }
  // Fills drive D: until `leave` bytes are free; the filler goes with the row.
  void fillDiskD(unsigned long leave) {
    struct statvfs st {};
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &st), 0);
    const unsigned long freeBytes = st.f_bavail * st.f_frsize;
    ASSERT_GE(freeBytes, leave);
    writeFile(mountPoint + "/.filler", std::string(freeBytes - leave, 'f'));
  }

  // save.exe or pelstore.exe in the program folder: runs the real program
  // under `prefix` and writes down how it ended in the records folder.
  void wrapper(const std::string& name, const std::string& real, const std::string& prefix) {
    const std::string path = programs + "/" + name + ".exe";
    const std::string record = records + "/" + name;
    writeFile(path + ".new", "#!/bin/sh\n"
                             "trap '' XFSZ\n" +
                                 prefix + "'" + real + "' \"$@\"\n"
                                 "echo $? > '" + record + ".new' && mv '" + record + ".new' '" + record + "'\n");
    ::chmod((path + ".new").c_str(), 0755);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
  }
  static std::string prefixFor(Fault f) {
    switch (f) {
      case Fault::FileSizeLimit:
        return "prlimit --fsize=4096 -- ";
      case Fault::KilledBeforeRename:
        return "strace -f -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL -- ";
      case Fault::KilledAfterRename:
        return "strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=2 -- ";
      case Fault::None:
      case Fault::FullDisk:
        break;
    }
    return "";
  }
  // How a wrapped program ended ("" while it runs or was never started).
  std::string ended(const std::string& name) { return readFile(records + "/" + name); }

  bool windowGone(const QString& name) {
    return waitFor([&] { return xdo.search({"--onlyvisible", "--name", name}).empty(); });
  }
  // Asks the window of that title to close as a window manager would, once,
  // and waits for the question. The window is looked up anew each time,
  // minimized or not.
  void closeRequest(const QString& title) {
    const std::string ids = xdo.search({"--name", title});
    for (const QString& id : QString::fromStdString(ids).split('\n', Qt::SkipEmptyParts)) {
      EXPECT_TRUE(xdo.closeRequest(id)) << "the X server takes the close request for " << id.toStdString();
    }
    if (waitFor([&] { return readFile(logPath).find("\"Document Changed\"") != std::string::npos; })) return;
    ADD_FAILURE() << "the close request was not answered by the question; windows [" << ids << "], editor "
                  << (editor->running() ? "running" : "ended") << ", log:\n" << readFile(logPath);
  }

  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  std::string programs;
  std::string records;
  std::string mountPoint;
  bool mounted = false;
};

struct SaveRow {
  const char* name;
  Who who;  // Save: the titled window; Pelstore: the untitled one
  Fault fault;
  bool onClose = true;  // false: the program is run on its own, as from the Start menu
};

TEST_F(FaultsOnDisplay, ASaveThatFailsOrIsKilledPartWayKeepsTheFileAndTheWindow) {
  const bool canTrace = found("strace");
  const bool canLimit = found("prlimit");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("pelhost.exe")),
                          QString::fromStdString(programs + "/pelhost.exe")));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("save.exe")),
                          QString::fromStdString(programs + "/save-real.exe")));
  diskD(64 * 1024);
  const std::string titledHost = mountPoint + "/notes.txt";
  const std::string titledDos = "D:\\notes.txt";
  const std::string storedHost = mountPoint + "/stored.txt";
  const std::string storedDos = "D:\\stored.txt";
  const std::string directHost = docs + "/direct.txt";
  const std::string titledText = documentOf(10000);
  const std::string untitledText = "unsaved words";
  writeFile(titledHost, titledText);
  writeFile(storedHost, "stored before\r\n");
  writeFile(directHost, "direct before\r\n");

  wrapper("save", programs + "/save-real.exe", "");
  wrapper("pelstore", pel::test::medium("pelstore.exe"), "");
  startEditor(programs + "/pelhost.exe");
  const std::string untitled = xdo.windowNamed("^--UNTITLED--$");
  ASSERT_FALSE(untitled.empty()) << "the first window shows";
  ASSERT_EQ(link->waitForFirstWindow([&] { return !untitled.empty(); }), "--UNTITLED--");
  xdo.run({"windowfocus", "--sync", QString::fromStdString(untitled)});
  xdo.run({"mousemove", "--window", QString::fromStdString(untitled), "60", "60", "click", "1"});
  xdo.run({"type", QString::fromStdString(untitledText)});
  ASSERT_EQ(link->command("?GetActiveFormContents"), untitledText) << "typed into the untitled window";
  ASSERT_TRUE(link->openInNewWindow(titledDos).ok());
  ASSERT_EQ(link->command("?GetFileName"), titledDos);
  ASSERT_FALSE(xdo.windowNamed("notes.txt$").empty());

  const std::vector<SaveRow> rows = {
      {"save: a file-size limit part way through the write", Who::Save, Fault::FileSizeLimit},
      {"save: the disk fills part way through the write", Who::Save, Fault::FullDisk},
      {"save: killed before its rename", Who::Save, Fault::KilledBeforeRename},
      {"pelstore: the disk is full", Who::Pelstore, Fault::FullDisk},
      {"pelstore: killed before its rename", Who::Pelstore, Fault::KilledBeforeRename},
      {"pelstore: killed after its rename, before the receipt", Who::Pelstore, Fault::KilledAfterRename},
      {"save: killed after its rename, before the receipt", Who::Save, Fault::KilledAfterRename},
      {"pelstore from the Start menu: a file-size limit part way through the write", Who::Pelstore,
       Fault::FileSizeLimit, false},
      {"save: nothing goes wrong, and the window closes", Who::Save, Fault::None},
  };
  for (const SaveRow& r : rows) {
    SCOPED_TRACE(r.name);
    if ((r.fault == Fault::FullDisk && !mounted) ||
        ((r.fault == Fault::KilledBeforeRename || r.fault == Fault::KilledAfterRename) && !canTrace) ||
        (r.fault == Fault::FileSizeLimit && !canLimit)) {
      std::cout << "[  SKIPPED ] " << r.name << ": needs " << (r.fault == Fault::FullDisk ? "a tmpfs (root)" : "")
                << (r.fault == Fault::FileSizeLimit ? "prlimit" : "") << (r.fault > Fault::FullDisk ? "strace" : "")
                << "\n";
      continue;
    }
    // Which file the row writes, what it holds, and what a whole write gives.
    const bool titledRow = r.who == Who::Save;
    const std::string file = !r.onClose ? directHost : titledRow ? titledHost : storedHost;
    const std::string folder = file.substr(0, file.rfind('/'));
    const std::string windowText = r.onClose && !titledRow ? untitledText : titledText;
    const std::string caption = r.onClose && !titledRow ? "--UNTITLED--" : titledDos;
    const std::string whole = titledRow ? windowText + "\r\n" : windowText;
    const std::string before = readFile(file);
    ::unlink((records + "/save").c_str());
    ::unlink((records + "/pelstore").c_str());
    writeFile(logPath, "");
    if (r.fault == Fault::FullDisk) {
      // One page left for save's 10002 bytes; none for pelstore's few.
      ASSERT_NO_FATAL_FAILURE(fillDiskD(titledRow ? 4096 : 0));
    }
    wrapper("save", programs + "/save-real.exe", titledRow ? prefixFor(r.fault) : "");
    wrapper("pelstore", pel::test::medium("pelstore.exe"), titledRow ? "" : prefixFor(r.fault));

    TestProcess direct;
    if (r.onClose) {
      answers(titledRow ? "6\n" : "6\n" + storedDos + "\n");  // Yes; then the name in the Save dialog
      closeRequest(titledRow ? "notes.txt$" : "^--UNTITLED--$");
    } else {
      answers(dos(directHost) + "\n");
      direct.start(programs + "/pelstore.exe", {}, work, env);
    }
    const std::string faulted = titledRow ? "save" : "pelstore";
    ASSERT_TRUE(waitFor([&] { return !ended(faulted).empty(); })) << faulted << " ends";
    const bool killed = r.fault == Fault::KilledBeforeRename || r.fault == Fault::KilledAfterRename;
    EXPECT_EQ(ended(faulted), killed ? "137\n" : r.fault == Fault::None ? "0\n" : "1\n")
        << "killed by SIGKILL, or ended by itself: 1 after a failure it reported";

    std::vector<LogBox> wanted;
    if (r.fault == Fault::FileSizeLimit || r.fault == Fault::FullDisk) {
      wanted.push_back(titledRow ? saveUnknown(61) : LogBox{"pelstore", "Cannot Save (Beta 4)", kCannotSave});
    }
    std::vector<LogBox> shown;
    for (const LogBox& b : boxesIn(logPath)) {
      if (b.program == faulted) shown.push_back(b);
    }
    EXPECT_EQ(shown, wanted);

    const bool written = r.fault == Fault::KilledAfterRename || r.fault == Fault::None;
    EXPECT_TRUE(sameBytes(readFile(file), written ? whole : before)) << "the file is whole: old or new";
    std::vector<std::string> partial = partialFiles(folder);
    if (r.fault == Fault::KilledBeforeRename) {
      ASSERT_EQ(partial.size(), 1u) << "the program was killed inside its write";
      EXPECT_TRUE(sameBytes(readFile(folder + "/" + partial[0]), whole))
          << "killed with the new content synced, not yet in place";
      ::unlink((folder + "/" + partial[0]).c_str());
    } else {
      EXPECT_TRUE(partial.empty()) << "a failed write removes what it began";
    }
    ::unlink((mountPoint + "/.filler").c_str());

    if (r.fault == Fault::None) {
      EXPECT_TRUE(windowGone("notes.txt$")) << "the receipt came: the window closes";
      ASSERT_TRUE(editor->running());
      EXPECT_EQ(link->command("?GetFileName"), "--UNTITLED--");
      EXPECT_EQ(link->command("?GetActiveFormContents"), untitledText) << "the other window is as it was";
    } else {
      // No receipt, no close: nothing comes to wait for, so the test waits
      // past the tick that would close the window.
      QThread::msleep(kPastCloseTimerMs);
      ASSERT_TRUE(editor->running());
      EXPECT_EQ(link->command("?GetFileName"), caption) << "no receipt: the window stays open";
      EXPECT_TRUE(sameBytes(link->command("?GetActiveFormContents"), windowText)) << "with its changes";
    }
  }
}

// ---------------------------------------------------------------------------
// save and pelstore killed at each step of their exchange, by a stand-in
// editor that kills the client when that step's call arrives.

class KillingEditor : public pel::dde::ItemSource {
 public:
  KillingEditor(std::string text, std::string caption) : m_text(std::move(text)), m_caption(std::move(caption)) {}

  // The next client is killed at its call number `step` (from 1).
  void arm(int step) {
    std::lock_guard lock(m_mutex);
    m_killAt = step;
    m_calls.clear();
    m_pid = 0;
  }
  void setClient(qint64 pid) { m_pid = pid; }
  std::vector<std::string> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  std::optional<QString> requestItem(const QString& item) override {
    const bool reply = item.compare("text1", Qt::CaseInsensitive) == 0;
    note("request " + item.toStdString());
    if (!reply) return std::nullopt;
    std::lock_guard lock(m_mutex);
    return QString::fromStdString(m_reply);
  }
  bool pokeItem(const QString& item, const QString& data) override {
    const std::string text = data.toStdString();
    {
      std::lock_guard lock(m_mutex);
      if (item.compare("text2", Qt::CaseInsensitive) == 0) {
        if (text == "?GetActiveFormContents") m_reply = m_text;
        if (text == "?GetFileName") m_reply = m_caption;
      }
    }
    note("poke " + item.toStdString() + " " + text);
    return true;
  }

 private:
  void note(const std::string& call) {
    int number = 0;
    {
      std::lock_guard lock(m_mutex);
      m_calls.push_back(call);
      number = static_cast<int>(m_calls.size());
    }
    if (number != m_killAt) return;
    // The client's pid is set right after it was started, long before its
    // first call can arrive; the wait only guards against a slow start.
    waitFor([&] { return m_pid.load() != 0; });
    ::kill(static_cast<pid_t>(m_pid.load()), SIGKILL);
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::string m_text;
  std::string m_caption;
  std::string m_reply;
  int m_killAt = 0;
  std::atomic<qint64> m_pid{0};
};

TEST_F(Faults, KilledAtAnyStepOfItsExchangeAProgramLeavesTheFileWhole) {
  const std::string file = docs + "/letter.txt";
  const std::string before = "the letter as it was\r\n";
  const std::string text = "Dear Sir,\r\nthe new letter.";
  KillingEditor standIn(text, dos(file));
  pel::test::StandInEditorThread server(bus.address(), standIn);
  ASSERT_TRUE(server.ok());

  struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> exchange;  // every call of a whole run, the receipt last
    std::string whole;                  // what a whole write leaves in the file
  };
  const std::vector<Program> programs = {
      {"save",
       pel::test::medium("save.exe"),
       {"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1", "poke text2 ?GetFileName",
        "request text1", "request text4", "request text7", "poke text3 " + dos(file)},
       text + "\r\n"},
      {"pelstore",
       pel::test::medium("pelstore.exe"),
       {"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1", "request text4",
        "poke text3 " + dos(file)},
       text},
  };
  for (const Program& p : programs) {
    for (std::size_t step = 1; step <= p.exchange.size(); ++step) {
      SCOPED_TRACE(std::string(p.name) + " killed at its call " + std::to_string(step) + ", " + p.exchange[step - 1]);
      writeFile(file, before);
      writeFile(logPath, "");
      answers(dos(file) + "\n");  // pelstore's Save dialog
      standIn.arm(static_cast<int>(step));
      TestProcess run;
      run.start(p.path, {}, work, env);
      standIn.setClient(run.pid());
      ASSERT_TRUE(run.ended()) << "killed, it ends";
      EXPECT_TRUE(run.crashed());
      const std::vector<std::string> wanted(p.exchange.begin(), p.exchange.begin() + static_cast<long>(step));
      EXPECT_EQ(standIn.calls(), wanted) << "nothing after the call it was killed at";
      // The receipt follows the write: only a program killed at it has written.
      EXPECT_EQ(readFile(file), step == p.exchange.size() ? p.whole : before);
      EXPECT_TRUE(partialFiles(docs).empty());
      EXPECT_EQ(boxesIn(logPath), std::vector<LogBox>{});
    }
  }
}

// ---------------------------------------------------------------------------
// The editor killed while clients wait for its answer, and the bus daemon gone.

TEST_F(Faults, TheEditorKilledWhileClientsWaitEndsThemWithTheirMessage) {
  const std::string doc = docs + "/notes.txt";
  const std::string text = documentOf(3000);
  writeFile(doc, text);
  writeFile(docs + "/stored.txt", "stored before\r\n");
  startEditor(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(doc))});
  ASSERT_EQ(link->waitForFirstWindow(), dos(doc));

  // The editor hangs: the calls reach its queue and nothing answers them.
  ASSERT_EQ(::kill(static_cast<pid_t>(editor->pid()), SIGSTOP), 0);
  // A time-out far beyond the guard: only the editor's end can end the waits.
  QProcessEnvironment waiting = env;
  waiting.insert("PELMORA_LINK_TIMEOUT_MS", "600000");
  answers(dos(docs + "/stored.txt") + "\n");
  pel::test::BusMonitor pokes(bus.address(), "Poke");
  ASSERT_TRUE(pokes.ok()) << "dbus-monitor watches the bus";
  TestProcess save;
  save.start(pel::test::medium("save.exe"), {}, work, waiting);
  TestProcess store;
  store.start(pel::test::medium("pelstore.exe"), {}, work, waiting);
  ASSERT_TRUE(poked(pokes, save.pid())) << "save's first poke has gone out";
  ASSERT_TRUE(poked(pokes, store.pid())) << "pelstore's first poke has gone out";
  EXPECT_TRUE(save.running() && store.running()) << "both wait for the editor";
  ASSERT_EQ(::kill(static_cast<pid_t>(editor->pid()), SIGKILL), 0);

  ASSERT_TRUE(save.ended()) << "save does not hang";
  ASSERT_TRUE(store.ended()) << "pelstore does not hang";
  EXPECT_EQ(save.exitCode(), 1) << "after its box";
  EXPECT_EQ(store.exitCode(), 1) << "after its box";
  const std::vector<LogBox> boxes = boxesIn(logPath);
  ASSERT_EQ(boxes.size(), 2u) << "one message each";
  for (const LogBox& b : boxes) {
    if (b.program == "save") {
      EXPECT_EQ(b.text, saveMissingText(286)) << "its call was lost with the editor";
    } else {
      EXPECT_EQ(b, (LogBox{"pelstore", "pelstore", kNotOpen}));
    }
  }
  EXPECT_TRUE(sameBytes(readFile(doc), text));
  EXPECT_EQ(readFile(docs + "/stored.txt"), "stored before\r\n");
  EXPECT_TRUE(partialFiles(docs).empty());
}

class FaultsWithDisplayIfAny : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    if (x.ok() && found("xdotool")) {
      env = pel::test::ProgramEnv(env).display(x.display());
    }
  }
  bool display() const { return env.value("QT_QPA_PLATFORM") == "xcb"; }
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
};

TEST_F(FaultsWithDisplayIfAny, TheBusGoneEndsClientsWithTheirMessageAndTheEditorKeepsItsWindow) {
  const std::string doc = docs + "/notes.txt";
  const std::string text = documentOf(3000);
  writeFile(doc, text);
  startEditor(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(doc))});
  if (display()) {
    ASSERT_EQ(link->waitForFirstWindow([&] { return !xdo.visibleWindow("notes.txt$").empty(); }), dos(doc));
    ASSERT_FALSE(xdo.visibleWindow("notes.txt$").empty());
  } else {
    ASSERT_EQ(link->waitForFirstWindow(), dos(doc));
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(editor->pid()), SIGSTOP), 0);
  QProcessEnvironment waiting = env;
  waiting.insert("PELMORA_LINK_TIMEOUT_MS", "600000");
  pel::test::BusMonitor pokes(bus.address(), "Poke");
  ASSERT_TRUE(pokes.ok()) << "dbus-monitor watches the bus";
  TestProcess save;
  save.start(pel::test::medium("save.exe"), {}, work, waiting);
  ASSERT_TRUE(poked(pokes, save.pid())) << "its first poke waits in the stopped editor's queue";
  ASSERT_TRUE(save.running());
  link->disconnect();
  ASSERT_EQ(::kill(bus.pid(), SIGKILL), 0);
  ASSERT_TRUE(save.ended()) << "save does not hang when its bus goes";
  ASSERT_EQ(::kill(static_cast<pid_t>(editor->pid()), SIGCONT), 0);

  // A save started now finds no bus at all.
  TestProcess late;
  late.start(pel::test::medium("save.exe"), {}, work, env);
  ASSERT_TRUE(late.ended()) << "nor does one started after it";
  std::vector<LogBox> boxes = boxesIn(logPath);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, saveMissingText(286)) << "its call was lost with the bus";
  EXPECT_EQ(boxes[1].text, saveMissingText(282));

  QThread::msleep(1500);
  EXPECT_TRUE(editor->running()) << "the editor outlives its bus";
  if (display()) {
    EXPECT_FALSE(xdo.visibleWindow("notes.txt$").empty()) << "and keeps its window";
  }
  EXPECT_TRUE(sameBytes(readFile(doc), text));
  EXPECT_TRUE(partialFiles(docs).empty());
}

// ---------------------------------------------------------------------------
// setup with a Start-menu folder it may not write.

class SetupReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's window cannot be driven";
    if (!found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    if (::geteuid() == 0 && !found("setpriv")) GTEST_SKIP() << "running as root without setpriv";
    medium = root.host("medium");
    startMenu = root.host("drive_c/windows/Start Menu");
    root.makeFolder(medium);
    root.makeFolder(startMenu);
    for (const char* p : {"setup.exe", "setup2.exe"}) {
      ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium(p)), QString::fromStdString(medium + "/" + p)));
    }
    for (const char* source : {"save.exe", "store under.exe", "open.exe", "print.exe", "blank page.exe"}) {
      writeFile(medium + "/" + source, std::string("the program ") + source);
    }
    env = pel::test::ProgramEnv(root)
              .display(x.display())
              .uiLog(root.folder() + "/ui.log")
              .uiScript(root.folder() + "/answers")
              .without({"PELMORA_WINDOWS_DIR"});
  }

  // Every file below a folder with its bytes, and every folder with its mode.
  std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const std::string& n : namesIn(folder)) {
      const std::string path = folder + "/" + n;
      struct stat st {};
      ::lstat(path.c_str(), &st);
      if (S_ISDIR(st.st_mode)) {
        out[n + "/"] = std::to_string(st.st_mode & 07777);
        for (const auto& [sub, bytes] : tree(path)) out[n + "/" + sub] = bytes;
      } else {
        out[n] = readFile(path);
      }
    }
    return out;
  }

  pel::test::TempRoot root;
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  QProcessEnvironment env;
  std::string medium;
  std::string startMenu;
};

TEST_F(SetupReadOnly, SetupEndsWithItsFinalMessageAndWritesNothingHalf) {
  struct Row {
    const char* name;
    bool entriesFolder;    // Start Menu\Pelmora exists, with an older install's entries
    std::string setup2;    // how setup2's message begins
    std::string ending;    // and how it ends
  };
  const std::vector<Row> rows = {
      {"a read-only Start Menu", false, "Setup could not find the Start-menu folder ",
       "Run setup.exe from the install medium first: it makes the folder."},
      {"a read-only Pelmora folder with older entries", true, "Setup could not write the install directory ",
       ": Permission denied (error 70)."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string entries = startMenu + "/Pelmora";
    ::chmod(startMenu.c_str(), 0755);
    if (exists(entries)) ::chmod(entries.c_str(), 0755);
    std::filesystem::remove_all(entries);
    if (r.entriesFolder) {
      root.makeFolder(entries);
      writeFile(entries + "/save.exe", "an older save");
      writeFile(entries + "/start.ini", "C:\\older");
      // Read-only entries too: a writable file in a read-only folder would be
      // written in place.
      for (const char* f : {"/save.exe", "/start.ini"}) ::chmod((entries + f).c_str(), 0444);
      ::chmod(entries.c_str(), 0555);
    }
    ::chmod(startMenu.c_str(), 0555);
    const auto before = tree(startMenu);
    writeFile(root.folder() + "/ui.log", "");
    writeFile(root.folder() + "/answers", "7\n1\n1\n");  // No to the remove question; OK; OK

    TestProcess setup;
    QStringList args;
    std::string program = medium + "/setup.exe";
    if (::geteuid() == 0) {
      args = {"--bounding-set=-dac_override,-dac_read_search,-fowner", "--", QString::fromStdString(program)};
      program = QStandardPaths::findExecutable("setpriv").toStdString();
    }
    setup.start(program, args, medium, env);
    const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
    ASSERT_FALSE(window.empty()) << "the setup window shows";
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"key", "Return"});
    ASSERT_TRUE(setup.ended()) << "setup ends";
    EXPECT_EQ(setup.exitCode(), 0);
    ASSERT_TRUE(waitFor([&] { return boxesIn(root.folder() + "/ui.log").size() >= 3; })) << "setup2 has spoken";

    const std::vector<LogBox> boxes = boxesIn(root.folder() + "/ui.log");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].title, "Warning");
    EXPECT_EQ(boxes[1], (LogBox{"setup", "Setup", kFinalMessage})) << "the final message";
    EXPECT_EQ(boxes[2].program, "setup2");
    EXPECT_TRUE(boxes[2].text.starts_with(r.setup2) && boxes[2].text.ends_with(r.ending)) << boxes[2];
    EXPECT_EQ(tree(startMenu), before) << "nothing is written, nothing half";
  }
}

}  // namespace
