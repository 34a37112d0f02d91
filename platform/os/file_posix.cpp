// files::File and the opens that make one: input, output, random, and the
// hand-off file's opens that never go through a link.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "os/file_events.h"
#include "os/file_io_posix.h"
#include "os/files.h"
#include "os/machine.h"

namespace pel::files {

using detail::notAFile;
using detail::openRegular;
using detail::preadAll;
using detail::writeAll;

namespace {

// RandomRead and RandomWrite are what openRandom settles for when it may not have both; reads and
// writes are then refused by canRead and canWrite.
enum Mode : int { Closed = 0, Input, Output, RandomReadWrite, RandomRead, RandomWrite };

bool canRead(int mode) { return mode == Input || mode == RandomReadWrite || mode == RandomRead; }
bool canWrite(int mode) { return mode == Output || mode == RandomReadWrite || mode == RandomWrite; }

// Record number errors are the runtime's 63, "Bad record number".
constexpr int kBadRecordNumber = 63;

Error notOpen() { return Error{err::BadFileNameOrNumber, "the file is not open"}; }
Error wrongMode() { return Error{err::BadFileMode, "the file is not open for this"}; }

}  // namespace

// Joins a descriptor to a mode for the open functions below. The File returned owns the descriptor
// from here on and closes it when destroyed.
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
// The source is left closed, so that just one of the two objects closes the descriptor.
File::File(File&& other) noexcept : m_fd(other.m_fd), m_mode(other.m_mode) {
  other.m_fd = -1;
  other.m_mode = Closed;
}
File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close it and lose the descriptor.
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

// May be called again: once the descriptor is -1, nothing more is closed.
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

// Reads from the current position, not from the start, so a second call gives only what was added
// since.
Result<std::string> File::readAll() {
  if (m_fd < 0) return notOpen();
  if (!canRead(m_mode)) return wrongMode();
  std::string out;
  struct stat st {};
  const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
  // The size only saves reallocations. The loop below runs until read returns 0, so a file that
  // grows or shrinks meanwhile is still read to its end.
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

// Writes at the current position, which moves on, so successive calls follow one another in the
// file.
Status File::write(std::string_view bytes) {
  if (m_fd < 0) return notOpen();
  if (!canWrite(m_mode)) return wrongMode();
  return writeAll(m_fd, bytes);
}

// Text and line end go into one buffer and one write call: "AB" becomes four bytes, and an empty
// line two.
Status File::printLine(std::string_view bytes) {
  std::string line;
  line.reserve(bytes.size() + 2);
  line.append(bytes);
  line.append("\r\n");
  return write(line);
}

// Records are numbered from 1 and all have the same length: record 3 at length 128 starts at byte
// 256. A record cut off by the end of the file comes back shorter, one past it empty, and the
// file's position stays put.
Result<std::string> File::readRecord(std::int64_t number, std::size_t length) {
  if (m_fd < 0) return notOpen();
  if (!canRead(m_mode)) return wrongMode();
  if (number < 1) return Error{kBadRecordNumber, "Bad record number"};
  // Must come before the division below, which a length of 0 would break.
  if (length == 0) return std::string();
  const auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // Tested by division, since the product itself could overflow. With number - 1 no greater than
  // maxOffset / length, the start offset fits in off_t.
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

// Creates the file or empties an old one. The listener hears of it at the open, before the program
// has written its bytes.
Result<File> openOutput(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<int> fd = openRegular(*host, O_WRONLY | O_CREAT | O_TRUNC);
  if (!fd) return fd.error();
  detail::tellWritten(*host);
  return FileAccess::make(*fd, Output);
}

// Looks at the name, opens it without following a link, checks again on the open file, and only
// then empties it. A missing file is created.
Result<File> openOutputNoLinks(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  // Made ahead because three checks use it: the look at the name, an open that meets a link, and
  // the count of hard links.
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
  // With O_NOFOLLOW, ELOOP is how open reports a link that took the name's place after the lstat.
  if (fd < 0) return errno == ELOOP ? linked : fromErrno(errno, *host);
  // Wrapped at once, so that the refusals below close the descriptor on their way out.
  File f = FileAccess::make(fd, Output);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notAFile(*host);
  // A count above 1 means the same contents have another name somewhere, which a write here would
  // change as well.
  if (st.st_nlink > 1) return linked;
  // Only now are the old contents dropped; a file refused above keeps its bytes.
  if (::ftruncate(fd, 0) != 0) return fromErrno(errno, *host);
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  detail::tellWritten(*host);
  return f;
}

// Reads only a regular file with a single name that belongs to the effective user. One rule,
// `refusal`, is applied to the name and again to the open file.
Result<File> openInputOwnNoLinks(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  const Error linked{err::PathFileAccessError, *host + ": a link, which this file is never read through"};
  // What the name holds is looked at before it is opened (a FIFO or device is
  // never opened), and again on the open file, in case it changed between.
  auto refusal = [&](const struct stat& st) -> std::optional<Error> {
    // lstat can report a symbolic link, fstat on the open file cannot; the hard link test matters
    // in both looks.
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) return linked;
    if (!S_ISREG(st.st_mode)) return notAFile(*host);
    if (st.st_uid != ::geteuid()) return Error{err::PermissionDenied, *host + ": another user's file"};
    return std::nullopt;
  };
  struct stat st {};
  // Unlike the output open, a missing file is an error here, as nothing is created.
  if (::lstat(host->c_str(), &st) != 0) return fromErrno(errno, *host);
  if (std::optional<Error> e = refusal(st)) return *e;
  int fd;
  do {
    fd = ::open(host->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? linked : fromErrno(errno, *host);
  File f = FileAccess::make(fd, Input);
  if (::fstat(fd, &st) != 0) return fromErrno(errno, *host);
  // Returning here destroys `f`, which closes the descriptor.
  if (std::optional<Error> e = refusal(st)) return *e;
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return f;
}


// Tries for both directions first, creating the file if needed, then falls back to reading only
// and at last to writing only.
Result<File> openRandom(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Result<int> fd = openRegular(*host, O_RDWR | O_CREAT);
  if (fd) {
    detail::tellWritten(*host);
    return FileAccess::make(*fd, RandomReadWrite);
  }
  // Only a refusal of access is worth a second try; for a missing folder, say, the first error
  // stands.
  if (fd.number() != err::PermissionDenied) return fd.error();
  // The fallbacks leave out O_CREAT, so they open only a file that is already there, and they do
  // not tell the listener.
  if (Result<int> ro = openRegular(*host, O_RDONLY)) return FileAccess::make(*ro, RandomRead);
  if (Result<int> wo = openRegular(*host, O_WRONLY)) return FileAccess::make(*wo, RandomWrite);
  // When no way works, the caller gets the error of the first, read-write attempt.
  return fd.error();
}

}  // namespace pel::files
