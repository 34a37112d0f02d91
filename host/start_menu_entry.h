#pragma once
// The Start-menu entries a document window's keys start (window_keys.h),
// each as the Start menu starts it, so that the link sees what a start from
// the Start menu makes it see:
//
//   1. the entry's program file in the Start-menu folder C:\WINDOWS\startm~1\Pelmora
//      (below the Windows directory, windowsdir.h), once setup has put it
//      there: exactly that file, begun in that folder, as the Start menu
//      begins its entries in their folder;
//   2. else the program of the install directory the entry stands for (the
//      editor's own folder, the install medium: `store under` is pelstore.exe,
//      `open` pelpick.exe, the others their own file), begun in the editor's
//      current directory, as the editor starts save.exe on a close.
//
// Exactly one file, never a search along folders or a prefix of a path with
// blanks; window style 1, not waited for.

#include <string>

#include "rules/result.h"

namespace pelhost {

struct StartMenuEntry {
  const char* name;       // "store under"
  const char* file;       // its file in the Start-menu folder, "store under.exe"
  const char* installed;  // the install directory's program it starts, "pelstore.exe"
};

namespace entry {
inline constexpr StartMenuEntry Save{"save", "save.exe", "save.exe"};
inline constexpr StartMenuEntry StoreUnder{"store under", "store under.exe", "pelstore.exe"};
inline constexpr StartMenuEntry Open{"open", "open.exe", "pelpick.exe"};
inline constexpr StartMenuEntry BlankPage{"blank page", "blank page.exe", "blank page.exe"};
inline constexpr StartMenuEntry Print{"print", "print.exe", "print.exe"};
}  // namespace entry

// The Start-menu folder, "C:\WINDOWS\startm~1\Pelmora".
std::string startMenuFolder();

// Starts the entry, its Save dialog or Open window to open in the folder
// `dialogFolder` (dialog_folder.h). On failure the error's detail is the
// sentence the user is told: which program is missing and where it was
// looked for, or why the one found could not start.
pel::Status startEntry(const StartMenuEntry& entry, const std::string& dialogFolder);

}  // namespace pelhost
