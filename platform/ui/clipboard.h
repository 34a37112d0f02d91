#pragma once
// The clipboard's text for programs with forms: app/clipboard.h, reached in
// this process when it has a display connection, else through the helper
// program.

#include <optional>
#include <string>

#include "app/clipboard.h"

namespace pel::ui {

using pel::app::clearClipboard;
using pel::app::clipboardText;

// This process's own clipboard: nothing (false) without a QGuiApplication.
std::optional<std::string> clipboardTextInProcess();
bool clearClipboardInProcess();

}  // namespace pel::ui
