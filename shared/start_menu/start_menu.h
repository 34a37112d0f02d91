#pragma once
// What the Start-menu launchers share: the Windows directory as they ask for
// it, the install directory read from start.ini, the start of a program of the
// install directory, the launch sequence of `store under` and `open`, and the
// messages with which a launcher ends when it cannot do its work.
//
// Launch sequence of `store under` and `open` (launch()):
//   1  a failure in 2..8 goes on at 9
//   2  GetWindowsDirectoryA into 255 blanks, size 255; taken up to the NUL
//   3  ChDir to it, then ChDrive to it: its drive becomes the current one,
//      so the next step reaches the Start-menu folder from whatever drive
//      the launcher was started on
//   4  ChDir to CurDir + "\startm~1\pelmora\"
//   5  open FirstTime.ini of the current directory for input (missing: on at 9)
//   6  close it
//   7  the installation notice (OK, titled with the program's title)
//   8  kill FirstTime.ini
//   9  start.ini of the current directory, whole, in the code page
//   10 start exactly the program file <start.ini> + program (no search, no
//      prefix of a path with blanks), window style 1, not waited for
//   11 end
// From step 9 on a failure ends the launcher with a message of its own
// (docs/launchers.md); the start.ini path and the command line it tried are in
// it.
//
// Exit status: 0 when the launcher did its work, 1 when it ended without.

#include <string>
#include <string_view>

#include "rules/result.h"

namespace launchers {

inline constexpr const char* StartIni = "start.ini";
inline constexpr const char* FirstTimeIni = "FirstTime.ini";
// The Start-menu folder below the Windows directory, as each launcher adds it.
inline constexpr const char* StartMenuFromCurDir = "\\startm~1\\pelmora\\";
inline constexpr const char* StartMenuRelative = "startm~1\\pelmora";

inline constexpr const char* Notice =
    "Pelmora has realized that a new file has been installed. So far, this does not mean anything. This is not a "
    "real shortcut, but a stub. This message will not appear again until you install a new component.";

// GetWindowsDirectoryA with a buffer of 255 blanks and the size 255, taken up
// to the NUL it writes (the 255 blanks when it writes none: a Windows
// directory of 255 characters or more does not fit).
std::string windowsDirectory();

// The whole content of start.ini in the current directory, every character
// (blanks and line ends too), as text in the system code page.
pel::Result<std::string> readStartIni();

// The DOS path start.ini of the current directory has, for messages.
std::string startIniPath();

// Steps 9 to 11: reads start.ini, starts the install directory followed by
// `program` ("\pelstore.exe") with window style 1, and ends. A failure shows
// the launcher's message and ends.
void startFromInstallDirectory(std::string_view program);

// The launch sequence of `store under` and `open`; ends on every path.
void launch(std::string_view program);

// Ends the launcher after a failure: a box titled with the program's title
// says `<title> could not <what>: <message> (error <n>).`, followed by `hint`
// on a line of its own when there is one; exit status 1.
void fail(const std::string& what, const pel::Error& error, const std::string& hint = {});

}  // namespace launchers
