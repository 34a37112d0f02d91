// Security from end to end, with the real programs as processes:
// - a caller that runs as another user is refused by the editor, whatever the
//   bus lets through (run as root only: the test takes a uid of no account, a
//   bus both may use, starts the editor as root and calls it as that user);
// - no text that comes from a file name, a poke, start.ini or a text box ever
//   reaches a shell: texts full of `$(...)`, backquotes, `;`, `&`, `|` and
//   quotes reach the program started as they were, as one argument, and none
//   of the commands in them runs;
// - the answer seam does nothing unless its variable is set: with it unset or
//   empty, and files named like a script at hand, a message box really shows
//   (under Xvfb) and takes no answer from them.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "dde/client.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "second_user.h"
#include "temp_root.h"
#include "test_process.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 20000;

using pel::test::readFile;
using pel::test::writeFile;

bool found(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

using pel::test::waitFor;

// What a command printed and how it ended.
struct Outcome {
  int exitCode = -1;  // -1: it did not end normally
  std::string out;
  std::string err;
};

Outcome runCommand(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   const std::string& cwd = {}) {
  QProcess p;
  p.setProcessEnvironment(env);
  if (!cwd.empty()) p.setWorkingDirectory(QString::fromStdString(cwd));
  p.start(program, args);
  p.waitForFinished(kGuardMs);
  Outcome o;
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
  } else if (p.exitStatus() == QProcess::NormalExit) {
    o.exitCode = p.exitCode();
  }
  o.out = p.readAllStandardOutput().toStdString();
  o.err = p.readAllStandardError().toStdString();
  return o;
}

using pel::test::TestProcess;

// The DOS path of a host path, through drive Z:.
std::string dos(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

// Every file below a folder whose name begins with "mark": what a command of a
// test's text would have made, had it run.
std::vector<std::string> marksBelow(const std::string& folder) {
  std::vector<std::string> out;
  QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileName().startsWith("mark")) out.push_back(path.toStdString());
  }
  return out;
}

// A program that writes down its path and arguments, one a line.
void standIn(const std::string& path, const std::string& record) {
  fs::create_directories(fs::path(path).parent_path());
  writeFile(path, "#!/bin/sh\n"
                  "{\n"
                  "  printf 'path=%s\\n' \"$0\"\n"
                  "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
                  "} > '" + record + ".new' && mv '" + record + ".new' '" + record + "'\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}
struct Record {
  bool started = false;
  std::string path;
  std::vector<std::string> args;
};
Record recordOf(const std::string& path, bool wait = true) {
  if (wait) waitFor([&] { return fs::exists(path); });
  Record r;
  std::ifstream in(path);
  r.started = in.good();
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("path=")) r.path = line.substr(5);
    if (line.starts_with("arg=")) r.args.push_back(line.substr(4));
  }
  return r;
}

// ---------------------------------------------------------------------------
// Another user.

using pel::test::SharedBus;
using pel::test::TestUser;

