/*
 * Tries candidate folders in turn and checks each against the disk and the current folder at the
 * time of the call, so the same caption can give another answer later.
 */
#include "dialog_folder.h"

#include "editor.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"
#include "rules/dospath.h"
#include "start_menu_entry.h"

namespace pelhost {
namespace {

// The folder a document's full DOS path lies in.
std::string folderOf(const std::string& path) {
  // A relative caption would resolve against the current folder, not the document's own.
  if (!pel::dospath::isFullyQualified(path)) return "";
  pel::Result<pel::dospath::FullPath> full = pel::machine::resolve(path);
  if (!full || full->parts.empty()) return "";
  // C:\docs\a.txt becomes C:\docs; the check above keeps pop_back off an empty list.
  full->parts.pop_back();
  return full->text();
}

bool fitsDialogs(const std::string& folder) {
  if (folder.empty() || !pel::files::dirExists(folder)) return false;
  return !pel::files::sameFile(folder, startMenuFolder()) && !pel::files::sameFile(folder, pel::machine::curDir());
}

}  // namespace

std::string dialogFolderFor(const std::string& caption) {
  if (caption != UntitledCaption) {
    if (std::string folder = folderOf(caption); fitsDialogs(folder)) return folder;
  }
  // An empty string, meaning no folder was named, fails fitsDialogs and falls through to the home
  // folder.
  if (std::string given = pel::shell::dialogFolder(); fitsDialogs(given)) return given;
  return pel::machine::homeFolder();
}

}  // namespace pelhost
