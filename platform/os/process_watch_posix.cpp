#include "os/process_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace pel {
namespace {

// The parent's process id, from /proc/<pid>/stat (the field after the state,
// which follows the last ')' of the program's name); 0 when it cannot be read.
int parentOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  int parent = 0;
  rest >> state >> parent;
  return rest ? parent : 0;
}

}  // namespace

Result<ProcessWatch> ProcessWatch::childOf(int pid, int parent) {
  if (pid <= 0 || parent <= 0) return Error{err::FileNotFound, "no such process"};
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return Error{err::FileNotFound, "no such process"};
  // Asked after the process is held: a child that has ended stays, uncollected,
  // under its parent's process id, so the id cannot have passed to another.
  if (parentOf(pid) != parent) {
    ::close(fd);
    return Error{err::FileNotFound, "not a child of that program"};
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return ProcessWatch(pid, fd);
}

ProcessWatch::ProcessWatch(ProcessWatch&& other) noexcept
    : m_pid(other.m_pid), m_fd(std::exchange(other.m_fd, -1)) {}

ProcessWatch& ProcessWatch::operator=(ProcessWatch&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_pid = other.m_pid;
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

ProcessWatch::~ProcessWatch() {
  if (m_fd >= 0) ::close(m_fd);
}

// A pidfd becomes readable when its process ends.
bool ProcessWatch::hasEnded() const {
  if (m_fd < 0) return true;
  pollfd p{m_fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace pel
