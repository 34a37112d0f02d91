#pragma once
// The journal on disk: one entry per window with unsaved changes, in the
// user's state folder ($XDG_STATE_HOME/pelmora, state/folder.h), each written
// whole and renamed into place.
//
// Every editor names its files by a name of its own, made at its start, and
// holds a lock on "<editor>.lock" for as long as it lives; the system lets
// the lock go when the editor ends, however it ends. So an entry whose
// editor's lock nobody holds was left behind by an editor that is no longer
// running, and a later editor with a number that editor once had never
// passes for it.
//
//   <editor>.lock              held while that editor runs
//   <editor>.w<n>.entry        window n of that editor (journal_entry.h)
//   <editor>.r<k>.entry        an entry another editor took over to open
//                              again, until its window keeps its own
//   <name>.unreadable          an entry that could not be read, set aside
//
// Only the user's own regular files are looked at; the folder is the user's
// alone (0700, files 0600).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal_entry.h"
#include "os/state_folder.h"

namespace pelhost {

class Journal {
 public:
  // The journal of this editor: the folder made, the lock taken. Nothing
  // when the folder cannot be had (it is another user's, HOME unset ...).
  static std::unique_ptr<Journal> open();

  // Writes window `window`'s entry.
  pel::Status keep(int window, const JournalEntry& entry);
  // Removes it (nothing when there is none).
  void drop(int window);

  struct Taken {
    JournalEntry entry;
    std::string file;  // the entry's file, now this editor's, until released
  };
  struct LeftBehind {
    std::vector<Taken> taken;              // at most `room`, this root's
    int waiting = 0;                       // this root's entries beyond `room`
    std::vector<std::string> setAside;     // host paths of unreadable entries
  };
  // Takes over the entries of editors no longer running that belong to
  // `root`, at most `room` of them; the rest stay where they are for a later
  // start, as do the entries of other roots. Unreadable ones are set aside.
  LeftBehind takeLeftBehind(const std::string& root, int room);
  // A taken entry whose window now keeps an entry of its own.
  void release(const std::string& file);

  const std::string& folderPath() const { return m_folder.path(); }

 private:
  Journal(pel::state::Folder folder, std::string name, pel::state::ProcessLock lock);
  std::string entryName(int window) const;

  pel::state::Folder m_folder;
  std::string m_name;
  pel::state::ProcessLock m_lock;
  int m_taken = 0;
};

}  // namespace pelhost
