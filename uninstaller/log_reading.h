#pragma once
// The uninstall log read, and trusted only when nothing in it could lead the
// uninstaller to a file the install did not make:
//
//   the log       a regular file of this user, not a link; opened without
//                 following a link once that is checked, and looked at again
//                 on the opened file
//   its lines     as rules/uninstall_log.h reads them (no "." or ".." names)
//   file, folder  inside the machine root, with the links of its folders
//                 resolved, and not a link itself
//   menu          a file of the desktop menu's mirror of this Start menu
//                 (desktop/start_menu_mirror.h), not a link
//
// What is refused says why (a sentence's end: "it belongs to another user");
// then nothing is removed.

#include <string>
#include <vector>

#include "rules/uninstall_log.h"

namespace uninstaller {

struct LogReading {
  std::string refusal;  // empty when the log is trusted
  std::string bytes;    // the log as it was read
  std::vector<pel::uninstall_log::Entry> entries;
  // Where the log and each entry were found when they were checked: the host
  // path with the links of its folders resolved (files::Facts::realPath).
  // Each is removed there and nowhere else (os/pinned_removal.h).
  std::string logRealPath;
  std::vector<std::string> realPaths;
};

LogReading readLog(const std::string& dosPath);

}  // namespace uninstaller
