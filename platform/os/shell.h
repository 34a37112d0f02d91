#pragma once
// Starting programs from a Windows command line, not waited for.
//
// The program part of the command line is a quoted name ("C:\a b\x.exe" rest)
// or an unquoted one; an unquoted name with blanks is tried prefix by prefix:
// `C:\Program Files\Sub Dir\app name.exe` tries C:\Program.exe, then
// C:\Program Files\Sub.exe, C:\Program Files\Sub Dir\app.exe, then the whole.
// A name without an extension gets ".exe" (a trailing period means "no
// extension": "app." is the file "app"). A name with a folder ("C:\x\app.exe",
// "\app", "sub\app", "Z:\usr\bin\app.exe" for the host's /usr/bin) is looked for
// there only, resolved as a DOS path. A name without a folder is looked for in:
// the starting program's own folder, the current directory, the Windows system
// folder (the Windows folder's SYSTEM, C:\WINDOWS\SYSTEM by default), the Windows
// folder (windowsdir.h), then each folder of the host's PATH (empty entries
// skipped). Names match without regard to case and by 8.3 alias; folders are
// passed over. The first file found decides: when it is not a regular file we
// may execute, the answer is 70 "Permission denied" and the search ends there.
//
// The search stays linear in the command line: a name longer than 4096
// characters is never looked for, nor one whose last name is longer than a
// host file name can be (255 characters), so the prefixes tried are bounded
// however many blanks the line holds.
//
// startProgram() is the other way in: exactly the program file one DOS path
// names, with no search, no prefix of a path with blanks, no ".exe" added and
// no arguments, for callers that know where their program lies (the
// Start-menu launchers start the install directory's programs so).
//
// The rest of the command line, blanks at its start dropped, reaches the child
// as its one argument (no argument when it is empty), never through a shell.
// The child starts in the caller's current directory with no signal blocked or
// ignored; the window style reaches it in PELMORA_SHOW. Children that have
// ended are collected on the next start (or by hasEnded()), so none stays a
// zombie.

#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel::shell {

enum class WindowStyle : int {
  Hide = 0,
  NormalFocus = 1,
  MinimizedFocus = 2,
  MaximizedFocus = 3,
  NormalNoFocus = 4,
  MinimizedNoFocus = 6,
};

// A command line taken apart: the host path of the program found and the
// argument text.
struct Found {
  std::string program;
  std::string arguments;
};

// Finds the program a command line names; 53 when there is none (also for an
// empty command line), 70 when the file found cannot be run.
Result<Found> find(std::string_view commandLine);

// Shell(): finds and starts the program; returns its process id. 5 for a
// style outside 0..9 (checked first), 53 when the program is not found, 70
// when it cannot be run.
Result<int> start(std::string_view commandLine, int style = 2);
inline Result<int> start(std::string_view commandLine, WindowStyle style) {
  return start(commandLine, static_cast<int>(style));
}

// The program file `dosPath` names, exactly (resolved as a DOS path against
// the current drive and directories; names matched without regard to case
// and by 8.3 alias): its host path. 53 when no file is there (also for an
// empty path), 70 when it is not a regular file we may run.
Result<std::string> findProgram(std::string_view dosPath);

// Starts exactly the program file `dosPath` names, with no arguments; returns
// its process id. 5 for a style outside 0..9, else as findProgram.
Result<int> startProgram(std::string_view dosPath, int style = 2);
inline Result<int> startProgram(std::string_view dosPath, WindowStyle style) {
  return startProgram(dosPath, static_cast<int>(style));
}

// startProgram, the program beginning in the folder `dosFolder` rather than
// in the caller's current directory, which stays as it is (as a program
// started from a Start-menu entry begins in the entry's folder). 76 when
// that folder is missing, else as startProgram.
Result<int> startProgramIn(std::string_view dosPath, std::string_view dosFolder, int style = 2);
inline Result<int> startProgramIn(std::string_view dosPath, std::string_view dosFolder, WindowStyle style) {
  return startProgramIn(dosPath, dosFolder, static_cast<int>(style));
}
// The folder where a started program's Save dialog and Open window open,
// when the program that starts it knows a better one than the folder it
// begins in (the editor names the folder of the document whose keys started
// it). It reaches the child as a DOS path in PELMORA_DIALOG_FOLDER, in place
// of the one this process was given, and every program the child starts
// takes it on. The editor takes its own as the folder of its untitled
// documents (`pelmora` gives it the folder it was started from).
inline constexpr const char* DialogFolderVariable = "PELMORA_DIALOG_FOLDER";
struct DialogFolder {
  std::string dosPath;
};
Result<int> start(std::string_view commandLine, WindowStyle style, const DialogFolder& dialogs);
Result<int> startProgram(std::string_view dosPath, WindowStyle style, const DialogFolder& dialogs);
Result<int> startProgramIn(std::string_view dosPath, std::string_view dosFolder, WindowStyle style,
                           const DialogFolder& dialogs);
// The dialog folder this program was given, when it names a folder that
// exists; "" when none was given or it names none.
std::string dialogFolder();

// Whether a program this process started (the process id start() or
// startProgram() gave) has ended; never waits. An ended program is collected
// here, so it stays no zombie. A process id this process did not start, or
// whose end was collected already, counts as ended.
bool hasEnded(int pid);

// The folder this program was started from (host path).
std::string programFolder();

}  // namespace pel::shell
