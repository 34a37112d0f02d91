/*
 * Finds the editor relative to the folder of the running program and builds the command line that
 * starts it.
 */
#include "editor_program.h"

#include "os/machine.h"
#include "os/shell.h"

namespace opener {

pel::Result<std::string> mediumFolder() {
  const std::string bin = pel::shell::programFolder();
  const std::string installed = bin + "/" PEL_MEDIUM_FROM_BIN;
  for (const std::string& folder : {installed, bin + "/" PEL_BUILD_MEDIUM_FROM_BIN}) {
    if (pel::shell::findProgram(pel::machine::dosPath(folder + "/pelhost.exe").text())) return folder;
  }
  // Both folders were tried, but the error names only the installed one.
  return pel::Error{pel::err::FileNotFound, installed + "/pelhost.exe"};
}

pel::Result<std::string> editorCommandLine(const std::string& path) {
  pel::Result<std::string> folder = mediumFolder();
  if (!folder) return folder.error();
  std::string line = "\"" + pel::machine::dosPath(*folder + "/pelhost.exe").text() + "\"";
  // The path stays unquoted even with blanks in it: "...\pelhost.exe" C:\a b.txt.
  if (!path.empty()) line += " " + path;
  return line;
}

}  // namespace opener
