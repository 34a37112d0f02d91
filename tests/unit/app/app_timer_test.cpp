// The programs' timer on both event loops, the plain one of programs that
// show nothing and Qt's of programs with forms: it ticks inside a wait (as a
// link call or the helper makes one), but never into its own handler.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "app/timer.h"
#include "os/event_loop.h"
#include "ui/qt_event_loop.h"

namespace {

enum class Loop { Plain, Qt };

class AppTimer : public ::testing::TestWithParam<Loop> {
 protected:
  void SetUp() override {
    if (GetParam() == Loop::Qt) {
      static int argc = 1;
      static char name[] = "app_timer_test";
      static char* argv[] = {name, nullptr};
      static auto* app = new QCoreApplication(argc, argv);
      (void)app;
      pel::EventLoop::install(&qtLoop);
    }
  }
  void TearDown() override { pel::EventLoop::install(nullptr); }

  pel::ui::QtEventLoop qtLoop;
};

// Waits in the loop in use until `done` holds (with a guard against a hung
// test).
template <typename Done>
void runUntil(Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < giveUp) pel::EventLoop::current().waitFor(-1, 0, 5);
}

TEST_P(AppTimer, TicksInsideAWaitButNotIntoItsOwnHandler) {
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

TEST_P(AppTimer, DisabledItDoesNotTick) {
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

TEST_P(AppTimer, AWaitEndsWhenItsDescriptorIsReadyATimerTickedOrItsTimeIsUp) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pel::EventLoop& loop = pel::EventLoop::current();
  pel::app::Timer writer(20, true);
  int ticks = 0;
  writer.onTick = [&] {
    if (++ticks == 3) (void)!::write(fds[1], "x", 1);
  };
  // Each tick ends the wait, so that its caller looks again: the third tick
  // wrote what the caller waits for.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.waitFor(fds[0], pel::EventLoop::Readable, 20000)) << "a tick ends the wait";
  EXPECT_EQ(ticks, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  bool ready = false;
  for (int waits = 0; !ready && waits < 100; ++waits) ready = loop.waitFor(fds[0], pel::EventLoop::Readable, 20000);
  EXPECT_TRUE(ready) << "readable once a tick in the wait wrote to it";
  EXPECT_GE(ticks, 3);
  char c;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);

  writer.setEnabled(false);
  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.waitFor(fds[0], pel::EventLoop::Readable, 50)) << "nothing came";
  EXPECT_GE(std::chrono::steady_clock::now() - quiet, std::chrono::milliseconds(50));
  EXPECT_TRUE(loop.waitFor(fds[1], pel::EventLoop::Writable, 20000));
  ::close(fds[0]);
  ::close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(Loops, AppTimer, ::testing::Values(Loop::Plain, Loop::Qt),
                         [](const auto& info) { return info.param == Loop::Plain ? "Plain" : "Qt"; });

}  // namespace
