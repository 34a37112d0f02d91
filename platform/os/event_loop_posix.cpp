// The plain event loop: the thread's timers in a list and poll(2) for the
// one descriptor a wait is about.

#include <poll.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <chrono>
#include <vector>

#include "os/event_loop.h"

namespace pel {
namespace {

using Clock = std::chrono::steady_clock;

class PlainLoop : public EventLoop {
 public:
  struct Entry {
    std::function<void()> tick;
    Clock::duration interval{};
    Clock::time_point due{};
    bool started = false;
    bool ticking = false;
  };

  class PlainTimer : public Timer {
   public:
    PlainTimer(PlainLoop& loop, std::shared_ptr<Entry> entry) : m_loop(loop), m_entry(std::move(entry)) {}
    ~PlainTimer() override { m_loop.forget(m_entry); }
    void start(int intervalMs) override {
      m_entry->interval = std::chrono::milliseconds(std::max(intervalMs, 0));
      m_entry->due = Clock::now() + m_entry->interval;
      m_entry->started = true;
    }
    void stop() override { m_entry->started = false; }

   private:
    PlainLoop& m_loop;
    std::shared_ptr<Entry> m_entry;
  };

  std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override {
    auto entry = std::make_shared<Entry>();
    entry->tick = std::move(tick);
    m_entries.push_back(entry);
    return std::make_unique<PlainTimer>(*this, entry);
  }

  bool waitFor(int fd, int events, int timeoutMs) override {
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    for (;;) {
      if (tickDueTimers()) return false;
      const Clock::time_point now = Clock::now();
      if (limited && now >= deadline && fd < 0) return false;
      int wait = -1;
      if (limited) wait = millisecondsUntil(deadline, now);
      if (std::optional<Clock::time_point> next = nextDue()) {
        const int untilTick = millisecondsUntil(*next, now);
        wait = wait < 0 ? untilTick : std::min(wait, untilTick);
      }
      pollfd p{fd, static_cast<short>(((events & Readable) ? POLLIN : 0) | ((events & Writable) ? POLLOUT : 0)), 0};
      const int n = ::poll(&p, fd < 0 ? 0 : 1, wait);
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
      if (limited && Clock::now() >= deadline) return false;
    }
  }

  int run() override {
    for (;;) waitFor(-1, 0, -1);
  }

  void forget(const std::shared_ptr<Entry>& entry) {
    entry->started = false;
    std::erase(m_entries, entry);
  }

 private:
  static int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    // Rounded up, so that a wait never wakes just before what it waits for.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when - now).count();
    return static_cast<int>(std::min<long long>((us + 999) / 1000, 0x7fffffff));
  }

  std::optional<Clock::time_point> nextDue() const {
    std::optional<Clock::time_point> next;
    for (const std::shared_ptr<Entry>& e : m_entries) {
      if (e->started && !e->ticking && (!next || e->due < *next)) next = e->due;
    }
    return next;
  }

  // Whether any timer ticked.
  bool tickDueTimers() {
    bool ticked = false;
    // A copy: a tick may make or destroy timers.
    const std::vector<std::shared_ptr<Entry>> entries = m_entries;
    for (const std::shared_ptr<Entry>& e : entries) {
      const Clock::time_point now = Clock::now();
      if (!e->started || e->ticking || e->due > now) continue;
      // The next tick counts from this one, as a timer of the desktop does;
      // ticks missed meanwhile are not made up for.
      e->due = now + std::max<Clock::duration>(e->interval, std::chrono::milliseconds(1));
      e->ticking = true;
      if (e->tick) e->tick();
      e->ticking = false;
      ticked = true;
    }
    return ticked;
  }

  std::vector<std::shared_ptr<Entry>> m_entries;
};

PlainLoop& plainLoop() {
  static PlainLoop* loop = new PlainLoop;  // never destroyed: timers may outlive main()
  return *loop;
}

EventLoop* g_installed = nullptr;

}  // namespace

EventLoop& EventLoop::current() { return g_installed ? *g_installed : plainLoop(); }
void EventLoop::install(EventLoop* loop) { g_installed = loop; }

}  // namespace pel
