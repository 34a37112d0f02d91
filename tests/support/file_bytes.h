#pragma once
// A host file's bytes, read or written whole, as tests look at documents:
// no line-end or code-page conversion, no folders made.

#include <string>

namespace pel::test {

// The bytes of a file ("" when it cannot be read, also when a read fails part
// way).
std::string readFile(const std::string& path);
// Replaces the file's bytes (creating it when it is missing).
void writeFile(const std::string& path, const std::string& bytes);
// Whether anything stands at the path itself (a link counts, also one that
// leads nowhere).
bool exists(const std::string& path);

}  // namespace pel::test
