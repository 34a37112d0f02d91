// The command link on a private bus: round trips, item names, the error
// numbers 282, 285, 286 and 293, large texts, nested calls, the queue for the
// application's name and the rule that only the server's own user is served.
// Every client case runs with both clients: the Qt one of shown forms (on
// Qt's event loop) and the plain one of programs that show nothing (on the
// plain event loop).
//
// Each server runs in a thread of its own, on its own connection, as another
// program would; the clients run on the main thread, on connections of their
// own. Nothing here uses QDBusConnection::sessionBus(), which Qt makes once per
// process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <dlfcn.h>
#include <sys/socket.h>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "dde/client.h"
#include "dde/names.h"
#include "dde/plain_client.h"
#include "dde/server.h"
#include "dde/topic_object.h"
#include "os/event_loop.h"
#include "private_bus.h"
#include "ui/qt_event_loop.h"

// Names the text in a failure message.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using pel::Status;
using pel::dde::Client;
using pel::dde::ItemSource;
using pel::dde::ItemTable;
using pel::dde::Server;
namespace err = pel::err;

// Generous guards against a hung test; no result depends on them.
constexpr int kGuardMs = 20000;

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "unit_dde_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* instance = new QCoreApplication(argc, argv);
  return *instance;
}

QString nextConnectionName() {
  static std::atomic<int> n{0};
  return QStringLiteral("dde_test_%1").arg(++n);
}

// Cuts a connection's socket as the end of its process would: the bus drops
// the connection's names and fails the calls waiting for its answers. (Qt
// closes a named connection only when its last copy goes, so
// disconnectFromBus() cannot stand in for a process that ends.)
void cutConnection(const QDBusConnection& c) {
  using GetSocket = unsigned (*)(void* connection, int* fd);
  auto getSocket = reinterpret_cast<GetSocket>(dlsym(RTLD_DEFAULT, "dbus_connection_get_socket"));
  ASSERT_NE(getSocket, nullptr);
  int fd = -1;
  ASSERT_TRUE(getSocket(c.internalPointer(), &fd));
  ASSERT_EQ(shutdown(fd, SHUT_RDWR), 0);
}

// A server in a thread of its own, serving "Pelhost|Form2" from `items`.
class ServerThread : public QThread {
 public:
  enum class End { DestroyServer, DropConnection };

  ServerThread(const std::string& address, ItemSource& items, Server::UidLookup lookup = {})
      : m_address(QString::fromStdString(address)), m_items(items), m_lookup(std::move(lookup)) {
    start();
    m_ready.acquire();
  }
  ~ServerThread() override { end(); }

  const Status& status() const { return m_status; }
  const QString& uniqueName() const { return m_unique; }
  const QString& connectionName() const { return m_name; }
  void onThreadForTesting(const std::function<void()>& f) { onThread(f); }
  // The server, for an item source that asks it who calls (on its thread).
  Server* server() const { return m_server.get(); }
  bool ownsName() {
    bool owns = false;
    onThread([&] { owns = m_server->ownsName(); });
    return owns;
  }

  // Ends the server as a program would: it destroys its server, or its
  // connection to the bus goes away first.
  void end(End how = End::DestroyServer) {
    if (isFinished()) return;
    m_how = how;
    quit();
    wait();
  }

 private:
  void run() override {
    m_name = nextConnectionName();
    {
      QDBusConnection c = QDBusConnection::connectToBus(m_address, m_name);
      m_unique = c.baseService();
      m_server = std::make_unique<Server>("Pelhost", "Form2", m_items, c);
      if (m_lookup) m_server->setUidLookupForTesting(m_lookup);
      m_status = m_server->start();
      m_context = std::make_unique<QObject>();
      m_ready.release();
      exec();
      m_context.reset();
      if (m_how == End::DropConnection) cutConnection(c);
      m_server.reset();
    }
    QDBusConnection::disconnectFromBus(m_name);
  }

  void onThread(const std::function<void()>& f) {
    QMetaObject::invokeMethod(m_context.get(), f, Qt::BlockingQueuedConnection);
  }

  QString m_address;
  ItemSource& m_items;
  Server::UidLookup m_lookup;
  QSemaphore m_ready;
  Status m_status;
  QString m_name;
  QString m_unique;
  std::unique_ptr<Server> m_server;
  std::unique_ptr<QObject> m_context;  // lives on the thread
  std::atomic<End> m_how{End::DestroyServer};
};

// Items whose handler for the item "slow" waits in a nested event loop until
// the test lets it go on; it notes what it sees, in order.
class SlowItems : public ItemSource {
 public:
  std::optional<QString> requestItem(const QString& item) override {
    note("request " + item);
    if (item.compare(QLatin1String("text1"), Qt::CaseInsensitive) == 0) return QStringLiteral("reply");
    return std::nullopt;
  }
  bool pokeItem(const QString& item, const QString& data) override {
    if (item == QLatin1String("quick")) {
      note("poke quick " + data);
      return true;
    }
    if (item != QLatin1String("slow")) return false;
    note("poke begins " + data);
    QEventLoop loop;
    m_loop = &loop;
    m_entered.release();
    loop.exec();
    m_loop = nullptr;
    note("poke ends " + data);
    m_left.release();
    return true;
  }

  // Lets the waiting handler go on (it may not have started yet).
  void letGo() {
    m_entered.acquire();
    QMetaObject::invokeMethod(m_loop.load(), &QEventLoop::quit, Qt::QueuedConnection);
  }
  // The same, and waits until the handler has returned.
  void letGoAndWait() {
    letGo();
    m_left.acquire();
  }
  // Whether the handler is inside its wait.
  bool entered() { return m_entered.available() > 0; }
  QStringList seen() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }

 private:
  void note(const QString& what) {
    std::lock_guard lock(m_mutex);
    m_seen << what;
  }
  std::mutex m_mutex;
  QStringList m_seen;
  QSemaphore m_entered;
  QSemaphore m_left;
  std::atomic<QEventLoop*> m_loop{nullptr};
};

