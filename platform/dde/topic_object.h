#pragma once
// The object that stands for one topic on the bus. The generated TopicAdaptor
// (from org.pelmora.dde.Topic.xml) forwards the calls of the interface to
// Poke() and Request(); this class checks the caller and hands the call to the
// item source.
//
// Every call is answered explicitly (a delayed reply) once the item source has
// returned, so the answer to a poke goes out after the program has handled the
// new text. The item source may run a nested event loop (a modal box); a call
// that arrives meanwhile is handled at once, nested, as the classic message
// loop did, and each answer goes out when its own handler has returned.
//
// Only callers that run as this process's user are served: the caller's uid
// comes from the bus (GetConnectionUnixUser), is kept per unique name, and is
// forgotten when that name leaves the bus. Any other caller, and a caller whose
// uid cannot be found, gets org.freedesktop.DBus.Error.AccessDenied.

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace pel::dde {

class ItemSource;

class TopicObject : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  // Finds the uid of the bus connection with the given unique name; nothing
  // when the bus does not know it.
  using UidLookup = std::function<std::optional<uint>(const QString& sender)>;

  TopicObject(ItemSource& items, QDBusConnection connection, QObject* parent = nullptr);
  ~TopicObject() override;

  // Replaces the default lookup (the bus) with another one, for tests.
  void setUidLookup(UidLookup lookup);

  // Called by the adaptor for org.pelmora.dde.Topic.
  void Poke(const QString& item, const QString& data);
  QString Request(const QString& item);

 private slots:
  void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  // Answers `call` with AccessDenied and returns false unless the caller runs
  // as this process's user.
  bool admit(const QDBusMessage& call);
  std::optional<uint> callerUid(const QString& sender);

  ItemSource& m_items;
  QDBusConnection m_connection;
  UidLookup m_lookup;
  uint m_ownUid;
  QHash<QString, uint> m_uids;
};

}  // namespace pel::dde
