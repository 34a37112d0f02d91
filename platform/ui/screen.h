#pragma once
// The screen as the programs measure it: in twips, converted at the screen's
// logical resolution (1440 / dots per inch twips to a pixel: 15 at 96 dpi,
// 12 at 120 dpi).

#include "ui/types.h"

namespace pel::ui {

Twips screenWidth();
Twips screenHeight();
// Twips to a pixel across and down.
double twipsPerPixelX();
double twipsPerPixelY();

int toPixelsX(Twips t);
int toPixelsY(Twips t);
Twips fromPixelsX(int px);
Twips fromPixelsY(int px);

}  // namespace pel::ui
