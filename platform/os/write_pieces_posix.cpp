#include "os/write_pieces_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "os/files.h"

namespace pel::files::detail {

Status writePieces(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (std::string_view p : pieces) {
    if (!p.empty()) left.push_back({const_cast<char*>(p.data()), p.size()});
  }
  std::size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, left.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fromErrno(errno, "write");
    }
    // What was written comes off the front; a piece written in part goes on
    // from where it stopped.
    while (n > 0 && first < left.size()) {
      iovec& v = left[first];
      const std::size_t taken = std::min<std::size_t>(v.iov_len, static_cast<std::size_t>(n));
      v.iov_base = static_cast<char*>(v.iov_base) + taken;
      v.iov_len -= taken;
      n -= static_cast<ssize_t>(taken);
      if (v.iov_len == 0) ++first;
    }
  }
  return {};
}

std::size_t totalSize(std::span<const std::string_view> pieces) {
  std::size_t total = 0;
  for (std::string_view p : pieces) total += p.size();
  return total;
}

void giveBackCachedContent(const std::string& path) {
  // Read only, never through a link, and never waiting on what is not a
  // plain file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

}  // namespace pel::files::detail
