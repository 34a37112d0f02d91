#include "editor.h"

#include "msgbox.h"

namespace pelhost {

Editor::Editor(std::string line) : commandLine(std::move(line)) {}

void Editor::dispatch(const std::string& command) {
  pendingPath = command;
  progress.advance();
  if (pendingPath == "?") return;
  if (pendingPath == "?IsFirstTime") {
    firstTime = true;
    pendingPath.clear();
  }
  if (pendingPath == "?GetActiveFormContents") {
    DocumentWindow* w = docs.scanForMostRecent();
    if (setReply) setReply(w ? w->text() : std::string());
    return;
  }
  if (pendingPath != "?GetFileName") {
    openDocumentWindow();
    return;
  }
  DocumentWindow* w = docs.scanForMostRecent();
  if (setReply) setReply(w ? w->caption() : std::string());
}

void Editor::openDocumentWindow() {
  std::optional<int> slot = docs.freeSlot();
  if (!slot) {
    pel::ui::msgBox("Pelmora can show ten documents at once. Close one of them and try again.",
                    pel::ui::mb::OkOnly | pel::ui::mb::Exclamation, "Pelhost");
    return;
  }
  DocumentWindow& w = docs.put(*slot, std::make_unique<DocumentWindow>(*this));
  w.show();
}

void Editor::closeSavedWindow() {
  if (!progress.complete() || !saveConfirmed) return;
  saveConfirmed = false;
  DocumentWindow* w = docs.scanForMostRecent();
  if (!w) return;
  w->clearChanged();
  w->unload();
}

void Editor::minimizeOthers(const DocumentWindow& loading) {
  docs.forEachOpen([](DocumentWindow& w) { w.minimize(); }, &loading);
}

}  // namespace pelhost
