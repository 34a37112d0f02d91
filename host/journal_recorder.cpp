#include "journal_recorder.h"

namespace pelhost {

JournalRecorder::JournalRecorder(std::unique_ptr<Journal> journal, Snapshot snapshot, int waitMs)
    : m_journal(std::move(journal)), m_snapshot(std::move(snapshot)), m_timer(waitMs, false) {
  m_timer.onTick = [this] { keepNow(); };
}

void JournalRecorder::changed(int window) {
  m_changed.insert(window);
  // Armed by the first change after a write, and not again until it ticks.
  if (!m_timer.enabled()) m_timer.setEnabled(true);
}

void JournalRecorder::closed(int window) {
  m_changed.erase(window);
  if (m_kept.erase(window) > 0) m_journal->drop(window);
}

void JournalRecorder::keepNow() {
  m_timer.setEnabled(false);
  for (int window : std::exchange(m_changed, {})) {
    std::optional<JournalEntry> entry = m_snapshot(window);
    if (entry) {
      // A write that fails is tried again with the next change.
      if (m_journal->keep(window, *entry)) m_kept.insert(window);
    } else if (m_kept.erase(window) > 0) {
      m_journal->drop(window);
    }
  }
}

}  // namespace pelhost
