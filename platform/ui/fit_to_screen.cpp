#include "ui/fit_to_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace pel::ui {
namespace {

// The start of a span of `length` that began at `start`, moved just enough to
// lie between `low` and `low + room`.
int fitSpan(int start, int length, int low, int room) {
  if (start + length > low + room) start = low + room - length;
  return std::max(start, low);
}

}  // namespace

QRect fitToWorkArea(const QRect& design, const QRect& workArea) {
  if (workArea.isEmpty()) return design;
  const int width = std::min(design.width(), workArea.width());
  const int height = std::min(design.height(), workArea.height());
  return {fitSpan(design.x(), width, workArea.x(), workArea.width()),
          fitSpan(design.y(), height, workArea.y(), workArea.height()), width, height};
}

QRect workAreaFor(const QRect& design) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  QScreen* screen = QGuiApplication::screenAt(design.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect{};
}

}  // namespace pel::ui
