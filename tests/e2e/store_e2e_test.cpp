// pelstore as a process: with the real editor host on a private bus and the
// Save dialog answered through the modal-answer seam; with no editor; with a
// stand-in editor in this process that notes the conversation (the save
// receipt cannot be seen from outside the real editor, which empties its
// receipt box at once); and, under Xvfb, with the real dialog answered by keys.
//
// pelstore starts in C:\My Documents, so that is the folder its dialog opens.

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "dde/server.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "ui_log.h"
#include "xdo.h"

namespace {

using pel::test::Program;

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 30000;

// Description and pattern pairs joined by bars. The log's filter is compared with it as one
// string, so spacing and order count.
const char* const kFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
const char* const kNotOpen = "What are you saving? Pelmora isn't even open!";
const char* const kCannotSave =
    "Either no file is selected, the name is invalid, or the StoreUnder application was launched from "
    "command line. type in a valid file and try again.";
// The DOS name of the folder that storeDir names on the host. The tests use this form for typed
// answers and logged paths, and storeDir to look at the files.
const char* const kStoreDir = "C:\\My Documents";

using pel::test::jsonText;
using pel::test::LoggedBox;
using pel::test::uiLogLinesOf;

// Runs pelstore as a child process and judges it by what it leaves behind: its exit code, the
// files in storeDir, its lines in the UI log and, with an editor, the editor's boxes read over the
// link.
class StoreProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
    work = root.host("work");
    root.makeFolder(work);
    storeDir = root.host("drive_c/My Documents");
    root.makeFolder(storeDir);
    root.makeFolder(root.host("drive_c/docs"));
    logPath = work + "/ui.log";
    scriptPath = work + "/answers";
    // Offscreen and without DISPLAY, so no program of these tests opens a window on the desktop of
    // whoever runs them. StoreOnDisplay builds on this environment and puts a display back.
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(logPath)
              .uiScript(scriptPath)
              .without({"DISPLAY"});
    // Leaves an empty answer file, because the editor is started before launchStore writes the
    // first answers.
    std::ofstream(scriptPath).flush();
  }
  void TearDown() override {
    // Done here rather than left to the destructors: a derived fixture's members, such as the X
    // server of StoreOnDisplay, are destroyed before the members of this class.
    editor.reset();
    link.reset();
  }

  // --- the editor ---------------------------------------------------------

  void startEditor(const QStringList& args = {}) {
    editor = std::make_unique<Program>("pelhost.exe", args, work, env);
  }

  // Opens a document with these bytes in a further window and waits until it
  // is the most recent one.
  void openDocument(const std::string& name, const std::string& bytes) {
    // One file under two names: for doc1.txt the test writes drive_c/docs/doc1.txt below the root,
    // and the editor is told C:\docs\doc1.txt.
    const std::string host = root.host("drive_c/docs/" + name);
    root.writeFile(host, bytes);
    const std::string path = "C:\\docs\\" + name;
    ASSERT_TRUE(link->openInNewWindow(path).ok());
    // Going on before the editor names the new document could let pelstore fetch the previous one,
    // and the test would compare the wrong bytes.
    ASSERT_EQ(link->waitForName([&](const std::string& n) { return n == path; }), path)
        << "the document's window is the most recent one";
  }

  // --- pelstore -----------------------------------------------------------

  // Whether a program of the test can be kept from writing a read-only file:
  // root may write any file unless its capability to do so is taken away.
  static bool canHonourReadOnly() {
    return ::geteuid() != 0 || !QStandardPaths::findExecutable("setpriv").isEmpty();
  }

  // Starts pelstore in C:\My Documents with these dialog and box answers.
  std::unique_ptr<QProcess> launchStore(const std::vector<std::string>& answers, const QStringList& args = {},
                                        bool readOnlyHonoured = false) {
    // Truncated, so no answer of an earlier run is left over. Each answer takes one line: {""}
    // writes one blank line, which the tests use as a cancel, while {} leaves the file empty.
    std::ofstream script(scriptPath, std::ios::trunc | std::ios::binary);
    for (const std::string& a : answers) script << a << "\n";
    // Closed before the start, so that the whole script is on disk when the child reads it.
    script.close();
    // Emptied for each run, so that expectDialogAndBox finds only the lines of the run it follows.
    std::ofstream(logPath, std::ios::trunc).flush();
    auto p = std::make_unique<QProcess>();
    const QString store = QString::fromStdString(pel::test::medium("pelstore.exe"));
    // A program that root executes gets its capabilities within the bounding set, so dropping
    // these two there makes pelstore obey the file's mode. The "--" ends setpriv's own options,
    // and setpriv then becomes pelstore, so the exit code seen is pelstore's.
    if (readOnlyHonoured && ::geteuid() == 0) {
      p->setProgram(QStandardPaths::findExecutable("setpriv"));
      p->setArguments(QStringList{"--bounding-set=-dac_override,-dac_read_search", "--", store} + args);
    } else {
      p->setProgram(store);
      p->setArguments(args);
    }
    p->setWorkingDirectory(QString::fromStdString(storeDir));
    // The child gets the environment as it is now; a case that needs another variable must set it
    // in env before this call.
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start();
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. The caller gets
    // the process even after a failed start.
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }
  // Waits for pelstore's end and gives its exit code (-1: it did not end).
  // With `serve`, this thread's events run meanwhile, so that a stand-in
  // editor in this process answers; without, it answers nothing until then.
  static int finish(QProcess& p, bool serve = true) {
    // A process known to have ended emits no further finished signal, and the loop would then run
    // until the guard. QProcess learns of the end only while this thread handles it, so the signal
    // cannot slip in between this check and the connect.
    if (serve && p.state() != QProcess::NotRunning) {
      QEventLoop loop;
      QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
      // The loop is the timer's context object, so a guard still pending when the loop goes out of
      // scope is dropped with it.
      QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // waitForFinished also returns false for a process that has already ended, so the state
    // decides whether it hangs. After the loop a second is enough; without it, this call is the
    // whole wait and handles no other events of the thread.
    if (!p.waitForFinished(serve ? 1000 : kGuardMs) && p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
      return -1;
    }
    // A crash gives -1 just as a hang does, so neither can pass for the 0 or 1 that the tests
    // expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  int runStore(const std::vector<std::string>& answers, const QStringList& args = {}, bool readOnlyHonoured = false) {
    std::unique_ptr<QProcess> p = launchStore(answers, args, readOnlyHonoured);
    return finish(*p);
  }

  // pelstore's Save dialog as the log tells it (answer aside), and its message
  // box, if it showed one.
  void expectDialogAndBox(const std::string& answer, const std::optional<LoggedBox>& wanted) {
    // The editor writes to the same log file, so the lines are picked by program.
    std::vector<QJsonObject> lines = uiLogLinesOf(logPath, "pelstore");
    // Has to be fatal, because front() on an empty vector is undefined. It ends only this method;
    // the calling test goes on.
    ASSERT_FALSE(lines.empty()) << "pelstore logged its dialog";
    const QJsonObject& d = lines.front();
    EXPECT_EQ(jsonText(d["kind"]), "savedialog") << "the dialog comes first";
    EXPECT_EQ(jsonText(d["title"]), "Store Under");
    EXPECT_EQ(jsonText(d["initdir"]), kStoreDir) << "the dialog opens in pelstore's current directory";
    EXPECT_EQ(jsonText(d["filter"]), kFilter);
    // The sum of the three dialog flags in the order the message names them: 2 + 4 + 2048 = 2054.
    EXPECT_EQ(d["flags"].toInt(), 2054) << "ask before replacing, no read-only box, the folder must exist";
    EXPECT_EQ(jsonText(d["answer"]), answer);
    std::optional<LoggedBox> shown;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const QJsonObject& o = lines[i];
      EXPECT_EQ(jsonText(o["kind"]), "msgbox");
      EXPECT_FALSE(shown) << "a second message box: " << jsonText(o["text"]);
      shown = pel::test::loggedBox(o);
    }
    // Two optionals are equal when both are empty or both hold equal boxes, so with nullopt wanted
    // any box at all fails here.
    EXPECT_EQ(shown, wanted);
  }

  // Subfolders, hidden entries and system entries count too, so a temporary file left by a write
  // shows up when the sets before and after a run are compared.
  std::set<std::string> filesIn(const std::string& host) const {
    std::set<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(host))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      out.insert(n.toStdString());
    }
    return out;
  }
  bool exists(const std::string& host) const { return QFile::exists(QString::fromStdString(host)); }

  // Members are destroyed in reverse order: the editor and the link go before the bus they were
  // given, and the root folder that holds their files goes last.
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string work;
  std::string storeDir;
  std::string logPath;
  std::string scriptPath;
  QProcessEnvironment env;
  std::unique_ptr<Program> editor;
};

