#include "app/msgbox.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/box_codes.h"
#include "app/boxes.h"
#include "os/uiscript.h"

namespace pel::app {
namespace {

// The number a script's line begins with; a line that is no number takes the
// default button.
std::optional<int> numberIn(const std::string& line) {
  try {
    return std::stoi(line);
  } catch (...) {
    return std::nullopt;
  }
}

Answer scripted(const Box& box) {
  std::optional<std::string> line = uiscript::takeAnswer();
  if (!line) return box.byDefault;
  std::optional<int> n = numberIn(*line);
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
  Result<Answer> answer = boxes().ask(box);
  if (!answer) return notShown(box, answer.error().detail);
  return *answer;
}

}  // namespace

Answer msgBox(std::string_view text, BoxStyle style, std::string_view title) {
  const Box box = boxOf(text, style, title);
  const std::optional<Answer> answer = uiscript::scripted() ? scripted(box) : shown(box);
  // Only under a test's end handler, which records the end and returns, does
  // a box that was not shown come back here: it is not logged as answered.
  if (!answer) return box.byDefault;
  uiscript::log({{"kind", std::string("msgbox")},
                 {"program", Application::exists() ? Application::instance().program() : std::string()},
                 {"title", box.title},
                 {"text", box.text},
                 {"buttons", codeOf(style)},
                 {"answer", numberOf(*answer)}});
  return *answer;
}

}  // namespace pel::app
