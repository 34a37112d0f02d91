/*
 * Keeps caption, border and wrapping in the object and copies them to a QLabel while one exists.
 * Setters called earlier only store; syncWidget applies all three.
 */
#include "ui/label.h"

#include <QLabel>

#include "ui/qt_convert.h"

namespace pel::ui {

Label::Label(Form& form, std::string name, std::string caption)
    : Control(form, std::move(name)), m_caption(std::move(caption)) {}

void Label::setCaption(std::string caption) {
  m_caption = std::move(caption);
  if (auto* label = static_cast<QLabel*>(widget())) {
    label->setText(qt::str(m_caption));
    // setText only queues a paint, which would wait for the event loop.
    if (label->isVisible()) label->repaint();
  }
}

void Label::setBorderStyle(Border border) {
  m_border = border;
  if (widget()) syncWidget();
}

void Label::setWordWrap(bool on) {
  m_wordWrap = on;
  if (widget()) syncWidget();
}

void Label::refresh() {
  if (QWidget* w = widget(); w && w->isVisible()) w->repaint();
}

QWidget* Label::createWidget(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFocusPolicy(Qt::NoFocus);
  // Captions are shown as written: no rich text, no links.
  label->setTextFormat(Qt::PlainText);
  // QLabel centres text vertically by default; this keeps a short caption at the top of a tall
  // label.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The label paints its own back colour, as the classic opaque label does.
  label->setAutoFillBackground(true);
  return label;
}

void Label::syncWidget() {
  auto* label = static_cast<QLabel*>(widget());
  label->setWordWrap(m_wordWrap);
  if (m_border == Border::FixedSingle) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
  } else {
    // Takes away a box drawn earlier, since setBorderStyle syncs the same widget again.
    label->setFrameStyle(QFrame::NoFrame);
  }
  label->setText(qt::str(m_caption));
}

}  // namespace pel::ui
