/*
 * Two DOS paths count as the same file when their host files share device and inode, so links and
 * different spellings match; a path that cannot be resolved or stat'ed matches nothing, not even
 * itself.
 */
#include <sys/stat.h>

#include "os/files.h"
#include "os/machine.h"

namespace pel::files {

bool sameFile(std::string_view dosPathA, std::string_view dosPathB) {
  Result<std::string> a = machine::hostPathOf(dosPathA);
  Result<std::string> b = machine::hostPathOf(dosPathB);
  if (!a || !b) return false;
  struct stat sa {}, sb {};
  if (::stat(a->c_str(), &sa) != 0 || ::stat(b->c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace pel::files
