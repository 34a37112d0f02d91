// blank page: the Start-menu entry that asks the running editor for a further,
// untitled window over the command link (nudge, then "?IsFirstTime"). When no
// editor answers (282) it starts pelhost.exe from the install directory named
// in start.ini. Any other failure of the link ends it without a word. It shows
// no window and never looks at FirstTime.ini.

#include "app/application.h"
#include "app/link_control.h"
#include "link.h"
#include "os/machine.h"
#include "start_menu/start_menu.h"

namespace {

namespace app = pel::app;
namespace link = pel::link;
using pel::Status;

// The recovery after 282: the editor from the install directory.
void startEditor() {
  const std::string windows = launchers::windowsDirectory();
  Status s = pel::machine::chDir(windows);
  if (s) s = pel::machine::chDrive(windows);
  if (!s) {
    return launchers::fail("change to the Windows directory " + windows, s.error());
  }
  const std::string from = pel::machine::curDir();
  if (Status in = pel::machine::chDir(launchers::StartMenuRelative); !in) {
    return launchers::fail(std::string("change to the Start-menu folder ") + launchers::StartMenuRelative + " in " +
                               from,
                           in.error(), "Run setup.exe from the install medium again: it makes the Start-menu folder.");
  }
  launchers::startFromInstallDirectory("\\pelhost.exe");
}

// The load event of Form1, which is never shown.
void load(app::LinkControl& text1) {
  text1.setText(link::command::Nudge);
  Status s = link::open(text1);
  if (s) s = text1.linkPoke();
  if (s) s = link::send(text1, link::command::IsFirstTime);
  if (s) return app::Application::end(0);
  if (s.number() == pel::err::NoForeignApplication) return startEditor();
  app::Application::end(1);
}

}  // namespace

int main(int argc, char** argv) {
  app::Application a(argc, argv, "blank page", "blank page");
  app::LinkControl text1;
  text1.setText("Text1");
  load(text1);
  return 0;
}
