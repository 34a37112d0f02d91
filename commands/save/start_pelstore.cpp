#include "start_pelstore.h"

#include <string>

#include "os/shell.h"
#include "start_menu.h"

namespace save {

pel::Result<int> startPelstore(std::string_view commandLine) {
  constexpr auto style = pel::shell::WindowStyle::NormalFocus;
  pel::Result<int> searched = pel::shell::start(commandLine, style);
  if (searched || searched.number() != pel::err::FileNotFound) return searched;
  pel::Result<std::string> installDirectory = launchers::readStartIni();
  if (!installDirectory || installDirectory->find('"') != std::string::npos) return searched;
  // Quoted: the one program of that folder, also when its path has blanks.
  return pel::shell::start("\"" + *installDirectory + "\\pelstore.exe\"", style);
}

}  // namespace save
