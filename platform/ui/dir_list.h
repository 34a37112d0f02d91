#pragma once
// A directory list: the folders of a path as the classic list shows them. At
// the top the drive's root and the ancestors down to the current folder (open
// folders, each indented one step further), below them the current folder's
// subfolders (closed folders), sorted without regard to case. Folders whose
// names start with a period are hidden ones and are not shown.
//
// The list starts at the process's current directory and never changes it.
// Its path changes when the program sets it and when the user double-clicks
// an entry or presses Space or Enter on one (Enter unless the list leaves it
// to the form's default button); a single click only selects. Each change
// of path fires the change event.
//
// Entries are numbered as the classic list numbers them: -1 is the current
// folder, -2 its parent and so on up to the root; the subfolders count from 0.
// list(index) is the full path of an entry.
//
// A large folder is read on a thread while the window shows itself
// (ui/folder_reading.h): the view fills once the reading is done, and
// whatever asks the list for its entries waits for the reading first.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/folder_reading.h"
#include "rules/dospath.h"
#include "rules/result.h"

class QObject;

namespace pel::ui {

// The folder a directory or file list moves to when its path is set to
// `text`. A bare drive ("d:", "D:", or the drive list's entry "d: [LABEL]") is
// that drive's current directory (its root when that folder has gone); any
// other text is taken relative to the list's own path `from`. A drive that is
// missing or has no medium gives 68 (Device unavailable), a folder that is
// missing (or is a file) 76 (Path not found). Names are kept as written, . and
// .. folded.
Result<dospath::FullPath> listFolder(std::string_view text, const dospath::FullPath& from);

class DirList : public Control {
 public:
  DirList(Form& form, std::string name);
  ~DirList() override;

  // The full path, "C:\WINDOWS" (the root is "C:\").
  std::string path() const { return m_path.text(); }
  // Moves to a folder (see listFolder); on failure the list stays where it is.
  // Setting the folder it shows (in any spelling) keeps the path as it was,
  // fires nothing, and reads the folder again unless it was read since the
  // thread last waited for events (ui/folder_reading.h).
  Status setPath(std::string_view text);

  int listCount() const {
    settle();
    return static_cast<int>(m_subfolders.size());
  }
  std::string list(int index) const;
  // The selected entry; -1 (the current folder) after each change of path.
  int listIndex() const { return m_listIndex; }
  void setListIndex(int index);

  // Whether Enter opens the selected folder (the default) or runs the form's
  // default button, as everywhere else on the form; Space opens it always.
  void setEnterOpensFolder(bool on);

  // Reads the current folder's subfolders again, whenever it was read.
  void refresh();

  std::function<void()> onChange;
  // The user selected an entry (a click, or the arrow keys).
  std::function<void()> onClick;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  Status show(const dospath::FullPath& folder, Reading how);
  void enter(int index);
  void fillWidget();
  // Takes the subfolders from a reading still under way, waiting for it.
  void settle() const;
  void take(const FolderEntries& entries) const;
  int rowOf(int index) const { return index + static_cast<int>(m_path.parts.size()) + 1; }

  dospath::FullPath m_path;
  // What the entries show: the ancestors' names as the disk has them (root
  // first, current folder last) and the subfolders'.
  std::vector<std::string> m_ancestors;
  mutable std::vector<std::string> m_subfolders;
  // The reading the subfolders are still to come from, and whether the view
  // waits for it.
  mutable std::shared_ptr<const FolderReading> m_pending;
  mutable bool m_viewWaits = false;
  int m_listIndex = -1;
  bool m_filling = false;
  bool m_enterOpens = true;
  std::unique_ptr<QObject> m_events;
};

}  // namespace pel::ui
