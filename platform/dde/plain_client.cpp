#include "dde/plain_client.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <unistd.h>

#include "os/event_loop.h"
#include "dde/bus_socket.h"
#include "dde/link_names.h"

namespace pel::dde {
namespace {

using Clock = std::chrono::steady_clock;
using pel::EventLoop;

// The bus's own errors this client makes when no answer came.
constexpr char kNoMemoryError[] = "org.freedesktop.DBus.Error.NoMemory";
constexpr char kNoReplyError[] = "org.freedesktop.DBus.Error.NoReply";
constexpr char kDisconnectedError[] = "org.freedesktop.DBus.Error.Disconnected";

// What came back for a call: the answer, or the name and message of the
// error answer (one of the bus's own when none came).
struct PlainClientAnswer {
  std::optional<wire::Message> reply;
  std::string error;
  std::string detail;
};

// The bus takes no text that is not valid UTF-8; a broken sequence goes as
// U+FFFD, as the link's Qt side sends it.
std::string validText(std::string_view text) {
  std::string t(text.substr(0, text.find('\0')));
  if (wire::isValidUtf8(t)) return t;
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length > 0 && i + length <= t.size()) {
      const std::string_view one = std::string_view(t).substr(i, length);
      if (wire::isValidUtf8(one)) {
        out += one;
        i += length;
        continue;
      }
    }
    out += "\xEF\xBF\xBD";
    ++i;
  }
  return out;
}

bool isAnswer(const wire::Message& m) { return m.type == wire::MethodReturn || m.type == wire::ErrorReply; }

// Whether an answer comes from where the call went: the connection called,
// or, for an error answer, the bus speaking for it.
bool comesFrom(const wire::Message& m, std::string_view destination) {
  return m.sender == destination || (m.type == wire::ErrorReply && m.sender == wire::kBusName);
}

// The answer, or an error answer's name and message.
PlainClientAnswer answerOf(wire::Message came) {
  PlainClientAnswer answer;
  if (came.type == wire::MethodReturn) {
    answer.reply = std::move(came);
    return answer;
  }
  answer.error = std::string(came.errorName);
  if (std::optional<std::string_view> text = wire::firstText(came)) answer.detail = std::string(*text);
  return answer;
}

int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 0x7fffffff));
}

// A call of the bus itself with one text argument.
std::optional<std::string> busCall(std::uint32_t serial, const char* method, std::string_view argument) {
  return wire::encodeCall(serial, {wire::kBusName, wire::kBusPath, wire::kBusInterface, method},
                          {validText(argument)});
}

}  // namespace

struct PlainClient::Answer : PlainClientAnswer {};

PlainClient::PlainClient() : m_timeoutMs(defaultLinkTimeoutMs()) {}

PlainClient::PlainClient(std::string busAddress)
    : m_busAddress(std::move(busAddress)), m_timeoutMs(defaultLinkTimeoutMs()) {}

PlainClient::~PlainClient() = default;

void PlainClient::setTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : defaultLinkTimeoutMs(); }

Status PlainClient::connect() {
  if (m_bus && m_bus->connected()) return {};
  m_bus.reset();
  m_arrived.clear();
  const std::string address = m_busAddress.empty() ? BusSocket::sessionBusAddress() : m_busAddress;
  Result<std::unique_ptr<BusSocket>> bus = BusSocket::open(address);
  if (!bus) return bus.error();
  m_bus = std::move(*bus);
  return {};
}

