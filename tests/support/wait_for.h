#pragma once
// Waiting for something a started program does (a file written, a window
// gone, a process on the bus): looked at every 20 ms until it holds, or until
// a guard against a hung program has passed. No result depends on the guard:
// it only decides when a test stops waiting for what did not come.
//
//   ASSERT_TRUE(waitFor([&] { return fs::exists(record); })) << "the record is written";

#include <QThread>

namespace pel::test {

// Whether `done()` holds, at the latest after `guardMs`.
template <typename Done>
bool waitFor(Done done, int guardMs = 20000) {
  for (int waited = 0; waited < guardMs; waited += 20) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

}  // namespace pel::test
