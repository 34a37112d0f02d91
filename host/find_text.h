#pragma once
// Find in a document window: Ctrl+F asks for a text in a box and selects its
// next occurrence after the selection; F3 selects the next one, Shift+F3 the
// one before (both ask first when nothing was asked yet). The search goes
// round past the end (or the start) and ignores letter case; when the text
// holds none, a box says so. Finding only moves the selection: the text, the
// change flag and the time of the last click stay as they were.

#include <string>

#include "ui/textbox.h"

namespace pelhost {

class DocumentWindow;

class FindText {
 public:
  explicit FindText(DocumentWindow& window) : m_window(window) {}

  void ask();
  void next() { find(pel::ui::TextBox::Direction::Forward); }
  void previous() { find(pel::ui::TextBox::Direction::Backward); }

 private:
  void find(pel::ui::TextBox::Direction direction);
  void askFor(pel::ui::TextBox::Direction direction);

  DocumentWindow& m_window;
  std::string m_what;
};

}  // namespace pelhost
