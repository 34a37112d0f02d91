// The one place where an errno becomes the run-time error number a program of
// the suite sees.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/files.h"

namespace pel::files {
namespace {

// Whether the folder that should hold the host path `what` is missing (or is
// no folder), which turns "no such file" into "path not found".
bool folderMissing(std::string_view what) {
  if (what.empty() || what.front() != '/') return false;
  const std::size_t slash = what.find_last_of('/');
  const std::string parent = slash == 0 ? std::string("/") : std::string(what.substr(0, slash));
  struct stat st {};
  return ::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

int classicNumber(int errnoValue, std::string_view what) {
  switch (errnoValue) {
    case ENOENT:
      return folderMissing(what) ? err::PathNotFound : err::FileNotFound;
    case ENOTDIR:
      return err::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ENOEXEC:
      return err::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::DiskFull;
    case EISDIR:
    case ENXIO:
    case ELOOP:
    case ENOTEMPTY:
    case EEXIST:
      return err::PathFileAccessError;
    case EIO:
      return err::DeviceIoError;
    case EMFILE:
    case ENFILE:
      return err::TooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EBADF:
      return err::BadFileNameOrNumber;
    case ENODEV:
      return err::DeviceUnavailable;
    case ENOMEDIUM:
      return err::DiskNotReady;
    case EXDEV:
      return 74;  // Can't rename with different drive
    default:
      return err::DeviceIoError;
  }
}

}  // namespace

Error fromErrno(int errnoValue, std::string_view what) {
  Error e;
  e.number = classicNumber(errnoValue, what);
  e.detail = std::string(what) + ": " + std::strerror(errnoValue);
  return e;
}

}  // namespace pel::files
