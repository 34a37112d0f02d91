#include "ui/image.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "ui/qt_convert.h"

namespace pel::ui {

Image::Image(Form& form, std::string name) : Control(form, std::move(name)) {}

void Image::setPicture(std::string resourcePath) {
  m_picture = std::move(resourcePath);
  if (widget()) syncWidget();
}

int Image::pictureWidth() const { return QImageReader(qt::str(m_picture)).size().width(); }
int Image::pictureHeight() const { return QImageReader(qt::str(m_picture)).size().height(); }

QWidget* Image::createWidget(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

void Image::syncWidget() {
  auto* label = static_cast<QLabel*>(widget());
  label->setScaledContents(m_stretch);
  label->setPixmap(QPixmap(qt::str(m_picture)));
}

}  // namespace pel::ui
