#include "topic_object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <unistd.h>

#include "names.h"
#include "server.h"

namespace pel::dde {

TopicObject::TopicObject(ItemSource& items, QDBusConnection connection, QObject* parent)
    : QObject(parent), m_items(items), m_connection(std::move(connection)), m_ownUid(geteuid()) {
  m_lookup = [this](const QString& sender) -> std::optional<uint> {
    QDBusConnectionInterface* bus = m_connection.interface();
    if (!bus) return std::nullopt;
    QDBusReply<uint> uid = bus->serviceUid(sender);
    if (!uid.isValid()) return std::nullopt;
    return uid.value();
  };
  // One rule for every name's changes: the unique names of callers that leave
  // the bus are dropped from the cache.
  m_connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(nameOwnerChanged(QString, QString, QString)));
}

TopicObject::~TopicObject() {
  m_connection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                          SLOT(nameOwnerChanged(QString, QString, QString)));
}

void TopicObject::setUidLookup(UidLookup lookup) {
  m_lookup = std::move(lookup);
  m_uids.clear();
}

void TopicObject::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  if (newOwner.isEmpty()) m_uids.remove(name);
}

std::optional<uint> TopicObject::callerUid(const QString& sender) {
  if (sender.isEmpty()) return std::nullopt;
  if (auto it = m_uids.constFind(sender); it != m_uids.constEnd()) return *it;
  std::optional<uint> uid = m_lookup(sender);
  if (uid) m_uids.insert(sender, *uid);
  return uid;
}

bool TopicObject::admit(const QDBusMessage& call) {
  std::optional<uint> uid = callerUid(call.service());
  if (uid && *uid == m_ownUid) return true;
  m_connection.send(call.createErrorReply(QDBusError::AccessDenied,
                                         QStringLiteral("this topic answers only its own user")));
  return false;
}

// Both calls take the message and answer it themselves before the item source
// runs, so that a nested call meanwhile cannot mix up whose answer is whose.
void TopicObject::Poke(const QString& item, const QString& data) {
  if (!calledFromDBus()) return;
  QDBusMessage call = message();
  setDelayedReply(true);
  if (!admit(call)) return;
  QPointer<TopicObject> self(this);
  bool known = m_items.pokeItem(item, data);
  if (!self) return;  // the server ended inside the handler
  if (known) {
    m_connection.send(call.createReply());
  } else {
    m_connection.send(call.createErrorReply(QLatin1String(kUnknownItemError),
                                           QStringLiteral("no item \"%1\" in this topic").arg(item)));
  }
}

QString TopicObject::Request(const QString& item) {
  if (!calledFromDBus()) return {};
  QDBusMessage call = message();
  setDelayedReply(true);
  if (!admit(call)) return {};
  QPointer<TopicObject> self(this);
  std::optional<QString> text = m_items.requestItem(item);
  if (!self) return {};
  if (text) {
    m_connection.send(call.createReply(*text));
  } else {
    m_connection.send(call.createErrorReply(QLatin1String(kUnknownItemError),
                                           QStringLiteral("no item \"%1\" in this topic").arg(item)));
  }
  return {};
}

}  // namespace pel::dde
