#pragma once
// Modal message boxes (box.h): msgBox shows one with the boxes this program
// installed (boxes.h) and returns its answer.
//
//   if (msgBox(question, Buttons::YesNo | Icon::Question | DefaultButton::Second) == Answer::Yes) ...
//
// Under PELMORA_UI_SCRIPT the box is not shown: it takes the next answer of the
// script (its number, box_codes.h), or its default button when none is left or
// the line is not one of the box's answers. Under PELMORA_UI_LOG every box,
// scripted or not, appends one line once it is answered (the classic numbers):
//   {"kind":"msgbox","program":...,"title":...,"text":...,"buttons":51,"answer":6}
//
// A box that cannot be shown (no display, no helper, a helper that ends
// without an answer of the box) is never taken as an answer: the program says
// why on stderr and ends at once with BoxNotShownStatus, so nothing the answer
// would have decided is done. (Under the UI script, with no answer left, the
// box takes its default button: that is the tests' seam, not a box shown.)
// Application::end() closes a box that is up with the program.

#include <string_view>

#include "app/box.h"

namespace pel::app {

// The exit status of a program that ended because a box could not be shown.
inline constexpr int BoxNotShownStatus = 1;

Answer msgBox(std::string_view text, BoxStyle style = {}, std::string_view title = {});

}  // namespace pel::app
