/*
 * Answers questions about host paths through POSIX calls; a path that cannot be examined gives an
 * empty or false answer, not an error.
 */
#include "os/host_paths_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pel::hostpaths {

std::optional<std::string> realPath(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (r == nullptr) return std::nullopt;
  std::string out(r);
  // realpath allocates the result itself when given no buffer, so it is freed once copied.
  std::free(r);
  return out;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isForeignSharedLink(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  const std::size_t slash = path.find_last_of('/');
  const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat folder {};
  if (::stat(folderPath.c_str(), &folder) != 0) return false;
  // Both bits must be set: mode 1777 passes, 0777 does not.
  constexpr mode_t shared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & shared) != shared) return false;
  return link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

}  // namespace pel::hostpaths
