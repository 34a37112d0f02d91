#pragma once
// A directory or file list's view fills once its window's first reading of
// the folder is done; until then the view's "pelmoraReading" property is
// true. waitForList waits for that filling (the event itself, not a time)
// and says whether it came within `limitMs`.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QWidget>

namespace pel::test {

inline bool waitForList(const QWidget* view, int limitMs = 10000) {
  QDeadlineTimer limit(limitMs);
  while (view->property("pelmoraReading").toBool() && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return !view->property("pelmoraReading").toBool();
}

}  // namespace pel::test
