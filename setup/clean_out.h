#pragma once
// The install sequence's first step: the files an install puts into the
// Start-menu folder W\startm~1\pelmora removed before it is filled again, and
// nothing else. The folder is a place the user may keep a document in (the
// Save dialog can be pointed there), so only these go:
//
//   the programs   every file whose name ends in ".exe", as each entry's
//                  does (an older install's entries too)
//   start.ini      the install directory the launchers read
//   FirstTime.ini  the launchers' one-time notice
//
// Names are compared without regard to case. Each file is removed exactly
// (files::remove: a link goes, never what it leads to). A folder in the folder
// stays. The error of the first step that failed (76: no folder, 53: nothing
// to remove), which the install sequence lets go like any step's.

#include <string>

#include "rules/result.h"

namespace setup {

pel::Status cleanOutStartMenuFolder(const std::string& windowsDirectory);

// Whether a file of that name in the Start-menu folder is one an install put there.
bool isInstallFile(const std::string& name);

}  // namespace setup
