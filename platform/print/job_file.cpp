/*
 * Gathers a job's PDF bytes and writes them to a temporary file that lives as long as the object.
 * open() creates the file, write() collects and flushes in large pieces, and finish() writes the
 * rest and tells whether all of it went out. The first failure is kept and turns later writes into
 * nothing.
 */
#include "print/job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pel::print {
namespace {

// Bytes gathered before a write: a page's objects go out in one.
constexpr std::size_t kHoldBack = 64 * 1024;

// A path without doubled or trailing slashes, "." and ".." taken out, as
// Qt's temporary folder is named.
std::string cleanPath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      // At the root ".." has nowhere to go and is dropped; a relative path keeps its leading ones.
      // "/tmp//a/../b/" becomes "/tmp/b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

}  // namespace

std::string JobFile::folder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? cleanPath(tmp) : std::string("/tmp");
}

JobFile::~JobFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

bool JobFile::open() {
  std::string name = folder() + "/pelmora-print-XXXXXX.pdf";
  // The 4 is the length of ".pdf", which must stay behind the replaced X's; the name is filled in
  // place.
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) {
    failed(errno);
    return false;
  }
  m_fd = fd;
  // Set only once the file exists, so the destructor unlinks nothing it did not create.
  m_path = name;
  return true;
}

void JobFile::failed(int error) {
  if (m_failed) return;
  m_failed = true;
  m_noRoom = error == ENOSPC || error == EDQUOT;
  m_reason = std::strerror(error);
}

void JobFile::flush() {
  std::size_t done = 0;
  while (!m_failed && done < m_held.size()) {
    // A write may take only part of the bytes; done marks where the next one goes on.
    const ssize_t n = ::write(m_fd, m_held.data() + done, m_held.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed(errno);
    else if (n == 0) failed(EIO);
    else done += static_cast<std::size_t>(n);
  }
  // Emptied after a failure too, since nothing is tried again.
  m_held.clear();
}

void JobFile::write(std::string_view bytes) {
  if (m_failed || m_fd < 0) return;
  m_held.append(bytes);
  if (m_held.size() >= kHoldBack) flush();
}

bool JobFile::finish() {
  if (m_fd < 0) return false;
  flush();
  return !m_failed;
}

}  // namespace pel::print