// --- with the real editor --------------------------------------------------

struct Written {
  const char* name;
  std::string document;  // the bytes of the file the editor opened
  std::string answer;    // the dialog's answer, as typed
  std::string file;      // where it lands, in C:\My Documents
  // Content put into the target before the run; nullopt means that the test creates no file there.
  std::optional<std::string> before = std::nullopt;
  QStringList args = {};
};

// One editor serves all the cases, each in a further window, and the stored files pile up in the
// folder. So the expected set of files is taken afresh for each case.
TEST_F(StoreProcess, WritesExactlyWhatTheMostRecentWindowHolds) {
  // The bytes must pass through unchanged. 0x81 and 0x9D have no character in Windows-1252, and C3
  // A9 would be a single character if read as UTF-8, so a lossy conversion on the way shows. "new"
  // replaces a longer text, so a write that did not cut the old file would leave its tail.
  const std::vector<Written> cases = {
      {"abc", "abc", "C:\\My Documents\\abc.txt", "abc.txt"},
      {"empty document", "", "C:\\My Documents\\empty.txt", "empty.txt"},
      {"ends with CR LF", "first\r\nsecond\r\n", "C:\\My Documents\\crlf.txt", "crlf.txt"},
      {"lone LF and CR kept", "a\nb\rc\r\n\r\n", "C:\\My Documents\\breaks.txt", "breaks.txt"},
      {"bytes beyond ASCII", std::string("caf\xe9 \x81\x9d\x80 \xc3\xa9\r\n"), "C:\\My Documents\\bytes.txt",
       "bytes.txt"},
      {"replaces an existing longer file", "new", "C:\\My Documents\\old.txt", "old.txt",
       "an older and much longer content\r\n"},
      {"name without an extension stays as typed", "plain", "C:\\My Documents\\notes", "notes"},
      {"a relative name is taken from the dialog's folder", "relative", "rel.txt", "rel.txt"},
      {"arguments change nothing", "args", "C:\\My Documents\\args.txt", "args.txt", std::nullopt,
       {"-platform", "xcb", "C:\\My Documents\\other.txt", "/s"}},
  };
  startEditor();
  // An editor started without a file shows this caption. Waiting for it ensures that the editor
  // answers before the first document is sent to it.
  ASSERT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  int n = 0;
  for (const Written& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = storeDir + "/" + c.file;
    if (c.before) root.writeFile(target, *c.before);
    // The counter gives each case its own path. With a reused name the wait in openDocument could
    // be satisfied by the window of an earlier case. The wrapper stops the test, since a failed
    // ASSERT in the helper returns only from the helper.
    ASSERT_NO_FATAL_FAILURE(openDocument("doc" + std::to_string(++n) + ".txt", c.document));
    // Taken after the old file is written: for old.txt the insert changes nothing, for abc.txt it
    // adds the one new name.
    std::set<std::string> wantedFiles = filesIn(storeDir);
    wantedFiles.insert(c.file);

    EXPECT_EQ(runStore({c.answer}, c.args), 0);

    EXPECT_EQ(root.readFile(target), c.document);
    EXPECT_EQ(filesIn(storeDir), wantedFiles) << "only the chosen file appears, and no file of the write is left";
    // The log holds the full path even for a relative answer: rel.txt is logged as C:\My
    // Documents\rel.txt.
    expectDialogAndBox(std::string(kStoreDir) + "\\" + c.file, std::nullopt);
    EXPECT_EQ(link->box("text2"), "?GetActiveFormContents") << "the last command the editor got";
  }
  EXPECT_TRUE(editor->running());
}

