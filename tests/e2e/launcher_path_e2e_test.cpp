// The program a Start-menu launcher starts is exactly the install
// directory's, whatever blanks its path holds. The install medium lies in
// "pel medium" inside a folder another user may write; that user (nobody,
// through setpriv) puts a program "pel.exe" beside it, which is what a search
// of the path prefix by prefix would run first. The real setup2 records the
// medium in start.ini; store under, open and blank page (no editor on the
// bus) then start the medium's pelstore.exe, pelpick.exe and pelhost.exe, and
// the other user's program never runs. Run as root only: the test runs a
// command as a second user.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core_app.h"
#include "file_bytes.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "temp_root.h"
#include "wait_for.h"

namespace {

namespace fs = std::filesystem;

using pel::test::readFile;
using pel::test::waitFor;
using pel::test::writeFile;

// Generous guard against a hung program; no result depends on it.
constexpr int kGuardMs = 20000;

struct Launcher {
  const char* file;     // its name in the Start-menu folder
  const char* program;  // what it starts: "pelstore" for pelstore.exe
};
const Launcher All[] = {{"store under.exe", "pelstore"}, {"open.exe", "pelpick"}, {"blank page.exe", "pelhost"}};

// The DOS path of a host path, through drive Z:.
std::string dos(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return "Z:" + hostPath;
}

// A program that, when it runs, leaves a file named after it in `records`.
void recorder(const std::string& path, const std::string& record) {
  writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + record + ".new' && mv '" + record + ".new' '" + record +
                      "'\n");
  ::chmod(path.c_str(), 0755);
}

// Runs a program to its end; its exit status, -1 when it did not end normally.
int runToEnd(const std::string& program, const QStringList& args, const std::string& cwd,
             const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(cwd));
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QString::fromStdString(program), args);
  if (!p.waitForFinished(kGuardMs)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(LauncherPath, AnotherUsersProgramBesideTheInstallDirectoryNeverRuns) {
  pel::test::coreApp();
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root, to run a command as a second user";
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) GTEST_SKIP() << "skipped: setpriv is not installed";
  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();

  const std::string shared = root.folder() + "/shared";  // the other user may write it
  const std::string medium = shared + "/pel medium";
  const std::string records = root.folder() + "/records";  // anyone may write it
  const std::string startMenu = root.host("drive_c/windows/Start Menu/Pelmora");
  for (const std::string& f : {shared, medium, records, startMenu}) root.makeFolder(f);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(records.c_str(), 0777), 0);
  fs::copy_file(pel::test::medium("setup2.exe"), medium + "/setup2.exe");
  for (const Launcher& l : All) {
    fs::copy_file(pel::test::medium(l.file), startMenu + "/" + l.file);
    recorder(medium + "/" + l.program + ".exe", records + "/" + l.program);
  }
  writeFile(root.folder() + "/answers", "");
  const QProcessEnvironment env = pel::test::ProgramEnv(root)
                                      .bus(bus.address())
                                      .offscreen()
                                      .uiLog(root.folder() + "/ui.log")
                                      .uiScript(root.folder() + "/answers")
                                      .without({"DISPLAY", "PELMORA_WINDOWS_DIR", "PELMORA_LINK_TIMEOUT_MS"});

  // setup2 records the medium, blanks and all, as the launchers read it.
  ASSERT_EQ(runToEnd(medium + "/setup2.exe", {}, medium, env), 0);
  ASSERT_EQ(readFile(startMenu + "/start.ini"), dos(fs::canonical(medium).string()));

  // The other user's program at the first prefix of that path.
  const std::string impostor = shared + "/pel.exe";
  QProcess other;
  other.setProcessEnvironment(env);
  other.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/sh", "-c",
                        "printf '#!/bin/sh\\n: > \"$1/impostor ran\"\\n' > \"$0\" && chmod 755 \"$0\"",
                        QString::fromStdString(impostor), QString::fromStdString(records)});
  ASSERT_TRUE(other.waitForFinished(kGuardMs));
  ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(impostor.c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, 65534u) << "the program beside the medium is the other user's";

  for (const Launcher& l : All) {
    SCOPED_TRACE(l.file);
    const std::string record = records + "/" + l.program;
    EXPECT_EQ(runToEnd(startMenu + "/" + l.file, {}, startMenu, env), 0);
    // A launcher starts one program: once the medium's has run, the other
    // user's cannot have.
    ASSERT_TRUE(waitFor([&] { return fs::exists(record); }, kGuardMs)) << "the medium's program ran";
    EXPECT_EQ(readFile(record), medium + "/" + l.program + ".exe\n");
    EXPECT_FALSE(fs::exists(records + "/impostor ran"));
    fs::remove(record);
  }
}

}  // namespace
