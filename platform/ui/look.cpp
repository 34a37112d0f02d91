/*
 * Sets the application's palette, and in the classic case its style too, by the PELMORA_LOOK
 * environment variable.
 */
#include "ui/look.h"

#include <algorithm>

#include <QApplication>
#include <QPalette>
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

}  // namespace

void applyLook() {
  const char* look = std::getenv("PELMORA_LOOK");
  // The match is exact: unset, empty or "Classic" all keep the desktop's look.
  if (!look || std::strcmp(look, "classic") != 0) {
    QApplication::setPalette(readablePalette(QApplication::palette()));
    return;
  }
  // Without a "Windows" style the current one stays, and the classic colours are applied all the
  // same.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) QApplication::setStyle(style);
  QApplication::setPalette(classicPalette());
}

}  // namespace pel::ui
