#pragma once
// The clipboard's text, as the programs use it.
//
// A program with widgets reads and clears its clipboard in its own process; one
// without a display connection asks the helper program (helper.h), so that it
// pays for the display only when it really uses the clipboard. With no display
// at all, the clipboard reads "" and clearing it does nothing.

#include <optional>
#include <string>

namespace pel::app {

// The text on the clipboard (UTF-8), "" when it holds no text.
std::string clipboardText();
// Empties the clipboard.
void clearClipboard();

// How a program with widgets reaches its clipboard in its own process: each
// gives nothing (false) when it cannot (no QGuiApplication). The forms layer
// sets them.
struct InProcessClipboard {
  std::optional<std::string> (*text)() = nullptr;
  bool (*clear)() = nullptr;
};
void setInProcessClipboard(InProcessClipboard clipboard);

}  // namespace pel::app
