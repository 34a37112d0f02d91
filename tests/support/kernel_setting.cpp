/*
 * Changes a /proc/sys value for the lifetime of an object and then restores it. The file lock is
 * taken before the old value is read and released after it is written back, so another holder
 * never saves a temporary value as the original.
 */
#include "kernel_setting.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

namespace pel::test {
namespace {

std::optional<std::string> readValue(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string value;
  in >> value;
  return value;
}

bool writeValue(const std::string& path, const std::string& value) {
  std::ofstream out(path);
  out << value << '\n';
  out.close();
  // Reading back stops at whitespace, so only a value of one word can compare equal.
  return !out.fail() && readValue(path) == value;
}

// The lock every holder of one setting takes, whoever runs the test.
std::string lockPathOf(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return "/tmp/pelmora-test-setting-" + name + ".lock";
}

}  // namespace

KernelSetting::KernelSetting(const std::string& name) : m_path("/proc/sys/" + name) {
  m_lock = ::open(lockPathOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (m_lock >= 0) {
    // A signal can interrupt the wait for the lock, which is then taken up again.
    while (::flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  m_saved = readValue(m_path);
}

KernelSetting::~KernelSetting() {
  if (m_changed && m_saved) writeValue(m_path, *m_saved);
  if (m_lock >= 0) ::close(m_lock);
}

bool KernelSetting::set(const std::string& value) {
  if (!m_saved || m_lock < 0) return false;
  // Set before writing, so that a write reported as failed is undone too.
  m_changed = true;
  return writeValue(m_path, value);
}

}  // namespace pel::test