// A run after which the folder must look as before. A cancel ends before the editor is asked,
// while the read-only file fails only once the document has arrived; fetched tells the two apart.
struct Refused {
  const char* name;
  // With a single answer that the dialog refuses, the script is at its end when the dialog wants
  // the next one. That counts as a cancel, so the log shows an empty answer.
  std::vector<std::string> answers;
  std::string logged;  // the dialog's answer as the log shows it
  std::string file;    // in C:\My Documents
  std::optional<std::string> before;
  bool readOnly;
  // Also decides the expected exit code: 1 with a message, 0 without, since a cancel is no
  // failure.
  std::optional<LoggedBox> message;
  bool fetched;  // whether the editor got the commands
};

TEST_F(StoreProcess, CancelSendsNothingAndAFailedWriteLeavesTheFile) {
  const LoggedBox cannotSave{"Cannot Save (Beta 4)", kCannotSave, 48};
  const std::vector<Refused> cases = {
      {"cancel", {""}, "", "cancel.txt", std::nullopt, false, std::nullopt, false},
      {"a folder that does not exist, then no answer left",
       {"C:\\My Documents\\missing\\x.txt"},
       "",
       "missing",
       std::nullopt,
       false,
       std::nullopt,
       false},
      {"cancel with an existing file", {""}, "", "kept.txt", "kept\r\n", false, std::nullopt, false},
      {"read-only file", {"C:\\My Documents\\ro.txt"}, "C:\\My Documents\\ro.txt", "ro.txt", "read only\r\n", true, cannotSave, true},
  };
  startEditor();
  ASSERT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  ASSERT_NO_FATAL_FAILURE(openDocument("document.txt", "the document"));
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnly && !canHonourReadOnly()) {
      // Only this case is passed over; GTEST_SKIP would end the whole test and lose the other
      // cases.
      std::cout << "[  SKIPPED ] " << c.name << ": running as root without setpriv\n";
      continue;
    }
    const std::string target = storeDir + "/" + c.file;
    if (c.before) {
      // The content goes in first and the mode changes after it, because an ordinary user could
      // not write the file once it is 0444.
      root.writeFile(target, *c.before);
      if (c.readOnly) {
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
      }
    }
    // The reply box holds the caption now; pelstore's fetch would replace it
    // with the document and leave its own command in the command box.
    ASSERT_TRUE(link->tryCommand("?GetFileName").ok());
    // Taken after the case's own file is in place, and nothing is added to it: no outcome here
    // creates a file.
    const std::set<std::string> wantedFiles = filesIn(storeDir);

    EXPECT_EQ(runStore(c.answers, {}, c.readOnly), c.message ? 1 : 0) << "1 after a failure it reported";

    EXPECT_EQ(filesIn(storeDir), wantedFiles) << "no file appears or goes";
    if (c.before) {
      EXPECT_EQ(root.readFile(target), *c.before);
    }
    expectDialogAndBox(c.logged, c.message);
    // After a cancel both boxes still hold the traces of the test's own question, "?GetFileName"
    // and the path of the document. After the read-only case they hold pelstore's command and the
    // text "the document".
    EXPECT_EQ(link->box("text2"), c.fetched ? "?GetActiveFormContents" : "?GetFileName");
    EXPECT_EQ(link->box("text1"), c.fetched ? "the document" : "C:\\docs\\document.txt");
  }
  EXPECT_TRUE(editor->running());
}

