#include "ui/readable_palette.h"
#include <algorithm>

#include "ui/fixed_colours.h"

namespace pel::ui {
namespace {

// 4.5:1 with room to spare: a style may tint the entry with the focus over
// its text (Fusion lays a translucent highlight over it), which takes some of
// the contrast away.
constexpr double kReadable = 5.5;

// `back` moved in lightness, keeping its hue, until `text` reads on it.
QColor readableBack(QColor back, const QColor& text) {
  const bool lightText = contrastRatio(text, Qt::black) > contrastRatio(text, Qt::white);
  float h = 0, s = 0, l = 0, a = 0;
  back.getHslF(&h, &s, &l, &a);
  for (int step = 0; step < 100 && contrastRatio(back, text) < kReadable; ++step) {
    l = lightText ? std::max(0.0f, l - 0.01f) : std::min(1.0f, l + 0.01f);
    back = QColor::fromHslF(h, s, l, a);
  }
  return back;
}

}  // namespace

QPalette readablePalette(QPalette pal) {
  const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
      {QPalette::Highlight, QPalette::HighlightedText},
  };
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (const auto& [back, text] : pairs) {
      const QColor t = pal.color(group, text);
      if (contrastRatio(pal.color(group, back), t) < 4.5) {
        pal.setColor(group, back, readableBack(pal.color(group, back), t));
      }
    }
  }
  return pal;
}

}  // namespace pel::ui
