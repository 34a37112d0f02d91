// files::factsOf, files::remove and files::rmDir: a path looked at as it
// stands, and removed exactly.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_events.h"
#include "os/files.h"
#include "os/host_paths_posix.h"
#include "os/machine.h"

namespace pel::files {
namespace {

// Gives "/a" for "/a/b", "/" for "/a" and "." for a bare "a", so the result is never empty.
std::string parentOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == 0 ? "/" : cut == std::string::npos ? "." : path.substr(0, cut);
}

std::string baseOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Compares whole names: "/c/dosx" is not inside "/c/dos", because the slash is added before the
// prefix test. `folder` must not be empty, since its last character is read.
bool inside(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder.back() == '/' ? folder : folder + "/");
}

// The real path of the deepest folder of `host` that exists, with the names
// below it as they are.
std::string realFolders(const std::string& host) {
  // Collects the names already stripped off. If only "/a" of "/a/b/c" can be resolved, it grows to
  // "/c" and then "/b/c", and is put after the real path of "/a".
  std::string rest;
  std::string at = host;
  while (true) {
    if (std::optional<std::string> real = hostpaths::realPath(at)) return *real + rest;
    // At these values parentOf can climb no further, so without this stop the loop would not end;
    // the path then goes back as it came.
    if (at == "/" || at.empty() || at == ".") return host;
    rest = "/" + baseOf(at) + rest;
    at = parentOf(at);
  }
}

}  // namespace

Result<Facts> factsOf(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  Facts f;
  const std::string name = baseOf(*host);
  // Only the folders above are resolved. The last name is kept as given, so a link is reported at
  // its own place and not at its target's.
  f.realPath = realFolders(parentOf(*host)) + "/" + name;
  if (f.realPath.starts_with("//")) f.realPath.erase(0, 1);
  const std::optional<std::string> root = hostpaths::realPath(machine::root());
  // The root itself does not count as inside, and a root that cannot be resolved makes this false.
  f.insideRoot = root && inside(f.realPath, *root) && f.realPath != *root;
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) {
    // A missing file is an answer and not a failure: the facts go back with just the path fields
    // filled in.
    if (errno == ENOENT || errno == ENOTDIR) return f;
    return fromErrno(errno, *host);
  }
  f.exists = true;
  f.link = S_ISLNK(st.st_mode);
  f.regular = S_ISREG(st.st_mode);
  f.folder = S_ISDIR(st.st_mode);
  f.ownedByUser = st.st_uid == ::geteuid();
  f.size = st.st_size;
  f.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return f;
}

// Neither lstat nor unlink follows a link in the last name, so removing a link leaves its target
// alone.
Status remove(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  struct stat st {};
  if (::lstat(host->c_str(), &st) != 0) return fromErrno(errno, *host);
  if (S_ISDIR(st.st_mode)) return Error{err::PathFileAccessError, *host + ": a folder, not a file"};
  if (::unlink(host->c_str()) != 0) return fromErrno(errno, *host);
  detail::tellRemoved(parentOf(*host));
  return {};
}

Status rmDir(std::string_view dosPath) {
  Result<std::string> host = machine::hostPathOf(dosPath);
  if (!host) return host.error();
  if (::rmdir(host->c_str()) == 0) return {};
  // Kept at once, as building the messages below may change errno.
  const int e = errno;
  // POSIX lets rmdir report a folder with contents as either ENOTEMPTY or EEXIST.
  if (e == ENOTEMPTY || e == EEXIST || e == ENOTDIR) {
    return Error{err::PathFileAccessError, *host + ": not an empty folder"};
  }
  // fromErrno would say FileNotFound here when the parent exists; a missing folder is to be
  // PathNotFound either way.
  if (e == ENOENT) return Error{err::PathNotFound, *host + ": no such folder"};
  return fromErrno(e, *host);
}

}  // namespace pel::files