// --- without an editor -------------------------------------------------------

TEST_F(StoreProcess, WithoutAnEditorTheDialogComesFirstThenTheMessageAndNoFile) {
  // The name is a valid one, so the missing editor is the only cause of failure. The box differs
  // from that of a failed write in title, text and flags (0 instead of 48).
  EXPECT_EQ(runStore({"C:\\My Documents\\nobody.txt"}), 1);
  expectDialogAndBox("C:\\My Documents\\nobody.txt", LoggedBox{"pelstore", kNotOpen, 0});
  EXPECT_FALSE(exists(storeDir + "/nobody.txt"));
}

// --- with a stand-in editor that notes the conversation ---------------------

// The editor's items, those of them a case has, noting every call.
class NotingItems : public pel::dde::ItemSource {
 public:
  // The command box text2 is there in every case; the reply box text1 and the receipt box text3
  // only on request. Other items, such as text4, are unknown to it.
  NotingItems(std::string reply, bool hasReply, bool hasReceipt) : m_reply(std::move(reply)) {
    m_items["text2"] = "";
    if (hasReply) m_items["text1"] = "";
    if (hasReceipt) m_items["text3"] = "";
  }
  // Items are looked up in lower case but noted as they were sent, so the notes also pin down the
  // spelling pelstore uses. Calls for unknown items are noted before they are refused.
  std::optional<QString> requestItem(const QString& item) override {
    const std::string name = item.toLower().toStdString();
    if (!m_items.count(name)) {
      notes.push_back("request " + item.toStdString() + " (no such item)");
      return std::nullopt;
    }
    notes.push_back("request " + item.toStdString());
    // The reply is fixed and does not depend on the command poked before. The other items give
    // back what was last poked into them.
    if (name == "text1") return QString::fromStdString(m_reply);
    return QString::fromStdString(m_items[name]);
  }
  bool pokeItem(const QString& item, const QString& data) override {
    const std::string name = item.toLower().toStdString();
    if (!m_items.count(name)) {
      notes.push_back("poke " + item.toStdString() + " " + data.toStdString() + " (no such item)");
      return false;
    }
    notes.push_back("poke " + item.toStdString() + " " + data.toStdString());
    m_items[name] = data.toStdString();
    return true;
  }
  // In the order of the calls, which lets a test check the sequence as well as the content.
  std::vector<std::string> notes;