// One link client, whichever it is, in the Qt client's terms.
class AnyClient {
 public:
  virtual ~AnyClient() = default;
  virtual void setTimeoutMs(int ms) = 0;
  virtual Status open(const QString& linkTopic, const QString& item) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual Status poke(const QString& data) = 0;
  virtual pel::Result<QString> request() = 0;
};

class QtClient : public AnyClient {
 public:
  explicit QtClient(QDBusConnection connection) : m_client(std::move(connection)) {}
  void setTimeoutMs(int ms) override { m_client.setTimeoutMs(ms); }
  Status open(const QString& linkTopic, const QString& item) override { return m_client.open(linkTopic, item); }
  void close() override { m_client.close(); }
  bool isOpen() const override { return m_client.isOpen(); }
  Status poke(const QString& data) override { return m_client.poke(data); }
  pel::Result<QString> request() override { return m_client.request(); }

 private:
  Client m_client;
};

class PlainClient : public AnyClient {
 public:
  explicit PlainClient(const std::string& address) : m_client(address) {}
  void setTimeoutMs(int ms) override { m_client.setTimeoutMs(ms); }
  Status open(const QString& linkTopic, const QString& item) override {
    return m_client.open(linkTopic.toStdString(), item.toStdString());
  }
  void close() override { m_client.close(); }
  bool isOpen() const override { return m_client.isOpen(); }
  Status poke(const QString& data) override { return m_client.poke(data.toStdString()); }
  pel::Result<QString> request() override {
    pel::Result<std::string> r = m_client.request();
    if (!r) return r.error();
    return QString::fromStdString(*r);
  }

 private:
  pel::dde::PlainClient m_client;
};

enum class Kind { Qt, Plain };

class LinkTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    app();
    if (GetParam() == Kind::Qt) pel::EventLoop::install(&qtLoop);
    ASSERT_TRUE(bus.ok()) << bus.error();
  }
  void TearDown() override {
    clients.clear();
    timers.clear();
    pel::EventLoop::install(nullptr);
    for (const QString& name : connections) QDBusConnection::disconnectFromBus(name);
  }

  QDBusConnection connection() {
    QString name = nextConnectionName();
    connections << name;
    return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
  }
  AnyClient& client() { return clientOn(bus.address()); }
  AnyClient& clientOn(const std::string& address) {
    if (GetParam() == Kind::Qt) {
      QString name = nextConnectionName();
      connections << name;
      clients.push_back(
          std::make_unique<QtClient>(QDBusConnection::connectToBus(QString::fromStdString(address), name)));
    } else {
      clients.push_back(std::make_unique<PlainClient>(address));
    }
    return *clients.back();
  }
  // Runs `f` once, at the next turn of the event loop in use (also inside a
  // client's wait).
  void soon(std::function<void()> f) {
    timers.push_back(pel::EventLoop::current().makeTimer([this, f, index = timers.size()] {
      timers[index]->stop();
      f();
    }));
    timers.back()->start(0);
  }
  static void roundTrip(const QDBusConnection& c) { (void)c.interface()->isServiceRegistered("org.pelmora.dde.Pelhost"); }
  std::unique_ptr<ServerThread> serve(ItemSource& items, Server::UidLookup lookup = {}) {
    auto s = std::make_unique<ServerThread>(bus.address(), items, std::move(lookup));
    EXPECT_TRUE(s->status().ok()) << s->status().error().detail;
    return s;
  }

  pel::ui::QtEventLoop qtLoop;
  pel::test::PrivateBus bus;
  QStringList connections;
  std::vector<std::unique_ptr<AnyClient>> clients;
  std::vector<std::unique_ptr<pel::EventLoop::Timer>> timers;
};

// A text of `size` characters that mixes line breaks, Latin-1, other planes
// and characters outside the BMP.
QString largeText(qsizetype size) {
  const QString piece = QStringLiteral("line with Grüße, 日本語 and 😀\r\n");
  QString text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  text.truncate(size);
  if (text.back().isHighSurrogate()) text.back() = u'x';
  return text;
}

TEST_P(LinkTest, PokeThenRequestRoundTripsTheText) {
  struct Row {
    const char* name;
    QString text;
  } rows[] = {
      {"plain", QStringLiteral("?GetActiveFormContents")},
      {"empty", QString()},
      {"CR LF, lone LF and lone CR", QStringLiteral("line 1\r\nline 2\nline 3\rline 4\r\n")},
      {"non-ASCII", QStringLiteral("Grüße – Ünïcödé € 日本語 😀")},
      {"code page stand-ins (private use)", QString::fromUcs4(U"a\U0010FF81b\uF781c")},
      {"leading and trailing blanks", QStringLiteral("  C:\\My Documents\\a b.txt  ")},
  };
  ItemTable items;
  items.set("Text2", "before");
  auto server = serve(items);
  AnyClient& link = client();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
    Status poked = link.poke(row.text);
    ASSERT_TRUE(poked.ok()) << poked.error().detail;
    pel::Result<QString> back = link.request();
    ASSERT_TRUE(back.ok()) << back.error().detail;
    EXPECT_EQ(*back, row.text);
    EXPECT_EQ(items.get("text2"), row.text);
  }
}

