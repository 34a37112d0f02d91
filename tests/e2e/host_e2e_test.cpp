// The real editor host as a process on a private bus: start-up, the commands
// of the link, the command line, and (under Xvfb) the close request answered
// with real key presses.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QThread>
#include <fstream>

#include "core_app.h"
#include "dde/client.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"

namespace {

using pel::test::Program;

class HostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    static int n = 0;
    connectionName = QString("e2e%1").arg(++n);
    connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connectionName));
    ASSERT_TRUE(connection->isConnected());
    work = root.host("work");
    root.makeFolder(work);
    env = pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiLog(work + "/ui.log").uiScript(work + "/answers");
    std::ofstream(work + "/answers").flush();
  }
  void TearDown() override {
    editor.reset();
    connection.reset();
    QDBusConnection::disconnectFromBus(connectionName);
  }

  void start(const QStringList& args = {}) { editor = std::make_unique<Program>("pelhost.exe", args, work, env); }

  // One client exchange, as the command programs make it: nudge, command,
  // reply. The error number of the first step that failed, if one did.
  pel::Result<std::string> tryCommand(const std::string& text) {
    pel::dde::Client link(*connection);
    for (pel::Status s : {link.open("Pelhost|Form2", "text2"), link.poke("?"),
                          link.poke(QString::fromStdString(text))}) {
      if (!s) return s.error();
    }
    link.close();
    if (pel::Status s = link.open("Pelhost|Form2", "text1"); !s) return s.error();
    pel::Result<QString> r = link.request();
    if (!r) return r.error();
    return r->toStdString();
  }
  std::string command(const std::string& text) {
    pel::Result<std::string> r = tryCommand(text);
    EXPECT_TRUE(r.ok()) << text << ": error " << r.number();
    return r ? *r : std::string();
  }

  // Polls until `wanted(reply)` holds for "?GetFileName" (the editor may still
  // be starting, or showing its splash); returns the last reply.
  template <typename Wanted>
  std::string waitForName(Wanted wanted) {
    std::string name;
    for (int i = 0; i < 150; ++i) {
      pel::Result<std::string> r = tryCommand("?GetFileName");
      if (r) name = *r;
      if (r && wanted(name)) break;
      QThread::msleep(100);
    }
    return name;
  }
  // Waits for the link, then for the splash to pass: a command poked while the
  // splash shows would take the place of the first window's "?IsFirstTime".
  std::string waitForFirstWindow() {
    for (int i = 0; i < 100; ++i) {
      pel::dde::Client probe(*connection);
      if (probe.open("Pelhost|Form2", "text2")) break;
      QThread::msleep(50);
    }
    QThread::msleep(4300);
    return waitForName([](const std::string& n) { return !n.empty(); });
  }

  std::string dos(const std::string& hostPath) { return "Z:" + hostPath; }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  QString connectionName;
  std::unique_ptr<QDBusConnection> connection;
  std::string work;
  QProcessEnvironment env;
  std::unique_ptr<Program> editor;
};

TEST_F(HostProcess, OpensAnUntitledWindowAfterTheSplashAndServesTheCommands) {
  start();
  EXPECT_EQ(waitForFirstWindow(), "--UNTITLED--");
  std::ofstream(work + "/a.txt", std::ios::binary) << "line one\r\nline two\n";
  // Windows stamped in the same second tie, and the lower slot wins.
  QThread::msleep(1100);
  pel::dde::Client link(*connection);
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  ASSERT_TRUE(link.poke(QString::fromStdString(dos(work + "/a.txt"))).ok()) << "open a file, no nudge";
  EXPECT_EQ(command("?GetFileName"), dos(work + "/a.txt"));
  EXPECT_EQ(command("?GetActiveFormContents"), "line one\r\nline two\n");
  EXPECT_TRUE(editor->running());
}

TEST_F(HostProcess, AMissingFileOnTheCommandLineIsCreatedAndTitled) {
  start({QString::fromStdString(dos(work + "/new file.txt"))});
  EXPECT_EQ(waitForFirstWindow(), dos(work + "/new file.txt"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(work + "/new file.txt")));
  EXPECT_EQ(command("?GetActiveFormContents"), "");
}

TEST_F(HostProcess, ASecondEditorQueuesAndTakesOverWhenTheFirstEnds) {
  start();
  EXPECT_EQ(waitForFirstWindow(), "--UNTITLED--");
  Program second("pelhost.exe", {QString::fromStdString(dos(work + "/second.txt"))}, work, env);
  QThread::msleep(4500);  // its splash has passed; its first window is open, but not on the link
  EXPECT_EQ(command("?GetFileName"), "--UNTITLED--") << "the first editor still answers";
  editor->kill();
  std::string wanted = dos(work + "/second.txt");
  EXPECT_EQ(waitForName([&](const std::string& n) { return n == wanted; }), wanted);
}

// Real windows: the window manager's close request, answered by key presses.
class HostOnDisplay : public HostProcess {
 protected:
  void SetUp() override {
    HostProcess::SetUp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    env = pel::test::ProgramEnv(env).display(x.display()).without({"PELMORA_UI_SCRIPT"});
    xenv = env;
  }
  std::string xdotool(const QStringList& args) { return pel::test::run("xdotool", args, xenv); }
  std::string windowNamed(const QString& name, int tries = 100) {
    std::string id;
    for (int i = 0; i < tries && id.empty(); ++i) {
      id = xdotool({"search", "--onlyvisible", "--name", name});
      if (id.empty()) QThread::msleep(100);
    }
    return id.substr(0, id.find('\n'));
  }
  // Asks the window to close as a window manager would, until the question
  // shows (a loaded machine may drop the first client message while the
  // window is still settling).
  void closeRequest(const std::string& window) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      pel::test::run("/usr/bin/python3",
                     {QString(PEL_SOURCE_DIR) + "/tests/e2e/wm_close.py", QString::fromStdString(window)}, xenv);
      if (!windowNamed("^Document Changed$", 30).empty()) return;
    }
  }
  void answerBox(const QString& key) {
    std::string box = windowNamed("^Document Changed$");
    ASSERT_FALSE(box.empty()) << "the question is shown";
    xdotool({"windowfocus", "--sync", QString::fromStdString(box)});
    xdotool({"key", key});
  }

  pel::test::XServer x;
  QProcessEnvironment xenv;
};

TEST_F(HostOnDisplay, CloseRequestAsksAndItsAnswersWorkWithKeys) {
  start();
  std::string window = windowNamed("^--UNTITLED--$");
  ASSERT_FALSE(window.empty());
  std::string geometry = xdotool({"getwindowgeometry", QString::fromStdString(window)});
  EXPECT_NE(geometry.find("Position: 216,93"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 491x388"), std::string::npos) << geometry;

  xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
  xdotool({"mousemove", "300", "200", "click", "1"});
  xdotool({"type", "typed"});
  xdotool({"key", "Return"});
  xdotool({"type", "more"});
  EXPECT_EQ(command("?GetActiveFormContents"), "typed\r\nmore");

  closeRequest(window);
  answerBox("Escape");  // Cancel
  QThread::msleep(300);
  EXPECT_TRUE(editor->running());
  closeRequest(window);
  answerBox("n");  // No: the window closes, and with it the editor
  EXPECT_TRUE(editor->waitForEnd(5000));
  EXPECT_EQ(editor->exitCode(), 0);

  QFile log(QString::fromStdString(work + "/ui.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = log.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains("\"answer\":2")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("\"answer\":7")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("\"title\":\"Document Changed\",")) << lines[1].toStdString();
}

}  // namespace
