#pragma once
// The event loop of a program with forms: Qt's. Timers are QTimers and a
// wait runs a local QEventLoop, so windows are painted and answer input and
// the link's server answers calls while a timer, a link call or the helper
// is waited for. ui::Application installs it.

#include "event_loop.h"

namespace pel::ui {

class QtEventLoop : public pel::EventLoop {
 public:
  std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override;
  bool waitFor(int fd, int events, int timeoutMs) override;
  int run() override;
};

}  // namespace pel::ui
