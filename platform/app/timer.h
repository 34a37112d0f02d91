#pragma once
// A timer: ticks every interval while enabled, also while a modal box or a
// link wait runs its own event loop.

#include <functional>
#include <memory>

namespace pel::ui {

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
  struct Impl;
  std::unique_ptr<Impl> m;
  int m_interval;
  bool m_enabled;
};

}  // namespace pel::ui
