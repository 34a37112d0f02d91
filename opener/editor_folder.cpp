#include "editor_folder.h"

#include <string>

#include "os/files.h"
#include "os/machine.h"
#include "rules/windowsdir.h"

namespace opener {

pel::Status enterEditorFolder() {
  // Asked for its size first: a Windows directory of any length fits.
  std::string windows(pel::GetWindowsDirectoryA(nullptr, 0), '\0');
  windows.resize(pel::GetWindowsDirectoryA(windows.data(), static_cast<unsigned>(windows.size())));
  const std::string folder = windows + "\\TEMP";
  if (!pel::files::dirExists(folder)) {
    if (pel::Status made = pel::files::mkDir(folder); !made) return made;
  }
  if (pel::Status s = pel::machine::chDir(folder); !s) return s;
  return pel::machine::chDrive(folder);
}

}  // namespace opener
