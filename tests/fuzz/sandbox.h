#pragma once
// What the fuzz targets share: a machine of their own, and a way to stop with
// the reason when something that must hold does not.
//
// The sandbox is a temporary folder whose "root" is PELMORA_ROOT, with C: for
// its drive_c (C:\WINDOWS, and C:\WORK as the current directory) and no Z:, so
// that no path a fuzzer makes up reaches the host's own files: a file the
// editor creates on a first-time load lands inside drive_c. The desktop
// folders and the start-menu mirror point into it too. reset() takes away
// every file and folder added since the sandbox was made, so that one input
// leaves nothing behind for the next.

#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pel::fuzz {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The root (host path) and a host path below it: host("drive_c/work").
  const std::string& root() const { return m_root; }
  std::string host(std::string_view relativeToRoot) const;

  // Makes `letter` a drive whose folder is `hostTarget` (which need not exist:
  // then the drive has no medium).
  void addDrive(char letter, const std::string& hostTarget);
  void writeFile(const std::string& hostPath, std::string_view bytes, mode_t mode = 0644);
  void makeFolder(const std::string& hostPath);

  // What is there now is the sandbox as reset() puts it back.
  void keepAsBaseline();
  // Removes what was added below the root since keepAsBaseline(), makes the
  // current directory C:\WORK again and lets the layer read the root and the
  // current directories afresh.
  void reset();

 private:
  std::string m_folder;
  std::string m_root;
  std::set<std::string> m_baseline;
};

// Prints what did not hold and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

}  // namespace pel::fuzz

// Checks a property of the code under test on every input.
#define PEL_FUZZ_CHECK(condition, detail) \
  do {                                    \
    if (!(condition)) ::pel::fuzz::fail(#condition, (detail)); \
  } while (false)
