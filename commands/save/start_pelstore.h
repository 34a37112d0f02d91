#pragma once
// How save starts pelstore, from the load event ("pelstore") and from the tick
// routine ("pelstore.exe"): in a normal window with focus, not waited for,
// found by the program search (save's own folder first, then the current
// directory, the Windows folders, PATH).
//
// When the search finds no such program (53), and only then, pelstore is
// started from the install directory that a start.ini of the current
// directory names, read as the Start-menu launchers read it (the whole file,
// every character): the copy of save in the Start-menu folder runs there,
// beside the start.ini that names where the suite is installed, and pelstore
// is not beside it. The program started is exactly "<install
// directory>\pelstore.exe" (shell::startProgram: no search, no prefix of a
// path with blanks). When there is no start.ini to read, the search's 53
// stands; otherwise that start's own result is the answer (53 also for a
// start.ini holding a quote, which no DOS path does).

#include <string_view>

#include "rules/result.h"

namespace save {

pel::Result<int> startPelstore(std::string_view commandLine);

}  // namespace save
