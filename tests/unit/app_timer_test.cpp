// The timer of programs without widgets: it ticks inside a local event loop
// (as a link wait or a message box runs one), but never into its own handler.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "app/timer.h"

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "app_timer_test";
  static char* argv[] = {name, nullptr};
  static auto* a = new QCoreApplication(argc, argv);
  return *a;
}

// Runs the events until `done` holds (with a guard against a hung test).
template <typename Done>
void runUntil(Done done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(AppTimer, TicksInsideAWaitButNotIntoItsOwnHandler) {
  app();
  pel::app::Timer waiting(10, true);
  pel::app::Timer other(10, true);
  int ticks = 0;
  int depth = 0;
  int deepest = 0;
  int otherTicks = 0;
  int otherTicksInWait = 0;
  other.onTick = [&] { ++otherTicks; };
  waiting.onTick = [&] {
    ++ticks;
    deepest = std::max(deepest, ++depth);
    if (ticks == 1) {
      // A wait of the handler's own, as a link call makes: the other timer
      // ticks meanwhile, this one does not.
      const int before = otherTicks;
      runUntil([&] { return otherTicks >= before + 5; });
      otherTicksInWait = otherTicks - before;
    }
    --depth;
  };
  runUntil([&] { return ticks >= 3; });
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(otherTicksInWait, 5);
}

TEST(AppTimer, DisabledItDoesNotTick) {
  app();
  pel::app::Timer idle(5, false);
  pel::app::Timer stopped(5, true);
  stopped.setEnabled(false);
  pel::app::Timer zero(0, true);
  pel::app::Timer clock(5, true);
  int idleTicks = 0, stoppedTicks = 0, zeroTicks = 0, clockTicks = 0;
  idle.onTick = [&] { ++idleTicks; };
  stopped.onTick = [&] { ++stoppedTicks; };
  zero.onTick = [&] { ++zeroTicks; };
  clock.onTick = [&] { ++clockTicks; };
  runUntil([&] { return clockTicks >= 10; });
  EXPECT_EQ(idleTicks, 0) << "never enabled";
  EXPECT_EQ(stoppedTicks, 0) << "disabled again";
  EXPECT_EQ(zeroTicks, 0) << "an interval of 0 does not tick";
  EXPECT_FALSE(idle.enabled());
  EXPECT_TRUE(zero.enabled()) << "enabled, though it does not tick";
  idle.restart();
  EXPECT_TRUE(idle.enabled()) << "restart enables it";
  runUntil([&] { return idleTicks >= 1; });
  EXPECT_GE(idleTicks, 1);
}

}  // namespace
