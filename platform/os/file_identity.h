#pragma once
// A file's identity as it stands on the disk: its device, inode, size and
// modification time. Two identities that differ mean the file was replaced
// or written between the two looks (a rename over it, a write, a touch).
//
// The text form, "<device>:<inode>:<size>:<mtime in ns>", is what travels
// between the editor and save; "" stands for no identity (no file noted).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pel::files {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const Identity&) const = default;
};

// The identity of the regular file a DOS path names (links followed; a link
// that cannot be followed is known by itself), or nothing when there is no
// such file.
std::optional<Identity> identityOf(std::string_view dosPath);

std::string identityText(const Identity& identity);
// Nothing for "" and for any text that is not an identity's.
std::optional<Identity> identityFromText(std::string_view text);

}  // namespace pel::files
