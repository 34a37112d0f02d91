/*
 * Finds the Windows directory anew on each call, from the environment or a fixed default.
 */
#include "rules/windowsdir.h"

#include <cstdlib>
#include <cstring>

namespace pel {

std::string windowsDirectory() {
  const char* set = std::getenv("PELMORA_WINDOWS_DIR");
  if (set != nullptr && *set != '\0') return set;
  return "C:\\WINDOWS";
}

unsigned GetWindowsDirectoryA(char* buffer, unsigned size) {
  const std::string dir = windowsDirectory();
  const auto length = static_cast<unsigned>(dir.size());
  // "C:\WINDOWS" has ten characters: a size of 10 returns 11, a size of 11 is filled.
  if (buffer == nullptr || size <= length) return length + 1;
  std::memcpy(buffer, dir.data(), length);
  buffer[length] = '\0';
  return length;
}

}  // namespace pel
