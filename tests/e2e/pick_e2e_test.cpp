// pelpick, the Open window, as a process under Xvfb, driven by keys and clicks
// as a person makes them: its place and size, what its Ok sends over the
// command link (to a stand-in editor in this process that records every call,
// or to the real editor), the ways out that send nothing, and the editor it
// starts when no editor answers.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "desk.h"
#include "dde/server.h"
#include "editor_link.h"
#include "programs.h"
#include "standin_editor.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

// Generous guards against a hung program; no result depends on them.
constexpr int kGuardMs = 15000;

// The editor's topic as a stand-in that records every call it gets. It
// answers, refuses (no such item: the client's 285) or never answers (286).
class StandInEditor : public pel::dde::ItemSource {
 public:
  enum class Answer { Accept, Refuse, Never };
  explicit StandInEditor(Answer answer = Answer::Accept) : m_answer(answer) {}

  std::optional<QString> requestItem(const QString& item) override {
    record("request " + item.toStdString());
    if (m_answer == Answer::Never) waitForRelease();
    if (m_answer != Answer::Accept) return std::nullopt;
    return QString();
  }
  bool pokeItem(const QString& item, const QString& data) override {
    record("poke " + item.toStdString() + " " + data.toStdString());
    if (m_answer == Answer::Never) waitForRelease();
    return m_answer == Answer::Accept;
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
  }
  // Lets a call that is never answered return, so that the server can end.
  void release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_wake.notify_all();
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
  }
  void waitForRelease() {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_released; });
  }

  Answer m_answer;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_released = false;
  std::vector<std::string> m_calls;
};

// The shared stand-in editor's thread, which first lets go a call the
// stand-in never answers, so that the thread's event loop can end.
class StandInThread : public pel::test::StandInEditorThread {
 public:
  StandInThread(const std::string& address, StandInEditor& items) : StandInEditorThread(address, items), m_items(items) {}
  ~StandInThread() override { m_items.release(); }

 private:
  StandInEditor& m_items;
};

// One row's actions: xdotool commands, "%W" standing for the Open window, or
// "close" for the window system's close request.
using Actions = std::vector<QStringList>;

QStringList keys(const QString& spaced) { return QStringList{"key"} + spaced.split(' '); }

// The Open window at 69,34 (1035 x 510 twips): the Ok and Cancel buttons
// across the top 41 pixels, the file list from 40 pixels down.
QStringList clickAt(int x, int y, int times = 1) {
  return {"mousemove", "--window", "%W", QString::number(x), QString::number(y),
          "click",     "--repeat", QString::number(times), "1"};
}

