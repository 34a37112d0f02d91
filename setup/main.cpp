// setup.exe, the installer: one window that asks for the Windows directory
// and a previous install directory, fills the Pelmora folder of the Start
// menu and hands over to the second-stage installer.

#include "desktop/start_menu_mirror.h"
#include "dialogs/application.h"
#include "setup_form.h"

int main(int argc, char** argv) {
  pel::dialogs::Application app(argc, argv, "setup", "Setup");
  // Its copies and removals in the Start-menu folder keep the desktop's menu in line.
  pel::start_menu::listenToFiles();
  setup::SetupForm form;
  form.show();
  return app.run();
}
