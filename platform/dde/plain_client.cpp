#include "dde/plain_client.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

#include "os/event_loop.h"
#include "dde/link_names.h"
#include "dde/message_limits.h"

namespace pel::dde {
namespace {

using Clock = std::chrono::steady_clock;
using pel::EventLoop;

struct Unref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, Unref>;

// What came back for a call: the answer, or the name and message of the
// error answer (one of the bus's own when none came).
struct PlainClientAnswer {
  Message reply;
  std::string error;
  std::string detail;
};

// libdbus refuses a text that is not valid UTF-8; a broken sequence goes as
// U+FFFD, as the link's Qt side sends it.
std::string validText(std::string_view text) {
  std::string t(text.substr(0, text.find('\0')));
  if (dbus_validate_utf8(t.c_str(), nullptr)) return t;
  std::string out;
  std::size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length > 0 && i + length <= t.size()) {
      const std::string one = t.substr(i, length);
      if (dbus_validate_utf8(one.c_str(), nullptr)) {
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

bool appendTexts(DBusMessage* m, std::initializer_list<std::string_view> texts) {
  DBusMessageIter args;
  dbus_message_iter_init_append(m, &args);
  for (std::string_view text : texts) {
    const std::string t = validText(text);
    const char* p = t.c_str();
    if (!dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &p)) return false;
  }
  return true;
}

// The answer, or an error answer's name and message.
PlainClientAnswer answerOf(Message came) {
  PlainClientAnswer answer;
  if (dbus_message_get_type(came.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    answer.reply = std::move(came);
    return answer;
  }
  answer.error = dbus_message_get_error_name(came.get());
  const char* text = nullptr;
  if (dbus_message_get_args(came.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text) {
    answer.detail = text;
  }
  return answer;
}

int millisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, 0x7fffffff));
}

}  // namespace

struct PlainClient::Answer : PlainClientAnswer {};

PlainClient::PlainClient() : m_timeoutMs(defaultLinkTimeoutMs()) {}

PlainClient::PlainClient(std::string busAddress)
    : m_busAddress(std::move(busAddress)), m_timeoutMs(defaultLinkTimeoutMs()) {}

PlainClient::~PlainClient() {
  for (DBusMessage* m : m_arrived) dbus_message_unref(m);
  if (m_connection) {
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
  }
}

void PlainClient::setTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : defaultLinkTimeoutMs(); }

Status PlainClient::connect() {
  if (m_connection && dbus_connection_get_is_connected(m_connection)) return {};
  if (m_connection) {
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
    m_connection = nullptr;
    for (DBusMessage* m : m_arrived) dbus_message_unref(m);
    m_arrived.clear();
  }
  DBusError e;
  dbus_error_init(&e);
  DBusConnection* c = nullptr;
  if (m_busAddress.empty()) {
    c = dbus_bus_get_private(DBUS_BUS_SESSION, &e);
  } else if ((c = dbus_connection_open_private(m_busAddress.c_str(), &e)) && !dbus_bus_register(c, &e)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  if (!c) {
    Error error{err::NoForeignApplication, std::string("no session bus: ") + (e.message ? e.message : "")};
    dbus_error_free(&e);
    return error;
  }
  // A bus that goes away is an error of the call that meets it, not the end of
  // the program.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  allowReadAhead(c);
  m_connection = c;
  return {};
}

PlainClient::Answer PlainClient::call(DBusMessage* message, bool withdrawable) {
  Message sent(message);
  Answer answer;
  dbus_uint32_t serial = 0;
  if (!message || !dbus_connection_send(m_connection, message, &serial)) {
    answer.error = DBUS_ERROR_NO_MEMORY;
    answer.detail = "the call could not be made";
    return answer;
  }
  const auto timeOut = [this] { return Clock::now() + std::chrono::milliseconds(m_timeoutMs); };
  Clock::time_point deadline = timeOut();
  // The withdrawal sent once the time-out has passed, and whether the server
  // said it is handling the call (a patient client then waits to its end).
  dbus_uint32_t withdrawal = 0;
  bool handled = false;
  const auto noAnswer = [this](Answer& a) {
    a.error = DBUS_ERROR_NO_REPLY;
    a.detail = "no answer within " + std::to_string(m_timeoutMs) + " ms";
    return std::move(a);
  };
  const int fd = [this] {
    int socket = -1;
    return dbus_connection_get_socket(m_connection, &socket) ? socket : -1;
  }();
  // A call made by a tick inside this wait, on this client, may take this
  // call's answer off the connection: it is kept for this call then.
  m_waiting.push_back(serial);
  struct Done {
    std::vector<dbus_uint32_t>& waiting;
    ~Done() { waiting.pop_back(); }
  } done{m_waiting};
  for (;;) {
    // Writes what is queued and reads what has come, without waiting.
    dbus_connection_read_write(m_connection, 0);
    while (DBusMessage* in = dbus_connection_pop_message(m_connection)) {
      const int type = dbus_message_get_type(in);
      const dbus_uint32_t to = dbus_message_get_reply_serial(in);
      if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) && to != serial &&
          std::find(m_waiting.begin(), m_waiting.end(), to) != m_waiting.end()) {
        m_arrived.push_back(in);  // the answer of a call that waits further out
        continue;
      }
      Message came(in);
      const bool answered = type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR;
      if (answered && to == serial && m_busy && type == DBUS_MESSAGE_TYPE_ERROR &&
          dbus_message_is_error(came.get(), kWithdrawnError)) {
        // Held while the server is busy, and taken back: a patient client
        // sends it again and goes on waiting.
        m_busy();
        Message again(dbus_message_copy(sent.get()));
        if (!again || !dbus_connection_send(m_connection, again.get(), &serial)) return {answerOf(std::move(came))};
        m_waiting.back() = serial;
        withdrawal = 0;
        deadline = timeOut();
        continue;
      }
      if (answered && to == serial) return {answerOf(std::move(came))};
      if (answered && withdrawal != 0 && to == withdrawal) {
        // What became of the call: an answer that crossed the withdrawal
        // came before this one, and one taken back came as its error answer.
        const char* state = nullptr;
        handled = type == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                  dbus_message_get_args(came.get(), nullptr, DBUS_TYPE_STRING, &state, DBUS_TYPE_INVALID) && state &&
                  std::string_view(state) == kRunningState;
        if (!handled || !m_busy) return noAnswer(answer);
        m_busy();
        withdrawal = 0;
        continue;
      }
      // A signal of the bus (NameAcquired ...), or the late answer of a call
      // that has given up waiting: nothing of ours any more.
    }
    for (auto it = m_arrived.begin(); it != m_arrived.end(); ++it) {
      if (dbus_message_get_reply_serial(*it) == serial) {
        Message came(*it);
        m_arrived.erase(it);
        return {answerOf(std::move(came))};
      }
    }
    if (!dbus_connection_get_is_connected(m_connection) || fd < 0) {
      answer.error = DBUS_ERROR_DISCONNECTED;
      answer.detail = "the session bus went away";
      return answer;
    }
    // A patient client waits for a call being handled to its end.
    const int left = handled && m_busy ? -1 : millisecondsUntil(deadline);
    if (left == 0 && withdrawable && withdrawal == 0) {
      Message withdraw(newCall(kWithdrawMethod));
      if (withdraw && dbus_connection_send(m_connection, withdraw.get(), &withdrawal)) {
        deadline = timeOut();
        continue;
      }
    }
    if (left == 0) return noAnswer(answer);
    const int events = EventLoop::Readable | (dbus_connection_has_messages_to_send(m_connection) ? EventLoop::Writable : 0);
    EventLoop::current().waitFor(fd, events, left);
  }
}

