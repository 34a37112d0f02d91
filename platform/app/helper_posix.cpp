/*
 * Runs a helper process for one request and turns its standard output and exit status into a
 * Result. run() asks program() for the path afresh on each call, spawns the process with a pipe as
 * its output, handles this thread's events while it reads to the end, then collects the status.
 * The list of process ids ties run(), which adds and removes its own child, to endAll(), which
 * kills whatever is still listed. A medium named through setMedium() counts only for paths chosen
 * afterwards.
 */
#include "app/helper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/codepage.h"
#include "os/event_loop.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"
#include "os/spawn_signals_posix.h"

extern char** environ;

namespace pel::app::helper {
namespace {

// A list, because an event handled while one run() waits may start another.
std::vector<pid_t>& running() {
  static std::vector<pid_t> pids;
  return pids;
}

bool isProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Reads what is there; false once the helper has closed its end (or the pipe failed).
bool readAvailable(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty but still open, so collect() waits again. This relies on the O_NONBLOCK that run()
    // sets: a blocking read would keep the thread's events waiting.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

// Waits for the end of the output, handling this thread's events meanwhile.
void collect(int fd, std::string& out) {
  while (readAvailable(fd, out)) EventLoop::current().waitFor(fd, EventLoop::Readable, -1);
}

std::string& namedMedium() {
  static std::string folder;
  return folder;
}

// The helper of the install directory start.ini in `folder` names: the file's
// whole content in the code page, followed by "\pelmodal", as a launcher
// there starts the install directory's programs.
std::string programOfStartIni(const std::string& folder) {
  const std::string ini = machine::dosPath(folder + "/start.ini").text();
  Result<files::File> in = files::openInput(ini);
  if (!in) return {};
  Result<std::string> bytes = in->readAll();
  in->close();
  if (!bytes) return {};
  Result<std::string> host = machine::hostPathOf(codepage::toText(*bytes) + "\\pelmodal");
  return host ? *host : std::string();
}

}  // namespace

void setMedium(std::string hostFolder) { namedMedium() = std::move(hostFolder); }

std::string programFor(const std::string& programFolder) {
  const std::string beside = programFolder + "/pelmodal";
  if (!namedMedium().empty() && isProgram(namedMedium() + "/pelmodal")) return namedMedium() + "/pelmodal";
  if (isProgram(beside)) return beside;
  if (std::string installed = programOfStartIni(programFolder); !installed.empty() && isProgram(installed)) {
    return installed;
  }
  return beside;
}

std::string program() {
  // A variable that is set but empty counts as unset.
  if (const char* chosen = std::getenv("PELMORA_MODAL"); chosen && *chosen) return chosen;
  return programFor(shell::programFolder());
}

Result<std::string> run(const std::vector<std::string>& args) {
  const std::string path = program();
  std::vector<std::string> words{path, "--parent=" + std::to_string(::getpid())};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must stay unchanged until posix_spawn has
  // returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC keeps both ends out of spawned programs; the copy made by dup2 does not carry the
  // flag, so the helper keeps its output.
  if (::pipe2(fds, O_CLOEXEC) != 0) return files::fromErrno(errno, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const DefaultSignals signals;
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, signals.attributes(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    ::close(fds[0]);
    return files::fromErrno(rc, path);
  }
  running().push_back(pid);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

  std::string out;
  // The end comes only when no write end is left open, which is why the parent closed its own
  // first.
  collect(fds[0], out);
  ::close(fds[0]);
  int status = 0;
  pid_t waited;
  // Waiting comes after reading: a helper blocked on a full pipe would never exit.
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // Once collected, the pid may be reused, and endAll() must not kill a stranger.
  std::erase(running(), pid);
  // Someone else collected it (SIGCHLD ignored): what it printed is all we know.
  if (waited < 0) return out;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return out;
  const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                            : "was killed by signal " + std::to_string(WTERMSIG(status));
  return Error{err::DeviceUnavailable, path + " " + how};
}

void endAll() {
  for (pid_t pid : running()) ::kill(pid, SIGKILL);
}

}  // namespace pel::app::helper
