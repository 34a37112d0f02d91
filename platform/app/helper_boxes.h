#pragma once
// The boxes shown by the helper program pelmodal (helper.h): the request goes
// as its arguments ("msgbox BUTTONS TITLE TEXT", the classic numbers of
// box_codes.h), the answer comes back as the number it prints.

#include "app/boxes.h"

namespace pel::app {

class HelperBoxes : public Boxes {
 public:
  // An error when the helper could not be started, did not end well, or
  // printed no answer of the box.
  Result<Answer> ask(const Box& box) override;
};

// The one instance every program without widgets uses.
HelperBoxes& helperBoxes();

}  // namespace pel::app
