#pragma once
// The helper program "pelmodal": what a program without a display connection
// (one that shows nothing) asks of the desktop, a message box or the
// clipboard, done by a short-lived process that has one.
//
//   pelmodal [--parent=PID] msgbox BUTTONS TITLE TEXT   shows the box, prints the answer number
//   pelmodal [--parent=PID] clipboard-get               prints the clipboard's text (UTF-8)
//   pelmodal [--parent=PID] clipboard-clear             empties the clipboard
//
// The request travels as arguments (posix_spawn, never a shell); the answer
// is what the helper prints on its standard output, valid only when it ends
// with status 0. It ends with status 3 when there is no display to show
// anything on. With --parent it dies with that process (PR_SET_PDEATHSIG),
// and it does not start at all when that process has already gone.
//
// Which program: PELMORA_MODAL when set, else "pelmodal" in the install medium
// this program belongs to, found from where it runs and never through a path
// of the machine it was built on, so that an installed suite and a build tree
// on one machine each use their own:
//   1  the medium a program that lives apart from it named (setMedium:
//      pelmora, a command of the PATH, names the medium it starts the editor
//      from)
//   2  the program's own folder: the medium itself, installed
//      (/usr/libexec/pelmora), unpacked, moved or the build's (build/medium)
//   3  the install directory that start.ini in the program's own folder
//      names, as the launchers read it (a copy in the Start-menu folder)
// When none holds one, "pelmodal" of the program's own folder, which is
// missing (53).

#include <string>
#include <vector>

#include "rules/result.h"

namespace pel::app::helper {

// The helper program's host path, as chosen above.
std::string program();

// Steps 1 to 3 for a program in `programFolder` (host paths): what program()
// does for this process's own folder.
std::string programFor(const std::string& programFolder);

// Step 1: the host folder of the medium a program that lives apart from it
// belongs to (empty: none).
void setMedium(std::string hostFolder);

// Runs the helper with these arguments (after --parent=<this process>) and
// returns what it printed. While it runs, this thread's events are handled
// (event_loop.h: timers tick; with forms, windows are painted and link calls
// answered). Errors: the helper could not be started
// (its errno's number, 53 when it is missing), or it did not end with status 0
// (68, the display is unavailable, with its status in the detail).
Result<std::string> run(const std::vector<std::string>& args);

// Ends every helper still running: the program is ending.
void endAll();

}  // namespace pel::app::helper
