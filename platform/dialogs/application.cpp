#include "dialogs/application.h"

#include "dialogs/widget_boxes.h"

namespace pel::dialogs {

Application::Application(int& argc, char** argv, std::string program, std::string title)
    : ui::Application(argc, argv, std::move(program), std::move(title)) {
  // The widgets exist now, so boxes are shown here, not by the helper.
  pel::app::installBoxes(&widgetBoxes());
}

Application::~Application() {
  // The widgets go with this application; a box after it is the helper's.
  pel::app::installBoxes(nullptr);
}

}  // namespace pel::dialogs
