// Fifty clients at once, each with its own connection to the private bus and
// a hundred calls sent one after another without waiting for the answers, as
// fast as the bus takes them.
//
// Against the real editor: a prober on a connection of its own keeps asking
// for the reply box with the link's client (default time-out, 5 s) from before
// the first call until the last answer, and every probe must be answered in
// time; every call is answered, with a text the editor can hold; and each
// client's answers come back in the order it sent its calls. The editor sends
// the answer to a call when its handler has returned (docs/link.md), so that
// order is the order in which the editor handled the client's calls. What the
// calls did cannot be told apart per client on the real editor (its boxes are
// shared by every caller, and every other command opens a window, of which it
// shows ten at most), so the dispatch order per client is also checked on the
// platform's server under the same load, with an item source that notes every
// poke as it begins, some of them running a nested event loop as a modal box
// does.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core_app.h"
#include "dde/client.h"
#include "dde/names.h"
#include "dde/server.h"
#include "editor_link.h"
#include "private_bus.h"
#include "program_env.h"
#include "programs.h"
#include "standin_editor.h"
#include "temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 50;
constexpr int kCallsPerClient = 100;
// Generous guard against a hung test; no result depends on it.
constexpr int kGuardMs = 60000;

// One call of a client: a poke of the item with the text, or a request.
struct Call {
  bool poke;
  QString item;
  QString data;
};

// An answer as it came back.
struct Answer {
  int call;     // the index of the call it answers
  bool ok;
  QString error;
  QString text;  // a request's reply
};

// A client: its own connection, its calls sent all at once when `go` opens,
// each answer noted in the order it arrives.
class LoadClient : public QThread {
 public:
  LoadClient(QString address, int index, std::vector<Call> calls, std::latch& go)
      : m_address(std::move(address)), m_index(index), m_calls(std::move(calls)), m_go(go) {}

  const std::vector<Answer>& answers() const { return m_answers; }
  bool connected() const { return m_connected; }
  Clock::time_point lastAnswer() const { return m_last; }

 private:
  void run() override {
    const QString name = QString("load_client_%1").arg(m_index);
    {
      QDBusConnection c = QDBusConnection::connectToBus(m_address, name);
      m_connected = c.isConnected();
      m_go.arrive_and_wait();
      if (m_connected) {
        QEventLoop loop;
        const QString service = pel::dde::serviceName("Pelhost");
        for (int n = 0; n < static_cast<int>(m_calls.size()); ++n) {
          const Call& call = m_calls[static_cast<std::size_t>(n)];
          QDBusMessage m = QDBusMessage::createMethodCall(service, "/Form2", pel::dde::kInterface,
                                                          call.poke ? "Poke" : "Request");
          m << call.item;
          if (call.poke) m << call.data;
          auto* watcher = new QDBusPendingCallWatcher(c.asyncCall(m, pel::dde::kDefaultTimeoutMs));
          QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [&, n, watcher] {
            const QDBusMessage reply = watcher->reply();
            Answer a{n, reply.type() == QDBusMessage::ReplyMessage, reply.errorName(), {}};
            if (a.ok && !reply.arguments().isEmpty()) a.text = reply.arguments().first().toString();
            m_answers.push_back(std::move(a));
            m_last = Clock::now();
            watcher->deleteLater();
            if (m_answers.size() == m_calls.size()) loop.quit();
          });
        }
        QTimer::singleShot(kGuardMs, &loop, &QEventLoop::quit);
        loop.exec();
      }
    }
    QDBusConnection::disconnectFromBus(name);
  }

  QString m_address;
  int m_index;
  std::vector<Call> m_calls;
  std::latch& m_go;
  std::vector<Answer> m_answers;
  std::atomic<bool> m_connected{false};
  Clock::time_point m_last;
};

