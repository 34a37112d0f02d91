#pragma once
// The new file a whole-or-nothing write fills before it takes the old one's
// place. POSIX; the layer's own.
//
//   NewFileBeside f = NewFileBeside::make(target);   // errno in f.error when f.fd < 0
//   write(f.fd, ...); fsync(f.fd);
//   f.name(target, targetExists)                    // true when it is now the target itself
//   ... rename(f.path, target) ...
//
// Where the file system allows, the file has no name while it is written
// (O_TMPFILE): a program killed part way leaves nothing among the user's
// files. It gets a name only once it is whole: the target's own, when there
// is no target yet, else a hidden one beside it (".<name>.pel-XXXXXX") for
// the rename over the target, a moment later. Elsewhere the file has that
// hidden name from the start. Either way, hidden files of that exact pattern
// that are this user's, of one name, and older than a minute are left-overs
// of a save that was killed: making a new file beside a target removes them
// from the target's folder.

#include <string>

namespace pel::files::detail {

struct NewFileBeside {
  int fd = -1;
  int error = 0;      // errno when fd < 0
  std::string path;   // its hidden name, once it has one
  bool unnamed = false;

  static NewFileBeside make(const std::string& target);
  // Gives a whole unnamed file a name (nothing to do for a named one): the
  // target's own when `targetExists` is false and the name is still free
  // (true is then returned: the file is in place), else the hidden one.
  // False with errno set when no name could be given.
  bool name(const std::string& target, bool targetExists, bool& inPlace);
};

// The hidden name's pattern: ".<up to 64 characters of the last name>.pel-".
std::string hiddenPrefix(const std::string& target);

// Removes the left-overs described above from `folder`.
void removeStaleNewFiles(const std::string& folder);

}  // namespace pel::files::detail
