/*
 * Keeps files in a per-user folder under the state base directory, and holds locks on files there.
 * Folder::open settles the path and checks the folder once; the other calls build paths from that
 * stored string and refuse a file name that is not plain. Writing and taking a lock share one
 * pattern: create a randomly named hidden file beside the target, finish work on it, then rename
 * it into place. Reading and probing a lock both go through one opener that checks the file behind
 * the descriptor it has just opened.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>

#include "os/files.h"
#include "os/state_folder.h"

namespace pel::state {
namespace {

Error denied(const std::string& path, const char* why) {
  return Error{err::PermissionDenied, path + ": " + why};
}

// Makes one folder of the chain (0700) and checks that it is a folder.
Status makeFolder(const std::string& path) {
  // EEXIST is not a failure here, since another process may make the folder between the caller's
  // check and this call. The stat below follows links, so a parent that is a link to a folder is
  // accepted, unlike the state folder itself.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return files::fromErrno(errno, path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return files::fromErrno(errno, path);
  if (!S_ISDIR(st.st_mode)) return Error{err::PathFileAccessError, path + ": not a folder"};
  return {};
}

std::string baseFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state";
  return {};
}

// Names are joined to the folder path as they are, so a slash or a dot name would lead out of the
// folder, and a NUL would cut the path short at c_str().
bool plainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string hiddenName(std::string_view file) {
  static std::mt19937_64 random{std::random_device{}()};
  // 16 hexadecimal digits and the terminating NUL.
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return "." + std::string(file) + "." + suffix + ".new";
}

// Opens a file of the folder that must be the user's own regular file, no link.
Result<int> openOwn(const std::string& folder, std::string_view file, int flags) {
  const std::string path = folder + "/" + std::string(file);
  // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK keeps the open from waiting on a FIFO,
  // which the type check below then refuses.
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return denied(path, "a link");
    return files::fromErrno(errno, path);
  }
  struct stat st {};
  // Asked of the descriptor, not the path, so the file checked is the very one the caller goes on
  // to use, even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return denied(path, "not a file of this user's");
  }
  return fd;
}

}  // namespace

Result<Folder> Folder::open(std::string_view name) {
  const std::string base = baseFolder();
  if (base.empty() || !plainName(name)) return Error{err::PathNotFound, "no state folder (HOME is not set)"};
  // The parents as the base directory rules want them: made 0700 when missing.
  for (std::size_t slash = base.find('/', 1);; slash = base.find('/', slash + 1)) {
    const std::string part = base.substr(0, slash);
    if (::access(part.c_str(), F_OK) != 0) {
      if (Status s = makeFolder(part); !s) return s.error();
    }
    if (slash == std::string::npos) break;
  }
  const std::string path = base + "/" + std::string(name);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return files::fromErrno(errno, path);
  struct stat st {};
  // lstat, so that a link is seen as itself. The link and owner checks must come before the chmod
  // below, which would follow a link.
  if (::lstat(path.c_str(), &st) != 0) return files::fromErrno(errno, path);
  if (S_ISLNK(st.st_mode)) return denied(path, "a link");
  if (!S_ISDIR(st.st_mode)) return Error{err::PathFileAccessError, path + ": not a folder"};
  if (st.st_uid != ::geteuid()) return denied(path, "another user's folder");
  // Any group or other bit counts: 0755 & 077 is 055, so the mode is tightened; 0700 gives 0 and
  // is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return files::fromErrno(errno, path);
  return Folder(path);
}

Status Folder::write(std::string_view file, std::string_view bytes) const {
  if (!plainName(file)) return Error{err::BadFileNameOrNumber, std::string(file)};
  const std::string hidden = m_path + "/" + hiddenName(file);
  // O_EXCL makes a clash of hidden names an error instead of writing into a file that is already
  // there.
  const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return files::fromErrno(errno, hidden);
  Status written;
  // A write may take fewer bytes than asked, so the loop goes on from `done`. Empty input skips it
  // and still leaves an empty file.
  for (std::size_t done = 0; done < bytes.size() && written;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) written = files::fromErrno(errno, "write");
    else done += static_cast<std::size_t>(n);
  }
  // The content must be on the disk before the rename; otherwise a crash could leave the final
  // name on a file whose bytes never arrived.
  if (written && ::fsync(fd) != 0) written = files::fromErrno(errno, "write");
  ::close(fd);
  const std::string target = m_path + "/" + std::string(file);
  if (written && ::rename(hidden.c_str(), target.c_str()) != 0) written = files::fromErrno(errno, target);
  if (!written) {
    ::unlink(hidden.c_str());
    return written;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::string> Folder::read(std::string_view file) const {
  return read(file, std::numeric_limits<std::size_t>::max());
}

Result<std::string> Folder::read(std::string_view file, std::size_t most) const {
  if (!plainName(file)) return Error{err::BadFileNameOrNumber, std::string(file)};
  Result<int> fd = openOwn(m_path, file, O_RDONLY);
  if (!fd) return fd.error();
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < most) {
    // The request shrinks to what is still allowed: with `most` 100000, a full first read of 65536
    // leaves 34464 for the next.
    const ssize_t n = ::read(*fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      ::close(*fd);
      return files::fromErrno(e, "read");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(*fd);
  return bytes;
}

std::vector<std::string> Folder::names() const {
  std::vector<std::string> found;
  DIR* dir = ::opendir(m_path.c_str());
  if (dir == nullptr) return found;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished since it was listed is skipped.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) found.push_back(name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

Status Folder::remove(std::string_view file) const {
  if (!plainName(file)) return Error{err::BadFileNameOrNumber, std::string(file)};
  const std::string path = m_path + "/" + std::string(file);
  // unlink takes away a link itself, not what it points to; the owner and type are not checked
  // here.
  if (::unlink(path.c_str()) != 0) return files::fromErrno(errno, path);
  return {};
}

Status Folder::rename(std::string_view from, std::string_view to) const {
  if (!plainName(from) || !plainName(to)) return Error{err::BadFileNameOrNumber, std::string(from)};
  const std::string a = m_path + "/" + std::string(from);
  const std::string b = m_path + "/" + std::string(to);
  struct stat st {};
  if (::lstat(a.c_str(), &st) != 0) return files::fromErrno(errno, a);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return denied(a, "not a file of this user's");
  // RENAME_NOREPLACE tests for `to` and renames in one step, so a file appearing in between is not
  // overwritten.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return Error{err::FileAlreadyExists, b + ": exists"};
    return files::fromErrno(errno, a);
  }
  return {};
}

Result<ProcessLock> ProcessLock::take(const Folder& folder, std::string_view file) {
  if (!plainName(file)) return Error{err::BadFileNameOrNumber, std::string(file)};
  // The lock is taken on a new hidden file that is then renamed into place,
  // so the file is never seen under its name without its lock.
  const std::string hidden = folder.path() + "/" + hiddenName(file) + "-lock";
  const int fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return files::fromErrno(errno, hidden);
  const std::string path = folder.path() + "/" + std::string(file);
  // flock belongs to the open file, not its name, so the lock lasts through the rename. A file
  // already at `path` makes the rename fail, whether or not anybody still locks it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    ::unlink(hidden.c_str());
    ::close(fd);
    return denied(path, "locked by another process");
  }
  return ProcessLock(fd);
}

bool ProcessLock::held(const Folder& folder, std::string_view file) {
  if (!plainName(file)) return false;
  Result<int> fd = openOwn(folder.path(), file, O_RDONLY);
  if (!fd) return false;
  // The fresh open has a lock state of its own, so a lock held by this same process is reported
  // too. Failures other than EWOULDBLOCK count as not held.
  const bool taken = ::flock(*fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(*fd);  // lets go of a lock taken here to look
  return taken;
}

ProcessLock::ProcessLock(ProcessLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ProcessLock& ProcessLock::operator=(ProcessLock&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

ProcessLock::~ProcessLock() {
  // Closing releases the lock but leaves the file, so the same name can be taken again only after
  // the file is removed or renamed. -1 marks a moved-from object.
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace pel::state
