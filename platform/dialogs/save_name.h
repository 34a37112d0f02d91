#pragma once
// What the Save dialog makes of a name typed into its File name box, before
// anything is shown: the name is taken as a DOS path relative to the folder
// the dialog shows ("letter.txt", "..\letter.txt", "\letter.txt",
// "d:letter.txt" from D:'s current directory, "C:\DOCS\letter.txt"), blanks
// and long names allowed, and then checked against the dialog's flags.
//
//   typed (folder C:\DOCS)   what it is                        flags
//   "Reports" (a folder)     Folder C:\DOCS\Reports: open it
//   "*.ini", "..\*.txt"      Pattern: list those files there
//   "a|b", "1:x"             Refused: the filename is not valid
//   "q:\x.txt" (no drive)    Refused: the path does not exist
//   "e:\x.txt" (no medium)   Refused: the drive is not ready
//   "nope\x.txt"             Refused: the path does not exist    2048
//   "nope\"                  Refused: the path does not exist
//   "b.txt" (missing)        Refused: the file is not there      4096
//   "x.txt" (another user's  Refused: access is denied
//     link in /tmp)
//   "trail.txt. "            as "trail.txt": the typed name's trailing
//                            dots and blanks are dropped
//   "a.txt" (there)          Ask: replace it?                    2
//   anything else            Chosen: the full DOS path

#include <string>
#include <string_view>

#include "rules/dospath.h"

namespace pel::dialogs {

struct SaveName {
  enum class Kind { Folder, Pattern, Refused, Ask, Chosen };
  Kind kind = Kind::Refused;
  // The full DOS path: the file chosen or asked about, or the folder to open
  // (for a pattern, the folder to list).
  std::string path;
  // The pattern to list, for Pattern.
  std::string pattern;
  // What the user is told (Refused) or asked (Ask).
  std::string message;
};

SaveName checkSaveName(std::string_view typed, const dospath::FullPath& folder, int flags);

}  // namespace pel::dialogs
