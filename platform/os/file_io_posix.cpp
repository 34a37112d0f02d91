/*
 * Opens regular files and moves bytes whole for the other file calls. openRegular resolves links
 * through followLinks when it may write or create, then checks the file type both by name and on
 * the open descriptor. The descriptor it returns belongs to the caller, who must close it.
 * writeAll and preadAll then loop over it, because one system call may transfer less than asked or
 * be interrupted by a signal.
 */
#include "os/file_io_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "os/files.h"
#include "os/host_paths_posix.h"

namespace pel::files::detail {

namespace {

Error foreignLink(const std::string& host) {
  return Error{err::PermissionDenied, host + ": another user's link in a shared folder, which a write never follows"};
}

}  // namespace

Error notAFile(const std::string& host) { return Error{err::PathFileAccessError, host + ": not a regular file"}; }

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Status writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, "write");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// Uses pread, so the descriptor's own position does not move.
Result<std::string> preadAll(int fd, std::size_t size, off_t offset) {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, "read");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

Result<std::string> followLinks(const std::string& host) {
  std::string path = host;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A name that lstat cannot find also ends the chain, which lets an open with O_CREAT create
    // the file a dangling link names.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hostpaths::isForeignSharedLink(path)) return foreignLink(path);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return fromErrno(errno, path);
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the link's folder: "/a/l" pointing to "t" becomes "/a/t".
    path = (!target.empty() && target.front() == '/') ? target : parentOf(path) + "/" + target;
  }
  return path;
}

Result<int> openRegular(const std::string& named, int flags) {
  std::string host = named;
  // Plain reads skip this and leave links to the kernel.
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0) {
    Result<std::string> followed = followLinks(named);
    if (!followed) return followed.error();
    host = *followed;
    flags |= O_NOFOLLOW;
  }
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return notAFile(host);
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    return fromErrno(errno, host);
  }
  int fd;
  do {
    // Besides O_NONBLOCK, O_NOCTTY keeps a terminal from becoming the controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno, host);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notAFile(host);
  }
  // The flags are read first so that only O_NONBLOCK is cleared and the rest stay set.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace pel::files::detail
