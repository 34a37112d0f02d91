// Where a window goes on a screen too small for its design place, and the
// colours of a control whose design fixes one of them.

#include <gtest/gtest.h>

#include <QPalette>

#include "ui/fit_to_screen.h"
#include "ui/fixed_colours.h"

namespace {

using pel::ui::fitToWorkArea;

// One window to place. The rectangles are x, y, width and height, and area is the part of the
// screen the window may use. An empty area stands for no screen, and then the design place must
// come back unchanged.
struct FitCase {
  const char* name;
  QRect design;
  QRect area;
  QRect expected;
};

TEST(FitToWorkArea, MovesOnlyWhatWouldRunPastTheEdge) {
  const QRect screen(0, 0, 1280, 1024);
  const FitCase cases[] = {
      {"fits: stays as designed", {216, 93, 491, 388}, screen, {216, 93, 491, 388}},
      {"touches the right edge: stays", {298, 0, 982, 1024}, screen, {298, 0, 982, 1024}},
      {"the editor at 192 dpi: moved left just enough", {435, 186, 978, 738}, screen, {302, 186, 978, 738}},
      {"past the bottom", {100, 500, 400, 600}, screen, {100, 424, 400, 600}},
      {"above and left of the area", {-50, -20, 300, 200}, {10, 30, 1270, 994}, {10, 30, 300, 200}},
      {"wider than the screen: as wide as the area, at its left", {200, 100, 1500, 300}, screen,
       {0, 100, 1280, 300}},
      {"taller than a work area below a panel", {10, 10, 300, 1100}, {0, 40, 1280, 984}, {10, 40, 300, 984}},
      {"no screen: as designed", {2000, 2000, 10, 10}, QRect(), {2000, 2000, 10, 10}},
  };
  // The rows pin both the move and the shrink. At 192 dpi the editor would end at 435 + 978 =
  // 1413, which is 133 past 1280, so x becomes 302 and y stays. A window larger than the area is
  // cut to its size and put at its edge: 1500 wide becomes 1280 at x 0.
  for (const FitCase& c : cases) {
    EXPECT_EQ(fitToWorkArea(c.design, c.area), c.expected) << c.name;
  }
}

TEST(FixedColours, TheTextOnAFixedBackNeverTakesTheDesktopsTextColour) {
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
  dark.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
  dark.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
  // White text in these roles makes a leak visible: the desktop's text colour on a fixed white
  // back would be white on white.
  for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) dark.setColor(r, Qt::white);
  using pel::ui::kUnset;
  namespace color = pel::ui::color;
  struct Case {
    const char* name;
    pel::ui::Color back, fore;
    QColor base, text;
  };
  const Case cases[] = {
      {"white back, no text colour: black text", color::White, kUnset, Qt::white, Qt::black},
      {"white back, the system's text colour: black text", color::White, color::WindowText, Qt::white, Qt::black},
      {"white back, black text as designed", color::White, color::Black, Qt::white, Qt::black},
      {"black back, no text colour: white text", color::Black, kUnset, Qt::black, Qt::white},
      {"system colours: both the palette's", color::WindowBackground, color::WindowText, QColor(0x3d, 0x3d, 0x3d),
       Qt::white},
      {"black text on the system back: a back that reads under it", color::WindowBackground, color::Black, Qt::white,
       Qt::black},
  };
  for (const Case& c : cases) {
    const QPalette p = pel::ui::paletteWithColours(dark, c.back, c.fore);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      EXPECT_EQ(p.color(g, QPalette::Base), c.base) << c.name;
      // Window must equal Base even in the row with system colours, although dark gives the two
      // roles different greys: the back is one colour whichever role is painted.
      EXPECT_EQ(p.color(g, QPalette::Window), c.base) << c.name;
      EXPECT_EQ(p.color(g, QPalette::Text), c.text) << c.name;
      EXPECT_EQ(p.color(g, QPalette::WindowText), c.text) << c.name;
    }
  }
}

TEST(FixedColours, ContrastAsWcagMeasuresIt) {
  // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white on black gives
  // 1.05 / 0.05 = 21 and equal colours give 1.
  EXPECT_NEAR(pel::ui::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(pel::ui::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
  EXPECT_NEAR(pel::ui::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

}  // namespace
