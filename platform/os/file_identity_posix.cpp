/*
 * Reads a file's identity from its stat data and carries it through a text form and back. The
 * writer and the reader must agree on the order of the four fields and on the colons between them,
 * since the text has no labels.
 */
#include <sys/stat.h>

#include <charconv>

#include "os/file_identity.h"
#include "os/machine.h"

namespace pel::files {

std::optional<Identity> identityOf(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return std::nullopt;
  struct stat st {};
  // A link that may not be followed (another user's in a sticky folder) is
  // known by the link itself: it is not the file that was noted.
  const bool followed = ::stat(host->c_str(), &st) == 0;
  // When stat fails, lstat refills `st`, so the numbers below are the link's own. A missing file
  // fails both calls; a dangling link gets an identity.
  if (!followed && (::lstat(host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))) return std::nullopt;
  if (followed && !S_ISREG(st.st_mode)) return std::nullopt;
  return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_size),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string identityText(const Identity& i) {
  return std::to_string(i.device) + ":" + std::to_string(i.inode) + ":" + std::to_string(i.size) + ":" +
         std::to_string(i.modifiedNs);
}

// Strict on purpose of comparison: "1:2:3:4" is read, while "1:2:3", "1:2:3:4x" and "-1:2:3:4"
// give nothing, the last because device is unsigned.
std::optional<Identity> identityFromText(std::string_view text) {
  Identity i;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  // Moves the shared `p` past each field, so the calls must run in the order of the text.
  auto field = [&](auto& value, bool last) {
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || next == p) return false;
    p = next;
    if (last) return p == end;
    if (p == end || *p != ':') return false;
    ++p;
    return true;
  };
  if (field(i.device, false) && field(i.inode, false) && field(i.size, false) && field(i.modifiedNs, true)) {
    return i;
  }
  return std::nullopt;
}

}  // namespace pel::files
