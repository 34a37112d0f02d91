/*
 * Runs a cupsd of the test's own out of a fresh folder under /tmp and drives it with the CUPS
 * command-line tools. The constructor goes step by step: a failing step leaves its message in
 * m_error and returns with m_ok still false, and m_ok turns true once the socket has accepted a
 * connection. The later calls start their tools through client(), which points them at that
 * socket, so they need a server whose ok() holds. The destructor ends the daemon before it removes
 * the folder the daemon works in.
 */
#include "print_server.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <cstdlib>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "programs.h"
#include "test_process.h"
#include "wait_for.h"

namespace pel::test {
namespace {

bool writeText(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.data(), qint64(text.size())) ==
                                                                    qint64(text.size());
}

// A port of the loopback that nothing holds now. Should another process take
// it before cupsd does, cupsd still serves its socket, which is what the
// clients use.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `a` is still 0 here, which lets the kernel choose a free one; getsockname then
  // reads back which it was. A result of 0 means that none was found.
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

bool accepts(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Copies at most one byte less than sun_path holds, so the zero left by a{} still ends the path.
  socketPath.copy(a.sun_path, sizeof a.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PrintServer::PrintServer() {
  const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
  if (cupsd.isEmpty() || QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}).isEmpty()) {
    m_error = "cupsd or lpadmin is missing (Debian packages cups, cups-client)";
    return;
  }
  char name[] = "/tmp/pelmora-cups-XXXXXX";
  if (::mkdtemp(name) == nullptr) {
    m_error = "no folder for the print server";
    return;
  }
  // Set only once the folder exists: the destructor takes an empty m_folder to mean that there is
  // nothing to remove.
  m_folder = name;
  // The filters run as another user (lp, when the server runs as root): they
  // must reach the spool and the printers' descriptions.
  ::chmod(name, 0755);
  for (const char* sub : {"etc", "spool", "cache", "run", "out"}) QDir().mkpath(QString::fromStdString(m_folder + "/" + sub));

  // Run without root, cupsd is told to use this process's own user and group. SystemGroup names
  // the group whose members may administer the server, which lpadmin and cupsreject need.
  std::string user;
  if (::geteuid() != 0) {
    const passwd* pw = ::getpwuid(::geteuid());
    const group* gr = ::getgrgid(::getegid());
    if (pw != nullptr && gr != nullptr) {
      user = std::string("User ") + pw->pw_name + "\nGroup " + gr->gr_name + "\nSystemGroup " + gr->gr_name + "\n";
    }
  } else {
    user = "SystemGroup root\n";
  }
  const std::string f = m_folder;
  const int port = freePort();
  // FileDevice Yes is what lets addPrinter() use a file: address as the printer's device. When
  // freePort() gave 0, the loopback Listen line is left out and the socket serves alone.
  const bool written =
      writeText(f + "/etc/cupsd.conf", "Listen " + f + "/run/cups.sock\n" +
                                           (port > 0 ? "Listen 127.0.0.1:" + std::to_string(port) + "\n" : "") +
                                           "LogLevel warn\nWebInterface No\nBrowsing No\n"
                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n") &&
      writeText(f + "/etc/cups-files.conf",
                "FileDevice Yes\nServerRoot " + f + "/etc\nRequestRoot " + f + "/spool\nCacheDir " + f +
                    "/cache\nStateDir " + f + "/run\nTempDir " + f + "/spool\nServerBin /usr/lib/cups\n"
                    "DataDir /usr/share/cups\nErrorLog " + f + "/error_log\nAccessLog " + f + "/access_log\nPageLog " + f +
                    "/page_log\n" + user);
  if (!written) {
    m_error = "the print server's configuration could not be written";
    return;
  }
  m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // With -f cupsd stays in the foreground, so m_daemon remains the server's own process, to be
  // watched here and ended by the destructor.
  m_daemon.start(cupsd, {"-f", "-c", QString::fromStdString(f + "/etc/cupsd.conf"), "-s",
                         QString::fromStdString(f + "/etc/cups-files.conf")});
  if (!m_daemon.waitForStarted(TestProcess::kGuardMs)) {
    m_error = "cupsd did not start";
    return;
  }
  const std::string sock = socket().toStdString();
  // The wait also ends when the daemon exits, so a rejected configuration fails at once and not
  // after the full wait. The second accepts() tells the two outcomes apart.
  if (!waitFor([&] { return accepts(sock) || m_daemon.state() == QProcess::NotRunning; }) || !accepts(sock)) {
    m_error = "cupsd does not listen on " + sock;
    return;
  }
  m_ok = true;
}

PrintServer::~PrintServer() {
  if (m_daemon.state() != QProcess::NotRunning) {
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(TestProcess::kGuardMs)) {
      m_daemon.kill();
      m_daemon.waitForFinished();
    }
  }
  if (!m_folder.empty()) QDir(QString::fromStdString(m_folder)).removeRecursively();
}

std::string PrintServer::client(const QString& program, const QStringList& args, int* exitCode) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CUPS_SERVER", socket());
  return run(program, args, env, TestProcess::kGuardMs, exitCode);
}

bool PrintServer::addPrinter(const std::string& name) {
  int code = -1;
  // The place of -E matters: after -p it enables the printer and lets it accept jobs, while before
  // it lpadmin would read it as a request for encryption.
  client("lpadmin", {"-p", QString::fromStdString(name), "-E", "-v",
                     QString::fromStdString("file://" + output(name)), "-P",
                     QStringLiteral(PEL_SOURCE_DIR "/tests/support/print_server.ppd")},
         &code);
  return code == 0;
}

bool PrintServer::setDefault(const std::string& name) {
  int code = -1;
  client("lpadmin", {"-d", QString::fromStdString(name)}, &code);
  return code == 0;
}

bool PrintServer::reject(const std::string& name) {
  int code = -1;
  client("cupsreject", {QString::fromStdString(name)}, &code);
  return code == 0;
}

int PrintServer::jobs(const std::string& name, const char* which) const {
  const std::string listed = client("lpstat", {"-W", which, "-o", QString::fromStdString(name)});
  int n = 0;
  // lpstat prints a line for each job, so two jobs give two newlines and n is 2; no output gives
  // 0.
  for (char c : listed) n += c == '\n';
  return n;
}

bool PrintServer::waitForCompletedJobs(const std::string& name, int count) const {
  // The count runs from the server's start, not from this call: after one finished job, waiting
  // for the next means passing 2.
  return waitFor([&] { return jobs(name, "completed") >= count; });
}

std::string PrintServer::pagesText(const std::string& name) const {
  return client("pdftotext", {QString::fromStdString(output(name)), "-"});
}

std::string PrintServer::pagesFonts(const std::string& name) const {
  return client("pdffonts", {QString::fromStdString(output(name))});
}

}  // namespace pel::test
