#pragma once
// Internal to the layer: the desktop's palette with every text pair it draws
// readable. A pair whose contrast is below 4.5:1 (WCAG AA) keeps its text
// colour and its back colour's hue, the back made darker (under a light
// text) or lighter (under a dark one) until it reaches 5.5:1, so that it
// stays above 4.5:1 under the tint a style lays over the entry with the
// focus. Fusion's own
// light palette draws a selected entry white on a light blue (3.7:1); its
// selection is then a deeper blue. Pairs that read already stay as they are.

#include <QPalette>

namespace pel::ui {

QPalette readablePalette(QPalette palette);

}  // namespace pel::ui
