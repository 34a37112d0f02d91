#include "editor.h"

#include <charconv>

#include "dialogs/msgbox.h"
#include "os/files.h"
#include "os/shell.h"

namespace pelhost {

Editor::Editor(std::string line) : commandLine(std::move(line)) {}

void Editor::dispatch(const std::string& command) {
  // A save program that ended while it held the save (killed, crashed, or
  // gone without handing an untitled window over), or a pelstore that ended
  // before its fetch (its dialog cancelled), no longer steers what the
  // commands describe.
  if (std::optional<int> program = saveOnClose.program(); program && pel::shell::hasEnded(*program)) {
    saveOnClose.programEnded();
  }
  saveOnClose.forgetEndedStore();
  const std::optional<int> caller = saveOnClose.handedOver() && whoCalls ? whoCalls() : std::nullopt;
  pendingPath = command;
  progress.advance();
  const std::optional<SaveOnClose::Fetched> content = std::exchange(m_contentFetched, std::nullopt);
  saveOnClose.commandArrived();
  if (pendingPath == "?") return;
  if (pendingPath == "?IsFirstTime") {
    firstTime = true;
    pendingPath.clear();
  }
  if (pendingPath == "?GetActiveFormContents") {
    // While a save on close is under way, its window is the one described.
    DocumentWindow* w = mostRecent(saveOnClose.window(caller));
    const std::string text = w ? w->text() : std::string();
    if (w) {
      m_contentFetched = SaveOnClose::Fetched{w->id(), text};
      m_lastContent = m_contentFetched;
      saveOnClose.contentFetched(*m_contentFetched, progress.complete(), caller);
    }
    noteCut(w);
    if (setReply) setReply(text);
    return;
  }
  if (pendingPath != "?GetFileName") {
    openDocumentWindow();
    return;
  }
  // A name asked for right after a content command names the window whose
  // text that command gave, whatever was clicked in between: the program
  // writes that text to this name.
  const bool paired = content && openWindow(content->window);
  DocumentWindow* w = mostRecent(paired ? std::optional<int>(content->window) : saveOnClose.window(caller));
  if (w && paired && w->id() == content->window) saveOnClose.nameFetched(*content, w->caption());
  noteCut(w);
  if (setReply) setReply(w ? w->caption() : std::string());
}

bool Editor::handOver(const std::string& storeProcess, std::optional<int> caller) {
  int pid = 0;
  const auto [end, error] = std::from_chars(storeProcess.data(), storeProcess.data() + storeProcess.size(), pid);
  if (error != std::errc() || end != storeProcess.data() + storeProcess.size()) return false;
  return saveOnClose.handOver(pid, caller);
}

void Editor::noteCut(const DocumentWindow* described) {
  if (setCutNotice) setCutNotice(described && described->cut() ? described->caption() : std::string());
  if (setIdentityNotice) setIdentityNotice(described ? described->identity() : std::string());
}

bool Editor::receipt(const std::string& path) {
  if (DocumentWindow* w = m_lastContent ? openWindow(m_lastContent->window) : nullptr) {
    if (w->caption() == path || pel::files::sameFile(w->caption(), path)) w->noteSaved(m_lastContent->text);
  }
  return saveOnClose.receipt(path);
}

void Editor::openDocumentWindow() {
  std::optional<int> slot = docs.freeSlot();
  if (!slot) {
    pel::dialogs::msgBox("Pelmora can show ten documents at once. Close one of them and try again.",
                    pel::dialogs::Buttons::Ok | pel::dialogs::Icon::Exclamation, MessageTitle);
    return;
  }
  DocumentWindow& w = docs.put(*slot, std::make_unique<DocumentWindow>(*this));
  w.show();
}

DocumentWindow* Editor::openWindow(std::optional<int> id) const {
  DocumentWindow* found = nullptr;
  if (id) docs.forEachOpen([&](DocumentWindow& w) { if (w.id() == *id) found = &w; });
  return found;
}

DocumentWindow* Editor::mostRecent(std::optional<int> preferred) {
  DocumentWindow* w = openWindow(preferred);
  if (w && w->lastUpdated() <= docs.newestStampExcept(w)) w->stampMostRecent();
  return docs.scanForMostRecent();
}

void Editor::closeSavedWindows() {
  for (const SaveOnClose::Fetched& saved : saveOnClose.takeSaved()) {
    DocumentWindow* w = openWindow(saved.window);
    // Gone already, or typed into since its text was fetched: it stays.
    if (!w || w->text() != saved.text) continue;
    w->clearChanged();
    w->unload();
  }
}

std::string Editor::commandLineFor(const DocumentWindow& loading) const {
  return loading.id() == 1 ? commandLine : std::string();
}

// A window whose handler waits for an answer (its "Document Changed", a
// "file not found" of its load, its Find box) is left as it is: minimized,
// it would take its box out of sight, and the box holds the keyboard of
// every window until it is answered.
void Editor::minimizeOthers(const DocumentWindow& loading) {
  docs.forEachOpen([](DocumentWindow& w) { if (!w.running()) w.minimize(); }, &loading);
}

}  // namespace pelhost
