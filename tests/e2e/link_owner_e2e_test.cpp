// Who owns the editor's name, from end to end (run as root only: the test runs
// a program as a uid of no account and makes a bus both users may use).
// Another user's program that takes org.pelmora.dde.Pelhost first is no editor
// for this user's command programs: `save` (the link without Qt) and
// `pelstore` (the Qt link) report that no editor runs (282), send it nothing
// and write no file; this user's own editor, started after it, waits behind it
// for the name and says so.

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core_app.h"
#include "desk.h"
#include "editor_link.h"
#include "file_bytes.h"
#include "program_env.h"
#include "programs.h"
#include "second_user.h"
#include "temp_root.h"
#include "test_process.h"
#include "ui_log.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;
using pel::test::dos;
using pel::test::readFile;
using pel::test::writeFile;

bool found(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Makes a folder the other user owns.
void folderOf(const std::string& path, const pel::test::TestUser& user) {
  fs::create_directories(path);
  ASSERT_EQ(::chown(path.c_str(), user.uid(), user.gid()), 0);
}

TEST(LinkOwner, ACommandProgramSendsNothingToANameOwnerOfAnotherUser) {
  pel::test::coreApp();
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root, to run a program as a second user";
  for (const char* tool : {"setpriv", "gdbus"}) {
    if (!found(tool)) GTEST_SKIP() << "skipped: " << tool << " is not installed";
  }
  pel::test::TempRoot root;
  pel::test::TestUser user;
  ASSERT_TRUE(user.ok()) << "no uid is free of an account and a group";
  pel::test::SharedBus bus(root.folder(), user);
  ASSERT_TRUE(bus.ok()) << "the shared bus did not start";

  // The victim's files: a private document and the folder its programs run in.
  const std::string work = root.host("work");
  root.makeFolder(work);
  const std::string secret = work + "/secret.txt";
  writeFile(secret, "the victim's own text\r\n");
  ::chmod(secret.c_str(), 0600);
  const std::string log = work + "/ui.log";
  const std::string script = work + "/answers";
  const std::string chosen = work + "/chosen.txt";

  // The other user's program takes the name first: an editor of its own,
  // captioned with the victim's document.
  const std::string theirs = root.folder() + "/other";
  folderOf(theirs, user);
  folderOf(theirs + "/root", user);
  const QProcessEnvironment asOther = pel::test::ProgramEnv(root)
                                          .bus(bus.address().toStdString())
                                          .offscreen()
                                          .without({"PELMORA_UI_SCRIPT", "PELMORA_UI_LOG", "PELMORA_LINK_TIMEOUT_MS",
                                                    "XDG_RUNTIME_DIR"});
  QProcessEnvironment impostorEnv = asOther;
  impostorEnv.insert("PELMORA_ROOT", QString::fromStdString(theirs + "/root"));
  impostorEnv.insert("XDG_DATA_HOME", QString::fromStdString(theirs + "/data"));
  impostorEnv.insert("XDG_CONFIG_HOME", QString::fromStdString(theirs + "/config"));
  ASSERT_TRUE(user.giveHome(theirs, impostorEnv));
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  pel::test::TestProcess impostor;
  ASSERT_TRUE(impostor.start(setpriv.toStdString(),
                             user.as({QString::fromStdString(pel::test::medium("pelhost.exe")),
                                      QString::fromStdString(dos(secret))}),
                             theirs, impostorEnv));
  pel::test::EditorLink link(bus.address().toStdString());
  ASSERT_TRUE(link.connected());
  QString impostorName;
  ASSERT_TRUE(pel::test::waitFor([&] {
    QDBusReply<QString> owner = link.connection().interface()->serviceOwner("org.pelmora.dde.Pelhost");
    if (owner.isValid()) impostorName = owner.value();
    return owner.isValid();
  })) << "the other user's program holds the name";
  QDBusReply<uint> impostorUid = link.connection().interface()->serviceUid(impostorName);
  ASSERT_EQ(impostorUid.value(), user.uid());

  const QProcessEnvironment env = pel::test::ProgramEnv(root)
                                      .bus(bus.address().toStdString())
                                      .offscreen()
                                      .uiScript(script)
                                      .uiLog(log)
                                      .without({"PELMORA_LINK_TIMEOUT_MS", "PELMORA_DDE_Pelhost"});
  struct Row {
    const char* program;
    std::vector<std::string> answers;
    std::string says;
  } rows[] = {
      {"save.exe", {}, "There does not seem to be a document open. If there is, please report the bug and the error #282."},
      {"pelstore.exe", {dos(chosen)}, "What are you saving? Pelmora isn't even open!"},  // the Save dialog's answer
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    pel::test::writeUiScript(script, row.answers);
    pel::test::TestProcess program;
    ASSERT_TRUE(program.start(pel::test::medium(row.program), {}, work, env));
    ASSERT_TRUE(program.ended());
    const std::vector<pel::test::LoggedBox> boxes = pel::test::loggedBoxes(log);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, row.says);
  }
  EXPECT_EQ(readFile(secret), "the victim's own text\r\n") << "nothing written over the victim's file";
  EXPECT_FALSE(fs::exists(chosen)) << "nothing fetched, nothing written";

  // Nothing reached the other user's program: its command box still holds
  // the first command of its start.
  QProcess gdbus;
  gdbus.setProcessEnvironment(impostorEnv);
  gdbus.start(setpriv, user.as({"gdbus", "call", "--address", bus.address(), "--dest", "org.pelmora.dde.Pelhost",
                                "--object-path", "/Form2", "--method", "org.pelmora.dde.Topic.Request", "text2"}));
  ASSERT_TRUE(gdbus.waitForFinished(20000));
  EXPECT_EQ(gdbus.readAllStandardOutput().trimmed().toStdString(), "('?IsFirstTime',)");

  // The victim's own editor waits behind the other program and says so.
  pel::test::writeUiScript(script, {});
  pel::test::TestProcess editor;
  ASSERT_TRUE(editor.start(pel::test::medium("pelhost.exe"), {QString::fromStdString(dos(secret))}, work, env));
  ASSERT_TRUE(pel::test::waitFor([&] {
    const std::vector<pel::test::LoggedBox> boxes = pel::test::loggedBoxes(log);
    return !boxes.empty() && boxes.back().text.starts_with("Another Pelmora editor is already running.");
  })) << "the queued editor tells its user";
  EXPECT_EQ(pel::test::loggedBoxes(log).back().title, "Pelmora");
  EXPECT_TRUE(editor.running());
}

}  // namespace
