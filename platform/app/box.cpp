#include "app/box.h"

#include "app/application.h"

namespace pel::app {

std::vector<Answer> answersOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
  }
  return {Answer::Ok};
}

Box boxOf(std::string_view text, BoxStyle style, std::string_view title) {
  Box box;
  box.text = std::string(text);
  box.style = style;
  box.title = std::string(title);
  if (box.title.empty() && Application::exists()) box.title = Application::instance().title();
  box.answers = answersOf(style.buttons);
  // A default beyond the box's buttons is its first.
  const std::size_t index = static_cast<std::size_t>(style.byDefault);
  box.byDefault = index < box.answers.size() ? box.answers[index] : box.answers.front();
  // A Yes/No question whose default is No (the suite's own questions before
  // anything is removed or replaced) closes with Escape and the close box as
  // No, the answer that does nothing. One whose default is Yes (setup's
  // remove question) keeps the classic rule: Escape does nothing.
  if (style.buttons == Buttons::YesNo && box.byDefault == Answer::No) box.escape = Answer::No;
  return box;
}

}  // namespace pel::app
