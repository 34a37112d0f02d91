// The link's client without Qt (dde/plain_client.h) against a bus socket of
// the test's own that answers as scripted: the calls it makes are the link's
// messages, answers in either byte order are read, an answer from another
// connection than the one called is not taken, error answers keep their
// numbers, and a bus that refuses, closes, breaks the protocol or never
// answers is 282 at open(), as no bus is.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "dde/plain_client.h"
#include "dde/wire_message.h"
#include "dde/wire_reader.h"
#include "wire_build.h"

namespace {

namespace wire = pel::dde::wire;
namespace err = pel::err;
using pel::test::Build;

// Runs PlainClient against a Unix socket served by a thread of the test, so that real bytes pass
// both ways. ScriptedBus takes an authentication answer and a Reply; serve() reads each call,
// records it under the mutex, and sends what the Reply returns. editorBehindTheBus() answers the
// three calls open() makes and leaves the rest to the test's own function. That function runs on
// the bus's thread, while calls() hands the test's thread a copy. Each test makes the bus before
// the client, which needs its address and is destroyed first.
constexpr char kPeer[] = ":1.9";

// What a scripted bus sees of a call.
struct Call {
  // Copies of the message's texts, so that a recorded call can be read after its message is gone.
  std::string member, destination, path, interface, signature;
  std::vector<std::string> texts;  // for signatures of texts only
};

// An answer of `from` to the call of serial `to`, in `order`: one text, one
// number, nothing, or an error with a text.
std::string answer(char order, std::uint32_t to, const std::string& from, std::optional<std::string> text,
                   std::optional<std::uint32_t> number = std::nullopt, const std::string& error = "") {
  Build b;
  b.order = order;
  // Any serial but 0 would do, as the parser refuses 0; a call of serial 3 is answered by a
  // message of serial 1003, so the two are not mixed up in a failure.
  b.serial = 1000 + to;
  b.type = error.empty() ? wire::MethodReturn : wire::ErrorReply;
  // Field 5 ties the answer to its call, 6 is the name Hello gave the client, and 7 is the sender,
  // which the test of a foreign connection varies.
  b.field(5, "u", std::to_string(to)).field(6, "s", ":1.2").field(7, "s", from);
  if (!error.empty()) b.field(4, "s", error);
  // A text wins over a number. With neither, both signature and body stay out, which is a sound
  // empty answer; a body without a signature would be malformed.
  if (text) {
    b.field(8, "g", "s");
    b.text(b.body, *text);
  } else if (number) {
    b.field(8, "g", "u");
    b.u32(b.body, *number);
  }
  return b.bytes();
}

// A bus on a socket of its own, in a thread: it takes one connection, reads
// the authentication up to BEGIN, answers it with `auth` (empty: it closes
// the connection; "mute": it never answers), and then answers each call
// with what `reply` gives.
class ScriptedBus {
 public:
  using Reply = std::function<std::string(const wire::Message& call, const Call& seen)>;

