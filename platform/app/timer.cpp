#include "timer.h"

#include <QTimer>

namespace pel::app {

struct Timer::Impl {
  QTimer timer;
};

Timer::Timer(int intervalMs, bool enabled) : m(new Impl), m_interval(intervalMs), m_enabled(false) {
  m->timer.setInterval(intervalMs);
  QObject::connect(&m->timer, &QTimer::timeout, [this] {
    if (onTick) onTick();
  });
  setEnabled(enabled);
}

Timer::~Timer() = default;

void Timer::setEnabled(bool on) {
  if (on == m_enabled) return;
  m_enabled = on;
  if (on && m_interval > 0) {
    m->timer.start();
  } else {
    m->timer.stop();
  }
}

bool Timer::enabled() const { return m_enabled; }

void Timer::setInterval(int ms) {
  m_interval = ms;
  m->timer.setInterval(ms);
  if (m_enabled && ms > 0) m->timer.start();
  if (ms <= 0) m->timer.stop();
}

void Timer::restart() {
  m_enabled = true;
  if (m_interval > 0) m->timer.start();
}

}  // namespace pel::app
