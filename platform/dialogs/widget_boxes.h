#pragma once
// The boxes of a program with forms: shown in this process, with the widgets
// of msgbox.h. dialogs::Application installs them at start.

#include "app/boxes.h"

namespace pel::dialogs {

class WidgetBoxes : public pel::app::Boxes {
 public:
  // The box shown here; by the helper (app/helper_boxes.h) when this process
  // has no widgets (no QApplication).
  Result<pel::app::Answer> ask(const pel::app::Box& box) override;
};

// The one instance every program with forms uses.
WidgetBoxes& widgetBoxes();

}  // namespace pel::dialogs
