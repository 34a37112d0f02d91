#include "editor.h"

#include <charconv>

#include "dialogs/msgbox.h"
#include "os/files.h"
#include "os/shell.h"

namespace pelhost {

Editor::Editor(std::string line) : m_commandLine(std::move(line)) {}

// Exact and case-sensitive: a text that differs only in case is a path.
const Editor::Command Editor::Commands[] = {
    {"?", &Editor::nudge},
    {"?IsFirstTime", &Editor::newWindow},
    {"?GetActiveFormContents", &Editor::sendContent},
    {"?GetFileName", &Editor::sendName},
};

void Editor::dispatch(const std::string& command) {
  // A save program that ended while it held the save (killed, crashed, or
  // gone without handing an untitled window over), or a pelstore that ended
  // before its fetch (its dialog cancelled), no longer steers what the
  // commands describe.
  if (std::optional<int> program = m_saveOnClose.program(); program && pel::shell::hasEnded(*program)) {
    m_saveOnClose.programEnded();
  }
  m_saveOnClose.forgetEndedStore();
  // Every command takes one step of the save progress first
  // (SaveOnClose::commandArrived).
  const Arrived arrived{m_saveOnClose.handedOver() && m_link ? m_link->caller() : std::nullopt,
                        std::exchange(m_contentFetched, std::nullopt)};
  m_saveOnClose.commandArrived();
  for (const Command& c : Commands) {
    if (command == c.text) return (this->*c.run)(arrived);
  }
  openDocumentWindow(command);
}

// A further window, as at start-up: its load passes over its failures and
// opens the command line for the first window, else starts untitled.
void Editor::newWindow(const Arrived&) {
  m_firstTime = true;
  openDocumentWindow("");
}

void Editor::sendContent(const Arrived& arrived) {
  // While a save on close is under way, its window is the one described.
  DocumentWindow* w = mostRecent(m_saveOnClose.window(arrived.caller));
  if (w) {
    // One buffer of the text, shared by what the next command, the save
    // under way and the receipt look at; the reply box takes the window's
    // own text, unconverted.
    m_contentFetched = SaveOnClose::Fetched{w->id(), std::make_shared<const std::string>(w->text())};
    m_lastContent = m_contentFetched;
    m_saveOnClose.contentFetched(*m_contentFetched, arrived.caller);
  }
  noteCut(w);
  if (!m_link) return;
  if (w) {
    m_link->replyTextOf(*w);
  } else {
    m_link->reply(std::string());
  }
}

// A name asked for right after a content command names the window whose
// text that command gave, whatever was clicked in between: the program
// writes that text to this name.
void Editor::sendName(const Arrived& arrived) {
  const std::optional<SaveOnClose::Fetched>& content = arrived.content;
  const bool paired = content && openWindow(content->window);
  DocumentWindow* w = mostRecent(paired ? std::optional<int>(content->window) : m_saveOnClose.window(arrived.caller));
  if (w && paired && w->id() == content->window) m_saveOnClose.nameFetched(*content, w->caption());
  noteCut(w);
  if (m_link) m_link->reply(w ? w->caption() : std::string());
}

bool Editor::handOver(const std::string& storeProcess, std::optional<int> caller) {
  int pid = 0;
  const auto [end, error] = std::from_chars(storeProcess.data(), storeProcess.data() + storeProcess.size(), pid);
  if (error != std::errc() || end != storeProcess.data() + storeProcess.size()) return false;
  return m_saveOnClose.handOver(pid, caller);
}

void Editor::noteCut(const DocumentWindow* described) {
  if (!m_link) return;
  m_link->cutNotice(described && described->cut() ? described->caption() : std::string());
  m_link->identityNotice(described ? described->identity() : std::string());
}

bool Editor::receipt(const std::string& path) {
  if (DocumentWindow* w = m_lastContent ? openWindow(m_lastContent->window) : nullptr) {
    if (w->caption() == path || pel::files::sameFile(w->caption(), path)) w->noteSaved(m_lastContent->text);
  }
  return m_saveOnClose.receipt(path);
}

void Editor::openDocumentWindow(std::string path) {
  std::optional<int> slot = m_docs.freeSlot();
  if (!slot) {
    pel::dialogs::msgBox("Pelmora can show ten documents at once. Close one of them and try again.",
                    pel::dialogs::Buttons::Ok | pel::dialogs::Icon::Exclamation, MessageTitle);
    return;
  }
  DocumentWindow& w = m_docs.put(*slot, std::make_unique<DocumentWindow>(*this, std::move(path)));
  w.show();
}

DocumentWindow* Editor::openWindow(std::optional<int> id) const {
  DocumentWindow* found = nullptr;
  if (id) m_docs.forEachOpen([&](DocumentWindow& w) { if (w.id() == *id) found = &w; });
  return found;
}

DocumentWindow* Editor::mostRecent(std::optional<int> preferred) {
  DocumentWindow* w = openWindow(preferred);
  if (w && w->lastUpdated() <= m_docs.newestStampExcept(w)) w->stampMostRecent();
  return m_docs.scanForMostRecent();
}

void Editor::closeSavedWindows() {
  for (const SaveOnClose::Fetched& saved : m_saveOnClose.takeSaved()) {
    DocumentWindow* w = openWindow(saved.window);
    // Gone already, or typed into since its text was fetched: it stays.
    if (!w || w->text() != *saved.text) continue;
    w->clearChanged();
    w->unload();
  }
}

DocumentWindow* Editor::openRestored(JournalEntry entry) {
  std::optional<int> slot = m_docs.freeSlot();
  if (!slot) return nullptr;
  DocumentWindow& w = m_docs.put(*slot, std::make_unique<DocumentWindow>(*this, std::string()));
  w.restoreFrom(std::move(entry));
  w.show();
  return &w;
}

std::string Editor::pathWithoutCommand(const DocumentWindow& loading) const {
  return loading.id() == 1 ? m_commandLine : std::string();
}

// A window whose handler waits for an answer (its "Document Changed", a
// "file not found" of its load, its Find box) is left as it is: minimized,
// it would take its box out of sight, and the box holds the keyboard of
// every window until it is answered.
void Editor::windowOpened(const DocumentWindow& loading) {
  m_docs.forEachOpen([](DocumentWindow& w) { if (!w.running()) w.minimize(); }, &loading);
  m_windowCount += 1;
  windowsChanged();
}

void Editor::windowChanged(int window) {
  if (m_journal) m_journal->windowChanged(window);
}

bool Editor::windowClosing(int window) {
  if (m_journal) m_journal->windowClosed(window);
  m_windowCount -= 1;
  windowsChanged();
  return m_windowCount < 1;
}

void Editor::windowsChanged() {
  if (m_link) m_link->roomNotice(Registry::Slots - m_windowCount);
}

void Editor::saveOnCloseStarted(int window, bool untitled, int program) {
  m_saveOnClose.start(window, untitled, program);
}

void Editor::openDropped(const std::string& path) {
  if (m_link) m_link->openDropped(path);
}

}  // namespace pelhost
