#include "app/msgbox.h"

#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/helper.h"
#include "os/uiscript.h"

namespace pel::app {
namespace {

InProcessBox g_inProcess = nullptr;

std::vector<Answer> answersOf(int set) {
  switch (set) {
    case mb::OkCancel: return {Answer::Ok, Answer::Cancel};
    case mb::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case mb::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case mb::YesNo: return {Answer::Yes, Answer::No};
    case mb::RetryCancel: return {Answer::Retry, Answer::Cancel};
    default: return {Answer::Ok};
  }
}

// The number a line begins with, as a script answer or the helper's output
// gives it; a line that is no number takes the default button.
std::optional<int> numberOf(const std::string& line) {
  try {
    return std::stoi(line);
  } catch (...) {
    return std::nullopt;
  }
}

Answer scripted(const Box& box) {
  std::optional<std::string> line = uiscript::takeAnswer();
  if (!line) return box.byDefault;
  std::optional<int> n = numberOf(*line);
  if (!n) return box.byDefault;
  return answerOf(box, *n).value_or(box.byDefault);
}

std::string programName() {
  return Application::exists() ? Application::instance().program() : std::string("pelmora");
}

// A box nobody saw has no answer: taking its default button would act on
// something the user never said (remove, replace, go on). The program says
// why and ends without doing what the answer would have decided.
std::nullopt_t notShown(const Box& box, const std::string& why) {
  std::fprintf(stderr,
               "%s: the message box \"%s\" could not be shown (%s), so %s ends without acting on an answer\n",
               programName().c_str(), box.title.c_str(), why.c_str(), programName().c_str());
  Application::end(BoxNotShownStatus);
  return std::nullopt;
}

std::optional<Answer> shown(const Box& box) {
  if (g_inProcess) {
    if (std::optional<Answer> a = g_inProcess(box)) return *a;
  }
  Result<std::string> printed = helper::run({"msgbox", std::to_string(box.buttons), box.title, box.text});
  if (!printed) return notShown(box, printed.error().detail);
  const std::optional<int> n = numberOf(*printed);
  const std::optional<Answer> answer = n ? answerOf(box, *n) : std::nullopt;
  if (!answer) return notShown(box, helper::program() + " gave no answer of the box");
  return answer;
}

}  // namespace

Box boxOf(std::string_view text, int buttons, std::string_view title) {
  Box box;
  box.text = std::string(text);
  box.buttons = buttons;
  box.title = std::string(title);
  if (box.title.empty() && Application::exists()) box.title = Application::instance().title();
  box.answers = answersOf(buttons & 0x0F);
  std::size_t index = (buttons & mb::DefaultButton3) ? 2 : (buttons & mb::DefaultButton2) ? 1 : 0;
  box.byDefault = index < box.answers.size() ? box.answers[index] : box.answers.front();
  // A Yes/No question whose default is No (the suite's own questions before
  // anything is removed or replaced) closes with Escape and the close box as
  // No, the answer that does nothing. One whose default is Yes (setup's
  // remove question) keeps the classic rule: Escape does nothing.
  if ((buttons & 0x0F) == mb::YesNo && box.byDefault == Answer::No) box.escape = Answer::No;
  return box;
}

std::optional<Answer> answerOf(const Box& box, int number) {
  for (Answer a : box.answers) {
    if (static_cast<int>(a) == number) return a;
  }
  return std::nullopt;
}

void setInProcessBox(InProcessBox show) { g_inProcess = show; }

Answer msgBox(std::string_view text, int buttons, std::string_view title) {
  const Box box = boxOf(text, buttons, title);
  const std::optional<Answer> answer = uiscript::scripted() ? scripted(box) : shown(box);
  // Only under a test's end handler, which records the end and returns, does
  // a box that was not shown come back here: it is not logged as answered.
  if (!answer) return box.byDefault;
  uiscript::log({{"kind", std::string("msgbox")},
                 {"program", Application::exists() ? Application::instance().program() : std::string()},
                 {"title", box.title},
                 {"text", box.text},
                 {"buttons", buttons},
                 {"answer", static_cast<int>(*answer)}});
  return *answer;
}

}  // namespace pel::app