// Asks for the reply box with the link's client, one request after another,
// until told to stop; notes each one's result and when it began and ended.
class Prober : public QThread {
 public:
  struct Probe {
    Clock::time_point began;
    Clock::time_point ended;
    int error;  // 0: answered
  };
  explicit Prober(QString address) : m_address(std::move(address)) {}
  void stop() { m_stop = true; }
  bool begun() const { return m_answered > 0; }
  // Once the prober has ended.
  const std::vector<Probe>& probes() const { return m_probes; }

 private:
  void run() override {
    {
      QDBusConnection c = QDBusConnection::connectToBus(m_address, "load_prober");
      pel::dde::Client link(c);
      while (!m_stop) {
        Probe p{Clock::now(), {}, 0};
        pel::Status s = link.open("Pelhost|Form2", "text1");
        if (s) {
          pel::Result<QString> r = link.request();
          if (!r) s = r.error();
        }
        p.ended = Clock::now();
        p.error = s ? 0 : s.number();
        m_probes.push_back(p);
        ++m_answered;
      }
    }
    QDBusConnection::disconnectFromBus("load_prober");
  }

  QString m_address;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_answered{0};
  std::vector<Probe> m_probes;
};

// A client's hundred calls against the editor: nudge, a content or name
// command, the reply box, the command box, over and over.
std::vector<Call> editorCalls(int client) {
  std::vector<Call> calls;
  const QString command = client % 2 == 0 ? "?GetFileName" : "?GetActiveFormContents";
  for (int n = 0; n < kCallsPerClient; ++n) {
    switch (n % 4) {
      case 0: calls.push_back({true, "text2", "?"}); break;
      case 1: calls.push_back({true, "text2", command}); break;
      case 2: calls.push_back({false, "text1", {}}); break;
      default: calls.push_back({false, "TEXT2", {}}); break;
    }
  }
  return calls;
}

class Load : public ::testing::Test {
 protected:
  void SetUp() override {
    pel::test::coreApp();
    ASSERT_TRUE(bus.ok()) << bus.error();
    address = QString::fromStdString(bus.address());
    link = std::make_unique<pel::test::EditorLink>(bus.address());
    ASSERT_TRUE(link->connected());
  }
  void TearDown() override {
    editor.reset();
    link.reset();
  }

  // Runs the clients at once with these calls; they have all ended on return.
  std::vector<std::unique_ptr<LoadClient>> runClients(const std::function<std::vector<Call>(int)>& callsOf,
                                                      std::latch& go) {
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<LoadClient>(address, i, callsOf(i), go));
      clients.back()->start();
    }
    return clients;
  }

  pel::test::TempRoot root;
  pel::test::PrivateBus bus;
  QString address;
  std::unique_ptr<pel::test::EditorLink> link;
  std::unique_ptr<pel::test::Program> editor;
};

