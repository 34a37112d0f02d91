#include "link_control.h"

#include <QDBusConnection>

#include "dde/client.h"

namespace pel::app {
namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

LinkControl::LinkControl() = default;
LinkControl::LinkControl(const QDBusConnection& connection)
    : m_connection(std::make_unique<QDBusConnection>(connection)) {}
LinkControl::~LinkControl() = default;

Status LinkControl::setLinkMode(LinkMode mode) {
  if (mode == LinkMode::None) {
    if (m_link) m_link->close();
    m_linkMode = mode;
    return {};
  }
  if (!m_link) {
    m_link = m_connection ? std::make_unique<dde::Client>(*m_connection) : std::make_unique<dde::Client>();
  }
  if (m_linkTimeoutTenths > 0) m_link->setTimeoutMs(m_linkTimeoutTenths * 100);
  if (Status s = m_link->open(q(m_linkTopic), q(m_linkItem)); !s) return s;
  m_linkMode = mode;
  return {};
}

Status LinkControl::linkPoke() {
  if (!m_link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  return m_link->poke(q(m_text));
}

Status LinkControl::linkRequest() {
  if (!m_link || m_linkMode == LinkMode::None) return Error{err::NoChannelOpen, "the link is closed"};
  Result<QString> r = m_link->request();
  if (!r) return r.status();
  m_text = r->toStdString();
  return {};
}

}  // namespace pel::app
