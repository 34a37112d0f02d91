#include "editor_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include "os/machine.h"
#include "os/shell.h"

namespace opener {
namespace {

bool isProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

pel::Result<std::string> editorCommandLine(const std::string& path) {
  const std::string installed = pel::shell::programFolder() + "/" PEL_MEDIUM_FROM_BIN "/pelhost.exe";
  const std::string built = PEL_BUILD_MEDIUM "/pelhost.exe";
  for (const std::string& host : {installed, built}) {
    if (!isProgram(host)) continue;
    std::string line = "\"" + pel::machine::dosPath(host).text() + "\"";
    if (!path.empty()) line += " " + path;
    return line;
  }
  return pel::Error{pel::err::FileNotFound, installed};
}

}  // namespace opener
