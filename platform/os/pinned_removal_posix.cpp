/*
 * Both removals begin with lookUp, which splits the path, walks its folders by descriptor from "/"
 * down and records what the last name is there. An outcome set on the way ends the removal at
 * once. Otherwise the last name is used only relative to the folder descriptor held in Named, so
 * Named must live until unlinkat has run. A file is also opened, compared with that record, read
 * whole and shown to the caller's check; a folder is left to unlinkat, which refuses one that
 * holds something.
 */
#include "os/pinned_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace pel::files {
namespace {

// A descriptor closed with its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The source is left with -1, so that only one of the two closes the descriptor.
  Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  // The old descriptor passes to `other` and is closed with it: in openParent, the folder above
  // closes when `next` leaves its scope.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// "/a/b" gives "a" and "b"; "/a//b" and "/a/" give an empty name too, and "/" gives just one empty
// name, all of which wellFormed turns down. The first character is skipped unseen, so lookUp
// checks that it is a slash.
std::vector<std::string> namesOf(const std::string& path) {
  std::vector<std::string> names;
  std::size_t at = 1;
  while (at <= path.size()) {
    const std::size_t next = path.find('/', at);
    const std::size_t end = next == std::string::npos ? path.size() : next;
    names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

bool wellFormed(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  for (const std::string& n : names) {
    if (n.empty() || n == "." || n == "..") return false;
  }
  return true;
}

// The folder that holds the last name, opened from "/" down without
// following a link; or why there is none.
struct Parent {
  Fd fd;
  std::optional<Pinned> fault;
};

Result<Parent> openParent(const std::vector<std::string>& names) {
  Fd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) return fromErrno(errno, "/");
  std::string walked;
  // Stops before the last name, which the caller looks at itself: for "/a/b" only "a" is opened
  // here, for "/a" nothing below "/".
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    walked += "/" + names[i];
    Fd next(::openat(at.get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      const int e = errno;
      if (e == ENOENT) return Parent{Fd(), Pinned::Missing};
      if (e == ELOOP || e == ENOTDIR) return Parent{Fd(), Pinned::ThroughLink};
      return fromErrno(e, walked);
    }
    // O_PATH with O_NOFOLLOW may hand back the link itself.
    struct stat st {};
    if (::fstat(next.get(), &st) != 0) return fromErrno(errno, walked);
    if (!S_ISDIR(st.st_mode)) return Parent{Fd(), Pinned::ThroughLink};
    at = std::move(next);
  }
  return Parent{std::move(at), std::nullopt};
}

// The last name of a full path as its folder holds it: the folder opened
// from "/" down without following a link, and what the name is there (a link
// not followed); or, in `outcome`, why there is nothing to remove.
struct Named {
  Fd folder;
  std::string name;
  struct stat st {};
  std::optional<Pinned> outcome;
};

Result<Named> lookUp(const std::string& realHostPath) {
  const std::vector<std::string> names = namesOf(realHostPath);
  if (!realHostPath.starts_with('/') || !wellFormed(names)) {
    return Error{err::BadFileNameOrNumber, realHostPath + ": not a full path with every link resolved"};
  }
  Result<Parent> parent = openParent(names);
  if (!parent) return parent.error();
  Named named;
  if (parent->fault) {
    named.outcome = parent->fault;
    return named;
  }
  named.folder = std::move(parent->fd);
  named.name = names.back();
  if (::fstatat(named.folder.get(), named.name.c_str(), &named.st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fromErrno(errno, realHostPath);
    // `st` is still all zeros here, so callers must look at `outcome` before they use it.
    named.outcome = Pinned::Missing;
  }
  return named;
}

Result<std::string> readAll(int fd, const std::string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      return fromErrno(errno, path);
    }
  }
}

}  // namespace

Result<Pinned> removeFilePinned(const std::string& realHostPath, const StillTheOne& stillTheOne) {
  Result<Named> found = lookUp(realHostPath);
  if (!found) return found.error();
  if (found->outcome) return *found->outcome;
  const int folder = found->folder.get();
  const std::string& name = found->name;
  const struct stat& named = found->st;
  if (!S_ISREG(named.st_mode)) return Pinned::Changed;
  // The name may have become a pipe since lookUp saw a regular file; without O_NONBLOCK the open
  // could then wait for a writer.
  Fd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ELOOP) return Pinned::Changed;
    if (errno == ENOENT) return Pinned::Missing;
    return fromErrno(errno, realHostPath);
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return fromErrno(errno, realHostPath);
  // Device and inode number together tell whether the file opened is the one lookUp saw, as the
  // name may have passed to another in between.
  if (!S_ISREG(st.st_mode) || st.st_ino != named.st_ino || st.st_dev != named.st_dev) return Pinned::Changed;
  Result<std::string> bytes = readAll(file.get(), realHostPath);
  if (!bytes) return bytes.error();

  Facts facts;
  facts.exists = true;
  facts.regular = true;
  facts.ownedByUser = st.st_uid == ::geteuid();
  facts.size = st.st_size;
  // Widened before multiplying, so the product is worked out in 64 bits: 2 s and 5 ns give
  // 2000000005.
  facts.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  facts.realPath = realHostPath;
  if (!stillTheOne(facts, *bytes)) return Pinned::Changed;

  if (::unlinkat(folder, name.c_str(), 0) != 0) {
    if (errno == ENOENT) return Pinned::Missing;
    return fromErrno(errno, realHostPath);
  }
  return Pinned::Removed;
}

Result<Pinned> removeFolderPinned(const std::string& realHostPath) {
  Result<Named> found = lookUp(realHostPath);
  if (!found) return found.error();
  if (found->outcome) return *found->outcome;
  const int folder = found->folder.get();
  const std::string& name = found->name;
  const struct stat& named = found->st;
  // A link as the last name is ThroughLink here, but Changed in removeFilePinned.
  if (S_ISLNK(named.st_mode)) return Pinned::ThroughLink;
  if (!S_ISDIR(named.st_mode)) return Pinned::Changed;
  if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
    const int e = errno;
    // POSIX lets a system report a folder that isn't empty with either code.
    if (e == ENOTEMPTY || e == EEXIST) return Pinned::NotEmpty;
    if (e == ENOENT) return Pinned::Missing;
    if (e == ENOTDIR) return Pinned::Changed;
    return fromErrno(e, realHostPath);
  }
  return Pinned::Removed;
}

}  // namespace pel::files
