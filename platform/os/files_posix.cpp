#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "os/codepage.h"
#include "rules/dospath.h"
#include "os/files.h"
#include "os/machine.h"
#include "desktop/start_menu_mirror.h"
#include "os/host_paths_posix.h"
#include "os/new_file_beside_posix.h"
#include "os/write_pieces_posix.h"

namespace pel::files {

namespace {

enum Mode : int { Closed = 0, Input, Output, RandomReadWrite, RandomRead, RandomWrite };

bool canRead(int mode) { return mode == Input || mode == RandomReadWrite || mode == RandomRead; }
bool canWrite(int mode) { return mode == Output || mode == RandomReadWrite || mode == RandomWrite; }

// Record number errors are the runtime's 63, "Bad record number".
constexpr int kBadRecordNumber = 63;

Error notOpen() { return Error{err::BadFileNameOrNumber, "the file is not open"}; }
Error wrongMode() { return Error{err::BadFileMode, "the file is not open for this"}; }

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

Result<std::string> followLinks(const std::string& host);

// Opens a regular file. Anything else is refused with 75 before it is opened
// (a FIFO would block, a device could act on the open), and checked once more
// on the open descriptor in case the name changed in between. O_NONBLOCK keeps
// that one open from blocking; it is cleared once the file is known to be regular.
//
// An open that may write or create follows links as followLinks does (another
// user's link in a shared folder is 70) and opens the file at the end of the
// chain without following a link that took its place since.
Result<int> openRegular(const std::string& named, int flags) {
  std::string host = named;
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
    fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fromErrno(errno, host);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notAFile(host);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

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

// The file that a write to `host` lands in, with what is known of it now.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
};

Error foreignLink(const std::string& host) {
  return Error{err::PermissionDenied, host + ": another user's link in a shared folder, which a write never follows"};
}

// Follows symbolic links to the file they name, also a link to a file not yet
// there (writing through it creates the file), one link at a time as the
// kernel does. A link that another user planted in a shared folder is refused
// with 70 wherever it stands in the chain, whatever fs.protected_symlinks
// says (hostpaths::isForeignSharedLink). The path given back names no link,
// unless the chain is too long (its use then fails as the kernel's would).
Result<std::string> followLinks(const std::string& host) {
  std::string path = host;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hostpaths::isForeignSharedLink(path)) return foreignLink(path);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return fromErrno(errno, path);
    target.resize(static_cast<std::size_t>(n));
    path = (!target.empty() && target.front() == '/') ? target : parentOf(path) + "/" + target;
  }
  return path;
}

// Checks the target of a whole-file write as openOutput would open it: a
// folder or other non-file is 75, a file we may not write is 70, a missing
// folder is 76. Nothing is changed.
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

// What replaceTarget did: the result, and whether it never touched the target
// because the folder would not let a new file take its place.
struct Replaced {
  Status status;
  bool folderRefused = false;
};

// Writes a new file beside the target, with `fill` giving its bytes, and
// puts it in the target's place once it is on the disk (new_file_beside_posix.h:
// it has no name until then, where the file system allows); on any failure
// the partial file goes and the target keeps its old content.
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

Result<std::string> preadAll(int fd, std::size_t size, off_t offset = 0) {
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

struct FileAccess {
  static File make(int fd, int mode) {
    File f;
    f.m_fd = fd;
    f.m_mode = mode;
    return f;
  }
};

File::File() = default;
File::~File() { close(); }
File::File(File&& other) noexcept : m_fd(other.m_fd), m_mode(other.m_mode) {
  other.m_fd = -1;
  other.m_mode = Closed;
}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    m_fd = other.m_fd;
    m_mode = other.m_mode;
    other.m_fd = -1;
    other.m_mode = Closed;
  }
  return *this;
}

bool File::isOpen() const { return m_fd >= 0; }

void File::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_mode = Closed;
}

Result<std::int64_t> File::size() const {
  if (m_fd < 0) return notOpen();
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) return fromErrno(errno, "fstat");
  return static_cast<std::int64_t>(st.st_size);
}

Result<std::string> File::readAll() {
  if (m_fd < 0) return notOpen();
  if (!canRead(m_mode)) return wrongMode();
  std::string out;
  struct stat st {};
  const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
  if (::fstat(m_fd, &st) == 0 && here >= 0 && st.st_size > here) {
    out.reserve(static_cast<std::size_t>(st.st_size - here));
  }
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, "read");
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

Status File::write(std::string_view bytes) {
  if (m_fd < 0) return notOpen();
  if (!canWrite(m_mode)) return wrongMode();
  return writeAll(m_fd, bytes);
}

Status File::printLine(std::string_view bytes) {
  std::string line;
  line.reserve(bytes.size() + 2);
  line.append(bytes);
  line.append("\r\n");
  return write(line);
}

Result<std::string> File::readRecord(std::int64_t number, std::size_t length) {
  if (m_fd < 0) return notOpen();
  if (!canRead(m_mode)) return wrongMode();
  if (number < 1) return Error{kBadRecordNumber, "Bad record number"};
  if (length == 0) return std::string();
  const auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (static_cast<std::uint64_t>(number - 1) > maxOffset / length) {
    return Error{kBadRecordNumber, "Bad record number"};
  }
  const auto offset = static_cast<off_t>(static_cast<std::uint64_t>(number - 1) * length);
  return preadAll(m_fd, length, offset);
}

Result<File> openInput(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<int> fd = openRegular(*host, O_RDONLY);
  if (!fd) return fd.error();
  return FileAccess::make(*fd, Input);
}

