/*
 * Shows a picture in a QLabel; the path is kept in the object, so it can be set before a widget
 * exists and is read when syncWidget runs.
 */
#include "ui/image.h"

#include <QLabel>
#include <QPixmap>

#include "ui/picture.h"

namespace pel::ui {

Image::Image(Form& form, std::string name) : Control(form, std::move(name)) {}

void Image::setPicture(std::string resourcePath) {
  m_picture = std::move(resourcePath);
  if (widget()) syncWidget();
}

// Measured from the path, so it needs no widget.
int Image::pictureWidth() const { return pictureSize(m_picture).width(); }
int Image::pictureHeight() const { return pictureSize(m_picture).height(); }

QWidget* Image::createWidget(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

void Image::syncWidget() {
  auto* label = static_cast<QLabel*>(widget());
  label->setScaledContents(m_stretch);
  label->setPixmap(QPixmap::fromImage(readPicture(m_picture)));
}

}  // namespace pel::ui
