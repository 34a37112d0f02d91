#pragma once
// What a message box is: its buttons, its icon, which button is the default,
// and the answers it can give. The words of the boxes, not their numbers:
// box_codes.h turns them into the classic numbers where the command line of
// the helper, the answers' script and the log need them.
//
//   Buttons::YesNo | Icon::Exclamation | DefaultButton::Second
//
// Enter takes the default button; Escape takes Cancel where there is one, OK
// in an OK-only box, and nothing in a Yes/No box (but see Box::escape). A box
// without a title shows the program's title.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::app {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class DefaultButton { First, Second, Third };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// The buttons, the icon and the default of one box, put together with `|`.
struct BoxStyle {
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  DefaultButton byDefault = DefaultButton::First;

  constexpr BoxStyle() = default;
  constexpr BoxStyle(Buttons b) : buttons(b) {}        // NOLINT: implicit on purpose
  constexpr BoxStyle(Icon i) : icon(i) {}              // NOLINT: implicit on purpose
  constexpr BoxStyle(DefaultButton d) : byDefault(d) {}  // NOLINT: implicit on purpose
  friend constexpr bool operator==(const BoxStyle&, const BoxStyle&) = default;
};

constexpr BoxStyle operator|(BoxStyle style, Icon icon) {
  style.icon = icon;
  return style;
}
constexpr BoxStyle operator|(BoxStyle style, DefaultButton byDefault) {
  style.byDefault = byDefault;
  return style;
}

// A box as it is to be shown: the title to show, and the answers of its
// buttons in the order of the buttons.
struct Box {
  std::string text;
  BoxStyle style;
  std::string title;
  std::vector<Answer> answers;
  Answer byDefault = Answer::Ok;
  // What Escape and the close box answer where the classic rule gives nothing
  // (a Yes/No box): a dialog's own question that must close with Escape. boxOf
  // gives No to a Yes/No box whose default is No.
  std::optional<Answer> escape;
};

// The box of this text, style and title; without a title, the program's.
Box boxOf(std::string_view text, BoxStyle style, std::string_view title);

// The answers of a set of buttons, in the order of the buttons.
std::vector<Answer> answersOf(Buttons buttons);

}  // namespace pel::app
