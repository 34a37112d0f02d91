#pragma once
// A program that another of our programs started, watched until it ends,
// without being its parent: a process id is taken only while that program
// still runs as the child of the one that says it started it, and from then
// on the watch holds the process itself (a pidfd), so that a process id used
// again for a later program is never taken for it.
//
//   Result<ProcessWatch> w = ProcessWatch::childOf(pid, parent);
//   if (w && w->hasEnded()) ...

#include "rules/result.h"

namespace pel {

class ProcessWatch {
 public:
  // Watches process `pid` when it is, now, a child of process `parent`
  // (running, or ended and not yet collected); 53 when there is no such
  // process or it is another's child.
  static Result<ProcessWatch> childOf(int pid, int parent);

  ProcessWatch(ProcessWatch&& other) noexcept;
  ProcessWatch& operator=(ProcessWatch&& other) noexcept;
  ~ProcessWatch();

  int pid() const { return m_pid; }
  // Whether the process has ended; never waits.
  bool hasEnded() const;

 private:
  ProcessWatch(int pid, int fd) : m_pid(pid), m_fd(fd) {}
  int m_pid = 0;
  int m_fd = -1;
};

}  // namespace pel
