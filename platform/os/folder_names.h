#pragma once
// A folder's names as the directory and file lists show them: its long names
// (the text machine::list gives), whether each is a folder, in machine::list's
// order (rules/name_order.h), without 8.3 aliases. Read in one pass into one
// block of text and one table: a folder of 100,000 names is two allocations,
// not 100,000 strings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/result.h"

namespace pel::machine {

class FolderNames {
 public:
  std::size_t size() const { return m_slots.size(); }
  // The k-th name in order; valid as long as the FolderNames.
  std::string_view name(std::size_t k) const {
    const Slot& s = m_slots[k];
    return std::string_view(m_text).substr(s.offset, s.length);
  }
  bool isDirectory(std::size_t k) const { return m_slots[k].directory; }

 private:
  friend Result<FolderNames> readNames(const std::string& hostFolder);
  struct Slot {
    std::size_t offset;
    std::uint32_t length;
    bool directory;
  };
  std::string m_text;
  std::vector<Slot> m_slots;
};

// The names of the host folder `hostFolder`. A folder that cannot be opened
// fails as with machine::list (76 for one that is not there).
Result<FolderNames> readNames(const std::string& hostFolder);

}  // namespace pel::machine
