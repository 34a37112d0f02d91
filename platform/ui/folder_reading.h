#pragma once
// A folder's entries as the directory and file lists read them. One reading
// of a folder serves every list that looks at that folder until the thread
// next waits for events: the lists a window starts with, and a file list that
// follows its directory list into a folder, read the folder once between them
// however often each is pointed at it. A list's refresh() reads it again.
//
// The entries come without 8.3 aliases (the lists show long names only).

#include <memory>
#include <vector>

#include "os/machine.h"
#include "rules/dospath.h"
#include "rules/result.h"

namespace pel::ui {

using FolderEntries = std::vector<machine::Entry>;

enum class Reading {
  Shared,  // the folder's reading since the thread last waited, else a new one
  Fresh,   // a new reading, which the other lists then share
};

// The errors are machine::list's.
Result<std::shared_ptr<const FolderEntries>> readFolder(const dospath::FullPath& folder, Reading how);

}  // namespace pel::ui
