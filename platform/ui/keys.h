#pragma once
// Keys a form answers (Form::addKey): a key code as the classic key events
// count them ('A' to 'Z' are 65 to 90, '0' to '9' are 48 to 57, F1 to F12
// are 112 to 123) with the shift state as they count it (1 Shift, 2 Ctrl,
// 4 Alt, added together).
//
//   form.addKey({'S', shift::Ctrl}, save);
//   form.addKey({keycode::F3, shift::Shift}, findPrevious);

namespace pel::ui {

namespace shift {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
}  // namespace shift

namespace keycode {
inline constexpr int F1 = 112;
inline constexpr int F3 = 114;
inline constexpr int F12 = 123;
}  // namespace keycode

struct Key {
  int code = 0;
  int shift = 0;
};

}  // namespace pel::ui
