#pragma once
// What keeps the journal in step with the windows: a window tells it of
// each change of its text and of its close; the recorder writes the entries
// of the windows changed since its last write once a second at most, and
// within a second of the first change after a write, so the disk is written
// once a second however fast the user types, and never later than a second
// after the last change. A window whose text is what its file holds again
// (as loaded or last saved) loses its entry; a window closed loses it at once.

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "journal.h"
#include "ui/timer.h"

namespace pelhost {

class JournalRecorder {
 public:
  // What a window's entry is now: nothing when it has nothing to keep.
  using Snapshot = std::function<std::optional<JournalEntry>(int window)>;

  JournalRecorder(std::unique_ptr<Journal> journal, Snapshot snapshot, int waitMs = 1000);

  void changed(int window);
  void closed(int window);
  // Writes what has changed now, without waiting (the editor is ending).
  void keepNow();

  Journal& journal() { return *m_journal; }

 private:
  std::unique_ptr<Journal> m_journal;
  Snapshot m_snapshot;
  std::set<int> m_changed;
  std::set<int> m_kept;
  pel::ui::Timer m_timer;
};

}  // namespace pelhost
