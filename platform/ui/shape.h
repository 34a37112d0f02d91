#pragma once
// A shape: an opaque rectangle filled with its back colour (setBackColor),
// drawn with a one-pixel border in its border colour unless the border is
// turned off. It takes neither the focus nor the mouse.

#include <string>

#include "ui/control.h"

namespace pel::ui {

class Shape : public Control {
 public:
  Shape(Form& form, std::string name);

  // The border: on (solid, the default) or off.
  void setBorderVisible(bool on);
  // The border's colour, &H00BBGGRR or a system colour; black unless told.
  void setBorderColor(Color c);

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  bool m_border = true;
  Color m_borderColor = color::Black;
};

}  // namespace pel::ui
