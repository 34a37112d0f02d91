#include "ui/look.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <cstring>

#include "ui/readable_palette.h"

namespace pel::ui {
namespace {

// The colours of the era's desktop scheme.
QPalette classicPalette() {
  const QColor face(0xC0, 0xC0, 0xC0);
  const QColor shadow(0x80, 0x80, 0x80);
  const QColor navy(0x00, 0x00, 0x80);
  // The arguments are window text, button, light, dark, mid, text, bright text, base and window,
  // in that order.
  QPalette p(Qt::black, face, Qt::white, shadow, QColor(0xA0, 0xA0, 0xA0), Qt::black, Qt::white, Qt::white, face);
  p.setColor(QPalette::Midlight, QColor(0xDF, 0xDF, 0xDF));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, navy);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::Link, Qt::blue);
  p.setColor(QPalette::PlaceholderText, shadow);
  // The constructor gave the disabled group the same black text as the others, so it gets its grey
  // here.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, shadow);
  }
  // The era showed an inactive window's selection as it showed an active one.
  p.setColor(QPalette::Inactive, QPalette::Highlight, navy);
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
  return p;
}

enum class Colours { Desktop, Classic };

// The style the windows are drawn with: the desktop's own (or the era's),
// which gives the application its colours as the desktop's palette polished,
// the readable selection (or the classic scheme) laid over it. Colours set
// with QApplication::setPalette would do the same for the eye, but such a
// palette counts as the program's own, and every window then gets a copy of
// it under a key of its own: the style's pictures (scroll bars, frames) are
// kept in Qt's picture cache under that key, and a window opened again and
// again leaves a trail of them. Colours of the polished desktop palette are
// shared by every window, and so are their pictures.
class LookStyle : public QProxyStyle {
 public:
  LookStyle(QStyle* base, Colours colours) : QProxyStyle(base), m_colours(colours) {}

  using QProxyStyle::polish;
  void polish(QPalette& palette) override {
    QProxyStyle::polish(palette);
    // Polishing leaves the palette the desktop's: none of its colours
    // becomes one the program set.
    const QPalette::ResolveMask mask = palette.resolveMask();
    palette = m_colours == Colours::Classic ? classicPalette() : readablePalette(palette);
    palette.setResolveMask(mask);
  }

 private:
  Colours m_colours;
};

// The desktop's own style: the one the application started with.
QString desktopStyleKey() {
  static QString key;
  if (QStyle* current = QApplication::style(); key.isEmpty() && !dynamic_cast<LookStyle*>(current)) {
    key = current->name();
  }
  return key;
}

}  // namespace

void applyLook() {
  const QString desktop = desktopStyleKey();
  const char* look = std::getenv("PELMORA_LOOK");
  const bool classic = look && std::strcmp(look, "classic") == 0;
  const QString key = classic ? QStringLiteral("Windows") : desktop;
  QApplication::setStyle(new LookStyle(QStyleFactory::create(key), classic ? Colours::Classic : Colours::Desktop));
}

}  // namespace pel::ui