DBusMessage* PlainClient::newCall(const char* method) {
  return dbus_message_new_method_call(m_peer.c_str(), m_path.c_str(), kInterface, method);
}

// A call of the bus itself with one text argument.
static DBusMessage* busCall(const char* method, std::string_view argument) {
  DBusMessage* m = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method);
  if (m && !appendTexts(m, {argument})) {
    dbus_message_unref(m);
    m = nullptr;
  }
  return m;
}

// The connection that serves `service` for this client, after checking that
// it runs as this process's user: the one announced by the program that
// started this one, else the owner of the name. Nothing is sent to it.
Result<std::string> PlainClient::peerFor(std::string_view application, const std::string& service) {
  std::string peer;
  if (std::optional<std::string> announced = announcedServer(application)) {
    peer = *announced;
  } else {
    Answer answer = call(busCall("GetNameOwner", service));
    const char* owner = nullptr;
    if (!answer.reply ||
        !dbus_message_get_args(answer.reply.get(), nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) || !owner) {
      return Error{err::NoForeignApplication, "no application " + service + " is running (" + answer.detail + ")"};
    }
    peer = owner;
  }
  Answer answer = call(busCall("GetConnectionUnixUser", peer));
  dbus_uint32_t uid = 0;
  if (!answer.reply || !dbus_message_get_args(answer.reply.get(), nullptr, DBUS_TYPE_UINT32, &uid, DBUS_TYPE_INVALID)) {
    return Error{err::NoForeignApplication,
                 "no application " + service + " is running as " + peer + " (" + answer.detail + ")"};
  }
  if (uid != geteuid()) {
    return Error{err::NoForeignApplication, "the program that serves " + service + " runs as another user (uid " +
                                                std::to_string(uid) + "); nothing is sent to it"};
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
  DBusMessage* message = newCall("Poke");
  if (message && !appendTexts(message, {m_item, text})) {
    dbus_message_unref(message);
    message = nullptr;
  }
  Answer answer = call(message, true);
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
  DBusMessage* message = newCall("Request");
  if (message && !appendTexts(message, {m_item})) {
    dbus_message_unref(message);
    message = nullptr;
  }
  Answer answer = call(message, true);
  if (!answer.reply) return failedCall(answer);
  m_answered = m_service;
  // The text is read where it lies in the message (libdbus gives a pointer
  // into the message's body), and the message is kept for as long as the
  // text is used.
  DBusMessageIter args;
  if (std::string_view(dbus_message_get_signature(answer.reply.get())) != "s" ||
      !dbus_message_iter_init(answer.reply.get(), &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING) {
    return Error{err::ForeignApplicationRefused, "the answer to a request was not one text"};
  }
  const char* text = nullptr;
  dbus_message_iter_get_basic(&args, &text);
  // The bus carries no NUL inside a text: its end is its first NUL.
  const std::size_t length = std::strlen(text);
  std::shared_ptr<const void> keep(answer.reply.release(), [](const void* m) {
    dbus_message_unref(static_cast<DBusMessage*>(const_cast<void*>(m)));
  });
  return HeldText(std::move(keep), std::string_view(text, length));
}

}  // namespace pel::dde
