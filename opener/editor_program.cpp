#include "editor_program.h"

#include "os/machine.h"
#include "os/shell.h"

namespace opener {

pel::Result<std::string> editorCommandLine(const std::string& path) {
  const std::string installed = pel::shell::programFolder() + "/" PEL_MEDIUM_FROM_BIN "/pelhost.exe";
  const std::string built = PEL_BUILD_MEDIUM "/pelhost.exe";
  for (const std::string& host : {installed, built}) {
    const std::string program = pel::machine::dosPath(host).text();
    if (!pel::shell::findProgram(program)) continue;
    std::string line = "\"" + program + "\"";
    if (!path.empty()) line += " " + path;
    return line;
  }
  return pel::Error{pel::err::FileNotFound, installed};
}

}  // namespace opener
