/*
 * Puts the uninstaller into the Windows directory and logs what the install made. Files and
 * folders are put in place first, then a record of each is gathered in memory, and the log is
 * written last in one go. An error returned on the way therefore leaves the log as it was.
 */
#include "uninstall_log_writer.h"

#include <vector>

#include "desktop/start_menu_mirror.h"
#include "install_record/install_record.h"
#include "os/codepage.h"
#include "os/files.h"
#include "os/machine.h"

namespace installer {

namespace files = pel::files;
namespace machine = pel::machine;
using pel::uninstall_log::Entry;
using pel::uninstall_log::Kind;

std::string logPath() { return std::string(InstallFolder) + "\\" + LogName; }

pel::Status writeUninstallLog(const std::string& mediumFolder, const std::string& windowsDirectory,
                              const std::string& startMenuFolder) {
  const std::string uninstaller = windowsDirectory + "\\" + Uninstaller;
  if (files::fileExists(mediumFolder + "\\" + Uninstaller)) {
    (void)files::copy(mediumFolder + "\\" + Uninstaller, uninstaller);
  }
  // The copy finds the medium's box helper through this record.
  const std::string record = windowsDirectory + "\\" + UninstallerMedium;
  // Goes by the file being there, not by the copy's result, so an uninstaller already in place
  // also gets its record.
  if (files::fileExists(uninstaller)) {
    if (pel::Status s = files::replaceContents(record, pel::codepage::toBytes(mediumFolder)); !s) return s;
  }
  const std::string programFiles = ProgramFiles;
  // True only when this call made the folder. One that existed before makes mkDir fail and stays
  // out of the log.
  const bool madeProgramFiles = files::mkDir(programFiles).ok();
  (void)files::mkDir(InstallFolder);

  std::vector<Entry> entries;
  auto add = [&](Kind kind, const std::string& path) -> pel::Status {
    pel::Result<Entry> e = recordOf(kind, path);
    if (!e) return e.error();
    entries.push_back(*e);
    return {};
  };
  // The Start-menu folder by its own names, as the user sees them.
  pel::Result<std::string> folderHost = machine::hostPathOf(startMenuFolder);
  // Going to the host path and back turns the short name "startm~1" into the folder's own name,
  // which the logged paths then carry.
  if (!folderHost) return folderHost.error();
  const std::string folder = machine::dosPath(*folderHost).text();
  pel::Result<pel::dospath::FullPath> resolved = machine::resolve(folder);
  if (!resolved) return resolved.error();
  pel::Result<std::vector<machine::Entry>> listed = machine::list(*resolved, machine::Aliases::Without);
  if (!listed) return listed.error();
  for (const machine::Entry& e : *listed) {
    if (e.isDirectory) continue;
    if (pel::Status s = add(Kind::File, folder + "\\" + e.name); !s) return s;
  }
  if (files::fileExists(uninstaller)) {
    if (pel::Status s = add(Kind::File, uninstaller); !s) return s;
    if (pel::Status s = add(Kind::File, record); !s) return s;
  }
  // When the mirror's files cannot be listed, the log is written without menu entries; a listed
  // file that cannot be recorded ends the whole write.
  if (pel::Result<std::vector<std::string>> menu = pel::start_menu::mirrorFiles()) {
    for (const std::string& host : *menu) {
      if (pel::Status s = add(Kind::Menu, machine::dosPath(host).text()); !s) return s;
    }
  }
  (void)add(Kind::Folder, folder);
  (void)add(Kind::Folder, InstallFolder);
  // Comes after InstallFolder, which lies inside it, so the log names the inner folder before the
  // outer one.
  if (madeProgramFiles) (void)add(Kind::Folder, programFiles);
  return files::replaceContents(logPath(), pel::uninstall_log::format(entries));
}

}  // namespace installer
