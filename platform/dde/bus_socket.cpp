#include "dde/bus_socket.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pel::dde {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An address value with its %xx escapes undone; nothing when one is broken.
std::optional<std::string> unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = hexValue(value[i + 1]);
    const int low = hexValue(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string runtimeBus() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  return std::string(runtime) + "/bus";
}

Error noBus(const std::string& why) { return Error{err::NoForeignApplication, "no session bus: " + why}; }

int connectTo(const BusSocketAddress& a) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A file's name ends with a NUL; an abstract name starts with one.
  const std::size_t room = sizeof addr.sun_path - 1;
  if (a.name.empty() || a.name.size() > room || a.name.find('\0') != std::string::npos) {
    errno = ENAMETOOLONG;
    return -1;
  }
  socklen_t length;
  if (a.abstract) {
    std::memcpy(addr.sun_path + 1, a.name.data(), a.name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + a.name.size());
  } else {
    std::memcpy(addr.sun_path, a.name.data(), a.name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + a.name.size() + 1);
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace

std::vector<BusSocketAddress> socketsOfBusAddress(std::string_view address) {
  std::vector<BusSocketAddress> out;
  while (!address.empty()) {
    const std::size_t semicolon = address.find(';');
    const std::string_view entry = address.substr(0, semicolon);
    address = semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix") continue;
    std::optional<BusSocketAddress> socket;
    bool broken = false;
    std::string_view keys = entry.substr(colon + 1);
    while (!keys.empty()) {
      const std::size_t comma = keys.find(',');
      const std::string_view pair = keys.substr(0, comma);
      keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        broken = true;
        break;
      }
      const std::string_view key = pair.substr(0, equals);
      const std::optional<std::string> value = unescaped(pair.substr(equals + 1));
      if (!value) {
        broken = true;
        break;
      }
      const bool names = key == "path" || key == "abstract" || key == "runtime";
      if (names && socket) {
        broken = true;  // two sockets in one entry
        break;
      }
      if (key == "path" || key == "abstract") {
        socket = BusSocketAddress{key == "abstract", *value};
      } else if (key == "runtime") {
        if (*value != "yes" || runtimeBus().empty()) {
          broken = true;
          break;
        }
        socket = BusSocketAddress{false, runtimeBus()};
      }
      // guid and other keys say nothing about where the socket is.
    }
    if (!broken && socket && !socket->name.empty()) out.push_back(std::move(*socket));
  }
  return out;
}

std::string BusSocket::sessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  const std::string runtime = runtimeBus();
  struct stat st{};
  if (!runtime.empty() && ::stat(runtime.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) {
    return "unix:path=" + runtime;
  }
  return {};
}

Result<std::unique_ptr<BusSocket>> BusSocket::open(std::string_view address) {
  if (address.empty()) return noBus("DBUS_SESSION_BUS_ADDRESS is not set");
  const std::vector<BusSocketAddress> sockets = socketsOfBusAddress(address);
  if (sockets.empty()) return noBus("no unix socket in the address \"" + std::string(address) + "\"");
  int fd = -1;
  std::string why;
  for (const BusSocketAddress& s : sockets) {
    fd = connectTo(s);
    if (fd >= 0) break;
    why = (s.abstract ? "@" : "") + s.name + ": " + std::strerror(errno);
  }
  if (fd < 0) return noBus(why);
  std::unique_ptr<BusSocket> bus(new BusSocket(fd));
  // The uid in hex of its decimal digits, as EXTERNAL has it.
  std::string hello("\0AUTH EXTERNAL ", 15);
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : std::to_string(::geteuid())) {
    hello += kHex[static_cast<unsigned char>(c) >> 4];
    hello += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  hello += "\r\nBEGIN\r\n";
  hello += *wire::encodeCall(bus->nextSerial(), {wire::kBusName, wire::kBusPath, wire::kBusInterface, "Hello"}, {});
  bus->send(std::move(hello));
  return bus;
}

bool BusSocket::readAuthAnswer() {
  for (;;) {
    char buffer[512];
    const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (got <= 0) {
      m_authError = "the bus closed the connection while authenticating";
      end();
      return false;
    }
    m_authLine.append(buffer, static_cast<std::size_t>(got));
    const std::size_t lineEnd = m_authLine.find("\r\n");
    if (lineEnd == std::string::npos) {
      if (m_authLine.size() <= 4096) continue;
      m_authError = "the bus's answer is no authentication line";
      end();
      return false;
    }
    if (m_authLine.compare(0, 3, "OK ") != 0) {
      m_authError = "the bus refused this user (" + m_authLine.substr(0, lineEnd) + ")";
      end();
      return false;
    }
    m_authenticated = true;
    // What came after the line is the start of the messages.
    const std::string rest = m_authLine.substr(lineEnd + 2);
    m_authLine.clear();
    if (m_reader.feed(rest) != wire::MessageReader::State::Open) end();
    return m_fd >= 0;
  }
}

BusSocket::~BusSocket() { end(); }

void BusSocket::end() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_out.clear();
  m_written = 0;
}

std::uint32_t BusSocket::nextSerial() {
  if (++m_serial == 0) m_serial = 1;
  return m_serial;
}

void BusSocket::send(std::string message) {
  if (m_fd >= 0) m_out.push_back(std::move(message));
}

void BusSocket::flush() {
  while (m_fd >= 0 && !m_out.empty()) {
    const std::string& front = m_out.front();
    const ssize_t n = ::send(m_fd, front.data() + m_written, front.size() - m_written, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      end();
      return;
    }
    m_written += static_cast<std::size_t>(n);
    if (m_written == front.size()) {
      m_out.pop_front();
      m_written = 0;
    }
  }
}

void BusSocket::read() {
  if (m_fd < 0 || (!m_authenticated && !readAuthAnswer())) return;
  const int fd = m_fd;
  const wire::MessageReader::State s =
      m_reader.readFrom([fd](char* into, std::size_t max) { return ::recv(fd, into, max, MSG_DONTWAIT); });
  if (s != wire::MessageReader::State::Open) end();
}

}  // namespace pel::dde
