#include "clean_out.h"

#include "os/files.h"
#include "os/machine.h"
#include "rules/dospath.h"

namespace setup {

namespace dospath = pel::dospath;

bool isInstallFile(const std::string& name) {
  const std::string folded = dospath::foldCase(name);
  if (folded.size() > 4 && folded.ends_with(".exe")) return true;
  return folded == "start.ini" || folded == "firsttime.ini";
}

pel::Status cleanOutStartMenuFolder(const std::string& windowsDirectory) {
  const std::string folder = windowsDirectory + "\\startm~1\\pelmora";
  pel::Result<dospath::FullPath> resolved = pel::machine::resolve(folder);
  if (!resolved) return resolved.error();
  pel::Result<std::vector<pel::machine::Entry>> listed = pel::machine::list(*resolved, pel::machine::Aliases::Without);
  if (!listed) return listed.error();
  pel::Status firstFailure;
  bool found = false;
  for (const pel::machine::Entry& e : *listed) {
    if (e.isDirectory || !isInstallFile(e.name)) continue;
    found = true;
    pel::Status s = pel::files::remove(resolved->text() + "\\" + e.name);
    if (!s && firstFailure.ok()) firstFailure = s;
  }
  if (!found) return pel::Error{pel::err::FileNotFound, folder + ": no file of an install"};
  return firstFailure;
}

}  // namespace setup
