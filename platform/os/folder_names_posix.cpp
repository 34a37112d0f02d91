/*
 * Reads a folder in one pass, putting the names' text into one string and a slot for each name
 * into a table. Sorting then works on views of that text, and only the slots are put in order; the
 * text keeps the order readdir gave. Both parts move into the result together, since a slot means
 * nothing without its text.
 */
#include "os/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "os/codepage.h"
#include "os/files.h"
#include "os/host_paths_posix.h"
#include "os/plain_name.h"
#include "rules/name_order.h"

namespace pel::machine {
namespace {

// The folder's own size is a fair guess at its names' bytes (ext4 keeps a
// name and eight bytes beside it), so the block is seldom made again.
std::size_t guessedBytes(DIR* d) {
  struct stat st {};
  if (::fstat(::dirfd(d), &st) != 0 || st.st_size <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(st.st_size), std::size_t{64} << 20);
}

}  // namespace

Result<FolderNames> readNames(const std::string& hostFolder) {
  DIR* d = ::opendir(hostFolder.c_str());
  if (d == nullptr) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return Error{err::PathNotFound, hostFolder + ": no such folder"};
    return files::fromErrno(e, hostFolder);
  }
  FolderNames read;
  read.m_text.reserve(guessedBytes(d));
  std::vector<FolderNames::Slot> slots;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // An offset survives the text growing, where a pointer would not: "AB" then "CDE" give offsets
    // 0 and 2, lengths 2 and 3.
    const std::size_t offset = read.m_text.size();
    if (plainname::readsAsItIs(n)) {
      read.m_text.append(n);
    } else {
      read.m_text.append(codepage::hostNameToText(n));
    }
    bool directory = e->d_type == DT_DIR;
    // DT_LNK tells nothing of the link's target, and some file systems give DT_UNKNOWN, so both
    // cost a further look.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      std::string path = hostFolder;
      if (path.empty() || path.back() != '/') path += '/';
      path.append(n);
      directory = hostpaths::isDirectory(path);
    }
    slots.push_back({offset, static_cast<std::uint32_t>(read.m_text.size() - offset), directory});
  }
  ::closedir(d);

  // Views are taken only once the text has stopped growing, as an append may move it.
  std::vector<std::string_view> names;
  names.reserve(slots.size());
  for (const FolderNames::Slot& s : slots) names.push_back(std::string_view(read.m_text).substr(s.offset, s.length));
  const std::vector<std::uint32_t> order = nameorder::sorted(names);
  read.m_slots.reserve(slots.size());
  for (const std::uint32_t k : order) read.m_slots.push_back(slots[k]);
  return read;
}

}  // namespace pel::machine
