// ST4UNST.EXE: uninstalls Pelmora as the log named on its command line
// records the install ("-n \"C:\Program Files\Pelmora\ST4UNST.LOG\"", as
// setup starts it). It lists what it will remove, asks, and removes only what
// is still what the install put there.

#include "app/application.h"
#include "box_helper.h"
#include "desktop/start_menu_mirror.h"
#include "uninstall_form.h"

int main(int argc, char** argv) {
  pel::app::Application app(argc, argv, "ST4UNST", "Uninstall Pelmora");
  // Its removals in the Start-menu folder keep the desktop's menu in line.
  pel::start_menu::listenToFiles();
  uninstaller::useMediumOfInstall();
  uninstaller::UninstallForm form1;
  // Every path of the load event ends the process.
  form1.load(app.commandLine());
  return 0;
}
