#pragma once
// Programs a test starts through another program (a launcher, setup): the
// test process is made a child subreaper, so a program whose starter has ended
// becomes its child, and the test can wait until every one of them has ended.

#include <set>
#include <sys/types.h>

namespace pel::test {

// Makes this process adopt the programs its children leave behind.
bool adoptOrphans();

// This process's children, as the process table tells them.
std::set<pid_t> children();

// Waits until every child that is not in `baseline` has ended (and collects
// it); false when one still runs after `guardMs`. A child that ends may leave
// a program of its own behind, which becomes this process's child at that
// moment: the wait only ends on a look that finds nothing running and
// collects nothing.
bool waitForAdopted(const std::set<pid_t>& baseline, int guardMs = 20000);

// Kills every child that is not in `baseline`.
void killAdopted(const std::set<pid_t>& baseline);

}  // namespace pel::test
