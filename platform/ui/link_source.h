#pragma once
// A form as a source of the command link: the topic is the form's link topic,
// and each of its text boxes is an item named after the box (letter case
// ignored). A poke sets the box's text, so its change event fires when the text
// differs from what the box holds; a request returns the box's text. A box
// made read-only for the link is read by request only: a poke of it is
// refused (the client's 285) and the box keeps its text.

#include <memory>
#include <optional>
#include <string>

#include "rules/result.h"

namespace pel::ui {

class Form;

class LinkSource {
 public:
  LinkSource(std::string application, std::string topic, Form& form);
  ~LinkSource();
  // Starts serving on the session bus, and tells the programs this process
  // starts from then on that this is the source that asked for them.
  Status start();
  // Whether another program held the application's name at start(), so that
  // this source waits behind it (it is reached by the programs this process
  // starts, and by all once the other ends).
  bool waitsForName() const;

  // The box with this name (letter case ignored) answers requests only.
  void setReadOnlyItem(const std::string& box);

  // The process id of the program whose poke or request is being handled
  // now; nothing outside a link call (a box the program changes itself), or
  // when the bus cannot tell.
  std::optional<int> callerProcess() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace pel::ui
