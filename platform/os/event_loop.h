#pragma once
// The thread's event loop as timers, link waits and the helper's waits see
// it. A program that shows nothing runs on the plain loop made here (poll,
// no Qt); a program with forms installs Qt's loop (ui/application.h),
// so that its windows get their events in the same waits.
//
//   auto timer = EventLoop::current().makeTimer([] { ... });
//   timer->start(1000);                    // ticks every second from now
//   EventLoop::current().waitFor(fd, EventLoop::Readable, 5000);
//
// While a wait waits, due timers tick. A timer whose tick is still running
// does not tick again inside it (a tick that waits does not tick into
// itself); other timers go on ticking.

#include <functional>
#include <memory>

namespace pel {

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // A repeating timer, stopped until started; destroying it stops it.
  class Timer {
   public:
    virtual ~Timer() = default;
    // Starts the interval afresh: the first tick comes `intervalMs` from now.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
  };
  virtual std::unique_ptr<Timer> makeTimer(std::function<void()> tick) = 0;

  enum Events { Readable = 1, Writable = 2 };
  // Handles this thread's events until `fd` is ready for one of `events`
  // (or has an error or was hung up), `timeoutMs` has passed (below 0: no
  // limit), or a timer made here has ticked: what the caller waits for may
  // have come about inside the tick, so the caller looks again and waits
  // again. True only when the descriptor is ready.
  virtual bool waitFor(int fd, int events, int timeoutMs) = 0;

  // Handles events until the program ends.
  virtual int run() = 0;

  // The loop in use: the plain one unless another was installed.
  static EventLoop& current();
  // Makes `loop` the one in use (nullptr: the plain one again). The loop
  // must outlive its use; timers made before keep the loop they were made by.
  static void install(EventLoop* loop);
};

}  // namespace pel
