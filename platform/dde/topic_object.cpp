/*
 * Answers the topic's bus calls with replies it sends itself. Poke and Request pass the uid check
 * in admit() and go through take() to m_gate, which runs handle() on them, holds them or refuses
 * them; Withdraw takes a caller's held calls back out of the gate. While handle() is inside the
 * item source, m_handling names the caller, and callerProcess() and Withdraw() read it. Uids and
 * process ids are cached by the caller's bus name until that name leaves the bus.
 */
#include "dde/topic_object.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <unistd.h>

#include "dde/names.h"
#include "dde/server.h"

namespace pel::dde {

TopicObject::TopicObject(ItemSource& items, QDBusConnection connection, QObject* parent)
    : QObject(parent), m_items(items), m_connection(std::move(connection)), m_ownUid(geteuid()) {
  // A question the bus cannot answer gives no uid, and admit() then refuses the caller.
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
  // Held calls were marked as delayed replies, so without these errors their callers would wait
  // until their own time-outs.
  for (const Call& call : m_gate.takeHeld()) {
    m_connection.send(call.message.createErrorReply(QDBusError::NoReply,
                                                    QStringLiteral("the program ended before it handled the call")));
  }
  m_connection.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                          SLOT(nameOwnerChanged(QString, QString, QString)));
}

void TopicObject::setUidLookup(UidLookup lookup) {
  m_lookup = std::move(lookup);
  // Cached uids came from the former lookup; if kept, those callers would never be put to the new
  // one.
  m_uids.clear();
}

void TopicObject::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  // An empty new owner means the name is gone. A name that merely passes to another connection
  // does not come in here.
  if (newOwner.isEmpty()) {
    m_uids.remove(name);
    m_pids.remove(name);
  }
}

std::optional<int> TopicObject::callerProcess() {
  if (m_handling.isEmpty()) return std::nullopt;
  if (auto it = m_pids.constFind(m_handling); it != m_pids.constEnd()) return *it;
  QDBusConnectionInterface* bus = m_connection.interface();
  if (!bus) return std::nullopt;
  QDBusReply<uint> pid = bus->servicePid(m_handling);
  // A failed answer is not cached, so the next question goes to the bus again.
  if (!pid.isValid() || pid.value() == 0) return std::nullopt;
  m_pids.insert(m_handling, static_cast<int>(pid.value()));
  return static_cast<int>(pid.value());
}

std::optional<uint> TopicObject::callerUid(const QString& sender) {
  if (sender.isEmpty()) return std::nullopt;
  if (auto it = m_uids.constFind(sender); it != m_uids.constEnd()) return *it;
  std::optional<uint> uid = m_lookup(sender);
  if (uid) m_uids.insert(sender, *uid);
  return uid;
}

void TopicObject::refuse(const QDBusMessage& call, const char* error, const QString& text) {
  m_connection.send(call.createErrorReply(QLatin1String(error), text));
}

// An unknown uid counts as a foreign one: with own uid 1000, a caller with uid 1001 and one whose
// uid cannot be found both get AccessDenied.
bool TopicObject::admit(const QDBusMessage& call) {
  std::optional<uint> uid = callerUid(call.service());
  if (uid && *uid == m_ownUid) return true;
  m_connection.send(call.createErrorReply(QDBusError::AccessDenied,
                                         QStringLiteral("this topic answers only its own user")));
  return false;
}

// Both calls take the message and answer it themselves (a delayed reply), so
// that a call held meanwhile cannot mix up whose answer is whose.
void TopicObject::Poke(const QString& item, const QString& data) {
  if (!calledFromDBus()) return;
  QDBusMessage call = message();
  // Set before admit(), so that Qt does not add an automatic reply to the refusal sent there.
  setDelayedReply(true);
  if (!admit(call)) return;
  // Measured ahead of the gate, so that a text over the limit is never held; the count goes along
  // for the gate's own accounting.
  const long long bytes = utf8Length(data);
  if (bytes > kMaxTextBytes) {
    refuse(call, kTextTooLargeError, QString::fromStdString(tooLargeMessage(bytes)));
    return;
  }
  take(Call{std::move(call), true, item, data, bytes});
}

QString TopicObject::Request(const QString& item) {
  if (!calledFromDBus()) return {};
  QDBusMessage call = message();
  setDelayedReply(true);
  if (!admit(call)) return {};
  // A request brings no text, hence 0 bytes; the size of its answer is checked in handle().
  take(Call{std::move(call), false, item, QString(), 0});
  return {};
}

QString TopicObject::Withdraw() {
  if (!calledFromDBus()) return {};
  QDBusMessage call = message();
  setDelayedReply(true);
  if (!admit(call)) return {};
  const QString caller = call.service();
  // Matching is by caller, not by serial: a caller with two held calls gets both back, each with
  // its own error answer.
  const std::deque<Call> taken = m_gate.takeHeldIf([&](const Call& c) { return c.message.service() == caller; });
  for (const Call& c : taken) {
    refuse(c.message, kWithdrawnError, QStringLiteral("the caller gave up waiting; the call was not handled"));
  }
  // The error answers above must go out before this state. PlainClient gives up once it reads a
  // state other than running, so it has to see its call's error first to send the call again. A
  // call taken back outranks one of the same caller that is being handled.
  const char* state = !taken.empty() ? kWithdrawnState : m_handling == caller ? kRunningState : kNoCallState;
  m_connection.send(call.createReply(QString::fromLatin1(state)));
  return {};
}

void TopicObject::take(Call call) {
  // Copied first, because the call is moved into the gate and a refusal still needs the message to
  // answer.
  const QDBusMessage message = call.message;
  const long long bytes = call.bytes;
  const std::size_t held = m_gate.heldCount();
  if (m_gate.take(std::move(call), bytes, [this](const Call& c) { return handle(c); }) ==
      CallGate<Call>::Taken::Refused) {
    refuse(message, kTooManyHeldError,
           QStringLiteral("the program is still handling an earlier call, and %1 calls wait for it already").arg(held));
  }
}

bool TopicObject::handle(const Call& call) {
  // The item source may destroy the server during its call, and this object with it; the guarded
  // pointer then turns null.
  QPointer<TopicObject> self(this);
  std::optional<QString> text;
  bool known = false;
  // Set before the source is asked anything, and cleared on each path where the object survives; a
  // name left behind would make Withdraw() report a finished call as running.
  m_handling = call.message.service();
  if (call.poke && m_items.readOnlyItem(call.item)) {
    m_handling.clear();
    refuse(call.message, kReadOnlyItemError, QStringLiteral("the item \"%1\" is read only").arg(call.item));
    return true;
  }
  if (call.poke) {
    known = m_items.pokeItem(call.item, call.data);
  } else {
    text = m_items.requestItem(call.item);
    known = text.has_value();
  }
  // From here no member may be touched, and false tells the gate's side so.
  if (!self) return false;  // the server ended inside the handler
  m_handling.clear();
  // An empty text is still a known item, since only a missing optional means unknown. A poke
  // counts as 0 bytes below because Poke() has already measured it.
  if (!known) {
    refuse(call.message, kUnknownItemError, QStringLiteral("no item \"%1\" in this topic").arg(call.item));
  } else if (const long long bytes = call.poke ? 0 : utf8Length(*text); bytes > kMaxTextBytes) {
    refuse(call.message, kTextTooLargeError, QString::fromStdString(tooLargeMessage(bytes)));
  } else {
    m_connection.send(call.poke ? call.message.createReply() : call.message.createReply(*text));
  }
  return true;
}

}  // namespace pel::dde
