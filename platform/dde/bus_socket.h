#pragma once
// A connection to the session bus on its socket, spoken without libdbus for
// the link's client without Qt (plain_client.h): it connects to the bus's
// address, authenticates as this process's user (SASL EXTERNAL), says Hello,
// and then sends the calls it is given and reads the messages that come
// (wire_reader.h), neither of them ever waiting: the caller waits on fd().
//
//   Result<std::unique_ptr<BusSocket>> bus = BusSocket::open(address, 5000);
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
  // Connected, authenticated and said Hello within `timeoutMs`; the error
  // (282) says why not.
  static Result<std::unique_ptr<BusSocket>> open(std::string_view address, int timeoutMs);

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
  // This connection's unique name on the bus.
  const std::string& uniqueName() const { return m_uniqueName; }

 private:
  explicit BusSocket(int fd) : m_fd(fd) {}
  void end();

  int m_fd;
  std::uint32_t m_serial = 0;
  std::deque<std::string> m_out;
  std::size_t m_written = 0;  // of m_out.front()
  wire::MessageReader m_reader;
  std::string m_uniqueName;
};

}  // namespace pel::dde
