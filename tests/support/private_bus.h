#pragma once
// A private session bus for one test: a dbus-daemon of its own, so that tests
// can run in parallel and never meet a real desktop's programs.
//
//   PrivateBus bus;                       // started, or bus.ok() is false
//   ... DBUS_SESSION_BUS_ADDRESS is bus.address() here ...
//
// The constructor sets DBUS_SESSION_BUS_ADDRESS for this process (child
// processes inherit it); the destructor ends the daemon and puts the variable
// back as it was.
//
// Qt keeps one session-bus connection per process, made at its first use and
// never remade: in-process tests therefore connect with a named connection,
// QDBusConnection::connectToBus(address, name), or start the bus before
// anything uses QDBusConnection::sessionBus().

#include <optional>
#include <string>
#include <sys/types.h>

namespace pel::test {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // False when the daemon could not be started (see error()).
  bool ok() const { return !m_address.empty(); }
  const std::string& error() const { return m_error; }
  const std::string& address() const { return m_address; }
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_address;
  std::string m_error;
  std::optional<std::string> m_savedAddress;
};

}  // namespace pel::test
