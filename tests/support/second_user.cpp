/*
 * Sets up what a test with two users needs: a temporary account, made and removed with the
 * system's tools, and a dbus-daemon whose socket both accounts can open. Failures are not raised
 * but show in ok(), which a test must ask before it uses uid(), as() or address().
 */
#include "second_user.h"

#include <QProcessEnvironment>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"

namespace pel::test {
namespace {

// A generous guard against a hung tool; no result depends on it.
constexpr int kGuardMs = 20000;

// The first argument is the program, so the list must not be empty. A tool that is missing,
// crashes or hangs gives -1.
int runQuiet(const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  p.start(args.first(), args.mid(1));
  if (!p.waitForFinished(kGuardMs)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// The process id keeps test runs going on at the same time apart: process 4321 adds
// pelmora-test-4321.
TestUser::TestUser() : m_name("pelmora-test-" + std::to_string(::getpid())) {
  // Returning with m_made false also keeps the destructor from deleting an account of that name
  // that was there before.
  if (runQuiet({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", QString::fromStdString(m_name)}) != 0) return;
  if (const passwd* pw = ::getpwnam(m_name.c_str())) {
    m_uid = pw->pw_uid;
    m_gid = pw->pw_gid;
    m_made = true;
  }
}

TestUser::~TestUser() {
  if (m_made) runQuiet({"userdel", QString::fromStdString(m_name)});
}

QStringList TestUser::as(const QStringList& args) const {
  // "--" ends setpriv's own options, so those in args reach the command. Uid 1001 and gid 100 give
  // --reuid=1001 --regid=100 --clear-groups -- and then args.
  return QStringList{QString("--reuid=%1").arg(m_uid), QString("--regid=%1").arg(m_gid), "--clear-groups", "--"} +
         args;
}

SharedBus::SharedBus(const std::string& folder) {
  const std::string socket = folder + "/bus";
  const std::string config = folder + "/bus.conf";
  writeFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:path=" + socket + "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
  m_daemon.setProgram("dbus-daemon");
  m_daemon.setArguments({"--config-file=" + QString::fromStdString(config), "--nofork", "--nopidfile",
                         "--print-address=1"});
  m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
  m_daemon.setStandardErrorFile(QProcess::nullDevice());
  m_daemon.start();
  if (!m_daemon.waitForStarted(kGuardMs)) return;
  // The address may arrive in pieces, so this waits for a whole line, or until the daemon ends or
  // stays silent for kGuardMs.
  while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(kGuardMs)) {
  }
  m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  // The socket is made with the daemon's umask; the other user must be able
  // to connect to it.
  ::chmod(socket.c_str(), 0666);
}

SharedBus::~SharedBus() {
  m_daemon.terminate();
  if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
  m_daemon.waitForFinished(5000);
}

}  // namespace pel::test
