#include "start_pelstore.h"

#include <string>

#include "os/shell.h"
#include "start_menu/start_menu.h"

namespace save {

pel::Result<int> startPelstore(std::string_view commandLine) {
  constexpr auto style = pel::shell::WindowStyle::NormalFocus;
  pel::Result<int> searched = pel::shell::start(commandLine, style);
  if (searched || searched.number() != pel::err::FileNotFound) return searched;
  pel::Result<std::string> installDirectory = launchers::readStartIni();
  if (!installDirectory) return searched;
  // Exactly that folder's program, as the launchers start it: a path with
  // blanks or quotes never names another program.
  return pel::shell::startProgram(*installDirectory + "\\pelstore.exe", style);
}

}  // namespace save
