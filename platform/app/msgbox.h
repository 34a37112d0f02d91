#pragma once
// Modal message boxes with the classic button and icon codes and answers.
//
// buttons = one of the button sets + an icon + a default button:
//   0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
//   5 Retry/Cancel; icons 16 stop, 32 question, 48 exclamation, 64
//   information; +0 first button default, +256 second, +512 third.
// Enter takes the default button; Escape takes Cancel where there is one, OK
// in an OK-only box, and nothing in a Yes/No box. A box without a title shows
// the program's title.
//
// Under PELMORA_UI_SCRIPT the box is not shown: it takes the next answer of the
// script (its number), or its default button when none is left or the line is
// not one of the box's answers. Under PELMORA_UI_LOG every box, scripted or
// not, appends one line once it is answered:
//   {"kind":"msgbox","program":...,"title":...,"text":...,"buttons":51,"answer":6}
//
// Where the box is shown: in this process when it has widgets (a QApplication
// made by dialogs/application.h); otherwise by the helper program (helper.h),
// so that a program without a display connection pays for one only when it
// really shows a box. While the box is up, this thread's timers tick and link
// calls are answered; Application::end() closes the box with the program.
//
// A box that cannot be shown (no display, no helper, a helper that ends
// without an answer of the box) is never taken as an answer: the program says
// why on stderr and ends at once with BoxNotShownStatus, so nothing the answer
// would have decided is done. (Under the UI script, with no answer left, the
// box takes its default button: that is the tests' seam, not a box shown.)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::app {

enum class Answer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

namespace mb {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
}  // namespace mb

// The exit status of a program that ended because a box could not be shown.
inline constexpr int BoxNotShownStatus = 1;

Answer msgBox(std::string_view text, int buttons = mb::OkOnly, std::string_view title = {});

// A box as it is to be shown: the title to show, and the answers of its button
// set in the order of the buttons.
struct Box {
  std::string text;
  int buttons = mb::OkOnly;
  std::string title;
  std::vector<Answer> answers;
  Answer byDefault = Answer::Ok;
  // What Escape and the close box answer where the classic rule gives nothing
  // (a Yes/No box): a dialog's own question that must close with Escape. boxOf
  // gives No to a Yes/No box whose default is No.
  std::optional<Answer> escape;
};
Box boxOf(std::string_view text, int buttons, std::string_view title);

// The answer a number names, when it is one of the box's answers.
std::optional<Answer> answerOf(const Box& box, int number);

// How a program with widgets shows a box in its own process: nothing when it
// cannot (no QApplication). dialogs::Application sets it.
using InProcessBox = std::optional<Answer> (*)(const Box& box);
void setInProcessBox(InProcessBox show);

}  // namespace pel::app
