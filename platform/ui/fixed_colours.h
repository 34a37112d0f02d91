#pragma once
// Internal to the layer: the colours of a control whose design fixes one of
// them. A fixed colour keeps the colour it was given with it: a control with
// a fixed back colour (white) and no fixed text colour draws its text in the
// colour that reads on that back (black), never in the desktop's text colour,
// which on a dark desktop is light. A control that names system colours for
// both takes both from the desktop's palette.

#include <QColor>
#include <QPalette>

#include "ui/types.h"

namespace pel::ui {

// The contrast of two colours as WCAG defines it, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// Black or white, whichever reads better on `back`.
QColor textColourOn(const QColor& back);

// The palette of a control with back colour `back` and text colour `fore`
// (kUnset for either leaves the palette's own): a fixed back colour without a
// fixed text colour takes textColourOn() for its text, and a fixed text
// colour without a fixed back colour takes the back that reads under it.
inline constexpr Color kUnset = 0xFFFFFFFFu;
QPalette paletteWithColours(QPalette palette, Color back, Color fore);

}  // namespace pel::ui
