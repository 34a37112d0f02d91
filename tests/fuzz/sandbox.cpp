/*
 * Builds a throwaway folder tree, points the environment variables of the code under test into it,
 * and brings it back to a known set of paths between inputs. The constructor lays out the folders
 * and the C: link, then records what exists; reset() later walks the root and deletes whatever is
 * not in that record. Only paths are compared, so a recorded file keeps the bytes last written to
 * it. Setup steps that fail end the process through fail().
 */
#include "sandbox.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "os/machine.h"

namespace pel::fuzz {
namespace {

// nftw offers no context pointer, so the walks below collect into these.
std::vector<std::string>* g_found = nullptr;

int collect(const char* path, const struct stat*, int, FTW*) {
  g_found->emplace_back(path);
  return 0;
}

// Every path below `folder`, each after the entries it holds.
std::vector<std::string> walk(const std::string& folder) {
  std::vector<std::string> found;
  // Points at a local, so walks must not nest or run on two threads at once.
  g_found = &found;
  ::nftw(folder.c_str(), collect, 16, FTW_PHYS | FTW_DEPTH);
  g_found = nullptr;
  return found;
}

// rmdir takes only empty folders, so callers pass paths in the order walk() gives them. lstat
// makes a symlink count as itself: the link goes, its target stays.
void removeEntry(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

void must(bool ok, std::string_view what) {
  if (!ok) fail(what, std::strerror(errno));
}

}  // namespace

void fail(std::string_view what, std::string_view detail) {
  // A string_view need not end in a NUL, hence the explicit lengths.
  std::fprintf(stderr, "\n*** fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "*** %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or relative TMPDIR falls back to /tmp. mkdtemp overwrites the X's in place.
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pelmora-fuzz-XXXXXX";
  must(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  char* real = ::realpath(pattern.c_str(), nullptr);
  m_folder = real ? real : pattern;
  std::free(real);
  m_root = m_folder + "/root";

  makeFolder(host("drive_c/windows/Start Menu/Programs"));
  makeFolder(host("drive_c/work"));
  makeFolder(host("dosdevices"));
  // The target is relative to dosdevices, where the link lives, so it names drive_c under the
  // root.
  addDrive('C', "../drive_c");
  ::setenv("PELMORA_ROOT", m_root.c_str(), 1);
  ::unsetenv("PELMORA_WINDOWS_DIR");
  ::setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
  ::setenv("HOME", m_folder.c_str(), 1);
  const std::string runtime = m_folder + "/runtime";
  must(::mkdir(runtime.c_str(), 0700) == 0, "mkdir " + runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("PELMORA_START_MENU_MIRROR", "0", 1);
  // Must precede reset(), which with an empty baseline would delete the folders just made.
  keepAsBaseline();
  reset();
}

Sandbox::~Sandbox() {
  if (::chdir("/") != 0) return;
  for (const std::string& p : walk(m_folder)) removeEntry(p);
}

std::string Sandbox::host(std::string_view relativeToRoot) const {
  return m_root + "/" + std::string(relativeToRoot);
}

void Sandbox::addDrive(char letter, const std::string& hostTarget) {
  const char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
  const std::string entry = host("dosdevices/") + lower + ":";
  ::unlink(entry.c_str());
  must(::symlink(hostTarget.c_str(), entry.c_str()) == 0, "symlink " + entry);
}

void Sandbox::writeFile(const std::string& hostPath, std::string_view bytes, mode_t mode) {
  {
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write", hostPath);
  }
  // Set explicitly, since the umask or an earlier file at this path would otherwise decide the
  // mode.
  must(::chmod(hostPath.c_str(), mode) == 0, "chmod " + hostPath);
}

void Sandbox::makeFolder(const std::string& hostPath) {
  // Makes each prefix in turn: "/a/b" gives "/a", then, with no slash left, the whole "/a/b".
  // Starting at 1 skips the leading slash.
  for (std::size_t slash = hostPath.find('/', 1);; slash = hostPath.find('/', slash + 1)) {
    const std::string prefix = hostPath.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + prefix, std::strerror(errno));
    if (slash == std::string::npos) break;
  }
}

void Sandbox::keepAsBaseline() {
  // The walk lists the root itself too, so reset() keeps it.
  const std::vector<std::string> all = walk(m_root);
  m_baseline = std::set<std::string>(all.begin(), all.end());
}

void Sandbox::reset() {
  must(::chdir(host("drive_c/work").c_str()) == 0, "chdir to C:\\WORK");
  for (const std::string& p : walk(m_root)) {
    if (!m_baseline.contains(p)) removeEntry(p);
  }
  pel::machine::resetForTesting();
}

}  // namespace pel::fuzz
