/*
 * Connects the editor's notices to the journal recorder and reopens what earlier editors left
 * behind. The recorder is given a function that takes a window's snapshot, and changes and closes
 * are passed on to it by window number. The first window's opening sets off the takeover of kept
 * entries, which become windows and then one message. When the journal is off or cannot be opened,
 * there is no recorder and the keeper never registers with the editor.
 */
#include "journal_keeper.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "dialogs/msgbox.h"
#include "os/machine.h"
#include "ui/end_requests.h"

namespace pelhost {
namespace {

bool journalOff() {
  const char* v = std::getenv("PELMORA_JOURNAL");
  return v != nullptr && std::string_view(v) == "0";
}

int waitMs() {
  const char* v = std::getenv("PELMORA_JOURNAL_WAIT_MS");
  if (v == nullptr) return 1000;
  // Text that is no number gives 0 here, so "abc", "0" and "-5" all end as 1000.
  const int ms = std::atoi(v);
  return ms > 0 ? ms : 1000;
}

std::string joined(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

JournalKeeper::JournalKeeper(Editor& editor) : m_editor(editor) {
  if (journalOff()) return;
  std::unique_ptr<Journal> journal = Journal::open();
  if (!journal) return;
  m_recorder = std::make_unique<JournalRecorder>(
      std::move(journal), [this](int window) { return snapshot(window); }, waitMs());
  // Registered only once the recorder exists, because the handlers below use it without a check.
  m_editor.listen(static_cast<JournalListener*>(this));
  pel::ui::onEndRequest([this](pel::ui::EndRequest) { m_recorder->keepNow(); });
}

JournalKeeper::~JournalKeeper() {
  if (on()) m_editor.listen(static_cast<JournalListener*>(nullptr));
}

void JournalKeeper::windowChanged(int window) { m_recorder->changed(window); }
void JournalKeeper::windowClosed(int window) { m_recorder->closed(window); }

// The kept entries open once, at the first window.
void JournalKeeper::firstWindowOpened() {
  // The flag is set before the opening starts, so a further notice during it, or while its box is
  // up, does nothing.
  if (std::exchange(m_leftBehindOpened, true)) return;
  openLeftBehind();
}

DocumentWindow* JournalKeeper::openWindow(int window) const {
  DocumentWindow* found = nullptr;
  m_editor.docs().forEachOpen([&](DocumentWindow& w) {
    if (w.id() == window) found = &w;
  });
  return found;
}

// A window has something to keep while its text is not what its file holds
// (for an untitled window: while it holds any text).
std::optional<JournalEntry> JournalKeeper::snapshot(int window) const {
  // A window closed since its change was noted has nothing to keep.
  const DocumentWindow* w = openWindow(window);
  if (w == nullptr) return std::nullopt;
  std::string text = w->text();
  // Without a saved text to compare with, the window is kept whatever it holds.
  if (w->savedText() && *w->savedText() == text) return std::nullopt;
  return JournalEntry{pel::machine::root(), w->caption(), w->identity(), w->cut(), std::move(text)};
}

// If the editor ends midway, the entries not yet released remain in the folder under its name,
// where a later start finds them.
void JournalKeeper::openLeftBehind() {
  // With one of the ten slots in use, nine entries can be taken.
  const int room = Registry::Slots - m_editor.docs().openCount();
  Journal::LeftBehind left = m_recorder->journal().takeLeftBehind(pel::machine::root(), room);
  int opened = 0;
  for (Journal::Taken& taken : left.taken) {
    if (!m_editor.openRestored(std::move(taken.entry))) {
      ++left.waiting;  // the taken entry stays, and opens at a later start
      continue;
    }
    ++opened;
    // The window's own entry is on the disk before the one it came from goes.
    m_recorder->keepNow();
    m_recorder->journal().release(taken.file);
  }
  const std::string message = leftBehindMessage(opened, left.waiting, left.setAside);
  if (!message.empty()) {
    pel::dialogs::msgBox(message, pel::dialogs::Buttons::Ok | pel::dialogs::Icon::Information, MessageTitle);
  }
}

// Up to three sentences, each joined by a space only when one stands before it: two opened and one
// waiting give the "2 documents" sentence, then "1 more is kept".
std::string leftBehindMessage(int opened, int waiting, const std::vector<std::string>& setAside) {
  std::string m;
  if (opened == 1) {
    m = "Pelmora kept 1 document that was not saved when it last ended; it is open again.";
  } else if (opened > 1) {
    m = "Pelmora kept " + std::to_string(opened) +
        " documents that were not saved when it last ended; they are open again.";
  }
  if (waiting > 0) {
    m += std::string(m.empty() ? "" : " ") + "Pelmora shows ten documents at once: " + std::to_string(waiting) +
         (waiting == 1 ? " more is" : " more are") + " kept and will open the next time Pelmora starts.";
  }
  if (!setAside.empty()) {
    m += std::string(m.empty() ? "" : " ") + "Pelmora could not read " +
         (setAside.size() == 1 ? "a document it kept; it is" : "documents it kept; they are") +
         " set aside, untouched: " + joined(setAside) + ".";
  }
  return m;
}

}  // namespace pelhost
