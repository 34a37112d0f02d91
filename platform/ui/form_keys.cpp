/*
 * Translates each key code and shift state into a Qt key combination and gives the window a
 * shortcut for it, which lives as long as the window.
 */
#include "ui/form_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace pel::ui {
namespace {

int qtKey(int code) {
  // F3 is 114, so it becomes Qt::Key_F1 + 2, which is Qt::Key_F3.
  if (code >= keycode::F1 && code <= keycode::F12) return Qt::Key_F1 + (code - keycode::F1);
  return code;  // letters and digits have the same codes in Qt
}

Qt::KeyboardModifiers qtModifiers(int state) {
  Qt::KeyboardModifiers m;
  if (state & shift::Shift) m |= Qt::ShiftModifier;
  if (state & shift::Ctrl) m |= Qt::ControlModifier;
  if (state & shift::Alt) m |= Qt::AltModifier;
  return m;
}

}  // namespace

void installKeys(QWidget* window, const FormKeys& keys) {
  for (const auto& [key, handler] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(qtModifiers(key.shift), Qt::Key(qtKey(key.code)))),
                                   window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    // The shortcut is also the connection's context, so the handler's copy goes with it.
    QObject::connect(shortcut, &QShortcut::activated, shortcut, handler);
  }
}

}  // namespace pel::ui
