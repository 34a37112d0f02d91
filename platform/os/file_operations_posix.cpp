// files::kill, mkDir, copy, fileExists and dirExists: what a program does to
// files as a whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/codepage.h"
#include "os/file_events.h"
#include "os/file_io_posix.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/safe_write_posix.h"
#include "rules/dospath.h"

namespace pel::files {

using detail::checkTarget;
using detail::openRegular;
using detail::replaceTarget;
using detail::Target;
using detail::writeAll;

// Deletes each file in one folder that matches the pattern. A file that cannot be deleted does not
// stop the others; the first such failure is what the caller gets.
Status kill(std::string_view dosPattern) {
  // The last name is the pattern; what stands before it names the folder.
  const auto [folderText, pattern] = dospath::splitLastName(dosPattern);
  if (pattern.empty()) return Error{err::FileNotFound, std::string(dosPattern) + ": names no file"};
  // Names are checked one character at a time, so that the wildcards * and ? can be let through
  // where a check of the whole name would see them too.
  for (char c : pattern) {
    if (c != '*' && c != '?' && !dospath::isValidName(std::string_view(&c, 1))) {
      return Error{err::BadFileNameOrNumber, "not a file pattern: " + std::string(dosPattern)};
    }
  }
  // A bare pattern such as "*.TMP" works on the current folder of the current drive.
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
    // Folders are passed over before matching, so a pattern that fits nothing but folders ends as
    // "no file matches".
    if (e.isDirectory) continue;
    // A file matches by its name or by its alias, but is deleted under its name, since that is
    // what the host folder holds.
    if (!dospath::matchesPattern(e.name, pattern) && !(e.alias && dospath::matchesPattern(*e.alias, pattern))) {
      continue;
    }
    matched = true;
    // The slash is added only when needed: the host root "/" already ends in one.
    const std::string path = *host + (host->back() == '/' ? "" : "/") + codepage::textToHostName(e.name);
    // Only the first errno is kept; later failures do not replace it.
    if (::unlink(path.c_str()) != 0 && first.ok()) first = fromErrno(errno, path);
  }
  if (!matched) return Error{err::FileNotFound, std::string(dosPattern) + ": no file matches"};
  detail::tellRemoved(*host);
  return first;
}

// The mode 0777 is narrowed by the process's umask. A missing parent comes out of fromErrno as
// PathNotFound.
Status mkDir(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  if (::mkdir(host->c_str(), 0777) == 0) return {};
  const int e = errno;
  // fromErrno gives EEXIST the same number; this only makes the detail say what is wrong.
  if (e == EEXIST) return Error{err::PathFileAccessError, *host + ": already exists"};
  return fromErrno(e, *host);
}

// The source is opened and examined before the target is looked at, so a source that is missing or
// not a regular file fails with the target untouched.
Status copy(std::string_view dosSource, std::string_view dosTarget) {
  Result<std::string> sourceHost = machine::hostPathOf(dosSource);
  if (!sourceHost) return sourceHost.error();
  Result<int> source = openRegular(*sourceHost, O_RDONLY);
  if (!source) return source.error();
  const int in = *source;
  // Closes the source on every return below, including the early ones for a bad target.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat st {};
  // Asked of the open descriptor, so the permissions passed on belong to the very file being read,
  // even if its name has changed hands since.
  if (::fstat(in, &st) != 0) return fromErrno(errno, *sourceHost);
  Result<std::string> targetHost = machine::hostPathOf(dosTarget);
  if (!targetHost) return targetHost.error();
  Result<Target> target = checkTarget(*targetHost);
  if (!target) return target.error();
  // Hands the source over in pieces of up to 1 MiB (1 << 20 bytes), so memory use does not grow
  // with the file. A read of 0 bytes is the end and counts as success; an empty source thus writes
  // nothing.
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
  if (copied) detail::tellWritten(*targetHost);
  return copied;
}

// stat follows links, so a link to a regular file counts and a dangling one does not. A path that
// cannot be turned into a host path is simply false.
bool fileExists(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// As fileExists, but for folders: a link to a folder counts.
bool dirExists(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pel::files
