/*
 * Gives a test process a machine root of its own by changing the environment, and undoes this at
 * the end. The constructor saves the old values before it sets new ones, and the destructor
 * restores from those copies, so two roots in one process must nest. After a change of environment
 * or current directory, machine::resetForTesting lets the layer read them again. The folder and
 * file helpers take host paths, and those that report a failure do so as a gtest failure, not to
 * their caller.
 */
#include "temp_root.h"

#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "os/machine.h"

namespace pel::test {
namespace {

// The value is copied, since a later setenv may invalidate getenv's pointer. An unset variable
// gives nullopt, which keeps it apart from one set to "".
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void restoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Adds read, write and search for the owner to a folder's mode: 0555 becomes 0755. Files stay as
// they are, because unlinking one needs write permission on its folder only. Returning 0 keeps the
// walk going.
int makeWritable(const char* path, const struct stat* st, int type, FTW*) {
  if (type == FTW_D || type == FTW_DNR) ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
  return 0;
}

// Called with FTW_DEPTH, so a folder comes after its entries and rmdir finds it empty. A link is
// unlinked itself; its target is not touched.
int removeEntry(const char* path, const struct stat*, int type, FTW*) {
  if (type == FTW_DP || type == FTW_D || type == FTW_DNR) {
    ::rmdir(path);
  } else {
    ::unlink(path);
  }
  return 0;
}

// FTW_PHYS is vital in both walks: the root holds drive links such as Z: -> /, and following one
// would carry the removal out into the host's files. 16 limits the folders nftw holds open at
// once.
void removeTree(const std::string& path) {
  // Folders a test made read-only are opened up first, so their entries can go.
  ::nftw(path.c_str(), makeWritable, 16, FTW_PHYS);
  ::nftw(path.c_str(), removeEntry, 16, FTW_PHYS | FTW_DEPTH);
}

}  // namespace

TempRoot::TempRoot() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) m_savedCwd = cwd;
  m_savedRoot = env("PELMORA_ROOT");
  m_savedWindowsDir = env("PELMORA_WINDOWS_DIR");
  m_savedDataHome = env("XDG_DATA_HOME");
  m_savedConfigHome = env("XDG_CONFIG_HOME");
  m_savedStateHome = env("XDG_STATE_HOME");
  m_savedJournal = env("PELMORA_JOURNAL");
  m_savedMirror = env("PELMORA_START_MENU_MIRROR");

  const char* tmp = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is taken, as a relative path would change its meaning with the current
  // directory. TMPDIR=/var/tmp gives /var/tmp/pelmora-test-XXXXXX, whose last six letters mkdtemp
  // replaces in place.
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pelmora-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern << ": " << std::strerror(errno);
    // Nothing a test does may reach the user's own desktop menu.
    ::setenv("PELMORA_START_MENU_MIRROR", "0", 1);
    ::setenv("PELMORA_JOURNAL", "0", 1);
    // m_folder stays empty here, which tells the destructor that there is no tree to remove.
    return;
  }
  // Readable by all, so that runUnprivileged's checks can reach the files.
  ::chmod(pattern.c_str(), 0755);
  // Links in the path are resolved, so that m_root compares equal to a root the layer has
  // resolved. The buffer comes from malloc and is ours to free.
  char* real = ::realpath(pattern.c_str(), nullptr);
  m_folder = real ? real : pattern;
  std::free(real);
  m_root = m_folder + "/root";
  ::setenv("PELMORA_ROOT", m_root.c_str(), 1);
  ::unsetenv("PELMORA_WINDOWS_DIR");
  ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
  ::setenv("XDG_STATE_HOME", stateHome().c_str(), 1);
  ::setenv("PELMORA_JOURNAL", "0", 1);
  machine::resetForTesting();
  if (machine::root() != m_root) ADD_FAILURE() << "the layer took " << machine::root() << " as its root";
}

// The test leaves the folder before it is removed, and the layer is reset only once the old
// environment is back. An empty m_savedCwd means that getcwd failed, so there is nowhere to return
// to.
TempRoot::~TempRoot() {
  if (!m_savedCwd.empty() && ::chdir(m_savedCwd.c_str()) != 0) {
    ADD_FAILURE() << "cannot go back to " << m_savedCwd;
  }
  restoreEnv("PELMORA_ROOT", m_savedRoot);
  restoreEnv("PELMORA_WINDOWS_DIR", m_savedWindowsDir);
  restoreEnv("XDG_DATA_HOME", m_savedDataHome);
  restoreEnv("XDG_CONFIG_HOME", m_savedConfigHome);
  restoreEnv("XDG_STATE_HOME", m_savedStateHome);
  restoreEnv("PELMORA_JOURNAL", m_savedJournal);
  restoreEnv("PELMORA_START_MENU_MIRROR", m_savedMirror);
  machine::resetForTesting();
  if (!m_folder.empty()) removeTree(m_folder);
}

std::string TempRoot::host(std::string_view relativeToRoot) const {
  if (relativeToRoot.empty()) return m_root;
  return m_root + "/" + std::string(relativeToRoot);
}

// 'D' and 'd' both make dosdevices/d:. A link already there is removed first, since symlink fails
// on an existing name. The dosdevices folder must exist by then.
void TempRoot::addDrive(char letter, std::string hostTarget) {
  const char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
  const std::string link = m_root + "/dosdevices/" + lower + ":";
  ::unlink(link.c_str());
  if (::symlink(hostTarget.c_str(), link.c_str()) != 0) {
    ADD_FAILURE() << "symlink " << link << " -> " << hostTarget << ": " << std::strerror(errno);
  }
}

// Makes one level for each slash: "/a/b" makes "/a", then "/a/b" when no slash is left and substr
// takes the whole path. The search starts at 1 to skip the leading slash. A level that exists
// already just makes mkdir fail, which is ignored.
void TempRoot::makeFolder(const std::string& hostPath) {
  for (std::size_t slash = hostPath.find('/', 1);; slash = hostPath.find('/', slash + 1)) {
    ::mkdir(hostPath.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

void TempRoot::writeFile(const std::string& hostPath, std::string_view bytes) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) makeFolder(hostPath.substr(0, slash));
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << hostPath;
}

std::string TempRoot::readFile(const std::string& hostPath) const {
  std::ifstream in(hostPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void TempRoot::enter(const std::string& hostPath) {
  if (::chdir(hostPath.c_str()) != 0) ADD_FAILURE() << "chdir " << hostPath << ": " << std::strerror(errno);
  machine::resetForTesting();
}

// The child reports through its exit status alone, so a gtest failure recorded inside `check` does
// not reach the parent. Only the low eight bits count: 256 comes back as 0, and 255 is kept for a
// failed switch of user and comes back as -1.
int runAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& check) {
  if (::geteuid() != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The user id goes last, because without root the groups could no longer be changed. _exit
    // skips the exit handlers and buffered output the child inherited from the test.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(255);
    ::_exit(check() & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

int runUnprivileged(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  // nobody:nogroup on Debian.
  return runAs(65534, 65534, {}, check);
}

}  // namespace pel::test
