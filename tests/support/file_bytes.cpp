#include "file_bytes.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace pel::test {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A read that fails after the open (a /proc file of a process that has
  // ended meanwhile) throws from inside the stream buffer.
  try {
    return {std::istreambuf_iterator<char>(in), {}};
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace pel::test
