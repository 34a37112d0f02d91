/*
 * Scans /proc for processes whose parent is this one, then waits for or kills those outside a
 * baseline set. adoptOrphans has to run before a starter ends, because the kernel picks the new
 * parent at that moment. killAdopted only sends the signal; a killed child stays in children() as
 * a zombie until waitForAdopted collects it.
 */
#include "adopted.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace pel::test {

bool adoptOrphans() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

std::set<pid_t> children() {
  std::set<pid_t> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    // atoi gives 0 for names such as "self", which drops everything but process directories.
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name may itself contain ')', so parsing starts after the last one: "42 (a) b) S
    // 7" yields state S and parent 7.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self) out.insert(pid);
  }
  ::closedir(proc);
  return out;
}

bool waitForAdopted(const std::set<pid_t>& baseline, int guardMs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  for (;;) {
    bool running = false;
    bool collected = false;
    for (pid_t pid : children()) {
      if (baseline.count(pid)) continue;
      const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
      if (r == 0) running = true;
      if (r == pid) collected = true;
    }
    // A child collected just now may have left a program behind that the
    // list above did not have yet: look once more.
    if (!running && !collected) return true;
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    if (running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void killAdopted(const std::set<pid_t>& baseline) {
  for (pid_t pid : children()) {
    if (baseline.count(pid) == 0) ::kill(pid, SIGKILL);
  }
}

}  // namespace pel::test
