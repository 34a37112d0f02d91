/*
 * Moves the process into the editor's working folder, and reads the folder it stands in, which
 * must happen before that move.
 */
#include "editor_folder.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "os/files.h"
#include "os/machine.h"
#include "rules/windowsdir.h"

namespace opener {

pel::Status enterEditorFolder() {
  // Asked for its size first: a Windows directory of any length fits.
  std::string windows(pel::GetWindowsDirectoryA(nullptr, 0), '\0');
  // The first size counts the closing null, the second does not: C:\WINDOWS gives 11, then 10.
  windows.resize(pel::GetWindowsDirectoryA(windows.data(), static_cast<unsigned>(windows.size())));
  const std::string folder = windows + "\\TEMP";
  if (!pel::files::dirExists(folder)) {
    if (pel::Status made = pel::files::mkDir(folder); !made) return made;
  }
  if (pel::Status s = pel::machine::chDir(folder); !s) return s;
  return pel::machine::chDrive(folder);
}

std::string startedFrom() {
  std::error_code failed;
  const std::filesystem::path here = std::filesystem::current_path(failed);
  // An unreadable current folder counts as the root.
  return pel::machine::dosPath(failed ? std::string("/") : here.string()).text();
}

}  // namespace opener
