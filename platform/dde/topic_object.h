#pragma once
// The object that stands for one topic on the bus. The generated TopicAdaptor
// (from org.pelmora.dde.Topic.xml) forwards the calls of the interface to
// Poke() and Request(); this class checks the caller and hands the call to the
// item source.
//
// Every call is answered explicitly (a delayed reply) once the item source has
// returned, so the answer to a poke goes out after the program has handled the
// new text. The item source may run a nested event loop (a modal box). A call
// that arrives while a handler of this topic is still on the stack is not
// handled inside it: it is held, and the held calls are handled one after the
// other, in the order they came, once the outer handler has returned. Their
// callers wait as for any slow answer (their link time-out still applies).
// However many calls come while a box is up, the stack stays one handler deep
// (call_gate.h). At most kMaxHeldCalls calls, and kMaxHeldBytes of their
// texts, are held; a call beyond that is refused at once with
// kTooManyHeldError.
//
// A caller whose link time-out has passed calls Withdraw (answered at once,
// never held): its calls still held are taken back, answered with
// kWithdrawnError, and never run, so a command whose caller was told it
// failed leaves no effect behind, however long it was held. The answer says
// "withdrawn", or "running" when a call of the caller is being handled now
// (it has taken effect already, or is taking it), or "none".
//
// A poke of a text over kMaxTextBytes (link_names.h) is refused with
// kTextTooLargeError, and so is a request of an item whose text is larger.
//
// Only callers that run as this process's user are served: the caller's uid
// comes from the bus (GetConnectionUnixUser), is kept per unique name, and is
// forgotten when that name leaves the bus. Any other caller, and a caller whose
// uid cannot be found, gets org.freedesktop.DBus.Error.AccessDenied.
//
// A poke of an item the source reads out only (ItemSource::readOnlyItem) is
// refused with kReadOnlyItemError and changes nothing, as a poke of an item
// the source does not have is refused with kUnknownItemError.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

#include "dde/call_gate.h"
#include <functional>
#include <optional>

namespace pel::dde {

class ItemSource;

class TopicObject : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxHeldCalls = 10000;
  static constexpr long long kMaxHeldBytes = 128LL * 1024 * 1024;

  // Finds the uid of the bus connection with the given unique name; nothing
  // when the bus does not know it.
  using UidLookup = std::function<std::optional<uint>(const QString& sender)>;

  TopicObject(ItemSource& items, QDBusConnection connection, QObject* parent = nullptr);
  // Calls still held get an error answer (NoReply: the program ended before
  // it handled them).
  ~TopicObject() override;

  // Replaces the default lookup (the bus) with another one, for tests.
  void setUidLookup(UidLookup lookup);

  // The process id of the caller whose call is being handled now (asked of
  // the bus once per caller, GetConnectionUnixProcessID, and kept with its
  // uid); nothing outside a call or when the bus cannot tell.
  std::optional<int> callerProcess();

  // Called by the adaptor for org.pelmora.dde.Topic.
  void Poke(const QString& item, const QString& data);
  QString Request(const QString& item);
  QString Withdraw();

 private slots:
  void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  struct Call {
    QDBusMessage message;
    bool poke;
    QString item;
    QString data;
    long long bytes;  // of the poke's text, in UTF-8
  };

  // Answers `call` with AccessDenied and returns false unless the caller runs
  // as this process's user.
  bool admit(const QDBusMessage& call);
  std::optional<uint> callerUid(const QString& sender);
  // Handles the call now, or holds it while another handler runs; then the
  // calls held meanwhile.
  void take(Call call);
  // Runs the item source for one call and answers it; false when this object
  // was destroyed inside the handler.
  bool handle(const Call& call);
  void refuse(const QDBusMessage& call, const char* error, const QString& text);

  ItemSource& m_items;
  QDBusConnection m_connection;
  UidLookup m_lookup;
  uint m_ownUid;
  QHash<QString, uint> m_uids;
  QHash<QString, int> m_pids;
  CallGate<Call> m_gate{kMaxHeldCalls, kMaxHeldBytes};
  // The caller of the call being handled now, if any.
  QString m_handling;
};

}  // namespace pel::dde
