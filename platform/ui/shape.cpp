/*
 * Keeps the border settings in the Shape and paints them through a private widget. syncWidget
 * copies them over and asks for a repaint. Before the widget exists, the setters only store their
 * value.
 */
#include "ui/shape.h"

#include <QPainter>
#include <QWidget>

#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

class ShapeWidget : public QWidget {
 public:
  using QWidget::QWidget;
  bool border = true;
  Color borderColor = color::Black;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (border && width() > 0 && height() > 0) {
      p.setPen(qt::color(borderColor, palette()));
      // A one-pixel pen draws one pixel beyond the given size: a width of 100 is passed as 99, or
      // the right and bottom edges would be clipped.
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
};

}  // namespace

Shape::Shape(Form& form, std::string name) : Control(form, std::move(name)) {}

void Shape::setBorderVisible(bool on) {
  m_border = on;
  if (widget()) syncWidget();
}

void Shape::setBorderColor(Color c) {
  m_borderColor = c;
  if (widget()) syncWidget();
}

QWidget* Shape::createWidget(QWidget* parent) {
  auto* w = new ShapeWidget(parent);
  w->setFocusPolicy(Qt::NoFocus);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Holds because paintEvent fills the whole rectangle first; Qt then skips erasing the
  // background.
  w->setAttribute(Qt::WA_OpaquePaintEvent);
  // A line or box that only divides the window: a separator to a screen reader.
  w->setProperty("pelmoraSeparator", true);
  return w;
}

void Shape::syncWidget() {
  auto* w = static_cast<ShapeWidget*>(widget());
  w->border = m_border;
  w->borderColor = m_borderColor;
  w->update();
}

}  // namespace pel::ui
