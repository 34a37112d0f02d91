#pragma once
// One entry of the journal: what the editor keeps on disk of a window with
// unsaved changes, so that it comes back if the editor ends without saving.
//
//   Pelmora journal entry 1
//   root <length>            the machine root the window belongs to
//   <bytes>
//   caption <length>         its path, or "--UNTITLED--"
//   <bytes>
//   identity <length>        the file's identity as the window noted it
//   <bytes>                  (files::identityText), or nothing
//   cut <0 or 1>             whether its load cut the file at 32,767 bytes
//   text <length>            the text as the window holds it
//   <bytes>
//
// Each <bytes> is followed by one LF; lengths are in bytes, in decimal. A
// text that does not read so in every part is no entry.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelhost {

struct JournalEntry {
  std::string root;
  std::string caption;
  std::string identity;
  bool cut = false;
  std::string text;
  bool operator==(const JournalEntry&) const = default;
};

std::string encodeEntry(const JournalEntry& entry);
std::optional<JournalEntry> decodeEntry(std::string_view bytes);
// The machine root an entry names, from its first bytes (the heading and the
// root field); nothing when they do not read so, or are not all there.
std::optional<std::string> entryRoot(std::string_view head);

// How many of an entry's first bytes hold its heading and root field: a root
// is a host path, at most PATH_MAX bytes long.
constexpr std::size_t EntryHeadBytes = 8192;

}  // namespace pelhost
