#pragma once
// The registry of document windows, Docs: slot 0 is the most recent window the
// last scan found, slots 1 to 10 the windows in the order they were created.
//
// A window keeps its slot after it closes, but it is never shown, minimized or
// chosen again: scans skip it. A new window takes the first slot whose window
// has closed before the registry grows, so an open window never drops out and
// ten open windows are the limit.
//
// The registry never destroys a window at once: a closed window whose slot is
// taken again is handed to the event loop and goes there, once none of its
// handlers runs (a load waiting for its "file not found" box may have seen
// its window closed and its slot taken meanwhile).

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "ui/timer.h"

namespace pelhost {

class DocumentWindow;

class Registry {
 public:
  static constexpr int Slots = 10;

  Registry();
  ~Registry();

  // The window in slot i (0..10), nullptr for an empty slot.
  DocumentWindow* at(int i) const;
  // The slot a new window takes, or nullopt when ten windows are open.
  std::optional<int> freeSlot() const;
  // Puts a new window into a slot from freeSlot(); a closed window there
  // leaves the registry and goes through the event loop.
  DocumentWindow& put(int slot, std::unique_ptr<DocumentWindow> window);
  // Highest slot in use.
  int lastIndex() const { return m_lastIndex; }
  int openCount() const;

  // Scan for the most recent window: shows every open window from slot 1 on and
  // takes the one with the greatest stamp (strictly greater: ties go to the
  // lower slot, a stamp of 0 is never chosen). Slot 0 keeps its window when
  // none qualifies, unless that window has closed.
  DocumentWindow* scanForMostRecent();

  // Every open window but `except`.
  template <typename F>
  void forEachOpen(F f, const DocumentWindow* except = nullptr) const;

  // The greatest stamp among open windows but `except` (0 when none).
  int newestStampExcept(const DocumentWindow* except) const;

  // Windows that have left their slots and not yet gone.
  int leaving() const { return static_cast<int>(m_leaving.size()); }

 private:
  void leave(std::unique_ptr<DocumentWindow> window);
  void destroyIdle();

  std::array<std::unique_ptr<DocumentWindow>, Slots + 1> m_slots;
  DocumentWindow* m_mostRecent = nullptr;
  int m_lastIndex = 0;
  std::vector<std::unique_ptr<DocumentWindow>> m_leaving;
  pel::ui::Timer m_destroy{1, false};  // at the next turn of the event loop
};

}  // namespace pelhost

#include "document_window.h"

namespace pelhost {

template <typename F>
void Registry::forEachOpen(F f, const DocumentWindow* except) const {
  for (int i = 1; i <= m_lastIndex; ++i) {
    DocumentWindow* w = m_slots[i].get();
    if (w && w != except && w->isOpen()) f(*w);
  }
}

}  // namespace pelhost
