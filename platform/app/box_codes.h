#pragma once
// The classic numbers of the boxes, for the places that speak them: the
// helper's command line (BUTTONS), the answers' script and what the helper
// prints (an answer's number), and the log's "buttons" and "answer".
//
//   buttons: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel,
//            4 Yes/No, 5 Retry/Cancel; plus the icon: 16 stop, 32 question,
//            48 exclamation, 64 information; plus the default: 0 the first
//            button, 256 the second, 512 the third.
//   answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.

#include <optional>

#include "app/box.h"

namespace pel::app {

int codeOf(BoxStyle style);
// The style a code names, read as the classic boxes read it: an unknown set
// of buttons is OK, an unknown icon none, and 512 wins over 256.
BoxStyle styleOfCode(int code);

int numberOf(Answer answer);
// The answer a number names, when it is one of the box's answers.
std::optional<Answer> answerOf(const Box& box, int number);

}  // namespace pel::app