Result<File> openOutput(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<int> fd = openRegular(*host, O_WRONLY | O_CREAT | O_TRUNC);
  if (!fd) return fd.error();
  start_menu::noteWritten(*host);
  return FileAccess::make(*fd, Output);
}

Result<File> openOutputNoLinks(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  const Error linked{err::PathFileAccessError, *host + ": a link, which this file is never written through"};
  struct stat st {};
  if (::lstat(host->c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return linked;
    if (!S_ISREG(st.st_mode)) return notAFile(*host);
  } else if (errno != ENOENT) {
    return fromErrno(errno, *host);
  }
  // Not emptied on opening: what the name holds is checked on the open file
  // first, in case the name changed since the look above.
  int fd;
  do {
    fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? linked : fromErrno(errno, *host);
  File f = FileAccess::make(fd, Output);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notAFile(*host);
  if (st.st_nlink > 1) return linked;
  if (::ftruncate(fd, 0) != 0) return fromErrno(errno, *host);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  start_menu::noteWritten(*host);
  return f;
}

Result<File> openInputOwnNoLinks(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  const Error linked{err::PathFileAccessError, *host + ": a link, which this file is never read through"};
  // What the name holds is looked at before it is opened (a FIFO or device is
  // never opened), and again on the open file, in case it changed between.
  auto refusal = [&](const struct stat& st) -> std::optional<Error> {
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return linked;
    if (!S_ISREG(st.st_mode)) return notAFile(*host);
    if (st.st_uid != ::geteuid()) return Error{err::PermissionDenied, *host + ": another user's file"};
    return std::nullopt;
  };
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) return fromErrno(errno, *host);
  if (std::optional<Error> e = refusal(st)) return *e;
  int fd;
  do {
    fd = ::open(host->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? linked : fromErrno(errno, *host);
  File f = FileAccess::make(fd, Input);
  if (::fstat(fd, &st) != 0) return fromErrno(errno, *host);
  if (std::optional<Error> e = refusal(st)) return *e;
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return f;
}

Result<File> openRandom(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<int> fd = openRegular(*host, O_RDWR | O_CREAT);
  if (fd) {
    start_menu::noteWritten(*host);
    return FileAccess::make(*fd, RandomReadWrite);
  }
  if (fd.number() != err::PermissionDenied) return fd.error();
  if (Result<int> ro = openRegular(*host, O_RDONLY)) return FileAccess::make(*ro, RandomRead);
  if (Result<int> wo = openRegular(*host, O_WRONLY)) return FileAccess::make(*wo, RandomWrite);
  return fd.error();
}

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
  if (written) start_menu::noteWritten(*host);
  return written;
}

Status kill(std::string_view dosPattern) {
  // The last name is the pattern; what stands before it names the folder.
  const auto [folderText, pattern] = dospath::splitLastName(dosPattern);
  if (pattern.empty()) return Error{err::FileNotFound, std::string(dosPattern) + ": names no file"};
  for (char c : pattern) {
    if (c != '*' && c != '?' && !dospath::isValidName(std::string_view(&c, 1))) {
      return Error{err::BadFileNameOrNumber, "not a file pattern: " + std::string(dosPattern)};
    }
  }
  Result<dospath::FullPath> folder = folderText.empty()
                                         ? Result<dospath::FullPath>(machine::current().dirOf(machine::current().drive))
                                         : machine::resolve(folderText);
  if (!folder) return folder.error();
  Result<std::string> host = machine::hostPath(*folder);
  if (!host) return host.error();
  Result<std::vector<machine::Entry>> entries = machine::list(*folder, machine::Aliases::With);
  if (!entries) return entries.error();
  bool matched = false;
  Status first;
  for (const machine::Entry& e : *entries) {
    if (e.isDirectory) continue;
    if (!dospath::matchesPattern(e.name, pattern) && !(e.alias && dospath::matchesPattern(*e.alias, pattern))) {
      continue;
    }
    matched = true;
    const std::string path = *host + (host->back() == '/' ? "" : "/") + codepage::textToHostName(e.name);
    if (::unlink(path.c_str()) != 0 && first.ok()) first = fromErrno(errno, path);
  }
  if (!matched) return Error{err::FileNotFound, std::string(dosPattern) + ": no file matches"};
  start_menu::noteRemoved(*host);
  return first;
}

Status mkDir(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  if (::mkdir(host->c_str(), 0777) == 0) return {};
  const int e = errno;
  if (e == EEXIST) return Error{err::PathFileAccessError, *host + ": already exists"};
  return fromErrno(e, *host);
}

Status copy(std::string_view dosSource, std::string_view dosTarget) {
  Result<std::string> sourceHost = machine::hostPathOf(dosSource);
  if (!sourceHost) return sourceHost.error();
  Result<int> source = openRegular(*sourceHost, O_RDONLY);
  if (!source) return source.error();
  const int in = *source;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) return fromErrno(errno, *sourceHost);
  Result<std::string> targetHost = machine::hostPathOf(dosTarget);
  if (!targetHost) return targetHost.error();
  Result<Target> target = checkTarget(*targetHost);
  if (!target) return target.error();
  auto fill = [in](int out) -> Status {
    std::string buffer(1 << 20, '\0');
    while (true) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fromErrno(errno, "read");
      }
      if (n == 0) return {};
      if (Status s = writeAll(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))); !s) return s;
    }
  };
  // The copy takes the source's permissions, so a program copied stays one.
  Status copied = replaceTarget(*target, fill, st.st_mode & 0777).status;
  if (copied) start_menu::noteWritten(*targetHost);
  return copied;
}

bool fileExists(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pel::files
