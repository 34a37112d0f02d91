#pragma once
// The client side of the command link for a program without Qt (save, the
// launchers): the same link as dde::Client, the same messages, spoken on
// the bus's socket by the link itself (bus_socket.h: no libdbus), so that a
// program that shows nothing loads neither Qt nor a display connection nor a
// bus library, and a text it fetches is read once, into one buffer, and kept
// there (requestHeld).
//
//   PlainClient link;
//   Status s = link.open("Pelhost|Form2", "text2");   // 282: nobody serves it
//   s = link.poke("?");
//   s = link.open("Pelhost|Form2", "text1");          // the same conversation
//   Result<std::string> reply = link.request();
//
// Errors are those of dde::Client (client.h): 282 at open() when the link
// topic is not "App|Topic", there is no session bus (or it refused this
// user, or did not answer within the time-out), no program holds the
// application's name or the one that holds it runs as another user (and,
// after a switch of items, at the next call when the application has left
// meanwhile); 285 when the server refused, or before anything is sent for a
// text over kMaxTextBytes; 286 when
// no answer came within the time-out or the server left without answering;
// 293 for a poke or a request with the link closed.
//
// While a call waits for its answer, the thread's event loop (app/
// event_loop.h) runs: timers tick, nested in the wait. Texts are UTF-8; a
// text sent ends at its first NUL (the bus carries no NUL in a text).
//
// The time-out is 5000 ms unless PELMORA_LINK_TIMEOUT_MS says otherwise;
// setTimeoutMs() overrides both for this client. When it passes, the client
// withdraws its call (topic_object.h) and waits up to the time-out once more
// for what became of it: a call the server still held is taken back and
// never runs (286); a call the server is handling has taken effect (286 all
// the same, unless the client waits while busy); a call whose answer crossed
// the withdrawal is answered as it was.
//
// waitWhileBusy() makes a patient client, for a program of our own that
// need not keep the suite's time-out: while the server answers the
// withdrawal, a call is never given up. One still held is sent again, one
// being handled is waited for to its end (the bus answers it with an error
// should the server leave meanwhile); `busy` runs each time the server is
// found so.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dde/held_text.h"
#include "dde/wire_message.h"
#include "rules/result.h"

namespace pel::dde {

class BusSocket;

class PlainClient {
 public:
  // On the session bus, connected at the first open().
  PlainClient();
  // On the bus at this address (tests use a private bus).
  explicit PlainClient(std::string busAddress);
  ~PlainClient();
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;

  // The time-out of each call; a value below 1 restores the default.
  void setTimeoutMs(int ms);
  void waitWhileBusy(std::function<void()> busy) { m_busy = std::move(busy); }
  int timeoutMs() const { return m_timeoutMs; }

  // Link mode 2: opens the conversation on `item` (closing any open one).
  Status open(std::string_view linkTopic, std::string_view item);
  // Link mode 0.
  void close() { m_open = false; }
  bool isOpen() const { return m_open; }

  // Sends `data` as the whole new text of the current item.
  Status poke(std::string_view data);
  // The current item's whole text.
  Result<std::string> request();
  // The same, kept in the message it came in (held_text.h): no copy.
  Result<HeldText> requestHeld();

 private:
  // Connects at the first need; the error says why it could not.
  Status connect();
  struct Answer;
  // Sends the call to `destination` (nothing: it could not be made) and
  // waits for its answer or error answer, or makes an error answer of its
  // own when none came (time-out, our bus gone). An answer counts only when
  // it comes from the connection called (an error answer also from the bus,
  // which answers for a connection gone). A call to the topic
  // (`withdrawable`) is withdrawn when the time-out passes.
  Answer call(std::optional<std::string> message, std::string_view destination, bool withdrawable = false);
  Error failedCall(const Answer& answer);
  // A call of the topic's interface on the peer, with texts as arguments.
  std::optional<std::string> newCall(const char* method, std::initializer_list<std::string_view> texts);
  Result<std::string> peerFor(std::string_view application, const std::string& service);

  std::string m_busAddress;
  std::unique_ptr<BusSocket> m_bus;
  int m_timeoutMs;
  std::function<void()> m_busy;
  bool m_open = false;
  std::string m_service;
  // The unique name of the connection this conversation talks to (see
  // client.h: it is checked and kept from the open on).
  std::string m_peer;
  std::string m_path;
  std::string m_item;
  // The application that answered this client's last call, if it did.
  std::string m_answered;
  // The serials of the calls waiting, innermost last (a tick inside a wait
  // may make a call of its own), and answers taken off the connection for a
  // call further out.
  std::vector<std::uint32_t> m_waiting;
  std::vector<wire::Message> m_arrived;
};

}  // namespace pel::dde