PlainClient::Answer PlainClient::call(std::optional<std::string> message, std::string_view destination,
                                      bool withdrawable) {
  Answer answer;
  if (!message) {
    answer.error = kNoMemoryError;
    answer.detail = "the call could not be made";
    return answer;
  }
  if (!m_bus || !m_bus->connected()) {
    answer.error = kDisconnectedError;
    answer.detail = "the session bus went away";
    return answer;
  }
  std::uint32_t serial = m_bus->nextSerial();
  wire::setSerial(*message, serial);
  // A patient client may send the call again; it keeps it for that.
  std::string again = m_busy && withdrawable ? *message : std::string();
  m_bus->send(std::move(*message));
  const auto timeOut = [this] { return Clock::now() + std::chrono::milliseconds(m_timeoutMs); };
  Clock::time_point deadline = timeOut();
  // The withdrawal sent once the time-out has passed, and whether the server
  // said it is handling the call (a patient client then waits to its end).
  std::uint32_t withdrawal = 0;
  bool handled = false;
  const auto noAnswer = [this](Answer& a) {
    a.error = kNoReplyError;
    a.detail = "no answer within " + std::to_string(m_timeoutMs) + " ms";
    return std::move(a);
  };
  // A call made by a tick inside this wait, on this client, may take this
  // call's answer off the connection: it is kept for this call then.
  m_waiting.push_back(serial);
  struct Done {
    std::vector<std::uint32_t>& waiting;
    ~Done() { waiting.pop_back(); }
  } done{m_waiting};
  for (;;) {
    // Writes what is queued and reads what has come, without waiting.
    m_bus->flush();
    m_bus->read();
    while (std::optional<wire::Message> in = m_bus->take()) {
      const std::uint32_t to = in->replySerial;
      const bool answered = isAnswer(*in);
      if (answered && to != serial && std::find(m_waiting.begin(), m_waiting.end(), to) != m_waiting.end()) {
        m_arrived.push_back(std::move(*in));  // the answer of a call that waits further out
        continue;
      }
      if (answered && to == serial && comesFrom(*in, destination)) {
        if (m_busy && in->type == wire::ErrorReply && in->errorName == kWithdrawnError && !again.empty()) {
          // Held while the server is busy, and taken back: a patient client
          // sends it again and goes on waiting.
          m_busy();
          if (!m_bus->connected()) return {answerOf(std::move(*in))};
          serial = m_bus->nextSerial();
          std::string copy = again;
          wire::setSerial(copy, serial);
          m_bus->send(std::move(copy));
          m_waiting.back() = serial;
          withdrawal = 0;
          deadline = timeOut();
          continue;
        }
        return {answerOf(std::move(*in))};
      }
      if (answered && withdrawal != 0 && to == withdrawal && comesFrom(*in, m_peer)) {
        // What became of the call: an answer that crossed the withdrawal
        // came before this one, and one taken back came as its error answer.
        const std::optional<std::string_view> state =
            in->type == wire::MethodReturn ? wire::firstText(*in) : std::nullopt;
        handled = state && *state == kRunningState;
        if (!handled || !m_busy) return noAnswer(answer);
        m_busy();
        withdrawal = 0;
        continue;
      }
      // A signal of the bus (NameAcquired ...), the late answer of a call
      // that has given up waiting, or an answer from elsewhere than the
      // connection called: nothing of ours.
    }
    for (auto it = m_arrived.begin(); it != m_arrived.end(); ++it) {
      if (it->replySerial == serial && comesFrom(*it, destination)) {
        wire::Message came = std::move(*it);
        m_arrived.erase(it);
        return {answerOf(std::move(came))};
      }
    }
    if (!m_bus->connected()) {
      answer.error = kDisconnectedError;
      answer.detail = "the session bus went away";
      return answer;
    }
    // A patient client waits for a call being handled to its end.
    const int left = handled && m_busy ? -1 : millisecondsUntil(deadline);
    if (left == 0 && withdrawable && withdrawal == 0) {
      if (std::optional<std::string> withdraw = newCall(kWithdrawMethod, {})) {
        withdrawal = m_bus->nextSerial();
        wire::setSerial(*withdraw, withdrawal);
        m_bus->send(std::move(*withdraw));
        deadline = timeOut();
        continue;
      }
    }
    if (left == 0) return noAnswer(answer);
    const int events = EventLoop::Readable | (m_bus->hasToSend() ? EventLoop::Writable : 0);
    EventLoop::current().waitFor(m_bus->fd(), events, left);
  }
}

std::optional<std::string> PlainClient::newCall(const char* method, std::initializer_list<std::string_view> texts) {
  // The serial is set when the call is sent.
  return wire::encodeCall(1, {m_peer, m_path, kInterface, method}, texts);
}

