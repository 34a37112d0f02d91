/*
 * Runs pel::EventLoop on Qt. waitFor spins a local QEventLoop until its descriptor is ready, its
 * time is up or a timer made by makeTimer ticks. Running waits sit in m_waits, so that one tick
 * can end them all, nested ones included.
 */
#include "ui/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <optional>

namespace pel::ui {

class QtLoopTimer : public pel::EventLoop::Timer {
 public:
  QtLoopTimer(QtEventLoop& loop, std::function<void()> tick) {
    QObject::connect(&m_timer, &QTimer::timeout, [&loop, tick = std::move(tick)] {
      // The tick comes first, so a wait that it ends finds its effects in place. The loop is held
      // by reference and must outlive the timer.
      tick();
      loop.ticked();
    });
  }
  void start(int intervalMs) override { m_timer.start(intervalMs); }
  void stop() override { m_timer.stop(); }

 private:
  QTimer m_timer;
};

std::unique_ptr<pel::EventLoop::Timer> QtEventLoop::makeTimer(std::function<void()> tick) {
  return std::make_unique<QtLoopTimer>(*this, std::move(tick));
}

void QtEventLoop::ticked() {
  for (QEventLoop* wait : m_waits) wait->quit();
}

bool QtEventLoop::waitFor(int fd, int events, int timeoutMs) {
  QEventLoop loop;
  m_waits.push_back(&loop);
  struct Leave {
    std::vector<QEventLoop*>& waits;
    // Waits nest, so the last one entered is the first to leave.
    ~Leave() { waits.pop_back(); }
  } leave{m_waits};
  // Stays false when the time limit or a tick ends the wait.
  bool ready = false;
  auto done = [&] {
    ready = true;
    loop.quit();
  };
  std::optional<QSocketNotifier> reading;
  std::optional<QSocketNotifier> writing;
  if (fd >= 0 && (events & Readable)) {
    reading.emplace(fd, QSocketNotifier::Read);
    QObject::connect(&*reading, &QSocketNotifier::activated, &loop, done);
  }
  if (fd >= 0 && (events & Writable)) {
    writing.emplace(fd, QSocketNotifier::Write);
    QObject::connect(&*writing, &QSocketNotifier::activated, &loop, done);
  }
  QTimer limit;
  if (timeoutMs >= 0) {
    limit.setSingleShot(true);
    // Never before the time is up (a coarse timer may fire a little early).
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
  }
  // User input is held back, not discarded, until events are processed without this flag.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return ready;
}

int QtEventLoop::run() { return QCoreApplication::exec(); }

}  // namespace pel::ui
