#pragma once
// The uninstall log ST4UNST.LOG as text: what an install made, one line
// each, and what tells later whether a file is still what it put there.
//
//   Pelmora uninstall log 1
//   file<TAB><size><TAB><modified, ns since 1970><TAB><SHA-256><TAB><DOS path>
//   folder<TAB><DOS path>
//   menu<TAB><size><TAB><modified><TAB><SHA-256><TAB><DOS path>
//
// Lines end in CR LF (an LF alone is read too). "file" is a file the install
// wrote (the Start-menu entries, start.ini, the uninstaller), "folder" a folder
// it made, "menu" a file of the desktop's application menu that the
// Start-menu mirror wrote for them. Paths are full DOS paths ("C:\...").
//
// parseLog refuses, with the line it stopped at:
//   Garbled   another first line, a kind it does not know, a field missing or
//             not a number or not 64 hex digits, a path that is not full
//   Foreign   a path with a "." or ".." name in it: no install writes one,
//             and it could lead anywhere
// Nothing else is judged here: where a path leads is the uninstaller's
// question.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pel::uninstall_log {

inline constexpr const char* FirstLine = "Pelmora uninstall log 1";

enum class Kind { File, Folder, Menu };

struct Entry {
  Kind kind = Kind::File;
  std::string path;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::string sha256;
  bool operator==(const Entry&) const = default;
};

std::string format(const std::vector<Entry>& entries);

enum class Fault { None, Garbled, Foreign };

struct Parsed {
  Fault fault = Fault::None;
  int line = 0;  // the line refused, from 1
  std::vector<Entry> entries;
};

Parsed parse(std::string_view text);

}  // namespace pel::uninstall_log