// The connection that serves `service` for this client, after checking that
// it runs as this process's user: the one announced by the program that
// started this one, else the owner of the name. Nothing is sent to it.
Result<std::string> PlainClient::peerFor(std::string_view application, const std::string& service) {
  std::string peer;
  if (std::optional<std::string> announced = announcedServer(application)) {
    peer = *announced;
  } else {
    Answer answer = call(busCall(1, "GetNameOwner", service), wire::kBusName);
    const std::optional<std::string_view> owner = answer.reply ? wire::firstText(*answer.reply) : std::nullopt;
    if (!owner) {
      return Error{err::NoForeignApplication, "no application " + service + " is running (" + answer.detail + ")"};
    }
    peer = std::string(*owner);
  }
  Answer answer = call(busCall(1, "GetConnectionUnixUser", peer), wire::kBusName);
  const std::optional<std::uint32_t> uid = answer.reply ? wire::firstUint32(*answer.reply) : std::nullopt;
  if (!uid) {
    return Error{err::NoForeignApplication,
                 "no application " + service + " is running as " + peer + " (" + answer.detail + ")"};
  }
  if (*uid != geteuid()) {
    return Error{err::NoForeignApplication, "the program that serves " + service + " runs as another user (uid " +
                                                std::to_string(*uid) + "); nothing is sent to it"};
  }
  return peer;
}

Status PlainClient::open(std::string_view linkTopic, std::string_view item) {
  close();
  std::optional<BusAddress> names = busAddressOf(linkTopic);
  if (!names) {
    return Error{err::NoForeignApplication,
                 "\"" + std::string(linkTopic) + "\" is not a link topic of the form Application|Topic"};
  }
  if (Status s = connect(); !s) return s;
  // Switching items within one conversation (close, then open the same
  // application again) does not ask the bus once more: the application
  // answered the last call, and the conversation stays with the connection
  // that answered it. Should that have ended meanwhile, the next call finds
  // no one and says 282, as this open would have.
  if (names->service != m_answered) {
    const std::string_view application = linkTopic.substr(0, linkTopic.find('|'));
    Result<std::string> peer = peerFor(application, names->service);
    // The first calls went with the authentication: a bus that refused it
    // says so.
    if (!m_bus->authError().empty()) return Error{err::NoForeignApplication, "no session bus: " + m_bus->authError()};
    if (!peer) return peer.error();
    m_peer = std::move(*peer);
  }
  m_service = std::move(names->service);
  m_path = std::move(names->path);
  m_item = std::string(item);
  m_open = true;
  return {};
}

Error PlainClient::failedCall(const Answer& answer) {
  const bool unchecked = m_answered == m_service;
  m_answered.clear();
  if (unchecked && isServerGoneError(answer.error)) {
    return Error{err::NoForeignApplication, "no application " + m_service + " is running any more"};
  }
  return Error{numberOfErrorAnswer(answer.error), answer.error + ": " + answer.detail};
}

Status PlainClient::poke(std::string_view data) {
  if (!m_open) return Error{err::NoChannelOpen, "poke with the link closed"};
  const std::string text = validText(data);
  if (static_cast<long long>(text.size()) > kMaxTextBytes) {
    return Error{err::ForeignApplicationRefused, tooLargeMessage(static_cast<long long>(text.size()))};
  }
  Answer answer = call(newCall("Poke", {validText(m_item), text}), m_peer, true);
  if (!answer.reply) return failedCall(answer);
  m_answered = m_service;
  return {};
}

Result<std::string> PlainClient::request() {
  Result<HeldText> held = requestHeld();
  if (!held) return held.error();
  return std::string(held->view());
}

Result<HeldText> PlainClient::requestHeld() {
  if (!m_open) return Error{err::NoChannelOpen, "request with the link closed"};
  Answer answer = call(newCall("Request", {validText(m_item)}), m_peer, true);
  if (!answer.reply) return failedCall(answer);
  m_answered = m_service;
  // The text is read where it lies in the message, and the message is kept
  // for as long as the text is used.
  const std::optional<std::string_view> text = wire::onlyText(*answer.reply);
  if (!text) return Error{err::ForeignApplicationRefused, "the answer to a request was not one text"};
  std::shared_ptr<const void> keep(answer.reply->bytes, answer.reply->bytes.get());
  return HeldText(std::move(keep), *text);
}

}  // namespace pel::dde
