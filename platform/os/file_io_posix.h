#pragma once
// What the parts of files.h share on POSIX: a regular file opened without
// blocking on a FIFO or acting on a device, links followed as a write follows
// them, and bytes written and read whole. The layer's own.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel::files::detail {

// The folder part of a host path ("." for a bare name, "/" for the root's).
std::string parentOf(const std::string& path);

// 75: something other than a regular file where a file was expected.
Error notAFile(const std::string& host);

// Writes every byte from the descriptor's position on.
Status writeAll(int fd, std::string_view bytes);
// Reads `size` bytes at `offset`, fewer where the file ends first.
Result<std::string> preadAll(int fd, std::size_t size, off_t offset = 0);

// Follows symbolic links to the file they name, also a link to a file not yet
// there (writing through it creates the file), one link at a time as the
// kernel does. A link that another user planted in a shared folder is refused
// with 70 wherever it stands in the chain, whatever fs.protected_symlinks
// says (hostpaths::isForeignSharedLink). The path given back names no link,
// unless the chain is too long (its use then fails as the kernel's would).
Result<std::string> followLinks(const std::string& host);

// Opens a regular file. Anything else is refused with 75 before it is opened
// (a FIFO would block, a device could act on the open), and checked once more
// on the open descriptor in case the name changed in between. O_NONBLOCK keeps
// that one open from blocking; it is cleared once the file is known to be regular.
//
// An open that may write or create follows links as followLinks does (another
// user's link in a shared folder is 70) and opens the file at the end of the
// chain without following a link that took its place since.
Result<int> openRegular(const std::string& named, int flags);

}  // namespace pel::files::detail
