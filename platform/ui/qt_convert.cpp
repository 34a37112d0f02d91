#include "ui/qt_convert.h"

#include <QApplication>

namespace pel::ui::qt {

QColor color(Color c, const QPalette& palette) {
  if (c & 0x80000000u) {
    switch (c & 0xFFu) {
      case 0x05: return palette.color(QPalette::Base);        // window background
      case 0x08: return palette.color(QPalette::Text);        // window text
      case 0x0F: return palette.color(QPalette::Button);      // button face
      case 0x12: return palette.color(QPalette::ButtonText);  // button text
      case 0x0D: return palette.color(QPalette::Highlight);
      case 0x0E: return palette.color(QPalette::HighlightedText);
      default: return palette.color(QPalette::Window);
    }
  }
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QFont font(const Font& f) {
  QFont q(str(f.name));
  q.setPointSizeF(f.points);
  q.setBold(f.bold);
  // Fixed-pitch faces keep their metrics when the named one is replaced.
  if (f.name == "Courier New") q.setStyleHint(QFont::TypeWriter);
  return q;
}

}  // namespace pel::ui::qt
