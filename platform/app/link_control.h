#pragma once
// The link control of a program whose form is never shown: a text with the
// client-side link settings and actions, and no widget. It carries the command
// link as a shown text box does (link_carrier.h), on the session bus unless
// given a bus address, with the link's client that needs no Qt
// (dde/plain_client.h).
//
//   LinkControl text1;
//   pel::link::fetchText(text1);      // text1.text() is the reply
//
// Link mode 2 opens the conversation (282 when no application answers), 0
// closes it; a poke or a request with the link closed is 293. A request
// replaces the text with the item's. While a call waits, this thread's timers
// tick.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dde/held_text.h"
#include "dde/link_carrier.h"
#include "rules/result.h"

namespace pel::dde {
class PlainClient;
}

namespace pel::app {

class LinkControl : public LinkCarrier {
 public:
  LinkControl();
  // On the bus at this address (tests use a private bus).
  explicit LinkControl(std::string busAddress);
  ~LinkControl() override;
  LinkControl(const LinkControl&) = delete;
  LinkControl& operator=(const LinkControl&) = delete;

  std::string text() const override { return std::string(m_text.view()); }
  void setText(std::string_view text) override { m_text = dde::HeldText(std::string(text)); }
  // The text without a copy: valid until the text next changes.
  std::string_view textView() const { return m_text.view(); }
  // Takes the text out, the control's text then being empty. A request's
  // reply stays in the bus message it came in (dde/held_text.h): a document
  // of many megabytes is never copied on its way to the program.
  dde::HeldText takeText() { return std::exchange(m_text, dde::HeldText()); }

  void setLinkTopic(std::string topic) override { m_linkTopic = std::move(topic); }
  void setLinkItem(std::string item) override { m_linkItem = std::move(item); }
  const std::string& linkTopic() const { return m_linkTopic; }
  const std::string& linkItem() const { return m_linkItem; }
  // Link time-out in tenths of a second, as the classic property counts it;
  // 0 keeps the link's own default.
  void setLinkTimeout(int tenths) { m_linkTimeoutTenths = tenths; }
  // A patient link, for a program of our own that need not keep the suite's
  // time-out: a call is never given up while the server is there and busy
  // (dde/plain_client.h); `busy` runs each time it is found so.
  void waitWhileBusy(std::function<void()> busy) { m_busy = std::move(busy); }
  Status setLinkMode(LinkMode mode) override;
  LinkMode linkMode() const { return m_linkMode; }
  Status linkPoke() override;
  Status linkRequest() override;

 private:
  std::string m_busAddress;
  std::unique_ptr<dde::PlainClient> m_link;
  dde::HeldText m_text;
  std::string m_linkTopic;
  std::string m_linkItem;
  LinkMode m_linkMode = LinkMode::None;
  int m_linkTimeoutTenths = 0;
  std::function<void()> m_busy;
};

}  // namespace pel::app
