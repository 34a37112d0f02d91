#pragma once
// The clipboard's text, as the programs use it.
//
// It needs the display: a program running without a display connection
// (Application::Display::Deferred) reads "" and clears nothing.

#include <string>

namespace pel::ui {

// The text on the clipboard (UTF-8), "" when it holds no text.
std::string clipboardText();
// Empties the clipboard.
void clearClipboard();

}  // namespace pel::ui