// The bus carries C strings: a text ends at its first NUL, as the classic text
// format did.
TEST_P(LinkTest, TextEndsAtItsFirstNul) {
  ItemTable items;
  items.set("Text2", "before");
  auto server = serve(items);
  AnyClient& link = client();
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  QString withNul = QStringLiteral("head");
  withNul += QChar(u'\0');
  withNul += QStringLiteral("tail");
  ASSERT_TRUE(link.poke(withNul).ok());
  EXPECT_EQ(items.get("Text2"), "head");
}

// The bus refuses a text that is not UTF-8; the plain client sends each
// broken byte as U+FFFD, as the Qt client's conversion does.
TEST_P(LinkTest, BrokenUtf8GoesAsReplacementCharacters) {
  if (GetParam() != Kind::Plain) GTEST_SKIP() << "the Qt client takes only QString";
  ItemTable items;
  items.set("Text2", "before");
  auto server = serve(items);
  pel::dde::PlainClient link(bus.address());
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  ASSERT_TRUE(link.poke("a\xff" "b\xc3").ok());
  EXPECT_EQ(items.get("Text2"), QString::fromUtf8("a\xef\xbf\xbd" "b\xef\xbf\xbd"));
}

TEST_P(LinkTest, ItemsMatchWithoutRegardToCase) {
  ItemTable items;
  items.set("Text1", "the reply");
  items.set("Text2", "");
  auto server = serve(items);
  AnyClient& link = client();
  for (const char* name : {"Text1", "text1", "TEXT1", "tExT1"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(link.open("Pelhost|Form2", name).ok());
    pel::Result<QString> r = link.request();
    ASSERT_TRUE(r.ok()) << r.error().detail;
    EXPECT_EQ(*r, "the reply");
  }
  ASSERT_TRUE(link.open("Pelhost|Form2", "TEXT2").ok());
  ASSERT_TRUE(link.poke("poked").ok());
  EXPECT_EQ(items.get("Text2"), "poked");
}

TEST_P(LinkTest, UnknownItemOrTopicIsRefused) {
  ItemTable items;
  items.set("Text1", "kept");
  auto server = serve(items);
  struct Row {
    const char* topic;
    const char* item;
  } rows[] = {
      {"Pelhost|Form2", "Text3"},
      {"Pelhost|Form2", ""},
      {"Pelhost|Form2", "Text1 "},
      {"Pelhost|Form3", "Text1"},  // a topic the program does not serve
  };
  AnyClient& link = client();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.topic) + " / " + row.item);
    ASSERT_TRUE(link.open(row.topic, row.item).ok());
    EXPECT_EQ(link.poke("x").number(), err::ForeignApplicationRefused);
    EXPECT_EQ(link.request().number(), err::ForeignApplicationRefused);
  }
  EXPECT_EQ(items.get("Text1"), "kept");
}

// Items a source reads out only: a poke of one is refused as a poke of an
// unknown item is (285) and changes nothing; a request reads it. Inside a call
// the server tells the caller's process id (here the test's own).
class NoticeItems : public ItemTable {
 public:
  bool readOnlyItem(const QString& item) const override {
    return item.compare(QLatin1String("Text5"), Qt::CaseInsensitive) == 0;
  }
  bool pokeItem(const QString& item, const QString& data) override {
    if (who) caller = who();
    return ItemTable::pokeItem(item, data);
  }
  std::function<std::optional<int>()> who;
  std::optional<int> caller;
};

TEST_P(LinkTest, AReadOnlyItemIsRefusedAPokeAndTheCallerIsKnown) {
  NoticeItems items;
  items.set("Text5", "9");
  items.set("Text2", "");
  auto server = serve(items);
  items.who = [&] { return server->server()->callerProcess(); };
  AnyClient& link = client();
  for (const char* item : {"text5", "TEXT5"}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(link.open("Pelhost|Form2", item).ok());
    EXPECT_EQ(link.poke("0").number(), err::ForeignApplicationRefused);
    pel::Result<QString> read = link.request();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, "9");
  }
  EXPECT_FALSE(items.caller.has_value()) << "no poke of the notice reached the source";
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  ASSERT_TRUE(link.poke("?").ok());
  EXPECT_EQ(items.get("Text2"), "?");
  EXPECT_EQ(items.caller, std::optional<int>(::getpid()));
  std::optional<int> outside = 0;
  server->onThreadForTesting([&] { outside = server->server()->callerProcess(); });
  EXPECT_FALSE(outside.has_value()) << "outside a call nobody calls";
}

TEST_P(LinkTest, OpeningWithNoServerFailsWith282AndSendsNothing) {
  AnyClient& link = client();
  Status s = link.open("Pelhost|Form2", "text2");
  EXPECT_EQ(s.number(), err::NoForeignApplication);
  EXPECT_FALSE(link.isOpen());
  // A server that comes up afterwards gets nothing from that client.
  ItemTable items;
  items.set("Text2", "untouched");
  auto server = serve(items);
  EXPECT_EQ(link.poke("?").number(), err::NoChannelOpen);
  EXPECT_EQ(items.get("Text2"), "untouched");
  // Opening again now finds it.
  EXPECT_TRUE(link.open("Pelhost|Form2", "text2").ok());
}

TEST_P(LinkTest, LinkTopicOfAnotherFormFailsWith282) {
  ItemTable items;
  items.set("Text1", "x");
  auto server = serve(items);
  const char* topics[] = {
      "Pelhost", "Pelhost|", "|Form2", "", "Pelhost|Form2|Text1", "Pel host|Form2",
      "Pelhost|Form 2", "Pelhost|Form-2", "Pelhost.x|Form2", "pelhost|Form2",  // names keep their case
      "Pelhost|form2|",
  };
  AnyClient& link = client();
  for (const char* topic : topics) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(link.open(topic, "text1").number(), err::NoForeignApplication);
    EXPECT_FALSE(link.isOpen());
  }
}

