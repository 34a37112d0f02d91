#pragma once
// The client side of the command link, as a link control uses it: a link
// topic "App|Topic", an item, link mode 2 (open) or 0 (close), poke and
// request on the current item.
//
//   Client link;
//   Status s = link.open("Pelhost|Form2", "text2");   // 282: nobody serves it
//   s = link.poke("?");
//   link.close();
//   s = link.open("Pelhost|Form2", "text1");
//   Result<QString> reply = link.request();
//
// Errors (the classic run-time numbers):
//   282  open(): the link topic is not of the form "App|Topic", there is no
//        session bus, no program holds the application's name, or the one
//        that holds it runs as another user. Nothing is sent to the
//        application.
//   285  the server answered with an error: no such item, no such topic,
//        access denied (the server runs as another user), or any other error.
//   286  no answer came: the link time-out passed, or the server left the bus
//        (or had left it) without answering.
//   293  poke() or request() while the link is closed.
//
// Opening asks the bus who serves the application (GetNameOwner, or the
// connection that started this program announced: link_names.h) and as which
// user it runs (GetConnectionUnixUser); a program of another user is no
// editor. The conversation then stays with that connection (its unique name),
// so the server cannot change between the check and the calls. A poke or a
// request is one call to the server; a text over kMaxTextBytes is refused
// (285) before anything is sent. While a call waits for its answer, the thread's events
// are handled (timers fire, other calls to this process's own server are
// answered), except user input; so handlers may run nested inside a wait. The
// client must not be destroyed by such a handler.
//
// The time-out is 5000 ms unless PELMORA_LINK_TIMEOUT_MS (a positive integer)
// says otherwise; setTimeoutMs() overrides both for this client. When it
// passes, a poke or a request is withdrawn (topic_object.h): one the server
// still held never runs; one whose answer crossed the withdrawal is answered
// as it was; else 286. A
// QCoreApplication (or a derived one) must exist.

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "rules/result.h"

class QDBusMessage;
class QDBusPendingCall;

namespace pel::dde {

class Client {
 public:
  // On the session bus, connected at the first open().
  Client();
  // On the given connection (tests use a named connection to a private bus).
  explicit Client(QDBusConnection connection);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The time-out of each call; a value below 1 restores the default.
  void setTimeoutMs(int ms);
  int timeoutMs() const { return m_timeoutMs; }

  // Link mode 2: opens the conversation on `item` (closing any open one).
  Status open(const QString& linkTopic, const QString& item);
  // Link mode 0.
  void close();
  bool isOpen() const { return m_open; }

  // Sends `data` as the whole new text of the current item.
  Status poke(const QString& data);
  // The current item's whole text.
  Result<QString> request();

  // The default time-out: PELMORA_LINK_TIMEOUT_MS when it is a positive
  // integer, else 5000.
  static int defaultTimeoutMs();

 private:
  // Sends the call and waits for its answer, handling events meanwhile.
  // A call to the topic (`withdrawable`) is withdrawn when the time-out
  // passes (topic_object.h), so that one the server still held never runs.
  QDBusMessage call(const QDBusMessage& message, bool withdrawable = false);
  static bool waitFor(QDBusPendingCall& pending, int ms = -1);
  static QDBusMessage interrupted(const QDBusMessage& message);
  // The call's own time-out while it can be withdrawn: as good as none.
  static constexpr int kNoTimeoutMs = 0x7fffffff;
  Error failedCall(const QDBusMessage& answer);
  Result<QString> peerFor(const QString& application, const QString& service);

  std::optional<QDBusConnection> m_connection;
  int m_timeoutMs;
  bool m_open = false;
  QString m_service;
  // The unique name of the connection this conversation talks to.
  QString m_peer;
  QString m_path;
  QString m_item;
  // The application that answered this client's last call, if it did.
  QString m_answered;
};

}  // namespace pel::dde
