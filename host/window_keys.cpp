/*
 * Builds the table that ties key presses in a document window to handlers. Nothing runs while the
 * table is built: a handler does its work at the key press, either starting a Start-menu entry or
 * calling the window's text search.
 */
#include "window_keys.h"

#include <memory>

#include "dialog_folder.h"
#include "document_window.h"
#include "editor.h"
#include "find_text.h"
#include "start_menu_entry.h"
#include "dialogs/msgbox.h"

namespace pelhost {
namespace {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;
using ui::Key;
namespace shift = ui::shift;

enum class ActsOn { Document, Editor };

// The handler keeps references, so the window must outlive it; the entries are constants that last
// as long as the program. The caption is read at each press, so the dialog folder follows a
// renamed document.
std::function<void()> starts(DocumentWindow& window, const StartMenuEntry& entry, ActsOn actsOn) {
  return [&window, &entry, actsOn] {
    if (actsOn == ActsOn::Document) window.stampMostRecent();
    if (pel::Status s = startEntry(entry, dialogFolderFor(window.caption())); !s) {
      dialogs::msgBox(s.error().detail, dialogs::Buttons::Ok | dialogs::Icon::Exclamation, MessageTitle);
      backToText(window);
    }
  };
}

}  // namespace

void backToText(DocumentWindow& window) {
  if (!window.isOpen()) return;
  window.form().show();
  window.textBox().setFocus();
}

WindowKeys windowKeys(DocumentWindow& window) {
  // The three search handlers share this one object, which lives until the last of them is
  // destroyed.
  auto find = std::make_shared<FindText>(window);
  return {
      {Key{'S', shift::Ctrl}, starts(window, entry::Save, ActsOn::Document)},
      {Key{'S', shift::Ctrl | shift::Shift}, starts(window, entry::StoreUnder, ActsOn::Document)},
      {Key{'O', shift::Ctrl}, starts(window, entry::Open, ActsOn::Editor)},
      {Key{'N', shift::Ctrl}, starts(window, entry::BlankPage, ActsOn::Editor)},
      {Key{'P', shift::Ctrl}, starts(window, entry::Print, ActsOn::Document)},
      {Key{'F', shift::Ctrl}, [find] { find->ask(); }},
      {Key{ui::keycode::F3, 0}, [find] { find->next(); }},
      {Key{ui::keycode::F3, shift::Shift}, [find] { find->previous(); }},
  };
}

}  // namespace pelhost