TEST(SecurityOtherUser, ACallerRunningAsAnotherUserIsRefusedAndChangesNothing) {
  pel::test::coreApp();
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root, to run a client as a second user";
  for (const char* tool : {"setpriv", "gdbus", "busctl"}) {
    if (!found(tool)) GTEST_SKIP() << "skipped: " << tool << " is not installed";
  }
  pel::test::TempRoot root;
  TestUser user;
  ASSERT_TRUE(user.ok()) << "no uid is free of an account and a group";
  SharedBus bus(root.folder(), user);
  ASSERT_TRUE(bus.ok()) << "the shared bus did not start";

  const std::string work = root.host("work");
  const std::string open = root.folder() + "/open";  // what the other user may write: its log and script
  root.makeFolder(work);
  root.makeFolder(open);
  ::chmod(open.c_str(), 0777);
  const std::string doc = work + "/notes.txt";
  writeFile(doc, "the document\r\n");
  const std::string caption = dos(doc);
  const QProcessEnvironment env = pel::test::ProgramEnv(root)
                                      .bus(bus.address().toStdString())
                                      .offscreen()
                                      .uiScript(open + "/answers")
                                      .uiLog(open + "/ui.log")
                                      .without({"PELMORA_LINK_TIMEOUT_MS"});
  for (const char* f : {"/answers", "/ui.log", "/answers.lock"}) {
    writeFile(open + f, "");
    ::chmod((open + f).c_str(), 0666);
  }
  TestProcess editor;
  editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(caption)}, work, env);
  pel::test::EditorLink link(bus.address().toStdString());
  ASSERT_TRUE(link.connected());
  ASSERT_EQ(link.waitForFirstWindow(), caption);
  ASSERT_EQ(link.command("?GetFileName"), caption);

  const QString address = "--address=" + bus.address();
  const QStringList gdbusRequest = {"gdbus", "call", "--address", bus.address(), "--dest", "org.pelmora.dde.Pelhost",
                                    "--object-path", "/Form2", "--method", "org.pelmora.dde.Topic.Request", "text1"};
  // The same call as the editor's own user is answered: the refusals below are
  // about the user, not the call.
  Outcome own = runCommand(gdbusRequest.first(), gdbusRequest.mid(1), env);
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_NE(own.out.find("notes.txt"), std::string::npos) << own.out;

  // A path poked into the command box would open a further window.
  const std::string other = dos(work + "/other.txt");
  writeFile(work + "/other.txt", "another document");
  struct Refused {
    const char* name;
    QStringList command;
    std::string says;  // in what the tool prints: gdbus the error and the editor's text, busctl its errno's text
  };
  const std::string denied = "org.freedesktop.DBus.Error.AccessDenied: this topic answers only its own user";
  const std::vector<Refused> calls = {
      {"gdbus Poke",
       {"gdbus", "call", "--address", bus.address(), "--dest", "org.pelmora.dde.Pelhost", "--object-path", "/Form2",
        "--method", "org.pelmora.dde.Topic.Poke", "text2", QString::fromStdString("'" + other + "'")},
       denied},
      {"gdbus Request", gdbusRequest, denied},
      {"busctl Poke",
       {"busctl", address, "call", "org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Poke", "ss", "text2",
        QString::fromStdString(other)},
       "Access denied"},
      {"busctl Request",
       {"busctl", address, "call", "org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Request", "s",
        "text1"},
       "Access denied"},
  };
  QProcessEnvironment asOther = env;
  ASSERT_TRUE(user.giveHome(root.folder() + "/other", asOther));
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  // The bus itself serves the other user: it may call the bus's own methods.
  Outcome reach = runCommand(setpriv,
                            user.as({"gdbus", "call", "--address", bus.address(), "--dest", "org.freedesktop.DBus",
                                     "--object-path", "/org/freedesktop/DBus", "--method",
                                     "org.freedesktop.DBus.GetId"}),
                            asOther);
  EXPECT_EQ(reach.exitCode, 0) << "the bus lets the other user in: " << reach.err;
  for (const Refused& r : calls) {
    SCOPED_TRACE(r.name);
    Outcome o = runCommand(setpriv, user.as(r.command), asOther);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_EQ(o.out.find("notes.txt"), std::string::npos) << "no reply: " << o.out;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }

  // The real save as the other user: the editor runs as another user, so it
  // is no editor for this one (282), and nothing is sent to it.
  Outcome save = runCommand(setpriv, user.as({QString::fromStdString(pel::test::medium("save.exe"))}), asOther, open);
  EXPECT_EQ(save.exitCode, 1) << "after its 282 box";
  QFile log(QString::fromStdString(open + "/ui.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QJsonObject line = QJsonDocument::fromJson(log.readAll().trimmed()).object();
  EXPECT_EQ(line["program"].toString().toStdString(), "save");
  EXPECT_NE(line["text"].toString().toStdString().find("error #282"), std::string::npos)
      << line["text"].toString().toStdString();

  // Nothing the other user sent reached the editor.
  EXPECT_EQ(link.box("text2"), "?GetFileName") << "the command box holds the editor's own user's last command";
  EXPECT_EQ(link.box("text1"), caption);
  EXPECT_EQ(link.command("?GetFileName"), caption) << "no window opened for the poked path";
  EXPECT_EQ(link.command("?GetActiveFormContents"), "the document\r\n");
  EXPECT_EQ(readFile(doc), "the document\r\n");
  EXPECT_TRUE(editor.running());
}

// ---------------------------------------------------------------------------
// No shell.

// Commands a shell would run; the marks they would leave are looked for below
// the test's folder. Each row's texts use marks of their own.
std::string shellTrap(int first) {
  const std::string a = "mark" + std::to_string(first);
  const std::string b = "mark" + std::to_string(first + 1);
  const std::string c = "mark" + std::to_string(first + 2);
  return "$(touch " + a + "); touch " + b + " `touch " + c + "` 'q' & x";
}

class NoShell : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    records = root.folder() + "/records";
    root.makeFolder(records);
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .offscreen()
              .uiLog(root.folder() + "/ui.log")
              .uiScript(root.folder() + "/answers")
              .without({"DISPLAY", "PELMORA_SHOW", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS"});
    writeFile(root.folder() + "/answers", "");
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::string records;
  QProcessEnvironment env;
};

TEST_F(NoShell, StartIniReachesTheProgramStartedAsOneArgumentAndRunsNothing) {
  const std::string startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
  root.makeFolder(startMenu);
  ASSERT_TRUE(fs::copy_file(pel::test::medium("store under.exe"), startMenu + "/store under.exe"));
  const std::string oddFolder = "odd " + shellTrap(4);  // no '"' or '|': a folder name may not hold them
  struct Row {
    const char* name;
    std::string startIni;
    std::string program;  // the stand-in (host path)
    bool starts;          // false: the launcher starts nothing and says so
  };
  const std::vector<Row> rows = {
      {"the program is the whole path, never one found at its first blank",
       "C:\\tools\\probe " + shellTrap(1) + " \"d\" | touch mark9", root.host("drive_c/tools/probe.exe"), false},
      {"an install folder named with shell syntax is a folder like any other", "C:\\" + oddFolder,
       root.host("drive_c/" + oddFolder + "/pelstore.exe"), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove(records + "/started");
    standIn(r.program, records + "/started");
    writeFile(startMenu + "/start.ini", r.startIni);
    Outcome o = runCommand(QString::fromStdString(startMenu + "/store under.exe"), {}, env, startMenu);
    // A launcher that could not start its program ends with 1.
    EXPECT_EQ(o.exitCode, r.starts ? 0 : 1) << o.err;
    if (r.starts) {
      const Record started = recordOf(records + "/started");
      ASSERT_TRUE(started.started) << "the program was started";
      EXPECT_EQ(started.path, r.program);
      EXPECT_EQ(started.args, std::vector<std::string>{});
    } else {
      EXPECT_FALSE(fs::exists(records + "/started"));
    }
    fs::remove(r.program);
  }
  EXPECT_EQ(marksBelow(root.folder()), std::vector<std::string>{});
}

TEST_F(NoShell, AFileNamedWithShellSyntaxIsOpenedCaptionedAndSavedAsItIs) {
  const std::string work = root.host("work");
  root.makeFolder(work);
  const std::string file = work + "/a " + shellTrap(1) + ".txt";
  writeFile(file, "text of the odd file");
  // As pelpick starts the editor when none runs: the path, unquoted, is its
  // whole command line.
  TestProcess editor;
  editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(file))}, work, env);
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), dos(file));
  EXPECT_EQ(link.command("?GetActiveFormContents"), "text of the odd file");

  // A further window by a poke of the same kind of name.
  const std::string poked = work + "/b " + shellTrap(4) + ".txt";
  writeFile(poked, "text of the poked file");
  ASSERT_TRUE(link.openInNewWindow(dos(poked)).ok());
  EXPECT_EQ(link.command("?GetFileName"), dos(poked));
  EXPECT_EQ(link.command("?GetActiveFormContents"), "text of the poked file");

  // save writes the window back to the file its caption names.
  TestProcess save;
  save.start(pel::test::medium("save.exe"), {}, work, env);
  ASSERT_TRUE(save.ended());
  EXPECT_EQ(readFile(poked), "text of the poked file\r\n");
  EXPECT_EQ(readFile(file), "text of the odd file");
  EXPECT_EQ(marksBelow(root.folder()), std::vector<std::string>{});
  EXPECT_TRUE(editor.running());
}

