#pragma once
// How the names of the command link map to the session bus, in plain text
// (no Qt), for both of the link's clients and its server:
//
//   application A   ->  well-known bus name  org.pelmora.dde.A   (Pelhost)
//   topic T         ->  object path          /T                  (/Form2)
//   the operations  ->  interface            org.pelmora.dde.Topic
//   a client's link topic string is "A|T"    ("Pelhost|Form2")
//
// Application and topic are taken as they are written (the bus tells letter
// case apart); items are matched without regard to case by the item source.
// An application name is one element of a bus name (letters, digits, "_" and
// "-", not starting with a digit), a topic one element of an object path
// (letters, digits and "_").
//
// Also here: the link time-out a client starts with, which error answers
// mean that no answer came (286) rather than that the server said no (285),
// the largest text the link carries, and how a program tells the programs it
// starts which server asked for them.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel::dde {

inline constexpr char kServicePrefix[] = "org.pelmora.dde.";
inline constexpr char kInterface[] = "org.pelmora.dde.Topic";
// The error a topic answers for an item it does not have.
inline constexpr char kUnknownItemError[] = "org.pelmora.dde.Error.UnknownItem";
// The error a topic answers for a poke of an item that is read by request
// only: the poke changes nothing.
inline constexpr char kReadOnlyItemError[] = "org.pelmora.dde.Error.ReadOnlyItem";
// The default link time-out, the classic 50 tenths of a second.
inline constexpr int kDefaultTimeoutMs = 5000;

// The largest text, in bytes of UTF-8, that one poke or one request carries.
// The bus carries messages of up to 128 MiB; a text larger than this is
// refused with kTextTooLargeError by the server (and by the clients before
// they send), so that no message comes near the bus's own limit, which would
// cost the sender its connection.
inline constexpr long long kMaxTextBytes = 64LL * 1024 * 1024;
inline constexpr char kTextTooLargeError[] = "org.pelmora.dde.Error.TextTooLarge";
// The error of a call that finds too many calls already held for a handler
// still running (topic_object.h).
inline constexpr char kTooManyHeldError[] = "org.pelmora.dde.Error.TooManyHeld";
// A client whose time-out has passed withdraws its call (topic_object.h): a
// call still held is taken back and answered with kWithdrawnError, and never
// runs; the answer to the withdrawal says what became of the call.
inline constexpr char kWithdrawMethod[] = "Withdraw";
inline constexpr char kWithdrawnError[] = "org.pelmora.dde.Error.Withdrawn";
inline constexpr char kWithdrawnState[] = "withdrawn";
inline constexpr char kRunningState[] = "running";
inline constexpr char kNoCallState[] = "none";

inline bool isAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline bool isValidApplicationName(std::string_view application) {
  if (application.empty() || (application.front() >= '0' && application.front() <= '9')) return false;
  for (char c : application) {
    if (!isAsciiLetterOrDigit(c) && c != '_' && c != '-') return false;
  }
  // A bus name is at most 255 characters, the prefix included.
  return application.size() + sizeof(kServicePrefix) - 1 <= 255;
}

inline bool isValidTopicName(std::string_view topic) {
  if (topic.empty()) return false;
  for (char c : topic) {
    if (!isAsciiLetterOrDigit(c) && c != '_') return false;
  }
  return true;
}

// Where a link topic's application and topic are on the bus.
struct BusAddress {
  std::string service;  // org.pelmora.dde.Pelhost
  std::string path;     // /Form2
};

// "Pelhost|Form2" -> {org.pelmora.dde.Pelhost, /Form2}; nothing for any other
// form (no bar, more than one bar, an empty or invalid part).
inline std::optional<BusAddress> busAddressOf(std::string_view linkTopic) {
  const std::size_t bar = linkTopic.find('|');
  if (bar == std::string_view::npos || linkTopic.find('|', bar + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view application = linkTopic.substr(0, bar);
  const std::string_view topic = linkTopic.substr(bar + 1);
  if (!isValidApplicationName(application) || !isValidTopicName(topic)) return std::nullopt;
  return BusAddress{std::string(kServicePrefix) + std::string(application), "/" + std::string(topic)};
}

// The time-out a client starts with: PELMORA_LINK_TIMEOUT_MS when it is a
// positive integer, else 5000.
inline int defaultLinkTimeoutMs() {
  if (const char* v = std::getenv("PELMORA_LINK_TIMEOUT_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && ms > 0 && ms <= 0x7fffffff) return int(ms);
  }
  return kDefaultTimeoutMs;
}

// The number of an error answer to a poke or a request: the ones that mean
// no answer came (the time-out passed, the server had left or left meanwhile,
// our own bus went away) are 286; any other, the server's refusal, is 285.
inline int numberOfErrorAnswer(std::string_view errorName) {
  static constexpr std::string_view noAnswer[] = {
      "org.freedesktop.DBus.Error.NoReply",         // time-out, or the server left
      "org.freedesktop.DBus.Error.Timeout",
      "org.freedesktop.DBus.Error.TimedOut",
      "org.freedesktop.DBus.Error.ServiceUnknown",  // the server had left
      "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.Disconnected",    // our own bus went away
      "org.freedesktop.DBus.Error.NoServer",
      kWithdrawnError,                              // given up, taken back
  };
  for (std::string_view n : noAnswer) {
    if (errorName == n) return err::LinkTimeout;
  }
  return err::ForeignApplicationRefused;
}

// The errors a client meets when a switch of items reused the conversation
// and the server turns out to have left: 282, as the open would have said.
inline bool isServerGoneError(std::string_view errorName) {
  return errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         errorName == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

// The text of a refusal of a text over kMaxTextBytes.
inline std::string tooLargeMessage(long long bytes) {
  return "the text is " + std::to_string(bytes) + " bytes; the link carries at most " +
         std::to_string(kMaxTextBytes);
}

// Which server a program's link talks to. A server announces its own bus
// connection to the programs its process starts (they inherit the variable
// PELMORA_DDE_<application>, e.g. PELMORA_DDE_Pelhost=:1.42), so that the
// programs an editor starts talk to that editor, also while another one
// holds the application's name. A client that finds the variable talks to
// that connection only; without it, to whoever holds the application's name.
inline std::string announcementVariable(std::string_view application) {
  return "PELMORA_DDE_" + std::string(application);
}

// Whether a text is a unique connection name of the bus (":1.42").
inline bool isUniqueBusName(std::string_view name) {
  if (name.size() < 2 || name.size() > 255 || name.front() != ':') return false;
  for (char c : name.substr(1)) {
    if (!isAsciiLetterOrDigit(c) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The connection announced for an application in this process's
// environment; nothing when the variable is unset or holds no unique name.
inline std::optional<std::string> announcedServer(std::string_view application) {
  const char* v = std::getenv(announcementVariable(application).c_str());
  if (!v || !isUniqueBusName(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace pel::dde
