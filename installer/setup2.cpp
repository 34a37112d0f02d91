// setup2: the second stage of the install, started by setup when it has made
// the Start-menu folder. It records the install directory, the folder it was
// started from (the install medium), in start.ini of the Start-menu folder
// under the Windows directory, where the launchers read it: the DOS path,
// without a line end and without a trailing backslash, in the system code
// page; then it puts the uninstaller into the Windows directory and writes
// its log (uninstall_log_writer.h). It shows nothing when that works; when it cannot, one box titled
// "Setup" says why. Its command line is not read.

#include <string>

#include "app/application.h"
#include "app/msgbox.h"
#include "desktop/start_menu_mirror.h"
#include "os/codepage.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"
#include "start_menu/start_menu.h"
#include "uninstall_log_writer.h"

namespace {

namespace app = pel::app;

void fail(const std::string& text) {
  app::msgBox(text, app::Buttons::Ok | app::Icon::Critical);
  app::Application::end(1);
}

std::string codePageName() {
  return pel::codepage::system() == pel::codepage::CodePage::Utf8 ? "UTF-8" : "Windows-1252";
}

void install() {
  std::string installDirectory = pel::machine::dosPath(pel::shell::programFolder()).text();
  if (installDirectory.ends_with('\\')) installDirectory.pop_back();  // a root: "Z:\" is written "Z:"

  const std::string folder = launchers::windowsDirectory() + "\\" + launchers::StartMenuRelative;
  const std::string startIni = folder + "\\" + launchers::StartIni;
  if (!pel::files::dirExists(folder)) {
    return fail("Setup could not find the Start-menu folder " + folder + ", so the install directory " +
                installDirectory + " was not recorded in its start.ini. Run setup.exe from the install medium "
                "first: it makes the folder.");
  }
  // The launchers read start.ini in the code page; a name it cannot hold would
  // come back as another name.
  const std::string bytes = pel::codepage::toBytes(installDirectory);
  if (pel::codepage::toText(bytes) != installDirectory) {
    return fail("Setup could not record the install directory " + installDirectory + " in " + startIni +
                ": the code page of this system (" + codePageName() +
                ") cannot hold every character of its name. Install from a folder whose path it can hold.");
  }
  if (pel::Status s = pel::files::replaceContents(startIni, bytes); !s) {
    const int n = s.number();
    return fail("Setup could not write the install directory " + installDirectory + " into " + startIni + ": " +
                pel::errorMessage(n) + " (error " + std::to_string(n) + ").");
  }
  if (pel::Status s = installer::writeUninstallLog(installDirectory, launchers::windowsDirectory(), folder); !s) {
    const int n = s.number();
    return fail("Setup could not write the uninstall log " + installer::logPath() + ": " + pel::errorMessage(n) +
                " (error " + std::to_string(n) + "). Pelmora is installed, but its uninstaller will not know what "
                "to remove.");
  }
  app::Application::end(0);
}

}  // namespace

int main(int argc, char** argv) {
  app::Application a(argc, argv, "setup2", "Setup");
  // Its start.ini in the Start-menu folder keeps the desktop's menu in line.
  pel::start_menu::listenToFiles();
  install();
  return 0;
}