TEST_F(NoShell, ATextBoxReachesTheUninstallerAsOneArgumentAndRunsNothing) {
  pel::test::XServer x;
  pel::test::Xdo xdo(x.display());
  if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: setup's text box cannot be typed into";
  if (!found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  env = pel::test::ProgramEnv(env).display(x.display());
  const std::string medium = root.host("medium");
  root.makeFolder(medium);
  ASSERT_TRUE(fs::copy_file(pel::test::medium("setup.exe"), medium + "/setup.exe"));
  // The uninstaller's command line is Text1 + "\ST4UNST.EXE -n ..."; its first
  // word names C:\win.exe.
  standIn(root.host("drive_c/win.exe"), records + "/started");
  writeFile(root.folder() + "/answers", "1\n");  // OK to the uninstall message
  TestProcess setup;
  setup.start(medium + "/setup.exe", {}, medium, env);
  const std::string window = xdo.windowNamed("^Pelmora 1.0 setup$");
  ASSERT_FALSE(window.empty()) << "the setup window shows";
  const std::string typed = "C:\\win " + shellTrap(1) + " \"d\" | touch mark9";
  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  xdo.run({"key", "ctrl+a"});  // Text1 has the focus
  xdo.run({"type", "--delay", "15", QString::fromStdString(typed)});
  xdo.run({"key", "alt+u"});

  const Record started = recordOf(records + "/started");
  ASSERT_TRUE(started.started) << "the uninstaller's first word was found";
  EXPECT_EQ(started.path, root.host("drive_c/win.exe"));
  EXPECT_EQ(started.args, std::vector<std::string>{shellTrap(1) + " \"d\" | touch mark9\\ST4UNST.EXE -n "
                                                   "\"c:\\Program Files\\Pelmora\\ST4UNST.LOG\""});
  QThread::msleep(300);
  EXPECT_EQ(marksBelow(root.folder()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The answer seam.

class SeamUnset : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed: no box can be seen";
    if (!found("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(bus.ok()) << bus.error();
    work = root.host("work");
    root.makeFolder(work);
    // Files named like the seam's, where a test would put them, full of answers.
    for (const char* name : {"answers", "PELMORA_UI_SCRIPT", "ui.script"}) writeFile(work + "/" + name, "6\n1\n2\n");
    // As the editor leaves it: save's timer, ticking while its box is up, finds
    // nothing to do.
    writeFile(work + "/file2.tmp", "\r\n");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .display(x.display())
              .without({"PELMORA_UI_SCRIPT", "PELMORA_UI_LOG", "PELMORA_MODAL", "PELMORA_LINK_TIMEOUT_MS"});
  }
  // The box shows, stays until a key answers it, and took nothing from the
  // files; then it is answered with Return.
  void expectShownUntilAnswered(const QString& title) {
    std::string id;
    ASSERT_TRUE(waitFor([&] { return !(id = xdo.visibleWindow(title)).empty(); })) << "the box is shown";
    QThread::msleep(1500);
    EXPECT_FALSE(xdo.visibleWindow(title).empty()) << "nobody answered it";
    for (const char* name : {"answers", "PELMORA_UI_SCRIPT", "ui.script"}) {
      EXPECT_EQ(readFile(work + "/" + name), "6\n1\n2\n") << name << " is untouched";
    }
    xdo.run({"windowfocus", "--sync", QString::fromStdString(id)});
    xdo.run({"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return xdo.visibleWindow(title).empty(); })) << "Return answers it";
  }
  std::vector<std::string> filesOfWork() {
    std::vector<std::string> out;
    for (const QString& n : QDir(QString::fromStdString(work)).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
      out.push_back(n.toStdString());
    }
    return out;
  }

  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::string work;
  QProcessEnvironment env;
};

TEST_F(SeamUnset, WithoutTheVariableTheEditorsBoxReallyShows) {
  TestProcess editor;
  editor.start(pel::test::medium("pelhost.exe"), {}, work, env);
  pel::test::EditorLink link(bus.address());
  ASSERT_EQ(link.waitForFirstWindow(), "--UNTITLED--");
  const std::vector<std::string> before = filesOfWork();
  {
    // A path that does not exist, after the first window: "file not found".
    pel::dde::Client client(link.connection());
    ASSERT_TRUE(client.open("Pelhost|Form2", "text2").ok());
    client.setTimeoutMs(60000);  // the poke is answered once the box is
    QThread* answerer = QThread::create([&] { expectShownUntilAnswered("^Error$"); });
    answerer->start();
    EXPECT_TRUE(client.poke(QString::fromStdString(dos(work + "/missing.txt"))).ok());
    answerer->wait();
    delete answerer;
  }
  EXPECT_EQ(filesOfWork(), before) << "no log, no lock file";
  EXPECT_TRUE(editor.running());
}

TEST_F(SeamUnset, UnsetOrEmptyTheHelpersBoxReallyShows) {
  struct Row {
    const char* name;
    bool empty;  // set to "" rather than unset
  };
  for (const Row& r : {Row{"unset", false}, Row{"set but empty", true}}) {
    SCOPED_TRACE(r.name);
    QProcessEnvironment e = env;
    if (r.empty) {
      e.insert("PELMORA_UI_SCRIPT", "");
      e.insert("PELMORA_UI_LOG", "");
    }
    const std::vector<std::string> before = filesOfWork();
    // No editor runs: save says so in a box of its helper, titled "save".
    TestProcess save;
    save.start(pel::test::medium("save.exe"), {}, work, e);
    expectShownUntilAnswered("^save$");
    EXPECT_TRUE(save.ended()) << "answered, save ends";
    EXPECT_EQ(filesOfWork(), before) << "no log, no lock file";
  }
}

}  // namespace
