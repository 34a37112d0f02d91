#pragma once
// Writes bytes given as pieces one after the other to a file, with writev, so
// that they are never joined into one string first. POSIX; the layer's own.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel::files::detail {

// Every byte of every piece, from the file's current offset on.
Status writePieces(int fd, std::span<const std::string_view> pieces);
std::size_t totalSize(std::span<const std::string_view> pieces);

// Drops the pages of the file at `path` that the system holds cached and
// clean (dirty ones are only started on their way to the disk): for a file
// about to be replaced whole, so that the pages its new content is written
// into are the ones its old content just left. The file and its content on
// the disk are untouched; nothing is said when it cannot be done.
void giveBackCachedContent(const std::string& path);
// From this size on a replace does both of the above first.
constexpr std::size_t kLargeReplaceBytes = std::size_t{1} << 20;

}  // namespace pel::files::detail
