/*
 * Routes a box to this process's widgets or to the helper, deciding anew on each call.
 */
#include "dialogs/widget_boxes.h"

#include <QApplication>

#include "app/helper_boxes.h"
#include "dialogs/msgbox.h"

namespace pel::dialogs {

Result<pel::app::Answer> WidgetBoxes::ask(const pel::app::Box& box) {
  // The cast gives null both for no application object and for a plain QCoreApplication, which
  // cannot show widgets.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return pel::app::helperBoxes().ask(box);
  return showBox(box);
}

WidgetBoxes& widgetBoxes() {
  static WidgetBoxes boxes;
  return boxes;
}

}  // namespace pel::dialogs
