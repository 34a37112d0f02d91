/*
 * Keeps document windows in numbered slots and separates leaving a slot from being destroyed. A
 * window that put replaces moves to m_leaving, and the m_destroy timer later erases those whose
 * running() is false. Loops over the slots stop at m_lastIndex, which only grows, and pass over
 * closed windows.
 */
#include "registry.h"

#include <algorithm>

namespace pelhost {

Registry::Registry() {
  m_destroy.onTick = [this] { destroyIdle(); };
}

Registry::~Registry() = default;

DocumentWindow* Registry::at(int i) const {
  if (i == 0) return m_mostRecent;
  if (i < 1 || i > Slots) return nullptr;
  return m_slots[i].get();
}

std::optional<int> Registry::freeSlot() const {
  for (int i = 1; i <= m_lastIndex; ++i) {
    if (!m_slots[i] || !m_slots[i]->isOpen()) return i;
  }
  if (m_lastIndex < Slots) return m_lastIndex + 1;
  return std::nullopt;
}

DocumentWindow& Registry::put(int slot, std::unique_ptr<DocumentWindow> window) {
  // Cleared before the slot is overwritten, so that slot 0 does not point at a window waiting to
  // be destroyed.
  if (m_slots[slot].get() == m_mostRecent) m_mostRecent = nullptr;
  if (m_slots[slot]) leave(std::move(m_slots[slot]));
  m_slots[slot] = std::move(window);
  m_lastIndex = std::max(m_lastIndex, slot);
  return *m_slots[slot];
}

void Registry::leave(std::unique_ptr<DocumentWindow> window) {
  window->onIdle = [this] { m_destroy.setEnabled(true); };
  m_leaving.push_back(std::move(window));
  m_destroy.setEnabled(true);
}

// From the event loop: the windows that left and run no handler go.
void Registry::destroyIdle() {
  m_destroy.setEnabled(false);
  // A window still running a handler stays in the list; its onIdle turns the timer on for another
  // pass.
  std::erase_if(m_leaving, [](const std::unique_ptr<DocumentWindow>& w) { return !w->running(); });
}

int Registry::openCount() const {
  int n = 0;
  forEachOpen([&n](DocumentWindow&) { ++n; });
  return n;
}

DocumentWindow* Registry::scanForMostRecent() {
  int best = 0;
  DocumentWindow* found = nullptr;
  for (int i = 1; i <= m_lastIndex; ++i) {
    DocumentWindow* w = m_slots[i].get();
    if (!w || !w->isOpen()) continue;
    w->show();
    // With stamps 0, 7 and 7 in slots 1 to 3, slot 2 wins: 0 is not above the starting best, and
    // the second 7 is not above the first.
    if (w->lastUpdated() > best) {
      best = w->lastUpdated();
      found = w;
    }
  }
  if (found) m_mostRecent = found;
  if (m_mostRecent && !m_mostRecent->isOpen()) m_mostRecent = nullptr;
  return m_mostRecent;
}

int Registry::newestStampExcept(const DocumentWindow* except) const {
  int best = 0;
  forEachOpen([&best](DocumentWindow& w) { best = std::max(best, w.lastUpdated()); }, except);
  return best;
}

}  // namespace pelhost
