/*
 * Builds a control's palette from its two design colours. The colours that are set go in first;
 * then, if just one of them is fixed, the other is replaced by black or white, whichever contrasts
 * more by relative luminance.
 */
#include "ui/fixed_colours.h"

#include <algorithm>
#include <cmath>

#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// Undoes the sRGB transfer curve, because luminance is a weighted sum of linear light.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// kUnset has this bit too, so callers test for it separately.
bool isSystem(Color c) { return (c & 0x80000000u) != 0; }

void setBack(QPalette& pal, const QColor& c) {
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button}) pal.setColor(role, c);
}

// The Disabled group is left out, so disabled text keeps the palette's own colour.
void setText(QPalette& pal, const QColor& c) {
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    pal.setColor(QPalette::Active, role, c);
    pal.setColor(QPalette::Inactive, role, c);
  }
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  // Black and white give 1.05 / 0.05 = 21, equal colours 1, in either order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColourOn(const QColor& back) {
  return contrastRatio(back, Qt::black) >= contrastRatio(back, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

QPalette paletteWithColours(QPalette pal, Color back, Color fore) {
  const bool backFixed = back != kUnset && !isSystem(back);
  const bool foreFixed = fore != kUnset && !isSystem(fore);
  if (back != kUnset) setBack(pal, qt::color(back, pal));
  if (fore != kUnset && (foreFixed || !backFixed)) setText(pal, qt::color(fore, pal));
  // A fixed colour keeps its pair: the text on a fixed back never takes the
  // desktop's text colour, nor a fixed text the desktop's back.
  if (backFixed && !foreFixed) setText(pal, textColourOn(qt::color(back, pal)));
  if (foreFixed && !backFixed) setBack(pal, textColourOn(qt::color(fore, pal)));
  return pal;
}

}  // namespace pel::ui
