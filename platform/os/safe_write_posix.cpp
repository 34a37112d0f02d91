#include "os/safe_write_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <span>
#include <utility>

#include "os/file_events.h"
#include "os/file_io_posix.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/new_file_beside_posix.h"
#include "os/write_pieces_posix.h"

namespace pel::files {

namespace {

mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

// Gives the new file the owner and group the old one had, each where we may:
// only root may give a file away, but a member of the file's group may keep
// that group, so the two are tried apart. What could not be kept takes the
// set-user-ID or set-group-ID bit with it, as a write by another user does.
mode_t keepOwnerAndGroup(int fd, const struct stat& old, mode_t perms) {
  struct stat now {};
  // The new file's group may already differ from ours (a set-group-ID folder).
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
    // What could not be kept is seen by the fstat below.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
  }
  if (::fstat(fd, &now) != 0) return perms & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (now.st_uid != old.st_uid) perms &= ~static_cast<mode_t>(S_ISUID);
  if (now.st_gid != old.st_gid) perms &= ~static_cast<mode_t>(S_ISGID);
  return perms;
}

// Whether a failure to make or rename a file in a folder means that the
// folder will not let us (as against a disk that failed).
bool folderRefuses(int e) { return e == EACCES || e == EPERM; }

}  // namespace

namespace detail {

Result<Target> checkTarget(const std::string& host) {
  Target t;
  Result<std::string> followed = followLinks(host);
  if (!followed) return followed.error();
  t.path = *followed;
  if (::stat(t.path.c_str(), &t.st) == 0) {
    t.exists = true;
    if (!S_ISREG(t.st.st_mode)) return notAFile(t.path);
    const int fd = ::open(t.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, t.path);
    ::close(fd);
    return t;
  }
  if (errno != ENOENT) return fromErrno(errno, t.path);
  struct stat folder {};
  if (::stat(parentOf(t.path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    return fromErrno(ENOENT, t.path);  // 76: the folder is missing
  }
  return t;
}

Replaced replaceTarget(const Target& t, const std::function<Status(int)>& fill, std::optional<mode_t> mode) {
  detail::NewFileBeside made = detail::NewFileBeside::make(t.path);
  const int fd = made.fd;
  if (fd < 0) return {fromErrno(made.error, parentOf(t.path)), folderRefuses(made.error)};
  auto unlinkMade = [&] {
    if (!made.path.empty()) ::unlink(made.path.c_str());
  };
  auto fail = [&](Error e) -> Replaced {
    ::close(fd);
    unlinkMade();
    return {e};
  };
  if (Status s = fill(fd); !s) return fail(s.error());
  mode_t perms = mode ? *mode : (t.exists ? (t.st.st_mode & 07777) : (0666 & ~processUmask()));
  if (t.exists) perms = keepOwnerAndGroup(fd, t.st, perms);
  if (::fchmod(fd, perms) != 0) return fail(fromErrno(errno, parentOf(t.path)));
  if (::fsync(fd) != 0) return fail(fromErrno(errno, parentOf(t.path)));
  bool inPlace = false;
  if (!made.name(t.path, t.exists, inPlace)) {
    const int e = errno;
    return fail(fromErrno(e, parentOf(t.path)));
  }
  if (::close(fd) != 0) {
    const int e = errno;
    if (!inPlace) unlinkMade();
    return {fromErrno(e, t.path)};
  }
  if (!inPlace && ::rename(made.path.c_str(), t.path.c_str()) != 0) {
    const int e = errno;
    unlinkMade();
    return {fromErrno(e, t.path), folderRefuses(e)};
  }
  // The new name itself reaches the disk with the folder.
  const int dir = ::open(parentOf(t.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace detail

namespace {

using detail::checkTarget;
using detail::notAFile;
using detail::preadAll;
using detail::Replaced;
using detail::replaceTarget;
using detail::Target;
using detail::writeAll;

Status pwriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, "write");
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Whether `size` bytes fit: the file-size limit, then room on the disk
// reserved for them without changing the file (where the file system can
// reserve; where it cannot, a full disk shows only while writing).
Status roomFor(int fd, std::size_t size, const std::string& path) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    return fromErrno(EFBIG, path);
  }
  if (size == 0) return {};
  int rc;
  do {
    rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return fromErrno(errno, path);
  return {};
}

// Writes the file itself, keeping its name, links, owner, group and
// permissions: for a file with more than one name, or one in a folder that
// will not let a new file take its place. The old content is read first and
// the room for the new one checked before a byte is changed; a write that
// fails after that puts the old content back. What cannot be caught: the
// process killed, or the disk failing again while the old content goes back,
// part way (the file is then half-written), and readers see the change as it
// happens. A file we may write but not read cannot have its old content put
// back; it is written all the same.
Status writeInPlace(const Target& t, std::string_view bytes) {
  bool canRestore = true;
  int fd;
  do {
    fd = ::open(t.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && folderRefuses(errno)) {
    canRestore = false;
    fd = ::open(t.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return fromErrno(errno, t.path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notAFile(t.path);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  std::string old;
  if (canRestore) {
    Result<std::string> was = preadAll(fd, static_cast<std::size_t>(st.st_size));
    if (!was) return was.error();
    old = std::move(*was);
  }
  if (Status room = roomFor(fd, bytes.size(), t.path); !room) return room;
  auto putBack = [&](Error e) -> Status {
    if (canRestore) {
      const bool back = pwriteAll(fd, old).ok() && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
                        ::fsync(fd) == 0;
      e.detail += back ? "; the old content was put back" : "; the old content could not be put back";
    }
    return e;
  };
  if (Status s = pwriteAll(fd, bytes); !s) return putBack(s.error());
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return putBack(fromErrno(errno, t.path));
  if (::fsync(fd) != 0) return fromErrno(errno, t.path);
  return {};
}

}  // namespace

Status replaceContents(std::string_view dosPath, std::string_view bytes) {
  const std::string_view one[] = {bytes};
  return replaceContents(dosPath, std::span<const std::string_view>(one));
}

Status replaceContents(std::string_view dosPath, std::span<const std::string_view> pieces) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<Target> target = checkTarget(*host);
  if (!target) return target.error();
  // Rewriting in place keeps the old content to put back: the bytes whole.
  auto inPlace = [&] {
    if (pieces.size() == 1) return writeInPlace(*target, pieces[0]);
    std::string bytes;
    for (std::string_view p : pieces) bytes += p;
    return writeInPlace(*target, bytes);
  };
  Status written;
  if (target->exists && target->st.st_nlink > 1) {
    // A new file would split the names apart: write the one file they share.
    written = inPlace();
  } else {
    // For a large content, the new file's room is taken at once (a full disk
    // says so before a byte is written), and the old content's cached pages
    // are given back first: the new content then fills pages just left
    // rather than fresh ones (write_pieces_posix.h). A small one is written
    // at once: the calls would cost more than they save.
    const std::size_t size = detail::totalSize(pieces);
    const Target& t = *target;
    Replaced r = replaceTarget(
        t,
        [&](int fd) -> Status {
          if (size >= detail::kLargeReplaceBytes) {
            if (Status room = roomFor(fd, size, t.path); !room) return room;
            if (t.exists) detail::giveBackCachedContent(t.path);
          }
          return detail::writePieces(fd, pieces);
        },
        std::nullopt);
    written = (r.folderRefused && target->exists) ? inPlace() : r.status;
  }
  if (written) detail::tellWritten(*host);
  return written;
}

}  // namespace pel::files
