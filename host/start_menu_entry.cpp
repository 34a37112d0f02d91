/*
 * Starts a Start-menu entry for a document window. startEntry looks for the entry's file in the
 * Start-menu folder and turns to the install folder when it is not there. Each failure comes back
 * with its error number kept and a finished sentence as its detail, ready for a message box.
 */
#include "start_menu_entry.h"

#include "os/machine.h"
#include "os/shell.h"
#include "rules/windowsdir.h"

namespace pelhost {
namespace {

namespace shell = pel::shell;

pel::Status couldNotStart(const std::string& path, const pel::Error& e) {
  return pel::Error{e.number, "Pelmora could not start " + path + " (" + pel::errorMessage(e.number) + ")."};
}

}  // namespace

std::string startMenuFolder() { return pel::windowsDirectory() + "\\startm~1\\Pelmora"; }

pel::Status startEntry(const StartMenuEntry& e, const std::string& dialogFolder) {
  const shell::DialogFolder dialogs{dialogFolder};
  const std::string folder = startMenuFolder();
  const std::string inStartMenu = folder + "\\" + e.file;
  pel::Result<std::string> there = shell::findProgram(inStartMenu);
  if (there) {
    pel::Result<int> started = shell::startProgramIn(inStartMenu, folder, shell::WindowStyle::NormalFocus, dialogs);
    return started ? pel::Status() : couldNotStart(inStartMenu, started.error());
  }
  // Only a missing file leads on to the install folder. Another lookup error ends here, as a
  // failed start above does, so it is told under the Start-menu path.
  if (there.number() != pel::err::FileNotFound) return couldNotStart(inStartMenu, there.error());

  const std::string installFolder = pel::machine::dosPath(shell::programFolder()).text();
  // A root already ends in a backslash: "Z:\" gives "Z:\save.exe", while "C:\Pel" gets one added.
  const std::string installed = installFolder + (installFolder.ends_with('\\') ? "" : "\\") + e.installed;
  pel::Result<int> started = shell::startProgram(installed, shell::WindowStyle::NormalFocus, dialogs);
  if (started) return {};
  if (started.number() != pel::err::FileNotFound) return couldNotStart(installed, started.error());
  return pel::Error{pel::err::FileNotFound, std::string("Pelmora cannot run ") + e.name + ": there is no " + e.file +
                                                " in the Start-menu folder " + folder + ", and no " + e.installed +
                                                " in the install folder " + installFolder + "."};
}

}  // namespace pelhost
