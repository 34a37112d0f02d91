#pragma once
// DOS path logic as pure string code: it never touches the disk.
//
//   input              current drive C:, C:'s dir \DOCS, D:'s dir \   result
//   "a.txt"            C:\DOCS\a.txt    relative to the current directory
//   "\a.txt"           C:\a.txt         root of the current drive
//   "d:a.txt"          D:\a.txt         relative to D:'s own directory
//   "D:\x\..\y/./z"    D:\y\z           \ and / alike; . and .. folded
//   "c:\docs\"         C:\docs          a trailing separator is dropped
//   "C:\\a"            C:\a             doubled separators fold
//   "C:\.."            C:\              .. at the root stays at the root
//   ""                 (none)           no path at all
//   "1:\a"             (none)           no such drive letter
//   "C:\a|b"           (none)           a character DOS forbids in a name
//
// Drive letters come back upper case; the case of names is kept as given.
// Names are matched without regard to case only where the disk is looked at
// (machine.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::dospath {

// A fully qualified DOS path: drive letter 'A'..'Z' and the names below the root.
struct FullPath {
  char drive = 'C';
  std::vector<std::string> parts;
  // "C:\a\b"; the root is "C:\".
  std::string text() const;
  bool operator==(const FullPath&) const = default;
};

// The current drive and the current directory of every drive, as a process
// holds them.
struct CurrentDirs {
  char drive = 'C';
  // Index 0 is A:, 25 is Z:; an empty path is the drive's root.
  std::array<std::vector<std::string>, 26> dirs{};
  FullPath dirOf(char drive) const;
};

// Resolves `path` against the current drive and directories.
std::optional<FullPath> resolve(std::string_view path, const CurrentDirs& cwd);

// Whether `path` names its drive and starts at that drive's root ("C:\a",
// "z:/tmp"), so that no current drive or directory takes part in it.
bool isFullyQualified(std::string_view path);

// A path cut before its last name, as written: the folder part keeps its
// separator or its drive's colon ("C:\docs\a.txt" gives "C:\docs\" and
// "a.txt", "d:a.txt" gives "d:" and "a.txt", "a.txt" gives "" and "a.txt").
struct FolderAndName {
  std::string_view folder;
  std::string_view name;
};
FolderAndName splitLastName(std::string_view path);

// Whether `name` can be one component of a path: not empty, none of
// \ / : < > " | ? * and no control character.
bool isValidName(std::string_view name);

// Whether `name` matches a DOS wildcard pattern ("*.*", "*.txt", "a?c"), without
// regard to case. "*.*" and "*" match every name, with or without a period.
// * matches any run of characters, ? one character, or none at the end of the
// name or before a period ("a?.txt" matches "a.txt"). A name without a period
// matches as if it ended in one: "readme.*" and "*." match "readme".
bool matchesPattern(std::string_view name, std::string_view pattern);

// The form of a name used to compare names without regard to case: ASCII and
// the Latin-1 letters (U+00C0..U+00DE) folded to lower case, all else as it is.
std::string foldCase(std::string_view text);
// foldCase written to `out`, which holds text.size() bytes (folding keeps the
// length): a large folder's names are folded into one block.
void foldCaseInto(std::string_view text, char* out);
// Whether two names are equal without regard to case (by foldCase).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace pel::dospath
