/*
 * Puts one topic on a D-Bus connection and then asks the bus for the application's name, so that
 * calls sent to the name find the topic already there. Two flags, m_objectRegistered and
 * m_nameRequested, record how far start() got; a later start() resumes from them and the
 * destructor undoes just those steps. Calls themselves go through the TopicObject to the item
 * source, which must outlive the server because it is held by reference. ItemTable is such a
 * source, kept in memory.
 */
#include "dde/server.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <utility>

#include "dde/message_limits.h"
#include "dde/names.h"
#include "topic_adaptor.h"
#include "dde/topic_object.h"

namespace pel::dde {

ItemSource::~ItemSource() = default;

bool ItemSource::readOnlyItem(const QString&) const { return false; }

// The first match in insertion order wins. The pointer leads into m_items, so it holds until set()
// adds an item and the vector may move its elements.
const QString* ItemTable::find(const QString& item) const {
  for (const auto& [name, text] : m_items) {
    if (name.compare(item, Qt::CaseInsensitive) == 0) return &text;
  }
  return nullptr;
}

QString* ItemTable::find(const QString& item) {
  return const_cast<QString*>(std::as_const(*this).find(item));
}

// After set("Text1", "a"), set("TEXT1", "b") replaces the text and keeps the spelling "Text1",
// since find() ignores case.
void ItemTable::set(const QString& item, const QString& text) {
  if (QString* t = find(item)) {
    *t = text;
  } else {
    m_items.emplace_back(item, text);
  }
}

std::optional<QString> ItemTable::get(const QString& item) const {
  if (const QString* t = find(item)) return *t;
  return std::nullopt;
}

std::optional<QString> ItemTable::requestItem(const QString& item) { return get(item); }

bool ItemTable::pokeItem(const QString& item, const QString& data) {
  QString* t = find(item);
  if (!t) return false;
  *t = data;
  return true;
}

Server::Server(QString application, QString topic, ItemSource& items)
    : m_application(std::move(application)), m_topic(std::move(topic)), m_items(items) {}

Server::Server(QString application, QString topic, ItemSource& items, QDBusConnection connection)
    : m_application(std::move(application)),
      m_topic(std::move(topic)),
      m_items(items),
      m_connection(std::move(connection)) {}

Server::~Server() {
  // Without a connection start() never got as far as registering anything. Held calls are answered
  // later, when m_object is destroyed after this body, while m_connection, declared before it,
  // still exists.
  if (!m_connection) return;
  if (m_nameRequested) {
    if (QDBusConnectionInterface* bus = m_connection->interface()) {
      bus->unregisterService(serviceName(m_application));
    }
  }
  if (m_objectRegistered) m_connection->unregisterObject(objectPath(m_topic));
}

static Error failure(const QString& what) {
  return Error{err::DeviceUnavailable, what.toStdString()};
}

Status Server::start() {
  if (m_nameRequested) return {};
  if (!isValidApplication(m_application) || !isValidTopic(m_topic)) {
    return failure(QStringLiteral("\"%1|%2\" cannot name a topic on the bus").arg(m_application, m_topic));
  }
  if (!m_connection) m_connection = QDBusConnection::sessionBus();
  if (!m_connection->isConnected()) {
    return failure(QStringLiteral("no session bus: %1").arg(m_connection->lastError().message()));
  }
  QDBusConnectionInterface* bus = m_connection->interface();
  if (!bus) return failure(QStringLiteral("the connection is not to a message bus"));
  allowReadAhead(m_connection->internalPointer());

  // An object left by a start() that failed further on is used again, with its caches and lookup.
  if (!m_object) {
    m_object = std::make_unique<TopicObject>(m_items, *m_connection);
    if (m_lookup) m_object->setUidLookup(m_lookup);
    new TopicAdaptor(m_object.get());  // owned by the object
  }
  if (!m_objectRegistered) {
    // ExportAdaptors puts the adaptor's interface on the bus, not the slots of TopicObject itself.
    if (!m_connection->registerObject(objectPath(m_topic), m_object.get(), QDBusConnection::ExportAdaptors)) {
      return failure(QStringLiteral("the topic %1 is already served on this connection").arg(m_topic));
    }
    m_objectRegistered = true;
  }
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
      serviceName(m_application), QDBusConnectionInterface::QueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    m_connection->unregisterObject(objectPath(m_topic));
    m_objectRegistered = false;
    return failure(QStringLiteral("the bus refused the name %1: %2")
                       .arg(serviceName(m_application), reply.error().message()));
  }
  m_nameRequested = true;
  // A snapshot from this moment: it stays true after the name has passed to this server, whereas
  // ownsName() asks the bus anew.
  m_queued = reply.value() == QDBusConnectionInterface::ServiceQueued;
  return {};
}

void Server::announceToChildren() const {
  const QByteArray variable = QByteArray::fromStdString(announcementVariable(m_application.toStdString()));
  if (m_nameRequested && m_connection) {
    // The unique connection name is passed on, because the application's name may lead to another
    // program while this one is queued.
    qputenv(variable.constData(), m_connection->baseService().toUtf8());
  } else {
    qunsetenv(variable.constData());
  }
}

bool Server::ownsName() const {
  if (!m_nameRequested || !m_connection) return false;
  QDBusConnectionInterface* bus = m_connection->interface();
  if (!bus) return false;
  QDBusReply<QString> owner = bus->serviceOwner(serviceName(m_application));
  return owner.isValid() && owner.value() == m_connection->baseService();
}

std::optional<int> Server::callerProcess() const {
  if (!m_object) return std::nullopt;
  return m_object->callerProcess();
}

void Server::setUidLookupForTesting(UidLookup lookup) {
  // Kept here as well, so that a lookup given before start() reaches the object made there.
  m_lookup = lookup;
  if (m_object) m_object->setUidLookup(std::move(lookup));
}

}  // namespace pel::dde
