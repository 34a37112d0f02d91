#include "app/box_codes.h"

namespace pel::app {
namespace {

constexpr int IconMask = 0x70;
constexpr int ButtonsMask = 0x0F;
constexpr int SecondDefault = 256;
constexpr int ThirdDefault = 512;

int buttonsCode(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return 0;
    case Buttons::OkCancel: return 1;
    case Buttons::AbortRetryIgnore: return 2;
    case Buttons::YesNoCancel: return 3;
    case Buttons::YesNo: return 4;
    case Buttons::RetryCancel: return 5;
  }
  return 0;
}

int iconCode(Icon icon) {
  switch (icon) {
    case Icon::None: return 0;
    case Icon::Critical: return 16;
    case Icon::Question: return 32;
    case Icon::Exclamation: return 48;
    case Icon::Information: return 64;
  }
  return 0;
}

int defaultCode(DefaultButton byDefault) {
  switch (byDefault) {
    case DefaultButton::First: return 0;
    case DefaultButton::Second: return SecondDefault;
    case DefaultButton::Third: return ThirdDefault;
  }
  return 0;
}

Buttons buttonsOfCode(int code) {
  switch (code & ButtonsMask) {
    case 1: return Buttons::OkCancel;
    case 2: return Buttons::AbortRetryIgnore;
    case 3: return Buttons::YesNoCancel;
    case 4: return Buttons::YesNo;
    case 5: return Buttons::RetryCancel;
    default: return Buttons::Ok;
  }
}

Icon iconOfCode(int code) {
  switch (code & IconMask) {
    case 16: return Icon::Critical;
    case 32: return Icon::Question;
    case 48: return Icon::Exclamation;
    case 64: return Icon::Information;
    default: return Icon::None;
  }
}

}  // namespace

int codeOf(BoxStyle style) {
  return buttonsCode(style.buttons) + iconCode(style.icon) + defaultCode(style.byDefault);
}

BoxStyle styleOfCode(int code) {
  const DefaultButton byDefault = (code & ThirdDefault)    ? DefaultButton::Third
                                  : (code & SecondDefault) ? DefaultButton::Second
                                                           : DefaultButton::First;
  return buttonsOfCode(code) | iconOfCode(code) | byDefault;
}

int numberOf(Answer answer) {
  switch (answer) {
    case Answer::Ok: return 1;
    case Answer::Cancel: return 2;
    case Answer::Abort: return 3;
    case Answer::Retry: return 4;
    case Answer::Ignore: return 5;
    case Answer::Yes: return 6;
    case Answer::No: return 7;
  }
  return 1;
}

std::optional<Answer> answerOf(const Box& box, int number) {
  for (Answer a : box.answers) {
    if (numberOf(a) == number) return a;
  }
  return std::nullopt;
}

}  // namespace pel::app
