#pragma once
// A machine root of the test's own: a temporary folder whose "root" folder is
// PELMORA_ROOT, with the default layout (C: -> drive_c with drive_c/windows,
// Z: -> /) created by the layer itself. XDG_DATA_HOME, XDG_CONFIG_HOME and
// XDG_STATE_HOME point at its "xdg-data", "xdg-config" and "xdg-state"
// folders, so that what the layer puts into the user's desktop menu (the
// Start-menu mirror) and the editor's journal stay inside it, also for the
// programs a test starts with this environment: no test's editor ever finds
// the journal of another test's. The journal itself is off
// (PELMORA_JOURNAL=0): a test's editor killed with unsaved changes must not
// bring them back in the next editor the test starts on the same root. The
// tests of the journal turn it on (ProgramEnv::journal). The environment
// and the host's current directory come back as they were, and the folder is
// removed, when it ends.
//
//   TempRoot root;
//   root.writeFile(root.host("drive_c/a.txt"), "hi");
//   root.addDrive('D', root.host("disk_d"));   // D: -> <tmp>/root/disk_d

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <string_view>

namespace pel::test {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  // The temporary folder (host path); the root is its "root" folder.
  const std::string& folder() const { return m_folder; }
  // The root (host path), the value of PELMORA_ROOT.
  const std::string& root() const { return m_root; }
  // The values of XDG_DATA_HOME and XDG_CONFIG_HOME (host paths, not made
  // until something is written there).
  std::string dataHome() const { return m_folder + "/xdg-data"; }
  std::string configHome() const { return m_folder + "/xdg-config"; }
  std::string stateHome() const { return m_folder + "/xdg-state"; }
  // A host path below the root: host("drive_c/windows").
  std::string host(std::string_view relativeToRoot) const;

  // Makes `letter` a drive whose folder is `hostTarget` (a link in dosdevices;
  // the target need not exist: then the drive has no medium).
  void addDrive(char letter, std::string hostTarget);
  // Writes a host file whole, making its folders as needed.
  void writeFile(const std::string& hostPath, std::string_view bytes);
  // The bytes of a host file ("" when it cannot be read).
  std::string readFile(const std::string& hostPath) const;
  // Makes a host folder and its parents.
  void makeFolder(const std::string& hostPath);
  // Changes the host's current directory and lets the layer read it again, as
  // a program starting there would.
  void enter(const std::string& hostPath);

 private:
  std::string m_folder;
  std::string m_root;
  std::string m_savedCwd;
  std::optional<std::string> m_savedRoot;
  std::optional<std::string> m_savedWindowsDir;
  std::optional<std::string> m_savedDataHome;
  std::optional<std::string> m_savedConfigHome;
  std::optional<std::string> m_savedStateHome;
  std::optional<std::string> m_savedJournal;
  std::optional<std::string> m_savedMirror;
};

// Runs `check` as an unprivileged user when the test runs as root (which may
// write any file, so permission errors could not be seen), in a child process;
// otherwise in this process. Returns what `check` returns (0..254), or -1 when
// it could not run. The files it looks at must be reachable by that user.
int runUnprivileged(const std::function<int()>& check);
// The same as a user and group given, with `groups` as its only further
// groups; root only (-1 otherwise).
int runAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& check);

}  // namespace pel::test
