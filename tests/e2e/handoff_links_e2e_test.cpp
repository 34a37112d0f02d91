// The hand-off files are never written through a link. The editor's current
// folder is one another user may write; that user (nobody, through setpriv)
// links file2.tmp or file1.tmp to a file of the editor's user, or to a name
// where such a file would be made. A close request of an editor window
// (file2.tmp, under Xvfb) and save's closing steps (file1.tmp) then fail with
// a clear message, and the other file is neither emptied nor made. Run as
// root only: the test runs a command as a second user.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "dde/server.h"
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

namespace fs = std::filesystem;

using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

constexpr int kGuardMs = 20000;

// How the other user links the hand-off file.
struct Row {
  const char* name;
  const char* target;  // the link's target, relative to the shared folder
};
const Row kRows[] = {
    {"a link to the user's own file", "../private/notes.txt"},
    {"a link to where the user's file would be made", "../private/made.txt"},
};

class HandOffLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root, to run a command as a second user";
    setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) GTEST_SKIP() << "skipped: setpriv is not installed";
    ASSERT_TRUE(bus.ok()) << bus.error();
    shared = root.folder() + "/shared";
    privateFolder = root.folder() + "/private";
    root.makeFolder(shared);
    root.makeFolder(privateFolder);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    writeFile(privateFolder + "/notes.txt", "the user's own notes");
    ASSERT_EQ(::chmod((privateFolder + "/notes.txt").c_str(), 0600), 0);
    logPath = root.folder() + "/ui.log";
    writeFile(root.folder() + "/answers", "");
    env = pel::test::ProgramEnv(root)
              .bus(bus.address())
              .uiLog(logPath)
              .uiScript(root.folder() + "/answers")
              .without({"PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS"});
  }

  // The other user makes `name` in the shared folder a symbolic link.
  void otherUserLinks(const std::string& name, const std::string& target) {
    ::unlink((shared + "/" + name).c_str());
    QProcess p;
    p.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "ln", "-s",
                      QString::fromStdString(target), QString::fromStdString(shared + "/" + name)});
    ASSERT_TRUE(p.waitForFinished(kGuardMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat((shared + "/" + name).c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(st.st_uid, 65534u);
  }
  // Nothing of the user's was touched.
  void expectPrivateFolderUntouched(const std::string& row) {
    EXPECT_EQ(readFile(privateFolder + "/notes.txt"), "the user's own notes") << row;
    EXPECT_FALSE(fs::exists(privateFolder + "/made.txt")) << row;
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  QString setpriv;
  std::string shared;
  std::string privateFolder;
  std::string logPath;
  QProcessEnvironment env;
};

// The command topic of an editor that holds the nudge until the test lets
// it go, so that save is still waiting when its timer ticks.
class HeldEditor : public pel::dde::ItemSource {
 public:
  std::optional<QString> requestItem(const QString&) override { return QString(); }
  bool pokeItem(const QString&, const QString&) override {
    m_release.tryAcquire(1, kGuardMs);
    return true;
  }
  void release() { m_release.release(); }

 private:
  QSemaphore m_release;
};

TEST_F(HandOffLinks, SavesClosingStepsNeverWriteFile1ThroughALink) {
  HeldEditor items;
  pel::test::StandInEditorThread editor(bus.address(), items);
  ASSERT_TRUE(editor.ok());
  for (const Row& r : kRows) {
    otherUserLinks("file1.tmp", r.target);
    // The user's own file2.tmp names a file for the clipboard's text: the tick
    // writes it and goes to the closing steps.
    writeFile(shared + "/file2.tmp", "Z:" + shared + "/handed.txt");
    fs::remove(logPath);
    pel::test::TestProcess save;
    ASSERT_TRUE(save.start(pel::test::medium("save.exe"), {}, shared, pel::test::ProgramEnv(env).offscreen()));
    EXPECT_TRUE(save.ended()) << r.name << ": the tick ends save while it waits";
    items.release();
    EXPECT_EQ(pel::test::loggedBoxes(logPath),
              (std::vector<pel::test::LoggedBox>{{"save", "Run-time error '75':\r\n\r\nPath/File access error", 0}}))
        << r.name;
    expectPrivateFolderUntouched(r.name);
  }
}

TEST_F(HandOffLinks, AnEditorsCloseRequestNeverWritesFile2ThroughALink) {
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "skipped: Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    fs::remove(logPath);
    pel::test::TestProcess editor;
    ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {}, shared,
                             pel::test::ProgramEnv(env).display(x.display())));
    const std::string window = xdo.windowNamed("^--UNTITLED--$");
    ASSERT_FALSE(window.empty());
    otherUserLinks("file2.tmp", r.target);
    const auto boxShown = [&] { return !pel::test::loggedBoxes(logPath).empty(); };
    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
    ASSERT_TRUE(waitFor(boxShown)) << "the close request is answered with the message";
    const std::vector<pel::test::LoggedBox> boxes = pel::test::loggedBoxes(logPath);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Pelmora");
    EXPECT_TRUE(boxes[0].text.starts_with("Pelmora could not write file2.tmp in ")) << boxes[0].text;
    EXPECT_TRUE(boxes[0].text.ends_with("(Path/File access error).")) << boxes[0].text;
    EXPECT_TRUE(editor.ended()) << "the unchanged window closes after the message, and the editor with it";
    expectPrivateFolderUntouched(r.name);
  }
}

}  // namespace
