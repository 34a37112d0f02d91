#include "kernel_setting.h"

#include <fstream>
#include <sstream>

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
  return !out.fail() && readValue(path) == value;
}

}  // namespace

KernelSetting::KernelSetting(const std::string& name) : m_path("/proc/sys/" + name), m_saved(readValue(m_path)) {}

KernelSetting::~KernelSetting() {
  if (m_changed && m_saved) writeValue(m_path, *m_saved);
}

bool KernelSetting::set(const std::string& value) {
  if (!m_saved) return false;
  m_changed = true;
  return writeValue(m_path, value);
}

}  // namespace pel::test
