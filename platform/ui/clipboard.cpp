/*
 * Reads and clears the desktop clipboard through Qt, after checking that this process runs a GUI
 * application.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

// The cast gives null for a missing or non-GUI application, which callers report as nothing or
// false.
QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

std::optional<std::string> clipboardTextInProcess() {
  QClipboard* c = clipboard();
  if (!c) return std::nullopt;
  return qt::str(c->text());
}

bool clearClipboardInProcess() {
  QClipboard* c = clipboard();
  if (!c) return false;
  c->clear();
  return true;
}

}  // namespace pel::ui
