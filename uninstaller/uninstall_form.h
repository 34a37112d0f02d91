#pragma once
// Form1 of the uninstaller, never shown: its load event does the work and
// ends the program. Its boxes are shown normal and in front, whatever window
// style it was started with (setup starts it minimized with the focus).
//
//   1. The log named by the command line (command_line.h), read and trusted
//      (log_reading.h). A missing, garbled or foreign log: one box saying why,
//      nothing removed, status 1.
//   2. The question (Yes/No, No the default): the files of the log that are
//      still what the install put there (install_record.h), the log itself,
//      the number of the desktop menu's files, the folders; and the files
//      changed since, which stay. No: nothing removed, status 0.
//   3. Yes: each of those files, looked at again, removed (each path just
//      before its removal still where the log's check found it, through no
//      link, and removed exactly there: os/pinned_removal.h); then the log (when
//      it is still what was read: a later install may have written it
//      since); then the folders, deepest first, those that are empty; then
//      the desktop menu, brought in line with what is left of the Start-menu
//      folder by the mirror (which has mostly done so as the entries went),
//      or, with the mirror turned off, the files it wrote for the install
//      that are still as written. One box tells what stayed and why; status
//      0, or 1 when a removal failed.

#include <string_view>

namespace uninstaller {

class UninstallForm {
 public:
  void load(std::string_view commandLine);
};

}  // namespace uninstaller
