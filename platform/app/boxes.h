#pragma once
// Who shows the message boxes of this program. One interface, two ways:
//   helper_boxes.h   the helper program pelmodal (helper.h), for a program
//                    without a display connection of its own, so that it
//                    pays for one only when it really shows a box;
//   dialogs/widget_boxes.h   the widgets of this process, for a program with
//                    forms (dialogs::Application installs them).
// The application installs its boxes at start; app::Application the helper's.
// msgbox.h asks them, and keeps the answers' script and the log in front.

#include "app/box.h"
#include "rules/result.h"

namespace pel::app {

class Boxes {
 public:
  virtual ~Boxes() = default;
  // Shows the box and waits for its answer. While the box is up, this
  // thread's timers tick and link calls are answered. An error when the box
  // could not be shown, saying why: a box nobody saw has no answer.
  virtual Result<Answer> ask(const Box& box) = 0;
};

// The boxes this program shows its boxes with: the last installed, else the
// helper's.
Boxes& boxes();

// Installs `boxes` (not owned; nullptr: the helper's) and returns the boxes
// installed before, for whoever puts them back.
Boxes* installBoxes(Boxes* boxes);

}  // namespace pel::app
