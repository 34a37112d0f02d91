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

// Whether `path` is a symbolic link that is never followed to write: a link
// in a sticky folder that everyone may write (/tmp), made by neither this
// user nor the folder's owner. Another user can plant such a link to a file
// of ours, or to where one would be made; the kernel refuses to follow it
// when fs.protected_symlinks is 1, and the layer refuses it whatever that
// setting is. The user's own links, and links anywhere else, are followed.
// Only the link named by the last name counts, as with the kernel: links
// among the folders of the path are followed.
bool isForeignSharedLink(const std::string& path);

}  // namespace pel::hostpaths
