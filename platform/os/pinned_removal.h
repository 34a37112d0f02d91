#pragma once
// A file or an empty folder removed exactly where a check found it, and
// nowhere else.
//
// A program that checks a path, asks the user, and removes it afterwards (the
// uninstaller) must not be led elsewhere by what changed in between: a folder
// of the path swapped for a link to another place. So the path is given as
// the host path the check found, with every link resolved
// (files::Facts::realPath); each folder from "/" down is opened without
// following a link, so a path that has become a link anywhere on the way
// fails instead of leading elsewhere, and the last name is looked at, opened
// and removed in the folder so opened. A link in the last name is never
// followed: it is not the file checked.
//
// What is left open: between the look at the opened file and the removal,
// another file may take its name in that same folder, and is then removed in
// its place (POSIX has no call that removes a name only while it still names
// one file). The folder is still the one checked.

#include <functional>
#include <string>
#include <string_view>

#include "os/files.h"
#include "rules/result.h"

namespace pel::files {

enum class Pinned {
  Removed,
  Missing,      // nothing by that name any more
  Changed,      // not the one to remove: a link, no file (no folder), other bytes
  ThroughLink,  // a folder on the way is now a link, or no folder
  NotEmpty,     // a folder that holds something
};

// Asked with the file as it is found, before it is removed: its facts (from
// the opened file; realPath is the path given, insideRoot is not filled in)
// and its bytes. True: it is the one to remove.
using StillTheOne = std::function<bool(const Facts& facts, std::string_view bytes)>;

// `realHostPath` is absolute and has no "." or ".." names. Errors: what the
// system says of a step other than those above (a folder that may not be
// searched or written: 70).
Result<Pinned> removeFilePinned(const std::string& realHostPath, const StillTheOne& stillTheOne);
Result<Pinned> removeFolderPinned(const std::string& realHostPath);

}  // namespace pel::files
