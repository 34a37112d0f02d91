// The real editor host as a process on a private bus: start-up, the commands
// of the link, the command line, and (under Xvfb) the close request answered
// with real key presses.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <fstream>
#include <vector>

#include "core_app.h"
#include "desk.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::Program;

// Each test starts with its own root and bus but no running editor. The body calls start() itself,
// so it can first choose the arguments, files and environment.
class HostProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
    work = root.host("work");
    root.makeFolder(work);
    env = pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiLog(work + "/ui.log").uiScript(work + "/answers");
    // Opening the stream is enough to create the file, so the answers script exists but is empty.
    std::ofstream(work + "/answers").flush();
  }
  void TearDown() override {
    // Resetting here rather than leaving it to the destructors matters for HostOnDisplay: its X
    // server is a member of the derived class and would be destroyed before this base member, so
    // the editor must go first.
    editor.reset();
    link.reset();
  }

  // The environment is read at this call, so changes to env must come before it.
  void start(const QStringList& args = {}) { editor = std::make_unique<Program>("pelhost.exe", args, work, env); }

  // The connections waiting for a name, its owner first.
  std::vector<QString> queuedOwners(const QString& name) {
    const QDBusReply<QStringList> r = link->connection().call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListQueuedOwners") << name);
    // An error reply becomes an empty list, so a caller that polls simply tries again.
    const QStringList names = r.isValid() ? r.value() : QStringList();
    return std::vector<QString>(names.begin(), names.end());
  }
  qint64 ownerPid(const QString& connection) {
    const QDBusReply<uint> r = link->connection().interface()->servicePid(connection);
    return r.isValid() ? static_cast<qint64>(r.value()) : -1;
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  std::unique_ptr<pel::test::EditorLink> link;
  std::string work;
  QProcessEnvironment env;
  std::unique_ptr<Program> editor;
};

TEST_F(HostProcess, OpensAnUntitledWindowAfterTheSplashAndServesTheCommands) {
  start();
  EXPECT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  // Binary mode keeps the mixed line ends, one CR LF and one bare LF. The contents read back below
  // must match them byte for byte, so a host that normalised line ends would fail.
  std::ofstream(work + "/a.txt", std::ios::binary) << "line one\r\nline two\n";
  ASSERT_TRUE(link->openInNewWindow(dos(work + "/a.txt")).ok()) << "open a file, no nudge";
  EXPECT_EQ(link->command("?GetFileName"), dos(work + "/a.txt"));
  EXPECT_EQ(link->command("?GetActiveFormContents"), "line one\r\nline two\n");
  EXPECT_TRUE(editor->running());
}

TEST_F(HostProcess, AMissingFileOnTheCommandLineIsCreatedAndTitled) {
  start({QString::fromStdString(dos(work + "/new file.txt"))});
  EXPECT_EQ(link->waitForFirstWindow(), dos(work + "/new file.txt"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(work + "/new file.txt")));
  EXPECT_EQ(link->command("?GetActiveFormContents"), "");
}

TEST_F(HostProcess, ASecondEditorQueuesAndTakesOverWhenTheFirstEnds) {
  start();
  EXPECT_EQ(link->waitForFirstWindow(), "--UNTITLED--");
  Program second("pelhost.exe", {QString::fromStdString(dos(work + "/second.txt"))}, work, env);
  // It waits for the name behind the first editor.
  ASSERT_TRUE(pel::test::waitFor([&] {
    const std::vector<QString> queued = queuedOwners("org.pelmora.dde.Pelhost");
    // Index 0 is the current owner, so the second editor must be at index 1. Comparing process ids
    // rules out some other connection waiting there.
    return queued.size() == 2 && ownerPid(queued[1]) == second.pid();
  })) << "the second editor is queued for the name";
  // Its splash has passed: its first window is open (and has made the missing
  // file), but not on the link.
  ASSERT_TRUE(pel::test::waitFor([&] { return QFile::exists(QString::fromStdString(work + "/second.txt")); }))
      << "the second editor opens its first window";
  EXPECT_EQ(link->command("?GetFileName"), "--UNTITLED--") << "the first editor still answers";
  // When the first process dies its bus connection closes, and the bus hands the name to the next
  // in the queue.
  editor->kill();
  std::string wanted = dos(work + "/second.txt");
  EXPECT_EQ(link->waitForName([&](const std::string& n) { return n == wanted; }), wanted);
}

// Real windows: the window manager's close request, answered by key presses.
class HostOnDisplay : public HostProcess {
 protected:
  void SetUp() override {
    HostProcess::SetUp();
    if (!x.ok()) GTEST_SKIP() << "Xvfb is not installed";
    // This builds on the environment the base SetUp made, so it must follow it. Without the answer
    // script, the question has to be answered by real keys; the log path stays set and is read at
    // the end of the test.
    env = pel::test::ProgramEnv(env).display(x.display()).without({"PELMORA_UI_SCRIPT"});
  }
  // Asks the window to close as a window manager would, once.
  void closeRequest(const std::string& window) {
    EXPECT_TRUE(xdo.closeRequest(QString::fromStdString(window))) << "the X server takes the close request";
  }
  void answerBox(const QString& key) {
    std::string box = xdo.windowNamed("^Document Changed$");
    ASSERT_FALSE(box.empty()) << "the question is shown";
    // The key command names no window, so the key goes to whichever has the focus; the box must
    // have it first.
    xdo.run({"windowfocus", "--sync", QString::fromStdString(box)});
    xdo.run({"key", key});
  }

  // Must stay declared before xdo, whose initializer reads the display from it.
  pel::test::XServer x;
  pel::test::Xdo xdo{x.display()};
};

TEST_F(HostOnDisplay, CloseRequestAsksAndItsAnswersWorkWithKeys) {
  start();
  std::string window = xdo.windowNamed("^--UNTITLED--$");
  ASSERT_FALSE(window.empty());
  std::string geometry = xdo.run({"getwindowgeometry", QString::fromStdString(window)});
  EXPECT_NE(geometry.find("Position: 216,93"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 491x388"), std::string::npos) << geometry;

  xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
  // Screen coordinates: with the window at 216,93 and 491x388 in size, the click lands 84,107
  // inside it.
  xdo.run({"mousemove", "300", "200", "click", "1"});
  xdo.run({"type", "typed"});
  xdo.run({"key", "Return"});
  xdo.run({"type", "more"});
  EXPECT_EQ(link->command("?GetActiveFormContents"), "typed\r\nmore");

  closeRequest(window);
  answerBox("Escape");  // Cancel
  // The first box must be gone before the next close request, or answerBox could find the old one
  // and send its key there.
  EXPECT_TRUE(pel::test::waitFor([&] { return xdo.visibleWindow("^Document Changed$").empty(); }))
      << "the question goes";
  EXPECT_TRUE(editor->running());
  closeRequest(window);
  answerBox("n");  // No: the window closes, and with it the editor
  EXPECT_TRUE(editor->waitForEnd(5000));
  EXPECT_EQ(editor->exitCode(), 0);

  QFile log(QString::fromStdString(work + "/ui.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Trimming drops the final line end, which would otherwise give an empty extra element. Two
  // lines then mean one logged box per close request: 2 for Cancel, then 7 for No.
  QList<QByteArray> lines = log.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains("\"answer\":2")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].contains("\"answer\":7")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("\"title\":\"Document Changed\",")) << lines[1].toStdString();
}

}  // namespace