  // The socket listens before the thread starts, so a client can connect as soon as the
  // constructor returns. A step that fails returns early and leaves the thread unstarted, which
  // the destructor allows for.
  ScriptedBus(std::string auth, Reply reply) : m_auth(std::move(auth)), m_reply(std::move(reply)) {
    char folder[] = "/tmp/pel-scripted-bus-XXXXXX";
    if (!::mkdtemp(folder)) return;
    m_folder = folder;
    m_path = m_folder + "/bus";
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed first, so the path keeps a NUL at its end: strncpy copies at most one byte less than
    // the array holds.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, m_path.c_str(), sizeof a.sun_path - 1);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0) return;
    if (::pipe(m_stop) != 0) return;
    m_thread = std::thread([this] { serve(); });
  }
  ~ScriptedBus() {
    // The byte written here is never read, so the pipe stays readable and ends whatever wait
    // serve() is in or comes to next. The join comes before the descriptors are closed, as the
    // thread still polls them.
    if (m_thread.joinable()) {
      (void)!::write(m_stop[1], "x", 1);
      m_thread.join();
    }
    for (int fd : {m_listen, m_stop[0], m_stop[1]}) {
      if (fd >= 0) ::close(fd);
    }
    ::unlink(m_path.c_str());
    ::rmdir(m_folder.c_str());
  }
  std::string address() const { return "unix:path=" + m_path + ",guid=0123456789abcdef0123456789abcdef"; }
  std::vector<Call> calls() {
    // Returned by value under the lock, as the bus's thread may be adding a call at the same time.
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  // Waits for `fd` to be readable; false when the test ends first.
  bool readable(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    while (::poll(p, 2, -1) < 0 && errno == EINTR) {
    }
    // The stop pipe decides: if both are readable, the test is ending and `fd` is not served any
    // more.
    return (p[1].revents & POLLIN) == 0;
  }

  // Serves one connection and closes it on each way out. Since nothing is answered before BEGIN
  // has come, the client has to send its whole authentication without waiting for a reply.
  void serve() {
    if (!readable(m_listen)) return;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string in;
    char buffer[4096];
    // The whole input is searched each time, as BEGIN may be split between two reads.
    while (in.find("BEGIN\r\n") == std::string::npos) {
      if (!readable(fd)) return (void)::close(fd);
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return (void)::close(fd);
      in.append(buffer, static_cast<std::size_t>(n));
    }
    // Waiting on the stop pipe keeps the connection open and silent, so the client's own timeout
    // has to end its wait; closing here would test the row "closed at once" instead.
    if (m_auth == "mute") {
      readable(m_stop[0]);
      return (void)::close(fd);
    }
    if (m_auth.empty()) return (void)::close(fd);
    (void)!::send(fd, m_auth.data(), m_auth.size(), MSG_NOSIGNAL);
    // After a refusal no calls are served, but the connection stays open, so the client must act
    // on the refusal itself and not on a closed socket.
    if (m_auth.rfind("OK ", 0) != 0) {
      readable(m_stop[0]);
      return (void)::close(fd);
    }
    wire::MessageReader reader;
    // What follows the seven bytes of "BEGIN\r\n" may already be the first call, sent along with
    // the authentication. Dropping it would leave that call unanswered.
    reader.feed(std::string_view(in).substr(in.find("BEGIN\r\n") + 7));
    for (;;) {
      // Takes the calls already buffered before waiting for more: poll() would not report bytes
      // that have left the socket.
      while (std::optional<wire::Message> m = reader.take()) {
        Call seen{std::string(m->member), std::string(m->destination), std::string(m->path),
                  std::string(m->interface), std::string(m->signature), {}};
        if (std::optional<std::string_view> t = wire::firstText(*m)) seen.texts.emplace_back(*t);
        if (m->signature == "ss") {
          // The second text follows the first, aligned to four.
          const std::size_t after = m->bodyOffset + ((4 + seen.texts[0].size() + 1 + 3) & ~std::size_t(3));
          std::uint32_t length = 0;
          // Read in the host's byte order, so it holds for calls the client encodes in that order.
          std::memcpy(&length, m->bytes.get() + after, 4);
          seen.texts.emplace_back(m->bytes.get() + after + 4, length);
        }
        {
          // Recorded before the answer goes out, so a test that has its answer finds the call in
          // calls(). The lock is released before the Reply runs.
          std::lock_guard lock(m_mutex);
          m_calls.push_back(seen);
        }
        const std::string out = m_reply(*m, seen);
        if (!out.empty()) (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      }
      if (!readable(fd)) break;
      // Reading goes on until the socket has nothing more. Without MSG_DONTWAIT that last recv()
      // would block, out of reach of the stop pipe.
      if (reader.readFrom([fd](char* into, std::size_t max) { return ::recv(fd, into, max, MSG_DONTWAIT); }) !=
          wire::MessageReader::State::Open) {
        break;
      }
    }
    ::close(fd);
  }

  std::string m_auth;
  Reply m_reply;
  std::string m_folder;
  std::string m_path;
  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<Call> m_calls;
};

const std::string kOk = "OK 0123456789abcdef0123456789abcdef\r\n";

// A bus and an editor behind it (kPeer), the bus answering in `order`; the
// editor's answers are what `topic` gives.
ScriptedBus::Reply editorBehindTheBus(char order, std::function<std::string(const wire::Message&, const Call&)> topic) {
  // Captured by value, as the returned function is called long after this one has returned.
  return [order, topic](const wire::Message& m, const Call& c) -> std::string {
    if (c.member == "Hello") return answer(order, m.serial, wire::kBusName, std::string(":1.2"));
    if (c.member == "GetNameOwner") return answer(order, m.serial, wire::kBusName, std::string(kPeer));
    if (c.member == "GetConnectionUnixUser") {
      // The editor is said to run as the same user as the test.
      return answer(order, m.serial, wire::kBusName, std::nullopt, static_cast<std::uint32_t>(::geteuid()));
    }
    return topic(m, c);
  };
}

TEST(PlainClientOnTheWire, MakesTheLinksCallsAndReadsBothByteOrders) {
  for (char order : {'l', 'B'}) {
    SCOPED_TRACE(order);
    ScriptedBus bus(kOk, editorBehindTheBus(order, [order](const wire::Message& m, const Call& c) {
                      if (c.member == "Request") return answer(order, m.serial, kPeer, std::string("caf\xC3\xA9\r\n"));
                      return answer(order, m.serial, kPeer, std::nullopt);  // a poke's empty answer
                    }));
    pel::dde::PlainClient link(bus.address());
    // The second open() below changes only the item, and is expected to make no calls: five are
    // recorded in all, three for the first open(), then Poke and Request.
    ASSERT_TRUE(link.open("Pelhost|Form2", "text2").ok());
    ASSERT_TRUE(link.poke("?GetFileName").ok());
    ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
    pel::Result<pel::dde::HeldText> text = link.requestHeld();
    ASSERT_TRUE(text.ok()) << text.error().detail;
    EXPECT_EQ(text->view(), "caf\xC3\xA9\r\n");
    EXPECT_TRUE(text->inMessage());

    const std::vector<Call> calls = bus.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].member, "Hello");
    EXPECT_EQ(calls[1].member, "GetNameOwner");
    // The topic "Pelhost|Form2" is split: the part before the bar ends the bus name asked for
    // here, the part after it is the path "/Form2" below.
    EXPECT_EQ(calls[1].texts, std::vector<std::string>{"org.pelmora.dde.Pelhost"});
    EXPECT_EQ(calls[2].member, "GetConnectionUnixUser");
    EXPECT_EQ(calls[2].texts, std::vector<std::string>{kPeer});
    for (const Call& c : {calls[0], calls[1], calls[2]}) {
      EXPECT_EQ(c.destination, "org.freedesktop.DBus");
      EXPECT_EQ(c.path, "/org/freedesktop/DBus");
      EXPECT_EQ(c.interface, "org.freedesktop.DBus");
    }
    EXPECT_EQ(calls[3].member, "Poke");
    EXPECT_EQ(calls[3].signature, "ss");
    EXPECT_EQ(calls[3].texts, (std::vector<std::string>{"text2", "?GetFileName"}));
    EXPECT_EQ(calls[4].member, "Request");
    EXPECT_EQ(calls[4].signature, "s");
    EXPECT_EQ(calls[4].texts, std::vector<std::string>{"text1"});
    for (const Call& c : {calls[3], calls[4]}) {
      EXPECT_EQ(c.destination, kPeer) << "the connection open() checked";
      EXPECT_EQ(c.path, "/Form2");
      EXPECT_EQ(c.interface, "org.pelmora.dde.Topic");
    }
  }
}

TEST(PlainClientOnTheWire, ErrorAnswersKeepTheirNumbers) {
  const struct {
    const char* error;
    const char* from;
    int number;
  } rows[] = {
      {"org.pelmora.dde.Error.ReadOnlyItem", kPeer, err::ForeignApplicationRefused},
      {"org.pelmora.dde.Error.UnknownItem", kPeer, err::ForeignApplicationRefused},
      {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus", err::LinkTimeout},
      {"org.pelmora.dde.Error.Withdrawn", kPeer, err::LinkTimeout},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    // Taking `row` by reference holds, as the bus and its thread end within this turn of the loop.
    ScriptedBus bus(kOk, editorBehindTheBus('l', [&row](const wire::Message& m, const Call&) {
                      return answer('l', m.serial, row.from, std::string("why"), std::nullopt, row.error);
                    }));
    pel::dde::PlainClient link(bus.address());
    ASSERT_TRUE(link.open("Pelhost|Form2", "text9").ok());
    const pel::Status s = link.poke("x");
    EXPECT_EQ(s.number(), row.number) << s.error().detail;
    EXPECT_EQ(s.error().detail, std::string(row.error) + ": why");
  }
}

TEST(PlainClientOnTheWire, AnAnswerFromAnotherConnectionIsNotTaken) {
  ScriptedBus bus(kOk, editorBehindTheBus('l', [](const wire::Message& m, const Call& c) {
                    // Withdraw is answered by the right connection, while the request gets the
                    // right serial from the wrong sender, :1.66. So the sender alone makes the
                    // difference.
                    if (c.member == "Withdraw") return answer('l', m.serial, kPeer, std::string("none"));
                    return answer('l', m.serial, ":1.66", std::string("not the editor's"));
                  }));
  pel::dde::PlainClient link(bus.address());
  link.setTimeoutMs(300);
  ASSERT_TRUE(link.open("Pelhost|Form2", "text1").ok());
  pel::Result<std::string> text = link.request();
  EXPECT_EQ(text.number(), err::LinkTimeout) << "no answer of the editor came";
  const std::vector<Call> calls = bus.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().member, "Withdraw");
}

TEST(PlainClientOnTheWire, ABusThatDoesNotTakeTheClientIs282) {
  Build broken = Build::reply("x");
  broken.version = 2;
  const struct {
    const char* what;
    std::string auth;
    std::string after;  // what the bus sends after its answer to the authentication
  } rows[] = {
      {"refused", "REJECTED EXTERNAL\r\n", ""},
      {"closed at once", "", ""},
      {"never answers", "mute", ""},
      {"breaks the protocol", kOk, broken.bytes()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedBus bus(row.auth, [&row](const wire::Message&, const Call&) { return row.after; });
    pel::dde::PlainClient link(bus.address());
    // Needed for "never answers", where nothing but the timeout ends the wait.
    link.setTimeoutMs(300);
    const pel::Status s = link.open("Pelhost|Form2", "text1");
    EXPECT_EQ(s.number(), err::NoForeignApplication) << s.error().detail;
    EXPECT_FALSE(link.isOpen());
  }
  // Here connecting itself fails, as there is no socket at that path.
  pel::dde::PlainClient nowhere("unix:path=/nonexistent/pelmora-bus");
  const pel::Status s = nowhere.open("Pelhost|Form2", "text1");
  EXPECT_EQ(s.number(), err::NoForeignApplication);
  EXPECT_NE(s.error().detail.find("no session bus"), std::string::npos) << s.error().detail;
}

}  // namespace
