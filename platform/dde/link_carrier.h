#pragma once
// What carries the client side of the command link in a program: a text box
// with link settings and actions. Both the text box of a shown form and the
// link control of a program that shows nothing offer it, so that the link's
// client sequences are written once.

#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel {

enum class LinkMode : int { None = 0, Automatic = 1, Manual = 2, Notify = 3 };

class LinkCarrier {
 public:
  virtual ~LinkCarrier() = default;
  virtual std::string text() const = 0;
  virtual void setText(std::string_view text) = 0;
  virtual void setLinkTopic(std::string topic) = 0;
  virtual void setLinkItem(std::string item) = 0;
  // Mode 2 opens the conversation (282 when no application answers); 0 closes it.
  virtual Status setLinkMode(LinkMode mode) = 0;
  // Sends the carrier's text to the item.
  virtual Status linkPoke() = 0;
  // Replaces the carrier's text with the item's.
  virtual Status linkRequest() = 0;
};

}  // namespace pel
