#pragma once
// Message boxes for programs with forms: the boxes of app/msgbox.h (the codes,
// the answers, the PELMORA_UI_SCRIPT / PELMORA_UI_LOG seam), shown in this
// process when it has widgets.

#include <optional>

#include "app/msgbox.h"

namespace pel::ui {

using pel::app::Answer;
using pel::app::msgBox;
namespace mb = pel::app::mb;

// Shows the box with widgets and waits for its answer; a QApplication must
// exist. Enter takes the default button; Escape takes Cancel where there is
// one, OK in an OK-only box, and nothing in a Yes/No box (nor does closing the
// window).
Answer showBox(const pel::app::Box& box);
// The same, or nothing when this process has no widgets.
std::optional<Answer> showBoxInProcess(const pel::app::Box& box);

}  // namespace pel::ui
