/*
 * Turns command-line words into DOS paths: a word in DOS form is resolved as one, and the others
 * are made absolute on the host before they are mapped to a drive.
 */
#include "arguments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "os/machine.h"

namespace opener {
namespace {

// A host file named "x:y" also matches; written "./x:y" it is taken as a host path.
bool isDosPath(const std::string& argument) {
  return argument.size() >= 2 && std::isalpha(static_cast<unsigned char>(argument[0])) && argument[1] == ':';
}

std::string hostCwd() {
  std::error_code failed;
  const std::filesystem::path cwd = std::filesystem::current_path(failed);
  return failed ? "/" : cwd.string();
}

}  // namespace

std::string dosPathOf(const std::string& argument) {
  if (isDosPath(argument)) {
    pel::Result<pel::dospath::FullPath> full = pel::machine::resolve(argument);
    return full ? full->text() : argument;
  }
  const std::string host = !argument.empty() && argument[0] == '/' ? argument : hostCwd() + "/" + argument;
  return pel::machine::dosPath(host).text();
}

std::vector<std::string> dosPathsOf(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  for (const std::string& a : arguments) {
    std::string path = dosPathOf(a);
    // Compared after conversion, so "a.txt" and "./a.txt" count as one file.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace opener
