#pragma once
// The files of the Start-menu mirror (start_menu_mirror.h) as pure string
// code: desktop entries, directory entries and menu files, with the escapes
// and quoting of the freedesktop.org Desktop Entry and Menu formats. Nothing
// here touches the disk.
//
// Escapes of a desktop entry's values, applied in this order when writing:
//
//   Exec quoting (per argument)   the argument in double quotes; " ` $ \ get a
//                                 backslash before them; % is written %%
//   string escapes (whole value)  \ -> \\   newline -> \n   tab -> \t
//                                 CR -> \r   a blank at either end -> \s
//
// so a backslash in a quoted argument is four backslashes in the file.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::start_menu::format {

// Whether a host text can be written into a value: valid UTF-8 without
// control characters other than tab, newline and CR.
bool representable(std::string_view text);

// The string escapes of a value (string and localestring keys).
std::string escapeValue(std::string_view value);
// One argument of Exec, quoted (before the string escapes).
std::string quoteArgument(std::string_view argument);
// The Exec value that starts `program` (an absolute host path) with the
// environment `assignments` ("NAME=value"; none: the program alone), string
// escapes applied. nullopt when it cannot be written: a text that is not
// representable, or an "=" in the program's path (an Exec program may not
// hold one, and env would read it as an assignment).
std::optional<std::string> execValue(std::string_view program, const std::vector<std::string>& assignments);

// An element of a desktop file ID: ASCII letters kept, digits kept but at the
// start, every other byte as "_" and two lower-case hex digits; "" is "_". An
// element longer than 100 characters is cut and ends in "_h" and a hash of
// the whole text.
std::string idElement(std::string_view text);
// Eight lower-case hex digits of a text (32-bit FNV-1a).
std::string hash8(std::string_view text);

// The icon of a program by its name without ".exe" (letter case ignored):
// pelstore the floppy disk, setup the compact disc, pelhost the snowflake,
// every other one the window.
std::string iconFor(std::string_view programName);
// The name of a program file without its ".exe" (letter case ignored).
std::string programName(std::string_view fileName);
// The program of the install directory that a program file of a Start-menu
// folder comes to start: the launchers' own ("store under.exe" pelstore.exe,
// "open.exe" pelpick.exe, "blank page.exe" pelhost.exe; letter case ignored),
// and for every other program the helper "pelmodal", which shows the boxes
// of the suite's programs and without which they cannot run.
std::string installedProgramFor(std::string_view fileName);

// A desktop entry of an application. The values are host texts (UTF-8);
// `exec` is an execValue; `tryExec` the absolute host path of the program the
// entry comes to start (the desktop hides the entry while it is missing).
struct Application {
  std::string name;
  std::string icon;
  std::string path;
  std::string exec;
  std::string tryExec;
};
std::string desktopEntry(const Application& app);
// The directory entry that names a submenu.
std::string directoryEntry(std::string_view name);

// A submenu of the application menu: its name, directory entry, the desktop
// file IDs it lists and its own submenus by name.
struct Menu {
  std::string name;
  std::string directory;
  std::vector<std::string> entries;
  std::map<std::string, Menu> submenus;
};
// A menu file to merge into the application menu: `root`'s entries go into
// the application menu itself and its submenus below it.
std::string menuFile(const Menu& root);
// XML character data with & < > " ' escaped and CR as a reference. What XML
// cannot hold in any form (U+FFFE, U+FFFF, control characters other than
// tab, LF and CR, bytes that are not UTF-8) is written as U+FFFD, so the menu
// file stays well-formed: a submenu's <Name> is only the key that merges it,
// its shown name comes from its directory entry. Two sibling folders whose
// names differ only in such characters become one submenu with the entries of
// both.
std::string xmlText(std::string_view text);

}  // namespace pel::start_menu::format
