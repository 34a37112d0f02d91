/*
 * Runs the find box and the search as a pair: a search with nothing asked yet turns to the box,
 * and the box's answer comes back as a search in the same direction.
 */
#include "find_text.h"

#include "document_window.h"
#include "editor.h"
#include "dialogs/input_box.h"
#include "dialogs/msgbox.h"
#include "window_keys.h"

namespace pelhost {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;
using Direction = ui::TextBox::Direction;

void FindText::ask() { askFor(Direction::Forward); }

void FindText::askFor(Direction direction) {
  const std::string what = dialogs::inputBox("Find what:", "Find", m_what);
  // Closed meanwhile (its save on close came through): nothing to find in.
  if (!m_window.isOpen()) return;
  backToText(m_window);
  // Passed on, an empty answer would make find() ask again.
  if (what.empty()) return;
  m_what = what;
  find(direction);
}

void FindText::find(Direction direction) {
  if (m_what.empty()) return askFor(direction);
  if (m_window.textBox().findText(m_what, direction)) return;
  dialogs::msgBox("Cannot find \"" + m_what + "\".", dialogs::Buttons::Ok | dialogs::Icon::Information, MessageTitle);
  backToText(m_window);
}

}  // namespace pelhost
