#include "private_bus.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pel::test {

namespace {

// How long a daemon may take to print its address before the test gives up
// on it; a guard against a hung start, not a measure of anything.
constexpr int kStartGuardMs = 20000;

}  // namespace

PrivateBus::PrivateBus() {
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) m_savedAddress = old;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    m_error = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // The daemon writes its address to fd 3 of its own.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Its notes (as root: that it may not raise its file limit) are noise here.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "dbus-daemon";
  char* argv[] = {program.data(), const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                  const_cast<char*>("--nopidfile"), const_cast<char*>("--print-address=3"), nullptr};
  int rc = posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    m_pid = -1;
    m_error = std::string("dbus-daemon: ") + std::strerror(rc);
    close(fds[0]);
    return;
  }

  std::string line;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, kStartGuardMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = "dbus-daemon printed no address";
      break;
    }
    char buf[512];
    ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      m_error = "dbus-daemon ended before printing its address";
      break;
    }
    line.append(buf, size_t(got));
    if (auto nl = line.find('\n'); nl != std::string::npos) {
      m_address = line.substr(0, nl);
      break;
    }
  }
  close(fds[0]);
  if (m_address.empty()) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (!ok()) return;
  if (m_savedAddress) {
    setenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace pel::test
