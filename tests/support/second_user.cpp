#include "second_user.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_bytes.h"

namespace pel::test {
namespace {

// A generous guard against a hung tool; no result depends on it.
constexpr int kGuardMs = 20000;

// Ids from 30000 to 59999: below "nobody" (65534), so that a user namespace
// of the usual 65536 ids maps them too. Each test process starts looking at a
// place of its own among them, so that tests side by side take ids of their
// own.
constexpr unsigned kFirstId = 30000;
constexpr unsigned kIds = 30000;

bool unclaimed(unsigned id) {
  return ::getpwuid(static_cast<uid_t>(id)) == nullptr && ::getgrgid(static_cast<gid_t>(id)) == nullptr;
}

}  // namespace

TestUser::TestUser() {
  const unsigned start = static_cast<unsigned>(::getpid()) % kIds;
  for (unsigned n = 0; n < kIds; ++n) {
    const unsigned id = kFirstId + (start + n) % kIds;
    if (!unclaimed(id)) continue;
    m_uid = static_cast<uid_t>(id);
    m_gid = static_cast<gid_t>(id);
    m_found = true;
    return;
  }
}

QStringList TestUser::as(const QStringList& args) const {
  // "--" ends setpriv's own options, so those in args reach the command. Uid 1001 and gid 100 give
  // --reuid=1001 --regid=100 --clear-groups -- and then args.
  return QStringList{QString("--reuid=%1").arg(m_uid), QString("--regid=%1").arg(m_gid), "--clear-groups", "--"} +
         args;
}

bool TestUser::giveHome(const std::string& folder, QProcessEnvironment& env) const {
  const std::string runtime = folder + "/runtime";
  for (const std::string& f : {folder, runtime}) {
    if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::chown(f.c_str(), m_uid, m_gid) != 0) return false;
  }
  if (::chmod(runtime.c_str(), 0700) != 0) return false;
  env.insert("HOME", QString::fromStdString(folder));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  return true;
}

SharedBus::SharedBus(const std::string& folder, const TestUser& user) {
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
  // The daemon lets in only users it can look up (it asks for their groups):
  // it alone sees the machine's accounts and one for the second user, in a
  // mount namespace of its own. There a folder of its own lies over /etc
  // itself: it holds that list of accounts as "passwd", and for every other
  // name of /etc a link into the machine's /etc, which is shown to it beside.
  // Laying the list over the file /etc/passwd would not hold: whatever
  // replaces that file by a rename (useradd, userdel, vipw) takes the mount
  // away from under the daemon, and it no longer knows the second user. The
  // folder /etc itself is never renamed. The machine's files stay as they
  // are, and the view goes with the daemon.
  const std::string view = folder + "/bus-etc";
  const std::string machine = folder + "/bus-machine-etc";
  for (const std::string& f : {view, machine}) {
    if (::mkdir(f.c_str(), 0755) != 0 && errno != EEXIST) return;
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/etc", error)) {
    const std::string name = entry.path().filename().string();
    if (name == "passwd") continue;
    if (::symlink((machine + "/" + name).c_str(), (view + "/" + name).c_str()) != 0 && errno != EEXIST) return;
  }
  if (error) return;
  writeFile(view + "/passwd", readFile("/etc/passwd") + "pelmora-second:x:" + std::to_string(user.uid()) + ":" +
                                  std::to_string(user.gid()) + "::/nonexistent:/usr/sbin/nologin\n");
  m_daemon.setChildProcessModifier([view, machine] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("/etc", machine.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        ::mount(view.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(127);
    }
  });
  m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
  m_daemon.setStandardErrorFile(QProcess::nullDevice());
  m_daemon.start();
  if (!m_daemon.waitForStarted(kGuardMs)) return;
  while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(kGuardMs)) {
  }
  m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  if (m_address.isEmpty()) return;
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