TEST_P(LinkTest, NoBusAtAllFailsWith282) {
  AnyClient& link = clientOn("unix:path=/nonexistent/pelmora-bus");
  EXPECT_EQ(link.open("Pelhost|Form2", "text2").number(), err::NoForeignApplication);
}

TEST_P(LinkTest, PokeAndRequestWithTheLinkClosedFailWith293) {
  ItemTable items;
  items.set("Text2", "untouched");
  auto server = serve(items);
  AnyClient& never = client();
  EXPECT_EQ(never.poke("x").number(), err::NoChannelOpen);
  EXPECT_EQ(never.request().number(), err::NoChannelOpen);

  AnyClient& closed = client();
  ASSERT_TRUE(closed.open("Pelhost|Form2", "text2").ok());
  closed.close();
  EXPECT_EQ(closed.poke("x").number(), err::NoChannelOpen);
  EXPECT_EQ(closed.request().number(), err::NoChannelOpen);

  AnyClient& failed = client();
  ASSERT_TRUE(failed.open("Pelhost|Form2", "text2").ok());
  EXPECT_EQ(failed.open("Nobody|Form2", "text2").number(), err::NoForeignApplication);
  EXPECT_EQ(failed.poke("x").number(), err::NoChannelOpen);
  EXPECT_EQ(items.get("Text2"), "untouched");
}

TEST_P(LinkTest, ServerThatDoesNotAnswerInTimeGives286AndTheLinkGoesOn) {
  SlowItems items;
  auto server = serve(items);
  AnyClient& link = client();
  link.setTimeoutMs(200);
  ASSERT_TRUE(link.open("Pelhost|Form2", "slow").ok());
  Status s = link.poke("first");
  EXPECT_EQ(s.number(), err::LinkTimeout) << s.error().detail;
  // The handler is still waiting: the time-out came first.
  EXPECT_TRUE(items.entered());
  items.letGoAndWait();

  // The late answer to the first poke is not taken for the next call's.
  link.setTimeoutMs(kGuardMs);
  ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
  pel::Result<QString> r = link.request();
  ASSERT_TRUE(r.ok()) << r.error().detail;
  EXPECT_EQ(*r, "reply");
  EXPECT_EQ(items.seen(), (QStringList{"poke begins first", "poke ends first", "request text1"}));
}

TEST_P(LinkTest, ServerThatLeavesWithoutAnsweringGives286) {
  enum class When { BeforeTheCall, DuringTheCall };
  for (When when : {When::BeforeTheCall, When::DuringTheCall}) {
    SCOPED_TRACE(when == When::BeforeTheCall ? "before the call" : "during the call");
    SlowItems items;
    auto server = serve(items);
    AnyClient& link = client();
    link.setTimeoutMs(kGuardMs);
    QDBusConnection watch = connection();
    QDBusServiceWatcher gone("org.pelmora.dde.Pelhost", watch, QDBusServiceWatcher::WatchForUnregistration);
    QSignalSpy spy(&gone, &QDBusServiceWatcher::serviceUnregistered);
    // A round trip on the watcher's connection: the bus has its rule before
    // the server goes.
    roundTrip(watch);
    ASSERT_TRUE(link.open("Pelhost|Form2", "slow").ok());
    // Lives until the end of the case: the cut below runs inside the poke.
    QDBusConnection serverConnection(server->connectionName());
    if (when == When::BeforeTheCall) {
      server->end(ServerThread::End::DropConnection);
      ASSERT_TRUE(!spy.isEmpty() || spy.wait(kGuardMs));
    } else {
      // The server's connection goes while its handler waits.
      soon([&] {
        while (!items.entered()) QThread::yieldCurrentThread();
        cutConnection(serverConnection);
      });
    }
    Status s = link.poke("lost");
    EXPECT_EQ(s.number(), err::LinkTimeout) << s.error().detail;
    if (when == When::DuringTheCall) items.letGo();
  }
}

// An item switch reopens the link without asking the bus again when the
// application answered the last call; if it has ended since, the next call says
// 282, as the open would have.
TEST_P(LinkTest, ItemSwitchAfterTheServerEndedGives282AtTheNextCall) {
  ItemTable items;
  items.set("Text1", "reply");
  items.set("Text2", "command");
  auto server = serve(items);
  AnyClient& link = client();
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  ASSERT_TRUE(link.poke("?").ok());
  link.close();
  ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
  pel::Result<QString> reply = link.request();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "reply") << "the switch reached the other item";

  QDBusConnection watch = connection();
  QDBusServiceWatcher gone("org.pelmora.dde.Pelhost", watch, QDBusServiceWatcher::WatchForUnregistration);
  QSignalSpy spy(&gone, &QDBusServiceWatcher::serviceUnregistered);
  // A round trip on the watcher's connection: the bus has its rule before the
  // server goes.
  ASSERT_TRUE(watch.interface()->isServiceRegistered("org.pelmora.dde.Pelhost"));
  server->end(ServerThread::End::DropConnection);
  ASSERT_TRUE(!spy.isEmpty() || spy.wait(kGuardMs));
  link.close();
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  EXPECT_EQ(link.poke("?").number(), err::NoForeignApplication);
  link.close();
  EXPECT_EQ(link.open("Pelhost|Form2", "text2").number(), err::NoForeignApplication)
      << "after a failed call the bus is asked again";
}

