// A changed window whose close request cannot write file2.tmp still closes as
// ever. The editor runs as a second user (a uid of no account, through
// setpriv) in a folder where root, the other user here, has planted a link as
// file2.tmp, left a file2.tmp of its own, or kept the folder to itself. Each
// close says that file2.tmp could not be written, then asks "Document
// Changed": Cancel keeps the window, No closes it, Yes saves it (through the
// link, with no file2.tmp) and closes it. Run as root only, under Xvfb.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_app.h"
#include "file_bytes.h"
#include "program_env.h"
#include "programs.h"
#include "second_user.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"
#include "xdo.h"

namespace {

namespace fs = std::filesystem;
using pel::test::LoggedBox;
using pel::test::loggedBoxes;
using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

enum class Planted { Link, OthersFile, ClosedFolder };
enum class Then { No, Yes };

struct Row {
  const char* name;
  Planted planted;
  Then then;
  const char* reason;  // of the editor's message
};
const Row kRows[] = {
    {"a link planted as file2.tmp", Planted::Link, Then::No, "(Path/File access error)."},
    {"another user's file2.tmp", Planted::OthersFile, Then::Yes, "(Permission denied)."},
    {"a folder the user cannot write", Planted::ClosedFolder, Then::No, "(Permission denied)."},
};

void ownedBy(const std::string& path, const pel::test::TestUser& user) {
  ASSERT_EQ(::chown(path.c_str(), user.uid(), user.gid()), 0) << path;
}

TEST(File2Unwritable, AChangedWindowSaysSoAndClosesAsEver) {
  pel::test::coreApp();
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root, to run the editor as a second user";
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) GTEST_SKIP() << "skipped: setpriv is not installed";
  pel::test::XServer x;
  if (!x.ok()) GTEST_SKIP() << "skipped: Xvfb is not installed";
  pel::test::Xdo xdo(x.display());
  pel::test::TempRoot root;
  ASSERT_EQ(::chmod(root.folder().c_str(), 0755), 0);
  pel::test::TestUser user;
  ASSERT_TRUE(user.ok()) << "no uid is free of an account and a group";
  pel::test::SharedBus bus(root.folder(), user);
  ASSERT_TRUE(bus.ok());

  // The suite's programs where the user may reach them: the editor starts
  // save.exe from its own folder, and the build tree may lie in a folder of
  // root's alone (a checkout made with mktemp -d).
  const std::string programs = root.folder() + "/medium";
  fs::copy(PEL_MEDIUM_DIR, programs, fs::copy_options::recursive);

  // The user's own folder: the machine root, the answers, the document.
  const std::string home = root.folder() + "/home";
  fs::create_directories(home + "/root");
  for (const char* p : {"", "/root"}) ownedBy(home + p, user);
  const std::string log = home + "/ui.log", script = home + "/answers", doc = home + "/notes.txt";
  QProcessEnvironment env = pel::test::ProgramEnv(root)
                                .bus(bus.address().toStdString())
                                .display(x.display())
                                .uiLog(log)
                                .uiScript(script)
                                .without({"XDG_RUNTIME_DIR", "PELMORA_LINK_TIMEOUT_MS", "PELMORA_DDE_Pelhost"});
  env.insert("PELMORA_ROOT", QString::fromStdString(home + "/root"));
  ASSERT_TRUE(user.giveHome(home, env));
  env.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));

  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    // Root's folder, as the other user leaves it.
    const std::string folder = root.folder() + "/shared";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), r.planted == Planted::ClosedFolder ? 0755 : 01777), 0);
    const std::string file2 = folder + "/file2.tmp";
    if (r.planted == Planted::Link) fs::create_symlink(doc, file2);
    // Left by the other user's own close request.
    if (r.planted == Planted::OthersFile) writeFile(file2, "\r\n");
    const std::string planted = r.planted == Planted::OthersFile ? readFile(file2) : "";

    for (const char* p : {log.c_str(), script.c_str()}) {
      writeFile(p, "");
      ownedBy(p, user);
    }
    writeFile(doc, "abc");
    ownedBy(doc, user);
    // OK to the message and Cancel; then OK and the row's answer.
    pel::test::writeUiScript(script, {"1", "2", "1", r.then == Then::Yes ? "6" : "7"});

    pel::test::TestProcess editor;
    ASSERT_TRUE(editor.start(setpriv.toStdString(),
                             user.as({QString::fromStdString(programs + "/pelhost.exe"),
                                      QString::fromStdString("Z:" + doc)}),
                             folder, env));
    const std::string window = xdo.windowNamed("notes\\.txt$");
    ASSERT_FALSE(window.empty());
    const auto asked = [&](std::size_t n) {
      return waitFor([&] { return loggedBoxes(log).size() == n; });
    };
    // The message and the question, from box `from` on; `more` boxes after
    // them.
    const auto expectAsked = [&](std::size_t from, std::size_t more = 0) {
      const std::vector<LoggedBox> boxes = loggedBoxes(log);
      ASSERT_EQ(boxes.size(), from + 2 + more) << boxes.back();
      EXPECT_EQ(boxes[from].title, "Pelmora");
      EXPECT_TRUE(boxes[from].text.starts_with("Pelmora could not write file2.tmp in ")) << boxes[from].text;
      EXPECT_TRUE(boxes[from].text.ends_with(r.reason)) << boxes[from].text;
      EXPECT_EQ(boxes[from + 1].title, "Document Changed");
    };

    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
    ASSERT_TRUE(asked(2)) << "the message, then the question";
    expectAsked(0);
    EXPECT_TRUE(editor.running()) << "Cancel keeps the window";

    ASSERT_TRUE(xdo.closeRequest(QString::fromStdString(window)));
    ASSERT_TRUE(editor.ended()) << "the window closes, and the editor with it";
    // After a Yes, the editor closes the saved window itself, and that close
    // request says once more that file2.tmp could not be written.
    expectAsked(2, r.then == Then::Yes ? 1 : 0);
    if (r.then == Then::Yes) {
      EXPECT_EQ(loggedBoxes(log).back(), loggedBoxes(log).front());
    }
    EXPECT_EQ(readFile(doc), r.then == Then::Yes ? "abc\r\n" : "abc") << "Yes saves through the link";
    // What the other user left is as it was.
    if (r.planted == Planted::Link) {
      EXPECT_TRUE(fs::is_symlink(file2));
    }
    if (r.planted == Planted::OthersFile) {
      EXPECT_EQ(readFile(file2), planted);
    }
    if (r.planted == Planted::ClosedFolder) {
      EXPECT_FALSE(fs::exists(file2));
    }
  }
}

}  // namespace
