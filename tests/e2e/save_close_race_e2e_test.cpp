// A click into another window during a save on close, with real windows,
// real clicks and the real programs: two documents with files, both typed
// into; the user closes the first, answers Yes, and clicks into the second
// before `save` fetches, while it runs, or after its receipt. The first is
// written and closed; the second keeps its text and still asks "Document
// Changed" when it is closed.
//
// The editor runs as a copy beside a `save.exe` that holds the real `save`
// back until the test opens its gate (a FIFO), so that the click is sent
// before `save` begins where the row asks for it. Whichever of the click and
// the fetch the editor handles first, the result must be the same. Windows
// are stamped with the time of day in seconds, and Yes stamps A newer than
// every other window (at most one second past the Yes): the click comes two
// seconds after the Yes at the earliest, so that it makes B the most recent
// window by its stamp.

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "programs.h"
#include "test_process.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

using pel::test::dos;
using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

class SaveCloseRace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desk.ready()) return;
    programs = root.host("programs");
    root.makeFolder(programs);
    log = work + "/ui.log";
    env = desk.env().uiScript(work + "/answers");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(pel::test::medium("pelhost.exe")),
                            QString::fromStdString(programs + "/pelhost.exe")));
    // The editor finds `save.exe` in its own folder first: this one waits at
    // the gate, runs the real one and records how it ended.
    writeFile(programs + "/save.exe", "#!/bin/sh\n"
                                      "read go < '" + gate() + "'\n"
                                      "'" + pel::test::medium("save.exe") + "' \"$@\"\n"
                                      "echo $? > '" + saveEnded() + ".new' && mv '" + saveEnded() + ".new' '" +
                                      saveEnded() + "'\n");
    ASSERT_EQ(::chmod((programs + "/save.exe").c_str(), 0755), 0);
  }

  std::string gate() const { return work + "/gate"; }
  std::string saveEnded() const { return work + "/save-ended"; }

  // Lets the waiting `save` go, once it has started.
  void openGate() {
    int fd = -1;
    ASSERT_TRUE(waitFor([&] { return (fd = ::open(gate().c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << "save was started";
    EXPECT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  }

  std::string windowOf(const std::string& hostPath) {
    return xdo.windowNamed(QString::fromStdString(hostPath.substr(hostPath.rfind('/') + 1) + "$"));
  }
  // Every window opens at the same place, so two clicks within the double-click
  // time would be one double click, which selects a word that the next keys
  // then replace: a click comes only once that time has passed since the last.
  void click(const std::string& window) {
    std::this_thread::sleep_until(lastClick + kDoubleClickMs);
    xdo.run({"mousemove", "--window", QString::fromStdString(window), "60", "60", "click", "1"});
    lastClick = std::chrono::steady_clock::now();
  }
  // Clicks below the window's text (the caret goes to its end) and types.
  void typeInto(const std::string& window, const std::string& text) {
    xdo.run({"windowfocus", "--sync", QString::fromStdString(window)});
    click(window);
    xdo.run({"type", QString::fromStdString(text)});
  }
  std::size_t questions() {
    const std::string l = readFile(log);
    std::size_t n = 0;
    for (std::size_t at = l.find("\"Document Changed\""); at != std::string::npos;
         at = l.find("\"Document Changed\"", at + 1)) {
      ++n;
    }
    return n;
  }
  // Asks every window of that name to close, once, as a window manager would,
  // and waits until the editor has asked its question once more (the answer
  // is logged).
  bool closeRequest(const std::string& hostPath) {
    const QString name = QString::fromStdString(hostPath.substr(hostPath.rfind('/') + 1) + "$");
    const std::size_t before = questions();
    const QString ids = QString::fromStdString(xdo.search({"--name", name}));
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
      if (!xdo.closeRequest(id)) return false;
    }
    return waitFor([&] { return questions() > before; });
  }
  bool windowGone(const std::string& hostPath) {
    const QString name = QString::fromStdString(hostPath.substr(hostPath.rfind('/') + 1) + "$");
    return waitFor([&] { return xdo.search({"--name", name}).empty(); });
  }

  // Longer than the double-click time of Qt's platforms (400 ms by default).
  static constexpr std::chrono::milliseconds kDoubleClickMs{600};
  std::chrono::steady_clock::time_point lastClick;
  pel::test::Desk desk;
  pel::test::TempRoot& root = desk.root();
  const pel::test::PrivateBus& bus = desk.bus();
  const std::string work = desk.work();
  pel::test::Xdo xdo{desk.display()};
  std::string programs;
  std::string log;
  QProcessEnvironment env;
};

TEST_F(SaveCloseRace, AClickIntoAnotherWindowDuringASaveOnCloseNeitherClosesItNorLosesItsText) {
  enum When { BeforeSaveFetches, WhileSaveRuns, AfterSavesReceipt };
  struct Row {
    const char* name;
    When click;
  } rows[] = {
      {"B clicked before save fetches", BeforeSaveFetches},
      {"B clicked as save starts", WhileSaveRuns},
      {"B clicked after save's receipt, before the close timer", AfterSavesReceipt},
  };
  const std::string a = work + "/alpha.txt";
  const std::string b = work + "/beta.txt";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    writeFile(a, "alpha");
    writeFile(b, "beta");
    writeFile(log, "");
    writeFile(work + "/answers", "6\n2\n");  // Yes for A; Cancel for B
    ::unlink(saveEnded().c_str());
    ::unlink(gate().c_str());
    ASSERT_EQ(::mkfifo(gate().c_str(), 0600), 0);

    pel::test::TestProcess editor;
    ASSERT_TRUE(editor.start(programs + "/pelhost.exe", {QString::fromStdString(dos(a))}, work, env));
    pel::test::EditorLink link(bus.address());
    ASSERT_EQ(link.waitForFirstWindow(), dos(a));
    const std::string windowA = windowOf(a);
    ASSERT_FALSE(windowA.empty());
    typeInto(windowA, " one");
    ASSERT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == "alpha one"; })) << "typed into A";
    ASSERT_TRUE(link.openInNewWindow(dos(b)).ok());
    const std::string windowB = windowOf(b);
    ASSERT_FALSE(windowB.empty());
    typeInto(windowB, " two");
    ASSERT_TRUE(waitFor([&] { return link.command("?GetActiveFormContents") == "beta two"; })) << "typed into B";

    ASSERT_TRUE(closeRequest(a)) << "A asks \"Document Changed\"; Yes";
    const std::time_t yes = std::time(nullptr);
    ASSERT_TRUE(waitFor([&] { return std::time(nullptr) >= yes + 2; })) << "a click stamped after A's Yes stamp";
    if (r.click == BeforeSaveFetches) click(windowB);
    openGate();
    if (r.click == WhileSaveRuns) click(windowB);
    if (r.click == AfterSavesReceipt) {
      ASSERT_TRUE(waitFor([&] { return !readFile(saveEnded()).empty(); })) << "save ends";
      click(windowB);
    }

    EXPECT_TRUE(windowGone(a)) << "A is closed";
    ASSERT_TRUE(waitFor([&] { return !readFile(saveEnded()).empty(); })) << "save ends";
    EXPECT_EQ(readFile(saveEnded()), "0\n");
    EXPECT_EQ(readFile(a), "alpha one\r\n") << "save wrote A's text to A's file";
    EXPECT_EQ(readFile(b), "beta") << "B's file is untouched";
    EXPECT_TRUE(editor.running()) << "B is still open";
    EXPECT_EQ(link.command("?GetFileName"), dos(b));
    EXPECT_EQ(link.command("?GetActiveFormContents"), "beta two") << "B keeps its text";
    ASSERT_TRUE(closeRequest(b)) << "closing B asks \"Document Changed\"";
    EXPECT_EQ(questions(), 2u);
    EXPECT_EQ(readFile(log).find("\"program\":\"save\""), std::string::npos) << "save showed nothing";
    EXPECT_EQ(link.command("?GetActiveFormContents"), "beta two") << "Cancel keeps B";
  }
}

}  // namespace
