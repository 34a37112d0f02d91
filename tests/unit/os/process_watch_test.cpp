// Watching a program another program started, by its process id: taken only
// for a child of the program named, held until it ends.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "os/process_watch.h"

namespace {

using pel::ProcessWatch;

// The child sleeps until a signal ends it, so the caller has to kill it and wait for it. A failed
// fork comes back as -1, which the callers' check for a positive id catches.
pid_t startChild() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

TEST(ProcessWatch, AChildOfTheProgramNamedIsWatchedUntilItEnds) {
  const pid_t child = startChild();
  ASSERT_GT(child, 0);
  pel::Result<ProcessWatch> watch = ProcessWatch::childOf(child, ::getpid());
  ASSERT_TRUE(watch.ok());
  EXPECT_EQ(watch->pid(), child);
  EXPECT_FALSE(watch->hasEnded());
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  siginfo_t info{};
  // WNOWAIT waits for the end but leaves the child uncollected, so its id cannot go to another
  // process while hasEnded is asked.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0) << "it has ended";
  EXPECT_TRUE(watch->hasEnded());
  ProcessWatch moved = std::move(*watch);
  EXPECT_TRUE(moved.hasEnded());
  ::waitpid(child, nullptr, 0);
}

TEST(ProcessWatch, AProcessThatIsNoChildOfThatProgramIsRefused) {
  const pid_t child = startChild();
  ASSERT_GT(child, 0);
  // The child is alive throughout, so no row fails merely because it has ended. In the first row
  // it is named as its own parent.
  struct Row {
    const char* name;
    int pid;
    int parent;
  } rows[] = {
      {"another program's child", child, static_cast<int>(child)},
      {"the program itself", static_cast<int>(::getpid()), static_cast<int>(::getpid())},
      {"no process id", 0, static_cast<int>(::getpid())},
      {"a process id no process has", 0x3fffffff, static_cast<int>(::getpid())},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(ProcessWatch::childOf(r.pid, r.parent).ok()) << r.name;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