 private:
  std::string m_reply;
  // Keyed by lower-case name; a key that is present means the item exists. Each method tests with
  // count first, because operator[] would create a missing item.
  std::map<std::string, std::string> m_items;
};

struct Conversation {
  const char* name;
  bool hasReply;
  bool hasReceipt;
  bool answers;   // false: the stand-in holds the name but answers nothing in time
  bool readOnly;  // the chosen file exists and may not be written
  std::optional<std::vector<std::string>> notes;
  std::optional<std::string> file;  // what the chosen file holds afterwards; nullopt: no file
  std::optional<LoggedBox> message;
};

TEST_F(StoreProcess, TheReceiptFollowsOnlyASuccessfulWrite) {
  const std::string path = "C:\\My Documents\\standin.txt";
  const std::vector<std::string> fetch = {"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1"};
  // Then the cut notice: an editor without it cut nothing.
  const std::vector<std::string> fetchAndCut = {"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1",
                                                "request text4 (no such item)"};
  // Appends the calls expected after the fetch and the cut notice: with one receipt poke, the four
  // notes become five.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = fetchAndCut;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const LoggedBox cannotSave{"Cannot Save (Beta 4)", kCannotSave, 48};
  // The conversation stops where the run fails. A failed write ends after the four notes of
  // fetchAndCut with no poke to text3, and a missing reply box ends it after the third, before the
  // cut notice is asked for.
  const std::vector<Conversation> cases = {
      {"the editor's items", true, true, true, false, with({"poke text3 " + path}), "stand-in\r\n", std::nullopt},
      {"an editor without a receipt box: the write stands", true, false, true, false,
       with({"poke text3 " + path + " (no such item)"}), "stand-in\r\n", std::nullopt},
      {"the write fails: no receipt", true, true, true, true, fetchAndCut, "before\r\n", cannotSave},
      {"no reply box: nothing written",
       false,
       true,
       true,
       false,
       std::vector<std::string>{"poke text2 ?", "poke text2 ?GetActiveFormContents", "request text1 (no such item)"},
       std::nullopt,
       cannotSave},
      {"no answer in time", true, true, false, false, std::nullopt, std::nullopt, LoggedBox{"pelstore", kNotOpen, 0}},
  };
  for (const Conversation& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readOnly && !canHonourReadOnly()) {
      std::cout << "[  SKIPPED ] " << c.name << ": running as root without setpriv\n";
      continue;
    }
    const std::string target = storeDir + "/standin.txt";
    ::unlink(target.c_str());
    if (c.readOnly) {
      root.writeFile(target, "before\r\n");
      ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    }
    // Declared before the server, so it is destroyed after it: the server calls into these items
    // as long as it lives.
    NotingItems items("stand-in\r\n", c.hasReply, c.hasReceipt);
    // This test starts no real editor; the server takes its place on the link's connection in this
    // process. Its answers therefore depend on this thread handling events.
    pel::dde::Server server("Pelhost", "Form2", items, link->connection());
    ASSERT_TRUE(server.start().ok());
    // A short limit makes pelstore give up long before kGuardMs. It has to be set before the
    // launch and is removed after the run, so that the other cases keep the usual limit.
    if (!c.answers) env.insert("PELMORA_LINK_TIMEOUT_MS", "300");

    std::unique_ptr<QProcess> p = launchStore({path}, {}, c.readOnly);
    // For the silent case finish blocks without an event loop, so the server holds its name but
    // handles no call while pelstore waits.
    EXPECT_EQ(finish(*p, c.answers), c.message ? 1 : 0) << "1 after a failure it reported";
    env.remove("PELMORA_LINK_TIMEOUT_MS");

    if (c.notes) {
      EXPECT_EQ(items.notes, *c.notes);
    }
    if (c.file) {
      EXPECT_EQ(root.readFile(target), *c.file);
    } else {
      EXPECT_FALSE(exists(target));
    }
    // The dialog and its answer are logged in each case, even when nothing is written, because the
    // failures come after the dialog.
    expectDialogAndBox(path, c.message);
    if (c.readOnly) ::chmod(target.c_str(), 0644);
  }
}