// A call that comes while a handler of the server is still running (inside a
// modal box, say) is held, not handled inside it: it is handled once that
// handler has returned, in the order the calls came; meanwhile its caller
// waits, and its own time-out still applies: a call whose caller gave up is
// withdrawn and never runs.
TEST_P(LinkTest, ACallWhileAHandlerRunsIsHeldUntilTheHandlerReturns) {
  SlowItems items;
  auto server = serve(items);
  AnyClient& first = client();
  AnyClient& second = client();
  ASSERT_TRUE(first.open("Pelhost|Form2", "slow").ok());
  ASSERT_TRUE(second.open("Pelhost|Form2", "text1").ok());
  first.setTimeoutMs(kGuardMs);

  // A timer of this program fires while the first poke waits: its request
  // is held as long as the handler runs, so it meets its time-out; a second
  // request is held too, and answered once the handler is let go.
  Status timedOut = pel::Error{0, "the timer did not fire"};
  pel::Result<QString> held = pel::Error{0, "the timer did not fire"};
  soon([&] {
    while (!items.entered()) QThread::yieldCurrentThread();
    second.setTimeoutMs(300);
    pel::Result<QString> r = second.request();
    timedOut = r ? Status{} : Status{r.error()};
    EXPECT_EQ(items.seen(), QStringList{"poke begins one"}) << "nothing ran inside the handler";
    second.setTimeoutMs(kGuardMs);
    soon([&] { items.letGo(); });
    held = second.request();
  });
  Status s = first.poke("one");
  ASSERT_TRUE(s.ok()) << s.error().detail;
  EXPECT_EQ(timedOut.number(), err::LinkTimeout);
  ASSERT_TRUE(held.ok()) << held.error().detail;
  EXPECT_EQ(*held, "reply");
  EXPECT_EQ(items.seen(), (QStringList{"poke begins one", "poke ends one", "request text1"}))
      << "the held call ran after the handler; the one whose caller gave up never ran";
}

// A poke whose caller was told it failed (its time-out passed while the poke
// was held) leaves no effect behind, however long the handler then runs.
TEST_P(LinkTest, AHeldPokeWhoseCallerWasToldItFailedNeverRuns) {
  SlowItems items;
  auto server = serve(items);
  AnyClient& first = client();
  AnyClient& second = client();
  ASSERT_TRUE(first.open("Pelhost|Form2", "slow").ok());
  ASSERT_TRUE(second.open("Pelhost|Form2", "quick").ok());
  first.setTimeoutMs(kGuardMs);
  Status gaveUp = pel::Error{0, "the timer did not fire"};
  soon([&] {
    while (!items.entered()) QThread::yieldCurrentThread();
    second.setTimeoutMs(300);
    gaveUp = second.poke("given up");
    items.letGo();
  });
  ASSERT_TRUE(first.poke("one").ok());
  EXPECT_EQ(gaveUp.number(), err::LinkTimeout) << gaveUp.error().detail;
  second.setTimeoutMs(kGuardMs);
  ASSERT_TRUE(second.poke("later").ok());
  EXPECT_EQ(items.seen(), (QStringList{"poke begins one", "poke ends one", "poke quick later"}));
}

