#pragma once
// 8.3 aliases of long names, as Windows 95 gives them: drop blanks and characters
// that cannot stand in a short name, keep the last period as the one before the
// extension, take the first six characters of the base, add "~1" ("~2", "~3" for
// later names that would collide), cut the extension to three, upper case:
//
//   "Start Menu"       STARTM~1        "store under.exe"  STOREU~1.EXE
//   "blank page.exe"   BLANKP~1.EXE    "Program Files"    PROGRA~1
//   "readme.txt"       (none: already a short name)
//
// A name gets an alias when it is not a valid short name already: longer than
// 8.3, more than one period, a blank or a character a short name cannot hold,
// (letter case alone does not: "readme.txt" is its own alias).
// Pure string code; machine.h applies it to the names of a real folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::shortname {

// Whether `name` is already a valid 8.3 name (letter case ignored).
bool isShortName(std::string_view name);

// The aliases of the names of one folder, in the order the names are given
// (names that would collide get ~1, ~2 ... in the order of the names sorted
// without regard to case, so the result never depends on the disk). An entry
// is nullopt for a name that needs no alias. One pass over the sorted names:
// each name takes the lowest free number of its stem, and the numbers known
// taken are never looked at again, so a folder of n names costs n log n.
std::vector<std::optional<std::string>> aliasesFor(const std::vector<std::string>& names);

}  // namespace pel::shortname
