#pragma once
// Internal to the layer: the keys of a form (Form::addKey) made shortcuts of
// its window.

#include <functional>
#include <utility>
#include <vector>

#include "ui/keys.h"

class QWidget;

namespace pel::ui {

using FormKeys = std::vector<std::pair<Key, std::function<void()>>>;

// Makes each key a shortcut of the window: it runs wherever the focus is in
// the window, unless the widget with the focus takes that key itself (a text
// box keeps its typing and its own Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Ctrl+A).
// A key held down runs once.
void installKeys(QWidget* window, const FormKeys& keys);

}  // namespace pel::ui
