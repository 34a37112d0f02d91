#pragma once
// Internal to the layer: the files a file list shows, the names of a folder's
// reading that its pattern matches, in the reading's order. The list and its
// view's model share one; a list that shows other files makes a new one, so
// that what a view holds never changes under it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/folder_reading.h"

namespace pel::ui {

class ShownFiles {
 public:
  ShownFiles() = default;
  // `reading` is done; `rows` are positions in its names.
  ShownFiles(std::shared_ptr<const FolderReading> reading, std::vector<std::uint32_t> rows)
      : m_reading(std::move(reading)), m_names(&m_reading->entries()), m_rows(std::move(rows)) {}

  std::size_t size() const { return m_rows.size(); }
  std::string_view name(std::size_t row) const { return m_names->name(m_rows[row]); }

 private:
  std::shared_ptr<const FolderReading> m_reading;
  const FolderEntries* m_names = nullptr;
  std::vector<std::uint32_t> m_rows;
};

}  // namespace pel::ui
