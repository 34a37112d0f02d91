#pragma once
// The server side of the command link: one topic of an application, whose
// items an ItemSource provides (for a form: its text boxes).
//
//   Server server("Pelhost", "Form2", items);   // org.pelmora.dde.Pelhost, /Form2
//   Status s = server.start();
//
// start() puts the topic on the bus and asks for the application's name in
// the queue: when another program holds the name, this one waits behind it and
// takes the name over when that one ends (or its server is destroyed). A queued
// start counts as a success; start() fails only when there is no bus, the
// names are not valid, or the bus refuses the name.
//
// Pokes and requests are handled on the thread the server was made on (the
// main thread of a program), one after the other in the order they arrive, by
// calling the item source; see topic_object.h for calls that arrive while a
// handler runs, for the largest text and for the rule that only the server's
// own user is answered. A caller asking for an item the source does not have
// gets an error (the client's 285).
//
// announceToChildren() tells the programs this process starts from then on
// which server asked for them (link_names.h, announcedServer()): their link
// clients talk to this server, also while it only waits for the name.

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "rules/result.h"

namespace pel::dde {

class TopicObject;

class ItemSource {
 public:
  virtual ~ItemSource();
  // The item's whole text; nothing when there is no such item.
  virtual std::optional<QString> requestItem(const QString& item) = 0;
  // Replaces the item's whole text; false when there is no such item.
  virtual bool pokeItem(const QString& item, const QString& data) = 0;
  // Whether the item is read by request only: a poke of it is refused
  // (kReadOnlyItemError) and pokeItem is not called.
  virtual bool readOnlyItem(const QString& item) const;
};

// Items held as plain strings, named without regard to case: for stand-in
// servers and tests. A poke changes only an item that has been set.
class ItemTable : public ItemSource {
 public:
  void set(const QString& item, const QString& text);
  std::optional<QString> get(const QString& item) const;
  std::optional<QString> requestItem(const QString& item) override;
  bool pokeItem(const QString& item, const QString& data) override;

 private:
  const QString* find(const QString& item) const;
  QString* find(const QString& item);
  std::vector<std::pair<QString, QString>> m_items;
};

class Server {
 public:
  // On the session bus, connected when start() runs.
  Server(QString application, QString topic, ItemSource& items);
  // On the given connection (tests use a named connection to a private bus).
  Server(QString application, QString topic, ItemSource& items, QDBusConnection connection);
  // Takes the topic off the bus and gives up the name (or the place in its
  // queue), so that a queued server takes over.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Failures carry err::DeviceUnavailable (68) and a description.
  Status start();

  // Whether this server holds the application's name now (not only queued).
  bool ownsName() const;
  // Whether start() found another program holding the name, so that this
  // one waits behind it.
  bool startedQueued() const { return m_queued; }

  // Sets PELMORA_DDE_<application> to this server's connection in this
  // process's environment (removes it when the server has not started).
  void announceToChildren() const;

  // The process id of the caller whose poke or request is being handled now,
  // as the bus tells it; nothing outside a call, or when the bus cannot tell.
  std::optional<int> callerProcess() const;

  // Tests: how the uid of a caller is found (default: ask the bus). Only a
  // caller whose uid equals this process's effective uid is answered.
  using UidLookup = std::function<std::optional<uint>(const QString& sender)>;
  void setUidLookupForTesting(UidLookup lookup);

 private:
  QString m_application;
  QString m_topic;
  ItemSource& m_items;
  std::optional<QDBusConnection> m_connection;
  std::unique_ptr<TopicObject> m_object;
  UidLookup m_lookup;
  bool m_objectRegistered = false;
  bool m_nameRequested = false;
  bool m_queued = false;
};

}  // namespace pel::dde
