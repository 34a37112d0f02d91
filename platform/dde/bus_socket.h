#pragma once
// A connection to the session bus on its socket, spoken without libdbus for
// the link's client without Qt (plain_client.h): it connects to the bus's
// address, authenticates as this process's user (SASL EXTERNAL), says Hello,
// and then sends the calls it is given and reads the messages that come
// (wire_reader.h), neither of them ever waiting: the caller waits on fd().
//
// The authentication, the Hello and the first call go to the bus in one go,
// as the bus's protocol allows: the bus reads the lines up to BEGIN, then
// the messages in their order. A connection the bus refuses ends at the
// bus's answer (authError() says why), before any of its calls is answered.
//
//   Result<std::unique_ptr<BusSocket>> bus = BusSocket::open(address);
//   std::uint32_t serial = (*bus)->nextSerial();
//   (*bus)->send(*wire::encodeCall(serial, to, {"text1"}));
//   (*bus)->flush(); (*bus)->read();
//   while (std::optional<wire::Message> m = (*bus)->take()) ...
//
// Addresses: "unix:path=FILE", "unix:abstract=NAME" and "unix:runtime=yes"
// ($XDG_RUNTIME_DIR/bus), several separated by ";" (the first that answers
// is taken), values %-escaped as the bus writes them. With no address
// (DBUS_SESSION_BUS_ADDRESS unset), $XDG_RUNTIME_DIR/bus when it is there.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dde/wire_reader.h"
#include "rules/result.h"

namespace pel::dde {

// One socket a bus address names.
struct BusSocketAddress {
  bool abstract = false;
  std::string name;  // the file, or the abstract name
  bool operator==(const BusSocketAddress&) const = default;
};

// The sockets of a bus address, in its order; those of other transports
// (tcp, launchd ...) and malformed entries are left out.
std::vector<BusSocketAddress> socketsOfBusAddress(std::string_view address);

class BusSocket {
 public:
  // The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the runtime
  // folder's bus; empty when there is neither.
  static std::string sessionBusAddress();
  // Connected, with the authentication and Hello on their way; the error
  // (282) says why there is no connection.
  static Result<std::unique_ptr<BusSocket>> open(std::string_view address);

  ~BusSocket();
  BusSocket(const BusSocket&) = delete;
  BusSocket& operator=(const BusSocket&) = delete;

  std::uint32_t nextSerial();
  // Queues a whole message; flush() writes it.
  void send(std::string message);
  // Writes what is queued, as much as the socket takes now.
  void flush();
  bool hasToSend() const { return !m_out.empty(); }
  // Reads what has come, as much as there is now.
  void read();
  // The messages read whole, in their order; these remain after the
  // connection ended.
  std::optional<wire::Message> take() { return m_reader.take(); }
  bool connected() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  // Why the bus ended the connection before it was authenticated; empty
  // when it did not.
  const std::string& authError() const { return m_authError; }

 private:
  explicit BusSocket(int fd) : m_fd(fd) {}
  void end();
  // Reads the bus's answer to the authentication; false while it has not
  // come whole, or when it is a refusal (the connection then ends).
  bool readAuthAnswer();

  int m_fd;
  std::uint32_t m_serial = 0;
  std::deque<std::string> m_out;
  std::size_t m_written = 0;  // of m_out.front()
  wire::MessageReader m_reader;
  bool m_authenticated = false;
  std::string m_authLine;
  std::string m_authError;
};

}  // namespace pel::dde
