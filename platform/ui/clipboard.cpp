#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "qt_convert.h"

namespace pel::ui {
namespace {

// FIXME: a program without a display connection cannot reach the clipboard;
// it should go through a helper process that has one.
QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

std::string clipboardText() {
  QClipboard* c = clipboard();
  return c ? qt::str(c->text()) : std::string();
}

void clearClipboard() {
  if (QClipboard* c = clipboard()) c->clear();
}

}  // namespace pel::ui
