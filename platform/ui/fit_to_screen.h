#pragma once
// Internal to the layer: where a window goes on the screen. A window whose
// outer rectangle fits the screen's work area (the screen less the desktop's
// panels) at its design place stays there. One that does not is made no
// larger than the work area and moved just enough to lie inside it: a form
// designed for a 96 dpi screen can run past the edge of a screen of the same
// size in pixels at 192 dpi, hiding its scroll bar and close box.

#include <QRect>

class QWidget;

namespace pel::ui {

// The outer rectangle `design` moved (and cut) to lie inside `workArea`.
QRect fitToWorkArea(const QRect& design, const QRect& workArea);

// The work area of the screen that holds the middle of `design` (the
// primary screen when none does); empty without a screen.
QRect workAreaFor(const QRect& design);

}  // namespace pel::ui
