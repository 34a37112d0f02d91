#include "dde/client.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <unistd.h>

#include "dde/message_limits.h"
#include "dde/names.h"

namespace pel::dde {

namespace {

Error fail(int number, const QString& detail) { return Error{number, detail.toStdString()}; }

// An error answer: "the server said no" is 285, "no answer came" is 286.
Error fromErrorReply(const QDBusMessage& reply) {
  const QString detail = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
  return fail(numberOfErrorAnswer(reply.errorName().toStdString()), detail);
}

}  // namespace

int Client::defaultTimeoutMs() { return defaultLinkTimeoutMs(); }

Client::Client() : m_timeoutMs(defaultTimeoutMs()) {}

Client::Client(QDBusConnection connection)
    : m_connection(std::move(connection)), m_timeoutMs(defaultTimeoutMs()) {}

Client::~Client() = default;

void Client::setTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : defaultTimeoutMs(); }

QDBusMessage Client::call(const QDBusMessage& message, bool withdrawable) {
  QDBusPendingCall pending = m_connection->asyncCall(message, withdrawable ? kNoTimeoutMs : m_timeoutMs);
  if (!withdrawable) {
    if (!waitFor(pending)) return interrupted(message);
    return pending.reply();
  }
  // Once the time-out has passed the call is withdrawn: a call the server
  // still holds comes back as kWithdrawnError and never runs; one whose
  // answer crossed the withdrawal comes back as it was; for any other
  // (handled now, or no server answering) no answer came in time.
  if (!waitFor(pending, m_timeoutMs)) {
    QDBusPendingCall withdrawal = m_connection->asyncCall(
        QDBusMessage::createMethodCall(m_peer, m_path, QLatin1String(kInterface), QLatin1String(kWithdrawMethod)),
        m_timeoutMs);
    waitFor(withdrawal);
    // The answers come in order: the call's own, if any, before the
    // withdrawal's.
    if (!pending.isFinished()) {
      return message.createErrorReply(QDBusError::NoReply,
                                      QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
    }
  }
  return pending.reply();
}

// Waits for the call's answer, handling events meanwhile; false when none came
// within `ms` (-1: as long as the call's own time-out), or the wait was ended
// from outside (the application is quitting).
bool Client::waitFor(QDBusPendingCall& pending, int ms) {
  if (pending.isFinished()) return true;
  // The watcher reports also an answer that came before it was made.
  QDBusPendingCallWatcher watcher(pending);
  QEventLoop loop;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  QTimer timer;
  if (ms >= 0) {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
  }
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return pending.isFinished();
}

QDBusMessage Client::interrupted(const QDBusMessage& message) {
  return message.createErrorReply(QDBusError::NoReply, QStringLiteral("the wait was interrupted"));
}

// The connection that serves `service` for this client, after checking that
// it runs as this process's user: the one announced by the program that
// started this one, else the owner of the name. Nothing is sent to it.
Result<QString> Client::peerFor(const QString& application, const QString& service) {
  QString peer;
  if (std::optional<std::string> announced = announcedServer(application.toStdString())) {
    peer = QString::fromStdString(*announced);
  } else {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    QDBusMessage answer = call(ask);
    if (answer.type() != QDBusMessage::ReplyMessage) {
      return fail(err::NoForeignApplication,
                  QStringLiteral("no application %1 is running (%2)").arg(service, answer.errorMessage()));
    }
    peer = answer.arguments().value(0).toString();
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
  ask << peer;
  QDBusMessage answer = call(ask);
  if (answer.type() != QDBusMessage::ReplyMessage) {
    return fail(err::NoForeignApplication,
                QStringLiteral("no application %1 is running as %2 (%3)").arg(service, peer, answer.errorMessage()));
  }
  const uint uid = answer.arguments().value(0).toUInt();
  if (uid != geteuid()) {
    return fail(err::NoForeignApplication,
                QStringLiteral("the program that serves %1 runs as another user (uid %2); nothing is sent to it")
                    .arg(service)
                    .arg(uid));
  }
  return peer;
}

Status Client::open(const QString& linkTopic, const QString& item) {
  close();
  std::optional<LinkTopic> names = parseLinkTopic(linkTopic);
  if (!names) {
    return fail(err::NoForeignApplication,
                QStringLiteral("\"%1\" is not a link topic of the form Application|Topic").arg(linkTopic));
  }
  if (!m_connection) m_connection = QDBusConnection::sessionBus();
  if (!m_connection->isConnected()) {
    return fail(err::NoForeignApplication,
                QStringLiteral("no session bus: %1").arg(m_connection->lastError().message()));
  }
  allowReadAhead(m_connection->internalPointer());
  QString service = serviceName(names->application);
  // Switching items within one conversation (close, then open the same
  // application again) does not ask the bus once more: the application
  // answered the last call, and the conversation stays with the connection
  // that answered it. Should that have ended meanwhile, the next call finds
  // no one and says 282, as this open would have.
  if (service != m_answered) {
    Result<QString> peer = peerFor(names->application, service);
    if (!peer) return peer.error();
    m_peer = *peer;
  }
  m_service = service;
  m_path = objectPath(names->topic);
  m_item = item;
  m_open = true;
  return {};
}

void Client::close() { m_open = false; }

Error Client::failedCall(const QDBusMessage& answer) {
  bool unchecked = m_answered == m_service;
  m_answered.clear();
  if (unchecked && isServerGoneError(answer.errorName().toStdString())) {
    return fail(err::NoForeignApplication, QStringLiteral("no application %1 is running any more").arg(m_service));
  }
  return fromErrorReply(answer);
}

Status Client::poke(const QString& data) {
  if (!m_open) return fail(err::NoChannelOpen, QStringLiteral("poke with the link closed"));
  if (const long long bytes = utf8Length(data); bytes > kMaxTextBytes) {
    return fail(err::ForeignApplicationRefused, QString::fromStdString(tooLargeMessage(bytes)));
  }
  QDBusMessage message =
      QDBusMessage::createMethodCall(m_peer, m_path, QLatin1String(kInterface), QStringLiteral("Poke"));
  message << m_item << data;
  QDBusMessage answer = call(message, true);
  if (answer.type() == QDBusMessage::ReplyMessage) {
    m_answered = m_service;
    return {};
  }
  return failedCall(answer);
}

Result<QString> Client::request() {
  if (!m_open) return fail(err::NoChannelOpen, QStringLiteral("request with the link closed"));
  QDBusMessage message =
      QDBusMessage::createMethodCall(m_peer, m_path, QLatin1String(kInterface), QStringLiteral("Request"));
  message << m_item;
  QDBusMessage answer = call(message, true);
  if (answer.type() != QDBusMessage::ReplyMessage) return failedCall(answer);
  m_answered = m_service;
  const QVariantList args = answer.arguments();
  if (args.size() != 1 || args.front().metaType() != QMetaType::fromType<QString>()) {
    return fail(err::ForeignApplicationRefused, QStringLiteral("the answer to a request was not one text"));
  }
  return args.front().toString();
}

}  // namespace pel::dde
