#include "dialogs/application.h"

#include "dialogs/msgbox.h"

namespace pel::dialogs {

Application::Application(int& argc, char** argv, std::string program, std::string title)
    : ui::Application(argc, argv, std::move(program), std::move(title)) {
  // The widgets exist now, so boxes are shown here, not by the helper.
  pel::app::setInProcessBox(&showBoxInProcess);
}

}  // namespace pel::dialogs
