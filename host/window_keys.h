#pragma once
// The keys of a document window, beside the text box's own (typing, Ctrl+Z,
// Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, which stay the text box's):
//
//   Ctrl+S        the Start-menu entry `save`
//   Ctrl+Shift+S  `store under`
//   Ctrl+O        `open`
//   Ctrl+N        `blank page`
//   Ctrl+P        `print`
//   Ctrl+F        find a text; F3 the next, Shift+F3 the one before (find_text.h)
//
// Each entry is started as the Start menu starts it (start_menu_entry.h).
// Those that act on the most recent document (save, store under, print)
// first stamp the window the key was pressed in as the most recent one, as a
// click into it would, so that they act on the document the user is looking
// at. An entry that cannot be started is told in a box, and nothing else
// happens.

#include <functional>
#include <utility>
#include <vector>

#include "ui/keys.h"

namespace pelhost {

class DocumentWindow;

using WindowKeys = std::vector<std::pair<pel::ui::Key, std::function<void()>>>;

// The keys of `window` and what each does.
WindowKeys windowKeys(DocumentWindow& window);

// The window in front again with the focus in its text, after a box its key
// showed, so that its keys reach it again (a window that has closed
// meanwhile is left alone).
void backToText(DocumentWindow& window);

}  // namespace pelhost
