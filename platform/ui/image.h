#pragma once
// An image control: shows a picture from the program's resources, stretched to
// the control's size when asked.

#include <string>

#include "ui/control.h"

namespace pel::ui {

class Image : public Control {
 public:
  Image(Form& form, std::string name);
  void setPicture(std::string resourcePath);
  void setStretch(bool on) { m_stretch = on; }
  // Whether the picture could be read (its size in pixels, 0 x 0 if not).
  int pictureWidth() const;
  int pictureHeight() const;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  std::string m_picture;
  bool m_stretch = false;
};

}  // namespace pel::ui
