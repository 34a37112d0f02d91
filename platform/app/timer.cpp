#include "app/timer.h"

#include "os/event_loop.h"

namespace pel::app {

// The loop's timer is made at the first start, so that a timer belongs to the
// loop the program runs on by then (a program with forms installs its loop
// when its application is made).
struct Timer::Impl {
  std::unique_ptr<EventLoop::Timer> timer;
};

Timer::Timer(int intervalMs, bool enabled) : m(new Impl), m_interval(intervalMs), m_enabled(false) {
  setEnabled(enabled);
}

Timer::~Timer() = default;

void Timer::start() {
  if (!m->timer) {
    m->timer = EventLoop::current().makeTimer([this] {
      if (onTick) onTick();
    });
  }
  m->timer->start(m_interval);
}

void Timer::stop() {
  if (m->timer) m->timer->stop();
}

void Timer::setEnabled(bool on) {
  if (on == m_enabled) return;
  m_enabled = on;
  if (on && m_interval > 0) {
    start();
  } else {
    stop();
  }
}

bool Timer::enabled() const { return m_enabled; }

void Timer::setInterval(int ms) {
  m_interval = ms;
  if (m_enabled && ms > 0) start();
  if (ms <= 0) stop();
}

void Timer::restart() {
  m_enabled = true;
  if (m_interval > 0) start();
}

}  // namespace pel::app
