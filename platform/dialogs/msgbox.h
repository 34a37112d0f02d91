#pragma once
// Message boxes for programs with forms: the boxes of app/msgbox.h (the words
// of app/box.h, the PELMORA_UI_SCRIPT / PELMORA_UI_LOG seam), and the widgets
// that show them in this process (widget_boxes.h).

#include "app/msgbox.h"

namespace pel::dialogs {

using pel::app::Answer;
using pel::app::Buttons;
using pel::app::DefaultButton;
using pel::app::Icon;
using pel::app::msgBox;

// Shows the box with widgets and waits for its answer; a QApplication must
// exist. The box is the classic one: the icon, when it has one, left of the
// text (without one the text starts at the margin), the buttons centred
// below, the box as wide as its text, its buttons and its title need (so the
// window manager's bar shows the title whole), sized by the dialog font.
// The text is plain text, never markup. Enter takes the default button;
// Escape takes Cancel where there is one, OK in an OK-only box, in a Yes/No
// box the box's escape answer (No where No is the default, app/box.h) and
// otherwise nothing (nor does closing the window, and such a box has no
// close button); a button's underlined letter answers, with or without Alt.
Answer showBox(const pel::app::Box& box);

}  // namespace pel::dialogs
