#include "app/link_control.h"

#include "dde/plain_client.h"

namespace pel::app {

LinkControl::LinkControl() = default;
LinkControl::LinkControl(std::string busAddress) : m_busAddress(std::move(busAddress)) {}
LinkControl::~LinkControl() = default;

Status LinkControl::setLinkMode(LinkMode mode) {
  if (mode == LinkMode::None) {
    if (m_link) m_link->close();
    m_linkMode = mode;
    return {};
  }
  if (!m_link) {
    m_link = m_busAddress.empty() ? std::make_unique<dde::PlainClient>()
                                  : std::make_unique<dde::PlainClient>(m_busAddress);
  }
  // Tenths to milliseconds: 50 becomes 5000.
  if (m_linkTimeoutTenths > 0) m_link->setTimeoutMs(m_linkTimeoutTenths * 100);
  m_link->waitWhileBusy(m_busy);
  // A failed open leaves m_linkMode as it was.
  if (Status s = m_link->open(m_linkTopic, m_linkItem); !s) return s;
  m_linkMode = mode;
  return {};
}

Status LinkControl::linkPoke() {
  if (!m_link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  return m_link->poke(m_text.view());
}

Status LinkControl::linkRequest() {
  if (!m_link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  Result<dde::HeldText> r = m_link->requestHeld();
  if (!r) return r.status();
  m_text = std::move(*r);
  return {};
}

}  // namespace pel::app