// A patient client (pelmora's) gives up no call while the server answers its
// withdrawal: a call held behind another's handler is sent again until it
// runs, once; its own call handled past the time-out is waited for to its
// end. It is told each time the server is found busy.
TEST(PatientLink, WaitsWhileTheServerIsBusyAndRunsTheCallOnce) {
  app();
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  struct Row {
    const char* name;
    const char* item;
    QStringList seen;
  } rows[] = {
      {"held behind another's handler", "quick", {"poke begins one", "poke ends one", "poke quick patient"}},
      {"its own call handled long", "slow", {"poke begins one", "poke ends one", "poke begins patient", "poke ends patient"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SlowItems items;
    ServerThread server(bus.address(), items, {});
    ASSERT_TRUE(server.status().ok());
    pel::dde::PlainClient first(bus.address());
    pel::dde::PlainClient patient(bus.address());
    ASSERT_TRUE(first.open("Pelhost|Form2", "slow").ok());
    ASSERT_TRUE(patient.open("Pelhost|Form2", r.item).ok());
    patient.setTimeoutMs(200);
    // Found busy the first time, the handler it waits for is let go: the
    // first poke's, or the patient's own.
    int busy = 0;
    patient.waitWhileBusy([&] {
      if (++busy == 1) items.letGo();
    });
    Status patientPoke = pel::Error{0, "the timer did not fire"};
    std::unique_ptr<pel::EventLoop::Timer> timer = pel::EventLoop::current().makeTimer([&] {
      timer->stop();
      while (!items.entered()) QThread::yieldCurrentThread();
      if (std::string_view(r.item) == "slow") items.letGo();
      patientPoke = patient.poke("patient");
    });
    timer->start(0);
    ASSERT_TRUE(first.poke("one").ok());
    ASSERT_TRUE(patientPoke.ok()) << patientPoke.error().detail;
    EXPECT_GE(busy, 1);
    EXPECT_EQ(items.seen(), r.seen);
  }
}

// However many calls come while a handler runs, they wait without growing the
// stack; beyond the bound, a call is refused at once (285), and the held ones
// are all answered once the handler returns.
TEST_P(LinkTest, HeldCallsAreBoundedAndAllAnsweredAfterTheHandler) {
  SlowItems items;
  auto server = serve(items);
  AnyClient& link = client();
  link.setTimeoutMs(kGuardMs);
  ASSERT_TRUE(link.open("Pelhost|Form2", "slow").ok());
  QDBusConnection raw = connection();
  std::vector<QDBusPendingCall> calls;
  QDBusMessage beyond;
  soon([&] {
    while (!items.entered()) QThread::yieldCurrentThread();
    // One connection: the bus keeps the order of its calls.
    for (std::size_t i = 0; i <= pel::dde::TopicObject::kMaxHeldCalls; ++i) {
      QDBusMessage m = QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic",
                                                      "Request");
      m << QStringLiteral("text1");
      calls.push_back(raw.asyncCall(m, kGuardMs * 3));
    }
    QDBusPendingCall last = calls.back();
    calls.pop_back();
    last.waitForFinished();
    beyond = last.reply();
    items.letGo();
  });
  Status s = link.poke("one");
  ASSERT_TRUE(s.ok()) << s.error().detail;
  EXPECT_EQ(beyond.errorName(), QLatin1String(pel::dde::kTooManyHeldError)) << beyond.errorMessage().toStdString();
  EXPECT_EQ(pel::dde::numberOfErrorAnswer(beyond.errorName().toStdString()), err::ForeignApplicationRefused);
  for (QDBusPendingCall& call : calls) call.waitForFinished();
  std::size_t answered = 0;
  for (QDBusPendingCall& call : calls) answered += call.reply().type() == QDBusMessage::ReplyMessage;
  EXPECT_EQ(answered, calls.size());
}

// A timer's handler inside a wait uses the same client for a call of its own;
// the answer of the waiting call comes while that inner call waits, and is
// still the waiting call's when its wait goes on.
TEST_P(LinkTest, ACallInsideAWaitOnTheSameClientLeavesTheWaitingCallItsAnswer) {
  SlowItems items;
  auto server = serve(items);
  AnyClient& link = client();
  link.setTimeoutMs(kGuardMs);
  ASSERT_TRUE(link.open("Pelhost|Form2", "slow").ok());
  pel::Result<QString> inner = pel::Error{0, "the timer did not fire"};
  soon([&] {
    items.letGoAndWait();  // the outer poke's answer is on its way
    if (!link.open("Pelhost|Form2", "text1").ok()) return;
    inner = link.request();
  });
  Status outer = link.poke("outer");
  EXPECT_TRUE(outer.ok()) << outer.error().detail;
  ASSERT_TRUE(inner.ok()) << inner.error().detail;
  EXPECT_EQ(*inner, "reply");
  EXPECT_EQ(items.seen(), (QStringList{"poke begins outer", "poke ends outer", "request text1"}));
}

TEST_P(LinkTest, TensOfMegabytesTravelBothWays) {
  ItemTable items;
  items.set("Text1", largeText(10'000'000));
  items.set("Text2", "");
  auto server = serve(items);
  AnyClient& link = client();
  link.setTimeoutMs(kGuardMs);

  ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
  pel::Result<QString> r = link.request();
  ASSERT_TRUE(r.ok()) << r.error().detail;
  EXPECT_TRUE(*r == largeText(10'000'000));

  // 30 million characters, most of them two or three bytes of UTF-8.
  QString big = largeText(30'000'000);
  ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
  Status s = link.poke(big);
  ASSERT_TRUE(s.ok()) << s.error().detail;
  EXPECT_TRUE(items.get("Text2") == big);
}

TEST_P(LinkTest, QueuedServerTakesOverTheNameWhenTheFirstEnds) {
  for (ServerThread::End how : {ServerThread::End::DestroyServer, ServerThread::End::DropConnection}) {
    SCOPED_TRACE(how == ServerThread::End::DestroyServer ? "server destroyed" : "connection dropped");
    ItemTable one, two;
    one.set("Text1", "first");
    two.set("Text1", "second");
    auto first = serve(one);
    auto second = serve(two);  // queued: a success
    EXPECT_TRUE(first->ownsName());
    EXPECT_FALSE(second->ownsName());

    AnyClient& link = client();
    QDBusConnection watch = connection();
    QDBusServiceWatcher watcher("org.pelmora.dde.Pelhost", watch, QDBusServiceWatcher::WatchForOwnerChange);
    QSignalSpy changed(&watcher, &QDBusServiceWatcher::serviceOwnerChanged);
    roundTrip(watch);
    ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
    EXPECT_EQ(link.request().value(), "first");

    first->end(how);
    ASSERT_TRUE(!changed.isEmpty() || changed.wait(kGuardMs));
    EXPECT_EQ(changed.back().at(2).toString(), second->uniqueName());
    EXPECT_TRUE(second->ownsName());

    // The conversation stays with the server it was opened with: a switch of
    // items in it does not reach the new owner of the name.
    ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
    EXPECT_EQ(link.request().number(), err::NoForeignApplication);
    // A new conversation asks the bus again.
    ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
    pel::Result<QString> r = link.request();
    ASSERT_TRUE(r.ok()) << r.error().detail;
    EXPECT_EQ(*r, "second");
    second->end();
  }
}

// A program started by a server's process finds that server announced in its
// environment and talks to it only, whoever holds the name; a server that has
// gone is no server (282), and a variable that names no connection is passed
// over.
TEST_P(LinkTest, AnAnnouncedServerIsTheOneTheClientTalksTo) {
  ItemTable one, two;
  one.set("Text1", "first");
  two.set("Text1", "second");
  auto first = serve(one);
  auto second = serve(two);  // queued behind the first
  ASSERT_FALSE(second->ownsName());
  auto gone = serve(two);
  const QString goneName = gone->uniqueName();
  gone->end();
  struct Row {
    const char* name;
    QString variable;  // empty: unset
    int expected;
    const char* reply;
  } rows[] = {
      {"unset: the owner of the name", QString(), 0, "first"},
      {"the queued server", second->uniqueName(), 0, "second"},
      {"the owner itself", first->uniqueName(), 0, "first"},
      {"a server that has gone", goneName, err::NoForeignApplication, ""},
      {"no connection name", QStringLiteral("org.pelmora.dde.Pelhost"), 0, "first"},
  };
  const QByteArray variable = QByteArray::fromStdString(pel::dde::announcementVariable("Pelhost"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.variable.isEmpty()) {
      qunsetenv(variable.constData());
    } else {
      qputenv(variable.constData(), row.variable.toUtf8());
    }
    AnyClient& link = client();
    Status opened = link.open("Pelhost|Form2", "text1");
    EXPECT_EQ(opened.number(), row.expected);
    if (opened.ok()) {
      EXPECT_EQ(link.request().value(), row.reply);
    }
  }
  qunsetenv(variable.constData());
}

// A server announces its own connection to the programs it starts.
TEST(LinkAnnouncement, AServerAnnouncesItsConnection) {
  app();
  pel::test::PrivateBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error();
  const QString name = nextConnectionName();
  {
    ItemTable items;
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
    Server server("Pelhost", "Form2", items, c);
    const char* variable = "PELMORA_DDE_Pelhost";
    qputenv(variable, ":1.inherited");
    server.announceToChildren();
    EXPECT_TRUE(qgetenv(variable).isEmpty()) << "not started: nothing inherited is passed on";
    ASSERT_TRUE(server.start().ok());
    server.announceToChildren();
    EXPECT_EQ(qgetenv(variable), c.baseService().toUtf8());
    qunsetenv(variable);
  }
  QDBusConnection::disconnectFromBus(name);
}

// Texts up to the link's limit go both ways; a larger one is refused with a
// clear error, by the client before it sends and by the server for any other
// caller, and the link goes on for everyone. (A poke of 66,100,000 bytes once
// stopped the server reading its connection for good.)
TEST_P(LinkTest, TextsOverTheLimitAreRefusedAndTheLinkGoesOn) {
  const qsizetype limit = pel::dde::kMaxTextBytes;
  ItemTable items;
  items.set("Text1", "reply");
  items.set("Text2", "");
  items.set("Huge", QString(limit + 1, u'r'));
  // Counted in bytes of UTF-8: two bytes a character here.
  items.set("Wide", QString(limit / 2, QChar(0xE9)));
  items.set("WideHuge", QString(limit / 2 - 1, QChar(0xE9)) + QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600"));
  auto server = serve(items);
  AnyClient& link = client();
  link.setTimeoutMs(kGuardMs);
  AnyClient& other = client();
  auto stillServed = [&] {
    if (!other.open("Pelhost|Form2", "text1").ok()) return false;
    pel::Result<QString> r = other.request();
    return r.ok() && *r == "reply";
  };

  // Through the client.
  struct Row {
    const char* name;
    qsizetype size;
    int expected;
  } rows[] = {
      {"66,100,000 bytes", 66'100'000, 0},
      {"at the limit", limit, 0},
      {"one byte over", limit + 1, err::ForeignApplicationRefused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
    Status s = link.poke(QString(row.size, u'x'));
    EXPECT_EQ(s.number(), row.expected) << (s ? "" : s.error().detail);
    if (!s) {
      EXPECT_NE(s.error().detail.find("bytes; the link carries at most"), std::string::npos) << s.error().detail;
    }
    EXPECT_EQ(items.get("Text2").value_or("").size(), row.expected == 0 ? row.size : limit);
    EXPECT_TRUE(stillServed());
  }
  ASSERT_TRUE(link.open("Pelhost|Form2", "huge").ok());
  EXPECT_EQ(link.request().number(), err::ForeignApplicationRefused) << "a reply over the limit is refused";
  EXPECT_TRUE(stillServed());
  ASSERT_TRUE(link.open("Pelhost|Form2", "wide").ok());
  pel::Result<QString> wide = link.request();
  ASSERT_TRUE(wide.ok()) << "a reply of non-ASCII text at the limit is answered: " << wide.error().detail;
  EXPECT_TRUE(*wide == items.get("Wide"));
  ASSERT_TRUE(link.open("Pelhost|Form2", "widehuge").ok());
  EXPECT_EQ(link.request().number(), err::ForeignApplicationRefused) << "a pair's four bytes pass the limit";
  EXPECT_TRUE(stillServed());

  // Any other caller: the server refuses, and one over the bus's own limit
  // costs only its sender the connection.
  struct RawRow {
    const char* name;
    qsizetype size;
    const char* error;
  } rawRows[] = {
      {"one byte over", limit + 1, pel::dde::kTextTooLargeError},
      {"over the bus's limit", 130 * 1024 * 1024, "org.freedesktop.DBus.Error.Disconnected"},
  };
  for (const RawRow& row : rawRows) {
    SCOPED_TRACE(row.name);
    QDBusConnection raw = connection();
    QDBusMessage m = QDBusMessage::createMethodCall("org.pelmora.dde.Pelhost", "/Form2", "org.pelmora.dde.Topic", "Poke");
    m << QStringLiteral("text2") << QString(row.size, u'y');
    QDBusMessage answer = raw.call(m, QDBus::Block, kGuardMs);
    EXPECT_EQ(answer.errorName(), QLatin1String(row.error)) << answer.errorMessage().toStdString();
    EXPECT_EQ(items.get("Text2").value_or("").size(), limit);
    EXPECT_TRUE(stillServed());
  }
}

// The uid of a caller comes from the bus; the tests here put their own answer
// in its place. A real caller of another user is left to an end-to-end test
// that can run a second user.
TEST_P(LinkTest, OnlyCallersOfTheServersOwnUserAreAnswered) {
  const uint own = geteuid();
  struct Row {
    const char* name;
    std::optional<uint> uid;
    int expected;
  } rows[] = {
      {"own user", own, 0},
      {"another user", own + 1, err::ForeignApplicationRefused},
      {"root or another", own == 0 ? 1000u : 0u, err::ForeignApplicationRefused},
      {"uid unknown to the bus", std::nullopt, err::ForeignApplicationRefused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ItemTable items;
    items.set("Text1", "secret");
    items.set("Text2", "untouched");
    auto server = serve(items, [&row](const QString&) { return row.uid; });
    AnyClient& link = client();
    ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
    EXPECT_EQ(link.request().number(), row.expected);
    ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
    EXPECT_EQ(link.poke("changed").number(), row.expected);
    EXPECT_EQ(items.get("Text2"), row.expected == 0 ? "changed" : "untouched");
  }
}

TEST_P(LinkTest, ServerStartFailsOnlyWithoutABusOrWithBadNames) {
  ItemTable items;
  {
    QString name = nextConnectionName();
    connections << name;
    Server s("Pelhost", "Form2", items,
             QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/pelmora-bus"), name));
    EXPECT_EQ(s.start().number(), err::DeviceUnavailable);
  }
  for (auto [app, topic] : {std::pair{"Pel host", "Form2"}, {"Pelhost", "Form 2"}, {"", "Form2"},
                            {"Pelhost", ""}, {"2Pelhost", "Form2"}}) {
    SCOPED_TRACE(std::string(app) + "|" + topic);
    Server s(app, topic, items, connection());
    EXPECT_EQ(s.start().number(), err::DeviceUnavailable);
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, LinkTest, ::testing::Values(Kind::Qt, Kind::Plain),
                         [](const auto& info) { return info.param == Kind::Qt ? "Qt" : "Plain"; });

TEST(LinkTimeout, DefaultComesFromTheEnvironmentWhenValid) {
  struct Row {
    const char* value;  // nullptr: unset
    int expected;
  } rows[] = {
      {nullptr, 5000}, {"250", 250}, {"1", 1}, {"0", 5000}, {"-5", 5000},
      {"12ms", 5000},  {"", 5000},   {"99999999999", 5000},
  };
  app();
  const char* saved = std::getenv("PELMORA_LINK_TIMEOUT_MS");
  std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    if (row.value) {
      setenv("PELMORA_LINK_TIMEOUT_MS", row.value, 1);
    } else {
      unsetenv("PELMORA_LINK_TIMEOUT_MS");
    }
    EXPECT_EQ(Client::defaultTimeoutMs(), row.expected);
    Client link(QDBusConnection(QStringLiteral("unused")));
    EXPECT_EQ(link.timeoutMs(), row.expected);
    link.setTimeoutMs(1234);
    EXPECT_EQ(link.timeoutMs(), 1234);
    link.setTimeoutMs(0);
    EXPECT_EQ(link.timeoutMs(), row.expected);
    pel::dde::PlainClient plain;
    EXPECT_EQ(plain.timeoutMs(), row.expected);
    plain.setTimeoutMs(1234);
    EXPECT_EQ(plain.timeoutMs(), 1234);
    plain.setTimeoutMs(-1);
    EXPECT_EQ(plain.timeoutMs(), row.expected);
  }
  if (keep) {
    setenv("PELMORA_LINK_TIMEOUT_MS", keep->c_str(), 1);
  } else {
    unsetenv("PELMORA_LINK_TIMEOUT_MS");
  }
}

// The length a text takes on the bus is what the conversion to UTF-8 makes
// of it, a lone surrogate (which the conversion makes one "?") counted as
// three bytes, never less than it takes. ASCII is counted eight characters
// at a time: runs cut anywhere by other characters, a pair across the end
// of a run, a text that ends inside one.
TEST(LinkNames, Utf8LengthIsTheLengthOfTheConversion) {
  const QString pair = QString::fromUcs4(U"\U0001F600");
  const QString lone = QString(QChar(0xD83D));
  struct Row {
    const char* name;
    QString text;
    int lone = 0;
  } rows[] = {
      {"empty", QString()},
      {"ASCII, not a whole number of runs", QString(3 * 8 + 5, u'a')},
      {"two-byte characters", QString(50, QChar(0xE9))},
      {"three-byte characters and NUL carriers", QString(20, QChar(0xF700)) + QStringLiteral("x")},
      {"one non-ASCII character in each run", QStringLiteral("abcdefg\u00e9abcdefgh\u20acabcdef\u00e9")},
      {"a pair at the start", pair + QString(20, u'a')},
      {"a pair across the end of a run", QString(7, u'a') + pair + QString(10, u'b')},
      {"a pair that ends the text", QString(15, u'a') + pair},
      {"a lone high surrogate before a run", QString(7, u'a') + lone + QString(9, u'b'), 1},
      {"a lone high surrogate that ends the text", QString(16, u'a') + lone, 1},
      {"a lone low surrogate", QString(10, u'a') + QChar(0xDE00) + QString(10, QChar(0x20AC)), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pel::dde::utf8Length(row.text), row.text.toUtf8().size() + 2 * row.lone);
  }
}

TEST(LinkNames, MapToTheBus) {
  EXPECT_EQ(pel::dde::serviceName("Pelhost"), "org.pelmora.dde.Pelhost");
  EXPECT_EQ(pel::dde::objectPath("Form2"), "/Form2");
  std::optional<pel::dde::LinkTopic> t = pel::dde::parseLinkTopic("Pelhost|Form2");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->application, "Pelhost");
  EXPECT_EQ(t->topic, "Form2");
}

}  // namespace
