#pragma once
// Writes bytes given as pieces one after the other to a file, with writev, so
// that they are never joined into one string first. POSIX; the layer's own.

#include <span>
#include <string_view>

#include "rules/result.h"

namespace pel::files::detail {

// Every byte of every piece, from the file's current offset on.
Status writePieces(int fd, std::span<const std::string_view> pieces);

}  // namespace pel::files::detail