// --- the real dialog, under Xvfb ---------------------------------------------

class StoreOnDisplay : public StoreProcess {
 protected:
  void SetUp() override {
    StoreProcess::SetUp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    // Without the script variable the real dialog waits for keys. launchStore still writes an
    // answer file, but the programs are no longer told of it. The log stays set, so
    // expectDialogAndBox works here too.
    env = pel::test::ProgramEnv(env).display(x.display()).without({"PELMORA_UI_SCRIPT"});
  }
  // The first visible window of that name other than `besides`, "" when none
  // shows within a while.
  std::string windowNamed(const QString& name, const std::string& besides = {}) {
    for (int i = 0; i < 100; ++i) {
      const QStringList ids = QString::fromStdString(xdo.search({"--onlyvisible", "--name", name}))
                                  .split('\n', Qt::SkipEmptyParts);
      for (const QString& id : ids) {
        if (id.toStdString() != besides) return id.toStdString();
      }
      QThread::msleep(100);
    }
    return {};
  }
  void typeInto(const std::string& window, const QString& keys) {
    // The keys that follow go to whichever window has the focus. With --sync xdotool waits until
    // the focus has moved; otherwise the first characters could be lost to another window.
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    xdo.run({"type", "--delay", "20", keys});
    xdo.run({"key", "Return"});
  }
  void startEditorWith(const std::string& text) {
    root.writeFile(root.host("drive_c/docs/shown.txt"), text);
    startEditor({"C:\\docs\\shown.txt"});
    // The condition also asks for the window on the display, so the tests go on only when it is
    // visible and not merely when the link can reach the editor.
    const std::string caption = link->waitForFirstWindow([&] { return !xdo.visibleWindow("shown.txt$").empty(); });
    ASSERT_EQ(caption, "C:\\docs\\shown.txt");
  }

