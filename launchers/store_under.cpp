// store under: the Start-menu entry that starts pelstore (the Save dialog)
// from the install directory named in start.ini, after the one-time notice
// when FirstTime.ini marks a newly installed component. It shows no window.

#include "app/application.h"
#include "desktop/start_menu_mirror.h"
#include "start_menu/start_menu.h"

int main(int argc, char** argv) {
  pel::app::Application app(argc, argv, "store under", "store under");
  // What it removes from the Start-menu folder (FirstTime.ini) brings the desktop's menu
  // in line, as any removal there does.
  pel::start_menu::listenToFiles();
  // Form1 is never shown: its load event does the work and ends the program.
  launchers::launch("\\pelstore.exe");
  return 0;
}
