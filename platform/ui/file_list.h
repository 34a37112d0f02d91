#pragma once
// A file list: the files (not the folders) of its path whose names match its
// pattern, sorted without regard to case. Hidden files (names that start with
// a period) are not shown. The pattern is "*.*" unless set; several patterns
// are separated by ";" ("*.txt;*.ini"). A pattern matches the long name.
//
// The list starts at the process's current directory. Setting its file name
// to a folder or a drive moves it there, which is how a file list follows its
// directory list:  file1.setFileName(dir1.path()).
//
// A click on a name selects it (the click event), and so does a key that moves
// to it (arrows, Home, End, Page Up and Down), also onto the entry that only
// carries the focus mark; a double-click fires the double-click event after
// the click. Enter on the list is the form's: it goes to the default button.
//
// Moving to a folder, or a new pattern, lists the folder as the lists read it
// since the thread last waited for events (ui/folder_reading.h); refresh()
// reads it again. A folder is read on a thread while the window shows
// itself: the view fills from the event loop once the reading is done (the
// window first), and whatever asks the list for its names (listCount, list,
// a file name set) waits for the reading first, so that it always sees the
// whole folder. A folder of more than a thousand names fills the view just
// after the window's first frame, also when it has been read by then. The view holds the names through a model (ui/file_model.h),
// not an item a name.
//
// With PELMORA_EXPECT_ROWS=N in the environment, the first time the view holds
// N names the list says "complete SECONDS" (CLOCK_MONOTONIC) on the standard
// output, for the benchmarks (bench/list_complete.py).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/folder_reading.h"
#include "ui/shown_files.h"
#include "rules/dospath.h"
#include "rules/result.h"

class QObject;

namespace pel::ui {

class FileModel;

class FileList : public Control {
 public:
  FileList(Form& form, std::string name);
  ~FileList() override;

  // The folder shown, "C:\DOCS".
  std::string path() const { return m_path.text(); }
  // Moves to a folder as the directory list does (68 for a drive missing or
  // without a medium, 76 for a missing folder); the list stays on failure.
  Status setPath(std::string_view text);

  const std::string& pattern() const { return m_pattern; }
  void setPattern(std::string pattern);

  // The selected file's name without its folder; "" when none is selected.
  std::string fileName() const;
  // Takes a folder or drive (moves there), a pattern with or without a
  // folder ("C:\DOCS\*.txt": moves and sets the pattern), or a file name
  // with or without a folder (moves there and selects the file when it is
  // listed).
  Status setFileName(std::string_view text);

  int listCount() const {
    settle();
    return static_cast<int>(m_files->size());
  }
  std::string list(int index) const;
  // The selected entry, -1 when none (so after each change of path or pattern).
  int listIndex() const { return m_listIndex; }
  void setListIndex(int index);

  // Reads the folder again, whenever it was read.
  void refresh();

  std::function<void()> onClick;
  std::function<void()> onDblClick;
  std::function<void()> onPathChange;
  std::function<void()> onPatternChange;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  Status show(const dospath::FullPath& folder, Reading how);
  Status moveTo(const dospath::FullPath& folder);
  void fillWidget();
  // Takes the names from a reading still under way, waiting for it.
  void settle() const;
  void filter(const std::shared_ptr<const FolderReading>& reading) const;

  dospath::FullPath m_path;
  std::string m_pattern = "*.*";
  // The reading the names are still to come from (with the pattern of then),
  // and whether the view waits for it.
  mutable std::shared_ptr<const FolderReading> m_pending;
  mutable std::string m_pendingPattern;
  mutable bool m_viewWaits = false;
  mutable std::shared_ptr<const ShownFiles> m_files;
  int m_listIndex = -1;
  bool m_filling = false;
  std::unique_ptr<QObject> m_events;
  FileModel* m_model = nullptr;  // the view's, once it is made
};

}  // namespace pel::ui
