#pragma once
// Questions about host paths that several parts of the layer ask: where a
// path really leads, and whether it is a folder. POSIX; the layer's own.

#include <optional>
#include <string>

namespace pel::hostpaths {

// The path with every link, "." and ".." resolved; nothing when it does not
// lead anywhere.
std::optional<std::string> realPath(const std::string& path);

// Whether the path leads to a folder (following links).
bool isDirectory(const std::string& path);

}  // namespace pel::hostpaths
