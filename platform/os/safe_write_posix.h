#pragma once
// The whole-or-nothing write that replaceContents and copy share: the target
// checked as an open for output would find it, then a new file beside it that
// takes its place once it is on the disk. POSIX; the layer's own.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "rules/result.h"

namespace pel::files::detail {

// The file that a write to `host` lands in, with what is known of it now.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};

// Checks the target of a whole-file write as openOutput would open it: a
// folder or other non-file is 75, a file we may not write is 70, a missing
// folder is 76. Nothing is changed.
Result<Target> checkTarget(const std::string& host);

// What replaceTarget did: the result, and whether it never touched the target
// because the folder would not let a new file take its place.
struct Replaced {
  Status status;
  bool folderRefused = false;
};

// Writes a new file beside the target, with `fill` giving its bytes, and
// puts it in the target's place once it is on the disk (new_file_beside_posix.h:
// it has no name until then, where the file system allows); on any failure
// the partial file goes and the target keeps its old content. The new file
// has `mode`, else the old one's permissions (a new target: what the umask
// gives), and the old one's owner and group each where we may.
Replaced replaceTarget(const Target& t, const std::function<Status(int)>& fill, std::optional<mode_t> mode);

}  // namespace pel::files::detail
