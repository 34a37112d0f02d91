#pragma once
// A kernel setting under /proc/sys that a test changes for as long as it
// needs it, and that is put back as it was when the object ends (also when
// the test fails part way). The setting is the machine's: while one object
// holds it, another one for the same setting (in this process or another,
// such as the same test run from another checkout) waits for it to end, so
// that neither sees the other's value nor puts back a value the other set.
//
//   KernelSetting links("fs/protected_symlinks");
//   ASSERT_TRUE(links.set("1")) << "needs root";

#include <optional>
#include <string>

namespace pel::test {

class KernelSetting {
 public:
  // Reads the value the setting holds now.
  explicit KernelSetting(const std::string& name);
  // Puts the value read back, if the setting was changed.
  ~KernelSetting();
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;

  // The value it held when the object was made; nothing when unreadable.
  const std::optional<std::string>& saved() const { return m_saved; }
  // Writes `value`; whether the setting now holds it.
  bool set(const std::string& value);

 private:
  int m_lock = -1;
  std::string m_path;
  std::optional<std::string> m_saved;
  bool m_changed = false;
};

}  // namespace pel::test
