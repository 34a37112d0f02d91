#include "app/helper_boxes.h"

#include <optional>
#include <string>

#include "app/box_codes.h"
#include "app/helper.h"

namespace pel::app {
namespace {

std::optional<int> numberIn(const std::string& printed) {
  try {
    return std::stoi(printed);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

Result<Answer> HelperBoxes::ask(const Box& box) {
  Result<std::string> printed = helper::run({"msgbox", std::to_string(codeOf(box.style)), box.title, box.text});
  if (!printed) return printed.error();
  const std::optional<int> n = numberIn(*printed);
  if (std::optional<Answer> answer = n ? answerOf(box, *n) : std::nullopt) return *answer;
  return Error{err::DeviceUnavailable, helper::program() + " gave no answer of the box"};
}

HelperBoxes& helperBoxes() {
  static HelperBoxes boxes;
  return boxes;
}

}  // namespace pel::app
