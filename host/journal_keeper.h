#pragma once
// The journal at work in the editor: the recorder hears of every window's
// changes and closes (editor_listeners.h), the entries
// are written at once when the editor is asked to end (SIGTERM, SIGHUP, the
// session's end: ui/end_requests.h), and once the first window has opened
// the entries of editors of this machine root that are no longer running
// open again, one window each, with one box that says so.
//
// PELMORA_JOURNAL=0 turns the journal off: nothing is written and nothing
// opens again. PELMORA_JOURNAL_WAIT_MS sets how long after a change the
// entries are written (1000 ms; a test lengthens it to see that an ending
// editor writes them).

#include <memory>

#include "editor.h"
#include "journal_recorder.h"

namespace pelhost {

class JournalKeeper : private JournalListener {
 public:
  explicit JournalKeeper(Editor& editor);
  ~JournalKeeper() override;
  JournalKeeper(const JournalKeeper&) = delete;
  JournalKeeper& operator=(const JournalKeeper&) = delete;

  bool on() const { return m_recorder != nullptr; }

 private:
  void windowChanged(int window) override;
  void windowClosed(int window) override;
  void firstWindowOpened() override;
  std::optional<JournalEntry> snapshot(int window) const;
  void openLeftBehind();
  DocumentWindow* openWindow(int window) const;

  Editor& m_editor;
  std::unique_ptr<JournalRecorder> m_recorder;
  bool m_leftBehindOpened = false;
};

// What the box says after a start that opened `opened` kept documents, left
// `waiting` more for a later start and set aside the unreadable entries
// `setAside` (host paths); "" when there is nothing to say.
std::string leftBehindMessage(int opened, int waiting, const std::vector<std::string>& setAside);

}  // namespace pelhost
