#include "dialogs/save_name.h"

#include <sys/stat.h>

#include "os/host_paths_posix.h"
#include "os/machine.h"
#include "dialogs/save_dialog.h"

namespace pel::dialogs {
namespace {

bool exists(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

SaveName refused(std::string message) { return {SaveName::Kind::Refused, {}, {}, std::move(message)}; }

std::string pathMissing(const std::string& path) {
  return path + "\nPath does not exist.\nPlease verify the correct path was given.";
}

}  // namespace

SaveName checkSaveName(std::string_view typed, const dospath::FullPath& folder, int flags) {
  dospath::CurrentDirs here = machine::current();
  here.drive = folder.drive;
  here.dirs[static_cast<std::size_t>(folder.drive - 'A')] = folder.parts;
  const std::string invalid = std::string(typed) + "\nThe filename is not valid.";

  // A last name with wildcards asks for a list of those files.
  const auto [dir, last] = dospath::splitLastName(typed);
  if (last.find_first_of("*?") != std::string_view::npos) {
    std::optional<dospath::FullPath> where =
        dir.empty() ? std::optional<dospath::FullPath>(folder) : dospath::resolve(dir, here);
    std::string plain(last);
    for (char& c : plain) {
      if (c == '*' || c == '?') c = 'x';
    }
    if (!where || !dospath::isValidName(plain)) return refused(invalid);
    Result<std::string> host = machine::hostPath(*where);
    if (!host || !hostpaths::isDirectory(*host)) return refused(pathMissing(where->text()));
    return {SaveName::Kind::Pattern, where->text(), std::string(last), {}};
  }

  std::optional<dospath::FullPath> full = dospath::resolve(typed, here);
  if (!full) return refused(invalid);
  // A DOS name drops its trailing dots and blanks: "trail.txt." is trail.txt.
  if (!last.empty() && last != "." && last != "..") {
    std::string& name = full->parts.back();
    name.erase(name.find_last_not_of(". ") + 1);
    if (name.empty()) return refused(invalid);
  }
  const std::string path = full->text();
  Result<std::string> host = machine::hostPath(*full);
  if (!host) {
    if (host.number() == err::DiskNotReady) {
      return refused(std::string{lower(full->drive), ':', '\\'} + " is not accessible.\n\nThe device is not ready.");
    }
    return refused(pathMissing(path));
  }
  if (hostpaths::isDirectory(*host)) return {SaveName::Kind::Folder, path, {}, {}};
  // A name that ends in a separator names a folder, and that is not there.
  if (typed.back() == '\\' || typed.back() == '/' || full->parts.empty()) return refused(pathMissing(path));

  dospath::FullPath parent = *full;
  parent.parts.pop_back();
  Result<std::string> parentHost = machine::hostPath(parent);
  const bool parentThere = parentHost && hostpaths::isDirectory(*parentHost);
  if ((flags & save::PathMustExist) && !parentThere) return refused(pathMissing(path));
  // Another user's link in a shared folder is there, though it is not
  // followed: it is neither a file to replace nor a name that is free.
  if (hostpaths::isForeignSharedLink(*host)) {
    return refused(path + "\nAccess is denied.\nThe name is another user's link in a shared folder.");
  }
  const bool there = exists(*host);
  if ((flags & save::FileMustExist) && !there) {
    return refused(path + "\nFile not found.\nPlease verify the correct file name was given.");
  }
  if ((flags & save::OverwritePrompt) && there) {
    return {SaveName::Kind::Ask, path, {}, path + " already exists.\nDo you want to replace it?"};
  }
  return {SaveName::Kind::Chosen, path, {}, {}};
}

}  // namespace pel::dialogs