TEST_F(Load, FiftyClientsAtOnceTheEditorAnswersEveryCallInOrderAndStaysResponsive) {
  const std::string work = root.host("work");
  root.makeFolder(work);
  std::string text;
  for (int i = 1; text.size() < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
  std::ofstream(work + "/doc.txt", std::ios::binary) << text;
  const std::string caption = "Z:" + work + "/doc.txt";
  const QProcessEnvironment env =
      pel::test::ProgramEnv(root).bus(bus.address()).offscreen().uiScript(work + "/answers").uiLog(work + "/ui.log");
  std::ofstream(work + "/answers").flush();
  editor = std::make_unique<pel::test::Program>("pelhost.exe", QStringList{QString::fromStdString(caption)}, work,
                                                env);
  ASSERT_EQ(link->waitForFirstWindow(), caption);

  Prober prober(address);
  std::latch go(kClients + 1);
  auto clients = runClients(editorCalls, go);
  prober.start();
  while (!prober.begun()) QThread::msleep(5);  // the prober is at work
  const Clock::time_point loadBegan = Clock::now();
  go.arrive_and_wait();
  Clock::time_point loadEnded = loadBegan;
  for (auto& c : clients) {
    ASSERT_TRUE(c->wait(kGuardMs));
    loadEnded = std::max(loadEnded, c->lastAnswer());
  }
  prober.stop();
  ASSERT_TRUE(prober.wait(kGuardMs));

  const std::set<QString> replies = {QString::fromStdString(caption), QString::fromStdString(text)};
  const std::set<QString> commands = {"?", "?GetFileName", "?GetActiveFormContents"};
  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    const LoadClient& c = *clients[static_cast<std::size_t>(i)];
    ASSERT_TRUE(c.connected());
    const std::vector<Answer>& answers = c.answers();
    std::vector<int> order;
    for (const Answer& a : answers) order.push_back(a.call);
    std::vector<int> sent(kCallsPerClient);
    std::iota(sent.begin(), sent.end(), 0);
    EXPECT_EQ(order, sent) << "every call answered, in the order the client sent them";
    for (const Answer& a : answers) {
      ASSERT_TRUE(a.ok) << "call " << a.call << ": " << a.error.toStdString();
      if (a.call % 4 == 2) {
        EXPECT_TRUE(replies.count(a.text)) << "call " << a.call << ": the reply box holds a caption or a text";
      }
      if (a.call % 4 == 3) {
        EXPECT_TRUE(commands.count(a.text)) << "call " << a.call << ": the command box holds a command sent";
      }
    }
  }

  bool probedDuringTheLoad = false;
  for (const Prober::Probe& p : prober.probes()) {
    EXPECT_EQ(p.error, 0) << "a probe was not answered within the link time-out";
    if (p.ended >= loadBegan && p.began <= loadEnded) probedDuringTheLoad = true;
  }
  EXPECT_TRUE(probedDuringTheLoad) << "a probe was waiting while the load was being answered";

  EXPECT_TRUE(editor->running());
  EXPECT_EQ(link->command("?GetFileName"), caption) << "one window, as it was";
  EXPECT_EQ(link->command("?GetActiveFormContents"), text);
}

// The platform's server under the same load: the pokes of each client reach
// the item source in the order the client sent them, also when some handlers
// run a nested event loop, during which further calls wait until it returns.
class NotingItems : public pel::dde::ItemSource {
 public:
  std::optional<QString> requestItem(const QString&) override { return QString(); }
  bool pokeItem(const QString& item, const QString& data) override {
    const QStringList parts = data.split(' ');
    const int client = parts.value(0).toInt();
    const int n = parts.value(1).toInt();
    {
      std::lock_guard lock(m_mutex);
      m_seen[static_cast<std::size_t>(client)].push_back(n);
    }
    // Client 0's every tenth poke waits in a nested loop, as a modal box would.
    if (client == 0 && n % 10 == 5) {
      QEventLoop nested;
      QTimer::singleShot(3, &nested, &QEventLoop::quit);
      nested.exec();
    }
    return item == "text2";
  }
  std::vector<int> seen(int client) const {
    std::lock_guard lock(m_mutex);
    return m_seen[static_cast<std::size_t>(client)];
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::vector<int>> m_seen = std::vector<std::vector<int>>(kClients);
};

TEST_F(Load, FiftyClientsAtOnceTheServerDispatchesEachClientsPokesInItsOrder) {
  NotingItems items;
  pel::test::StandInEditorThread server(bus.address(), items);
  ASSERT_TRUE(server.ok());
  std::latch go(kClients + 1);
  auto clients = runClients(
      [](int client) {
        std::vector<Call> calls;
        for (int n = 0; n < kCallsPerClient; ++n) calls.push_back({true, "text2", QString("%1 %2").arg(client).arg(n)});
        return calls;
      },
      go);
  go.arrive_and_wait();
  for (auto& c : clients) ASSERT_TRUE(c->wait(kGuardMs));

  std::vector<int> sent(kCallsPerClient);
  std::iota(sent.begin(), sent.end(), 0);
  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    EXPECT_EQ(items.seen(i), sent) << "each poke dispatched once, in the order sent";
    for (const Answer& a : clients[static_cast<std::size_t>(i)]->answers()) {
      EXPECT_TRUE(a.ok) << "call " << a.call << ": " << a.error.toStdString();
    }
  }
}

}  // namespace
