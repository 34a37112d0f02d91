#pragma once
// A timer: ticks every interval while enabled, also while a link wait, a
// message box or any other wait of the thread's event loop (event_loop.h)
// runs.
//
// A tick whose handler is still running is not delivered again inside it (a
// handler that waits does not tick into itself); other timers go on ticking.

#include <functional>
#include <memory>

namespace pel::app {

class Timer {
 public:
  Timer(int intervalMs, bool enabled);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void setEnabled(bool on);
  bool enabled() const;
  void setInterval(int ms);
  int interval() const { return m_interval; }
  // Starts the interval afresh (enabling the timer if it was not).
  void restart();

  std::function<void()> onTick;

 private:
  void start();
  void stop();

  struct Impl;
  std::unique_ptr<Impl> m;
  int m_interval;
  bool m_enabled;
};

}  // namespace pel::app