// A machine root with C:\A.TXT, C:\DOCS (A.TXT, B.TXT, LETTERS\DEAR.TXT),
// C:\MY DOCS\A.TXT, D: [DISK] with PLAN.TXT, and E:, a drive without a medium;
// a private bus, a display, and a work folder for the logs.
class PickOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    link = std::make_unique<pel::test::EditorLink>(desk.bus().address());
    ASSERT_TRUE(link->connected());

    for (const char* f : {"drive_c/A.TXT", "drive_c/DOCS/A.TXT", "drive_c/DOCS/B.TXT", "drive_c/DOCS/LETTERS/DEAR.TXT",
                          "drive_c/MY DOCS/A.TXT", "disk_d/PLAN.TXT"}) {
      root.writeFile(root.host(f), "text\r\n");
    }
    root.addDrive('D', root.host("disk_d"));
    root.writeFile(root.host("dosdevices/d:.label"), "DISK\n");
    root.addDrive('E', root.host("no_medium"));
    std::ofstream(work + "/answers").flush();

    // A message box takes its default button without showing, and every box
    // leaves a line in the log.
    env = desk.env().uiScript(work + "/answers");
  }
  void TearDown() override {
    editor.reset();
    link.reset();
  }

  // pelpick from the install medium, or from `program` (a host path).
  std::unique_ptr<pel::test::TestProcess> startPick(const std::string& folder, const std::string& program = {}) {
    auto p = std::make_unique<pel::test::TestProcess>();
    EXPECT_TRUE(p->start(program.empty() ? pel::test::medium("pelpick.exe") : program, {}, root.host(folder), env));
    return p;
  }
  bool ended(pel::test::TestProcess& p) { return p.ended(kGuardMs); }

  QString windowNamed(const QString& name) { return QString::fromStdString(xdo.windowNamed(name, kGuardMs / 100)); }
  // Waits for the Open window, gives it the focus and acts on it.
  void act(const Actions& actions) {
    QString window = windowNamed("^Open$");
    ASSERT_FALSE(window.isEmpty()) << "the Open window is shown";
    xdo.run({"windowfocus", "--sync", window});
    for (QStringList a : actions) {
      if (a == QStringList{"close"}) {
        EXPECT_TRUE(xdo.closeRequestUntilGone(window)) << "the Open window closes on the close request";
        continue;
      }
      a.replaceInStrings("%W", window);
      xdo.run(a);
    }
  }

  // Every modal box the programs showed, as JSON lines.
  std::vector<QJsonObject> boxes() { return pel::test::uiLogLines(work + "/ui.log"); }

  // The log as it is, for failure messages.
  std::string log() { return root.readFile(work + "/ui.log"); }

  // A folder of the test's own with a copy of pelpick and, when asked, a
  // stand-in pelhost.exe beside it that writes the window style it was given
  // and each of its arguments in brackets to "pelhost.args". The program
  // search looks in pelpick's own folder first.
  std::string pickAlone(bool withEditor) {
    const std::string folder = root.folder() + "/medium";
    root.makeFolder(folder);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("pelpick.exe")),
                            QString::fromStdString(folder + "/pelpick.exe")));
    if (withEditor) {
      const std::string record = folder + "/pelhost.args";
      root.writeFile(folder + "/pelhost.exe",
                     "#!/bin/sh\n"
                     "{ printf 'style %s\\n' \"$PELMORA_SHOW\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                         record + ".new' && mv '" + record + ".new' '" + record + "'\n");
      ::chmod((folder + "/pelhost.exe").c_str(), 0755);
    }
    return folder;
  }
  // What the stand-in editor wrote, once it has written it.
  std::string startedEditorsRecord(const std::string& folder) {
    const std::string record = folder + "/pelhost.args";
    for (int i = 0; i < kGuardMs / 50 && !QFile::exists(QString::fromStdString(record)); ++i) QThread::msleep(50);
    return root.readFile(record);
  }

  // The real editor, and the client exchange the command programs make:
  // nudge, command, reply.
  void startEditor() {
    editor = std::make_unique<pel::test::Program>("pelhost.exe", QStringList{}, work, env);
  }
  // Polls "?GetFileName" until it is `wanted`; the last reply.
  std::string waitForName(const std::string& wanted) {
    return link->waitForName([&](const std::string& n) { return n == wanted; });
  }
  // A command poked while the editor's splash shows (its first 4 s) takes the
  // place of its first window: wait for the window, which shows as the splash
  // ends.
  void waitForFirstWindow() {
    ASSERT_EQ(link->waitForFirstWindow([&] { return !xdo.visibleWindow("^--UNTITLED--$").empty(); }), "--UNTITLED--");
    nextSecond();
  }
  // Windows stamped in the same second tie, and the older one counts as the
  // most recent: a window opened next must come in a later second.
  static void nextSecond() { pel::test::waitForNextSecond(); }

  pel::test::Desk desk;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  std::unique_ptr<pel::test::EditorLink> link;
  QProcessEnvironment env;
  std::unique_ptr<pel::test::Program> editor;
};

