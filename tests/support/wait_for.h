#pragma once
// Waiting for something a started program does (a file written, a window
// gone, a process on the bus): looked at every 20 ms until it holds, or until
// a guard against a hung program has passed. No result depends on the guard:
// it only decides when a test stops waiting for what did not come. The guard
// is time on the clock, however long each look takes.
//
//   ASSERT_TRUE(waitFor([&] { return fs::exists(record); })) << "the record is written";

#include <QThread>
#include <chrono>
#include <thread>

namespace pel::test {

// Whether `done()` holds, at the latest after `guardMs`, looked at every
// `everyMs` (the last look after the guard has passed).
template <typename Done>
bool waitFor(Done done, int guardMs = 20000, int everyMs = 20) {
  using clock = std::chrono::steady_clock;
  const clock::time_point giveUp = clock::now() + std::chrono::milliseconds(guardMs);
  while (!done()) {
    if (clock::now() >= giveUp) return false;
    QThread::msleep(static_cast<unsigned long>(everyMs));
  }
  return true;
}

// Waits until the clock has passed into its next second. The editor stamps
// a window with the time of day in whole seconds and a tie goes to the older
// window: a window opened after this is stamped later than every window before.
inline void waitForNextSecond() {
  using namespace std::chrono;
  // A little past the turn: the programs read a clock that may lag by a tick.
  std::this_thread::sleep_until(floor<seconds>(system_clock::now()) + seconds(1) + milliseconds(20));
}

}  // namespace pel::test
