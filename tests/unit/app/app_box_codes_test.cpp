// The classic numbers of the boxes: a style's code and back, as the helper's
// command line reads it, and the numbers of the answers.

#include "app/box_codes.h"

#include <gtest/gtest.h>

namespace {

using pel::app::Answer;
using pel::app::BoxStyle;
using pel::app::Buttons;
using pel::app::DefaultButton;
using pel::app::Icon;

// Each part has its own range of numbers, so the code is a plain sum: 530 is 2 for the buttons, 16
// for the icon and 512 for the third default. A part left out adds 0, or stands for OK in the case
// of the buttons. Each row is checked in both directions.
TEST(BoxCodes, AStyleIsItsButtonsPlusItsIconPlusItsDefault) {
  struct Row {
    BoxStyle style;
    int code;
  };
  const Row rows[] = {
      {Buttons::Ok, 0},
      {Buttons::OkCancel | DefaultButton::Second, 257},
      {Buttons::AbortRetryIgnore | Icon::Critical | DefaultButton::Third, 530},
      {Buttons::YesNoCancel | Icon::Exclamation, 51},
      {Buttons::YesNo | Icon::Question | DefaultButton::Second, 292},
      {Buttons::RetryCancel | Icon::Information, 69},
      {Icon::Exclamation, 48},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(pel::app::codeOf(r.style), r.code) << r.code;
    EXPECT_EQ(pel::app::styleOfCode(r.code), r.style) << r.code;
  }
}

// These codes are checked in one direction only, as the style read from them has another code: 9
// is read as OK, which is 0. In 84 the buttons (4) survive although 80 is no icon.
TEST(BoxCodes, ACodeIsReadAsTheClassicBoxesReadIt) {
  struct Row {
    const char* name;
    int code;
    BoxStyle style;
  };
  const Row rows[] = {
      {"an unknown set of buttons: OK", 9, Buttons::Ok},
      {"an unknown icon: none", 4 + 80, Buttons::YesNo},
      {"256 and 512: the third", 3 + 768, Buttons::YesNoCancel | DefaultButton::Third},
  };
  for (const Row& r : rows) EXPECT_EQ(pel::app::styleOfCode(r.code), r.style) << r.name;
}

TEST(BoxCodes, AnswersHaveTheirNumbersAndABoxTakesOnlyItsOwn) {
  const Answer answers[] = {Answer::Ok,     Answer::Cancel, Answer::Abort, Answer::Retry,
                            Answer::Ignore, Answer::Yes,    Answer::No};
  // The order of the array is the numbering: answers[0] is Ok, number 1, and answers[6] is No,
  // number 7.
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(pel::app::numberOf(answers[n - 1]), n);
  pel::app::Box yesNo;
  yesNo.answers = pel::app::answersOf(Buttons::YesNo);
  EXPECT_EQ(pel::app::answerOf(yesNo, 6), Answer::Yes);
  EXPECT_EQ(pel::app::answerOf(yesNo, 7), Answer::No);
  // 2 is the number of Cancel, but this box has no such button; 0 is the number of no answer at
  // all.
  EXPECT_EQ(pel::app::answerOf(yesNo, 2), std::nullopt);
  EXPECT_EQ(pel::app::answerOf(yesNo, 0), std::nullopt);
}

}  // namespace