TEST_F(PickOnDisplay, WindowStandsAtItsPlaceWithItsSize) {
  auto pick = startPick("drive_c/DOCS");
  QString window = windowNamed("^Open$");
  ASSERT_FALSE(window.isEmpty());
  std::string geometry = xdo.run({"getwindowgeometry", window});
  // 1035, 510 twips; an inside of 2895 x 5595 twips; 15 twips a pixel.
  EXPECT_NE(geometry.find("Position: 69,34"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 193x373"), std::string::npos) << geometry;
  act({keys("Escape")});
  EXPECT_TRUE(ended(*pick));
}

TEST_F(PickOnDisplay, OkSendsTheFolderTheSeparatorAndTheFile) {
  StandInEditor items;
  StandInThread server(bus.address(), items);
  ASSERT_TRUE(server.ok());
  struct Row {
    const char* name;
    const char* folder;  // where pelpick starts, below the root
    Actions actions;
    const char* sent;
  };
  const Row rows[] = {
      {"a file in a root folder: no second backslash", "drive_c", {keys("Home Return")}, "C:\\A.TXT"},
      {"a file in a folder", "drive_c/DOCS", {keys("Home Return")}, "C:\\DOCS\\A.TXT"},
      {"no file chosen: the folder and its backslash", "drive_c/DOCS", {keys("Return")}, "C:\\DOCS\\"},
      {"a folder with a blank", "drive_c/MY DOCS", {keys("Home Return")}, "C:\\MY DOCS\\A.TXT"},
      {"Enter on the Ok button (Tab: files, folders, drives, Ok)",
       "drive_c/DOCS",
       {keys("End Tab Tab Tab Return")},
       "C:\\DOCS\\B.TXT"},
      {"Enter on the drive list", "drive_c/DOCS", {keys("End Tab Tab Return")}, "C:\\DOCS\\B.TXT"},
      {"Ok's access key", "drive_c/DOCS", {keys("Home alt+o")}, "C:\\DOCS\\A.TXT"},
      {"a click on Ok", "drive_c/DOCS", {keys("End"), clickAt(48, 20)}, "C:\\DOCS\\B.TXT"},
      {"a double-click on a file", "drive_c/DOCS", {clickAt(40, 46, 2)}, "C:\\DOCS\\A.TXT"},
      {"a folder opened in the directory list with Space: the file list follows",
       "drive_c/DOCS",
       {keys("Tab Down space shift+Tab Home Return")},
       "C:\\DOCS\\LETTERS\\DEAR.TXT"},
      {"Enter in the directory list is Ok: the folder selected is not opened",
       "drive_c/DOCS",
       {keys("Tab Down Return")},
       "C:\\DOCS\\"},
      {"a drive with a label chosen in the drive list",
       "drive_c/DOCS",
       {keys("Tab Tab Down shift+Tab shift+Tab Home Return")},
       "D:\\PLAN.TXT"},
      {"a drive without a medium: the lists go back to drive C",
       "disk_d",
       {keys("Tab Tab Down shift+Tab shift+Tab Home Return")},
       "C:\\A.TXT"},
  };
  for (const Row& r : rows) {
    items.clear();
    auto pick = startPick(r.folder);
    act(r.actions);
    ASSERT_TRUE(ended(*pick)) << r.name << ": pelpick ends after the poke";
    EXPECT_EQ(pick->exitCode(), 0) << r.name;
    EXPECT_EQ(items.calls(), std::vector<std::string>{std::string("poke text2 ") + r.sent})
        << r.name << ": the path alone, with no nudge";
    EXPECT_TRUE(boxes().empty()) << r.name << ": no message: " << log();
  }
}

TEST_F(PickOnDisplay, CancelEscapeAndClosingEndWithNothingSent) {
  StandInEditor items;
  StandInThread server(bus.address(), items);
  ASSERT_TRUE(server.ok());
  struct Row {
    const char* name;
    Actions actions;
  };
  const Row rows[] = {
      {"Escape, a file chosen", {keys("Home Escape")}},
      {"Cancel's access key", {keys("alt+c")}},
      {"a click on Cancel", {clickAt(145, 20)}},
      {"Enter on the Cancel button", {keys("Home Tab Tab Tab Tab Return")}},
      {"the window's close request", {keys("Home"), {"close"}}},
  };
  for (const Row& r : rows) {
    items.clear();
    auto pick = startPick("drive_c/DOCS");
    act(r.actions);
    ASSERT_TRUE(ended(*pick)) << r.name;
    EXPECT_FALSE(pick->crashed()) << r.name;
    EXPECT_EQ(pick->exitCode(), 0) << r.name;
    EXPECT_EQ(items.calls(), std::vector<std::string>{}) << r.name;
    EXPECT_TRUE(boxes().empty()) << r.name << ": " << log();
  }
}

TEST_F(PickOnDisplay, WithoutAnEditorItStartsOneWithThePathUnquoted) {
  const std::string folder = pickAlone(true);
  auto pick = startPick("drive_c/MY DOCS", folder + "/pelpick.exe");
  act({keys("Home Return")});
  ASSERT_TRUE(ended(*pick));
  EXPECT_EQ(pick->exitCode(), 0);
  // One argument, the whole path with its blank, no quotes; normal with focus.
  EXPECT_EQ(startedEditorsRecord(folder), "style 1\n[C:\\MY DOCS\\A.TXT]\n");
  EXPECT_TRUE(boxes().empty()) << log();
}

TEST_F(PickOnDisplay, AnEditorThatCannotBeFoundIsReported) {
  const std::string folder = pickAlone(false);
  env.insert("PATH", "/usr/bin:/bin");
  auto pick = startPick("drive_c/MY DOCS", folder + "/pelpick.exe");
  act({keys("Home Return")});
  ASSERT_TRUE(ended(*pick));
  std::vector<QJsonObject> shown = boxes();
  ASSERT_FALSE(shown.empty()) << "a message says why nothing opened";
  EXPECT_EQ(shown[0]["title"].toString(), "pelpick");
  EXPECT_TRUE(shown[0]["text"].toString().contains("C:\\MY DOCS\\A.TXT")) << shown[0]["text"].toString().toStdString();
  EXPECT_TRUE(shown[0]["text"].toString().contains("pelhost.exe")) << shown[0]["text"].toString().toStdString();
}

TEST_F(PickOnDisplay, OtherLinkFailuresEndWithoutAMessageOrAnEditor) {
  struct Row {
    const char* name;
    StandInEditor::Answer answer;
  };
  const Row rows[] = {
      {"a refused poke (285)", StandInEditor::Answer::Refuse},
      {"no answer within the link time-out (286)", StandInEditor::Answer::Never},
  };
  const std::string folder = pickAlone(true);
  env.insert("PELMORA_LINK_TIMEOUT_MS", "300");
  for (const Row& r : rows) {
    StandInEditor items(r.answer);
    StandInThread server(bus.address(), items);
    ASSERT_TRUE(server.ok()) << r.name;
    auto pick = startPick("drive_c/DOCS", folder + "/pelpick.exe");
    act({keys("Home Return")});
    ASSERT_TRUE(ended(*pick)) << r.name;
    EXPECT_EQ(pick->exitCode(), 0) << r.name;
    EXPECT_EQ(items.calls(), std::vector<std::string>{"poke text2 C:\\DOCS\\A.TXT"}) << r.name;
    EXPECT_TRUE(boxes().empty()) << r.name << ": " << log();
    // A started editor writes its record within moments; give it a second.
    QThread::msleep(1000);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/pelhost.args"))) << r.name << ": no editor started";
  }
}

TEST_F(PickOnDisplay, TheRunningEditorOpensTheFileChosenWithReturnOrADoubleClick) {
  startEditor();
  waitForFirstWindow();
  struct Row {
    const char* name;
    Actions actions;
    const char* opened;
  };
  const Row rows[] = {
      {"Return on the last file", {keys("End Return")}, "C:\\DOCS\\B.TXT"},
      {"a double-click on the first file", {clickAt(40, 46, 2)}, "C:\\DOCS\\A.TXT"},
  };
  for (const Row& r : rows) {
    auto pick = startPick("drive_c/DOCS");
    act(r.actions);
    ASSERT_TRUE(ended(*pick)) << r.name;
    EXPECT_EQ(waitForName(r.opened), r.opened) << r.name;
    nextSecond();
  }
  EXPECT_TRUE(editor->running());
}

TEST_F(PickOnDisplay, TheSameFileChosenInTwoRunsOpensOnce) {
  startEditor();
  waitForFirstWindow();
  // No other command may reach the editor between the two runs.
  for (int run = 0; run < 2; ++run) {
    auto pick = startPick("drive_c/DOCS");
    act({keys("Home Return")});
    ASSERT_TRUE(ended(*pick)) << "run " << run;
  }
  ASSERT_EQ(waitForName("C:\\DOCS\\A.TXT"), "C:\\DOCS\\A.TXT");
  // Closing its window (No to "Document Changed") leaves the untitled one as
  // the most recent; a second window of the file would be the most recent
  // instead.
  QString window = windowNamed("^C:\\\\DOCS\\\\A\\.TXT$");
  ASSERT_FALSE(window.isEmpty());
  std::ofstream(work + "/answers") << "7\n";
  ASSERT_TRUE(xdo.closeRequestUntilGone(window)) << log();
  EXPECT_EQ(waitForName("--UNTITLED--"), "--UNTITLED--") << log();
}

}  // namespace
