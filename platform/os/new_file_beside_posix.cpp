/*
 * Makes a new file in the same folder as a target. make() first clears old leftovers, then opens
 * an unnamed file with O_TMPFILE or, where that fails, a hidden named one with mkostemp. An
 * unnamed file vanishes when its descriptor closes, unless name() has linked it into the folder
 * through /proc/self/fd. The hidden names of both ways follow one pattern, by which
 * removeStaleNewFiles knows them again.
 */
#include "os/new_file_beside_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <string_view>

namespace pel::files::detail {
namespace {

constexpr std::string_view kMark = ".pel-";
constexpr std::size_t kSuffix = 6;  // as mkostemp's XXXXXX
constexpr std::time_t kStaleSeconds = 60;
constexpr int kTries = 100;

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isSuffixChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether `name` is one of our hidden new files: "." then at least one
// character, ".pel-" and six letters or digits, nothing after.
bool isOurPattern(std::string_view name) {
  // The shortest match has 1 + 1 + 5 + 6 = 13 characters, such as ".a.pel-Ab12Cd"; the test also
  // keeps the substr calls below in range.
  if (name.size() < 1 + 1 + kMark.size() + kSuffix || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - kSuffix);
  for (char c : suffix) {
    if (!isSuffixChar(c)) return false;
  }
  return name.substr(name.size() - kSuffix - kMark.size(), kMark.size()) == kMark;
}

std::string randomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 random{std::random_device{}()};
  // sizeof counts the ending zero too: 63 for 62 characters, so the last index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string s;
  for (std::size_t i = 0; i < kSuffix; ++i) s += kChars[pick(random)];
  return s;
}

// Whether unnamed files can be given a name later: linkat through /proc.
bool canNameUnnamed() { return ::access("/proc/self/fd", X_OK) == 0; }

}  // namespace

// At most 64 bytes of the target's name are used, so the whole name stays within 1 + 64 + 5 + 6 =
// 76 bytes however long the target's is.
std::string hiddenPrefix(const std::string& target) {
  return parentOf(target) + "/." + baseOf(target).substr(0, 64) + std::string(kMark);
}

void removeStaleNewFiles(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  // From here the stream owns `dir`, and closedir closes both; only when fdopendir fails must it
  // be closed by hand.
  DIR* entries = ::fdopendir(dir);
  if (entries == nullptr) {
    ::close(dir);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (dirent* e = ::readdir(entries)) {
    if (!isOurPattern(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only a plain file of this user with no second name is removed; a link that fits the pattern
    // stays.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) continue;
    if (now - st.st_mtime <= kStaleSeconds) continue;  // maybe another save of ours, still at work
    (void)::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(entries);
}

NewFileBeside NewFileBeside::make(const std::string& target) {
  removeStaleNewFiles(parentOf(target));
  NewFileBeside f;
  if (canNameUnnamed()) {
    // O_EXCL is left out on purpose: with O_TMPFILE it would forbid linking the file to a name
    // later.
    f.fd = ::open(parentOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (f.fd >= 0) {
      f.unnamed = true;
      return f;
    }
    // The file system has no unnamed files (or the folder refuses one): a
    // named one below says why, as ever.
  }
  f.path = hiddenPrefix(target) + "XXXXXX";
  // mkostemp writes its letters over the X's in place, so f.path then holds the real name.
  f.fd = ::mkostemp(f.path.data(), O_CLOEXEC);
  if (f.fd < 0) f.error = errno;
  return f;
}

bool NewFileBeside::name(const std::string& target, bool targetExists, bool& inPlace) {
  inPlace = false;
  if (!unnamed) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (!targetExists) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      inPlace = true;
      unnamed = false;
      return true;
    }
    // linkat never replaces a file. EEXIST means that the target has appeared in the meantime, and
    // the file gets a hidden name instead, with inPlace still false.
    if (errno != EEXIST) return false;
  }
  for (int i = 0; i < kTries; ++i) {
    const std::string candidate = hiddenPrefix(target) + randomSuffix();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      path = candidate;
      unnamed = false;
      return true;
    }
    // Only a name already taken is worth another draw; any other error would come again.
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace pel::files::detail
