#pragma once
// A folder of the user's own for what a program keeps between its runs:
// $XDG_STATE_HOME/<name> ($HOME/.local/state/<name> when that is unset or
// not an absolute path). The folder is made with mode 0700 (its missing
// parents too) and must be a folder of this user's, never a link: one that is
// another user's, or reached through a link in its last name, is refused (70)
// and nothing is read or written there. A looser mode of the user's own
// folder is made 0700.
//
// Files in it are the user's alone (0600). A write is whole: the bytes go to
// a new hidden file, are synced to the disk, and the file is renamed into
// place, so a reader finds the old file or the new one, never part of one.
// Only regular files of this user's that are no links are read, listed or
// renamed.
//
//   auto folder = state::Folder::open("pelmora");
//   folder->write("a.entry", bytes);
//   auto lock = state::ProcessLock::take(*folder, "a.lock");

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rules/result.h"

namespace pel::state {

class Folder {
 public:
  static Result<Folder> open(std::string_view name);

  // The folder's host path.
  const std::string& path() const { return m_path; }

  // Writes `bytes` as the whole file `file` (a plain name, no folder).
  Status write(std::string_view file, std::string_view bytes) const;
  // The bytes of `file`: 53 when it is missing, 70 when it is not the user's
  // own regular file or is a link.
  Result<std::string> read(std::string_view file) const;
  // The same, its first `most` bytes at the most.
  Result<std::string> read(std::string_view file, std::size_t most) const;
  // The names of the folder's regular files of this user, sorted.
  std::vector<std::string> names() const;
  // Removes `file` (53 when it is missing).
  Status remove(std::string_view file) const;
  // Renames `from` to `to`, never over a file already named `to` (58).
  Status rename(std::string_view from, std::string_view to) const;

 private:
  explicit Folder(std::string path) : m_path(std::move(path)) {}
  std::string m_path;
};

// A lock held by this process for as long as it lives, on a file of a state
// folder: the system lets it go when the process ends, however it ends
// (killed too), and a process started later with the same number never
// holds it. Not handed to programs this one starts.
class ProcessLock {
 public:
  // Makes `file` and takes its lock; the file is never seen without its
  // lock. 70 when a file of that name is there already.
  static Result<ProcessLock> take(const Folder& folder, std::string_view file);
  // Whether a living process holds the lock on `file` (false when the file
  // is missing).
  static bool held(const Folder& folder, std::string_view file);

  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  ~ProcessLock();

 private:
  explicit ProcessLock(int fd) : m_fd(fd) {}
  int m_fd = -1;
};

}  // namespace pel::state
