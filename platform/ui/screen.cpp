/*
 * Converts between twips and pixels and gives the primary screen's size in twips, assuming 96 dpi
 * and 1024 by 768 pixels without a screen.
 */
#include "ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace pel::ui {
namespace {

// Null without a GUI application: the cast fails for a plain QCoreApplication just as for none.
QScreen* primary() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                       : nullptr;
}

double dpiX() {
  QScreen* s = primary();
  return s ? s->logicalDotsPerInchX() : 96.0;
}

double dpiY() {
  QScreen* s = primary();
  return s ? s->logicalDotsPerInchY() : 96.0;
}

}  // namespace

double twipsPerPixelX() { return 1440.0 / dpiX(); }
double twipsPerPixelY() { return 1440.0 / dpiY(); }

// Rounds to the nearest pixel, so a round trip can shift a value: at 96 dpi 100 twips give 7
// pixels, and those give 105.
int toPixelsX(Twips t) { return static_cast<int>(std::lround(t / twipsPerPixelX())); }
int toPixelsY(Twips t) { return static_cast<int>(std::lround(t / twipsPerPixelY())); }
Twips fromPixelsX(int px) { return static_cast<Twips>(std::lround(px * twipsPerPixelX())); }
Twips fromPixelsY(int px) { return static_cast<Twips>(std::lround(px * twipsPerPixelY())); }

Twips screenWidth() {
  QScreen* s = primary();
  return fromPixelsX(s ? s->geometry().width() : 1024);
}

Twips screenHeight() {
  QScreen* s = primary();
  return fromPixelsY(s ? s->geometry().height() : 768);
}

}  // namespace pel::ui
