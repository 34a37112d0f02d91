#pragma once
// A folder's entries as the directory and file lists read them. One reading
// of a folder serves every list that looks at that folder until the thread
// next waits for events: the lists a window starts with, and a file list that
// follows its directory list into a folder, read the folder once between them
// however often each is pointed at it. A list's refresh() reads it again.
//
// Whether the folder can be listed is found out at once, on the calling
// thread (the errors are machine::list's); the entries are read and sorted on
// a thread of the reading's own, so that a window can show itself while a
// large folder is still being read. entries() waits for that thread: whoever
// asks for the entries gets them whole, as if they had been read at once.
// whenDone() lets a list fill its view once the reading is done, without
// waiting for it. (Without an event loop the entries are read at once.)
//
// The entries come without 8.3 aliases (the lists show long names only), as
// one block of names (os/folder_names.h).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/folder_names.h"
#include "rules/dospath.h"
#include "rules/result.h"

class QObject;

namespace pel::ui {

using FolderEntries = machine::FolderNames;

class FolderReading : public std::enable_shared_from_this<FolderReading> {
 public:
  // Reads the host folder `host` on a thread of its own, or at once when `now`.
  static std::shared_ptr<const FolderReading> start(const std::string& host, bool now);
  FolderReading() = default;
  ~FolderReading();
  FolderReading(const FolderReading&) = delete;
  FolderReading& operator=(const FolderReading&) = delete;

  // The folder's entries, sorted; waits for the reading to finish. A folder
  // that could be opened but not read to its end (it went meanwhile) has
  // none.
  const FolderEntries& entries() const;
  bool done() const;
  // Calls `then` from the event loop once the reading is done (also when it
  // is done already), unless `context` has gone by then.
  void whenDone(QObject* context, std::function<void()> then) const;

 private:
  void finish(FolderEntries entries);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_finished;
  bool m_done = false;
  FolderEntries m_entries;
  mutable std::vector<std::function<void()>> m_waiting;  // run on the event loop's thread
  std::thread m_thread;
};

enum class Reading {
  Shared,  // the folder's reading since the thread last waited, else a new one
  Fresh,   // a new reading, which the other lists then share
};

// The errors are machine::list's: a folder that cannot be opened.
Result<std::shared_ptr<const FolderReading>> readFolder(const dospath::FullPath& folder, Reading how);

// Starts reading the folder a program's first lists begin in before the
// program opens the display, as readFontsAhead() reads the fonts: `folder` as
// a list's setPath takes it, "" for the current directory. The lists the
// program makes first share that reading, and so list the folder as it was
// while the program started, until the thread waits for events once a list
// is made (or at once, when the application is made already). Gives the
// reading; nothing for a folder that cannot be listed.
std::shared_ptr<const FolderReading> readFolderAhead(std::string_view folder);

}  // namespace pel::ui
