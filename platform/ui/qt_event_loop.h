#pragma once
// The event loop of a program with forms: Qt's. Timers are QTimers and a
// wait runs a local QEventLoop, so windows are painted and answer input and
// the link's server answers calls while a timer, a link call or the helper
// is waited for. ui::Application installs it.

#include <vector>

#include "os/event_loop.h"

class QEventLoop;

namespace pel::ui {

class QtEventLoop : public pel::EventLoop {
 public:
  std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override;
  bool waitFor(int fd, int events, int timeoutMs) override;
  int run() override;

 private:
  friend class QtLoopTimer;
  // Ends the waits that run: a timer of this loop has ticked.
  void ticked();

  std::vector<QEventLoop*> m_waits;
};

}  // namespace pel::ui