  pel::test::XServer x;
  // Must stay below x: members are initialized in order of declaration, and this one reads the
  // server's display.
  pel::test::Xdo xdo{x.display()};
};

TEST_F(StoreOnDisplay, TheShownDialogTakesATypedNameAndReturn) {
  startEditorWith("typed in the editor\r\nsecond line");
  // launchStore returns while pelstore is still running, which lets the test type into the dialog;
  // runStore would block until the end. finish collects the exit code afterwards.
  std::unique_ptr<QProcess> store = launchStore({});
  std::string dialog = windowNamed("^Store Under$");
  ASSERT_FALSE(dialog.empty()) << "the Save dialog is shown";
  typeInto(dialog, "by hand.txt");
  EXPECT_EQ(finish(*store), 0);

  EXPECT_EQ(root.readFile(storeDir + "/by hand.txt"), "typed in the editor\r\nsecond line");
  expectDialogAndBox("C:\\My Documents\\by hand.txt", std::nullopt);
}

// DOS names drop their trailing dots and blanks: "trail.txt." is trail.txt.
TEST_F(StoreOnDisplay, ATypedNameLosesItsTrailingDots) {
  startEditorWith("the trail");
  std::unique_ptr<QProcess> store = launchStore({});
  std::string dialog = windowNamed("^Store Under$");
  ASSERT_FALSE(dialog.empty()) << "the Save dialog is shown";
  typeInto(dialog, "trail.txt.");
  EXPECT_EQ(finish(*store), 0);

  EXPECT_EQ(root.readFile(storeDir + "/trail.txt"), "the trail");
  EXPECT_FALSE(exists(storeDir + "/trail.txt.")) << "no name with the dot";
  expectDialogAndBox("C:\\My Documents\\trail.txt", std::nullopt);
}

TEST_F(StoreOnDisplay, TheShownDialogAsksBeforeReplacingAFile) {
  startEditorWith("replacement");
  root.writeFile(storeDir + "/existing.txt", "the old content\r\n");
  std::unique_ptr<QProcess> store = launchStore({});
  std::string dialog = windowNamed("^Store Under$");
  ASSERT_FALSE(dialog.empty()) << "the Save dialog is shown";
  typeInto(dialog, "existing.txt");
  // The question has the same title as the dialog, so the dialog's id is passed to be left out;
  // otherwise the search could return the dialog itself.
  std::string question = windowNamed("^Store Under$", dialog);
  ASSERT_FALSE(question.empty()) << "the dialog asks before replacing the file";
  // Read while the question is still open: the old content must last until the answer is given.
  EXPECT_EQ(root.readFile(storeDir + "/existing.txt"), "the old content\r\n") << "not yet replaced";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(question)});
  xdo.run({"key", "y"});
  EXPECT_EQ(finish(*store), 0);

  EXPECT_EQ(root.readFile(storeDir + "/existing.txt"), "replacement");
  // No message box is expected: the question belongs to the dialog and does not appear among
  // pelstore's logged boxes.
  expectDialogAndBox("C:\\My Documents\\existing.txt", std::nullopt);
}

}  // namespace
