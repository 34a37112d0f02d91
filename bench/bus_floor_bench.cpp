// The floor a bus message sets on a large request: the same Request of
// "Pelhost|Form2" that save makes, answered with the same message type
// (one string), through the same dbus-daemon, by ends that do as little as
// the wire allows.
//
//   bus_floor_bench serve-raw FILE       # answers every Request with FILE's bytes
//   bus_floor_bench serve-libdbus FILE   # the same through libdbus
//   bus_floor_bench fetch ITEM           # one Request, the reply read whole
//
// The raw ends speak the bus's wire format themselves on the socket: no
// library, nothing checked or copied that the wire does not need (the
// server writes its answer from the file's bytes as they are, the client
// reads the body into one buffer of its size). What is left is what the
// daemon and the kernel cost. bench/bus_floor.sh runs each pair of ends
// beside `cp`. FILE must be valid UTF-8 without NUL (the daemon checks
// both).

#include <dbus/dbus.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bus_floor_bench: %s\n", what);
  std::exit(1);
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read the file");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bus's socket, from DBUS_SESSION_BUS_ADDRESS (unix:path= or
// unix:abstract=), authenticated as this uid.
int connectToBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address) fail("no DBUS_SESSION_BUS_ADDRESS");
  std::string_view a(address);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  socklen_t length = 0;
  auto value = [&](std::string_view key) -> std::string {
    std::size_t at = a.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view rest = a.substr(at + key.size());
    return std::string(rest.substr(0, rest.find(',')));
  };
  if (std::string path = value("unix:path="); !path.empty()) {
    std::memcpy(sa.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else if (std::string name = value("unix:abstract="); !name.empty()) {
    std::memcpy(sa.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  } else {
    fail("the bus address is not a unix socket");
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), length) != 0) fail("cannot connect to the bus");
  std::string uid = std::to_string(::geteuid());
  std::string hex;
  for (char c : uid) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
  if (::write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) fail("cannot write");
  char answer[512];
  ssize_t n = ::read(fd, answer, sizeof answer);
  if (n < 2 || std::strncmp(answer, "OK", 2) != 0) fail("the bus refused the authentication");
  if (::write(fd, "BEGIN\r\n", 7) != 7) fail("cannot write");
  return fd;
}

// One message in little-endian wire format: the header is built here, the
// body is given as it lies.
class Header {
 public:
  Header(std::uint8_t type, std::uint32_t serial) {
    m_bytes = {'l', static_cast<char>(type), 0, 1};
    u32(0);  // body length, set by finish()
    u32(serial);
    u32(0);  // length of the field array
  }
  void stringField(std::uint8_t code, char signature, std::string_view value) {
    beginField(code, signature);
    u32(static_cast<std::uint32_t>(value.size()));
    m_bytes.append(value);
    m_bytes.push_back('\0');
  }
  void signatureField(std::string_view signature) {
    beginField(8, 'g');
    m_bytes.push_back(static_cast<char>(signature.size()));
    m_bytes.append(signature);
    m_bytes.push_back('\0');
  }
  void u32Field(std::uint8_t code, std::uint32_t value) {
    beginField(code, 'u');
    u32(value);
  }
  std::string finish(std::uint32_t bodyLength) {
    const std::uint32_t fields = static_cast<std::uint32_t>(m_bytes.size() - 16);
    std::memcpy(&m_bytes[4], &bodyLength, 4);
    std::memcpy(&m_bytes[12], &fields, 4);
    pad(8);
    return m_bytes;
  }

 private:
  void pad(std::size_t to) {
    while (m_bytes.size() % to) m_bytes.push_back('\0');
  }
  void u32(std::uint32_t v) {
    pad(4);
    m_bytes.append(reinterpret_cast<const char*>(&v), 4);
  }
  void beginField(std::uint8_t code, char signature) {
    pad(8);
    m_bytes.push_back(static_cast<char>(code));
    m_bytes.push_back(1);
    m_bytes.push_back(signature);
    m_bytes.push_back('\0');
  }
  std::string m_bytes;
};

// A body of one string: its length, its bytes, NUL. The bytes stay where they are.
struct StringBody {
  explicit StringBody(std::string_view text) : text(text), length(static_cast<std::uint32_t>(text.size())) {}
  std::string_view text;
  std::uint32_t length;
  std::uint32_t size() const { return 4 + length + 1; }
};

void writeAll(int fd, std::string_view header, const StringBody* body) {
  static const char nul = '\0';
  iovec parts[4] = {{const_cast<char*>(header.data()), header.size()}, {}, {}, {}};
  int count = 1;
  if (body) {
    parts[1] = {const_cast<std::uint32_t*>(&body->length), 4};
    parts[2] = {const_cast<char*>(body->text.data()), body->text.size()};
    parts[3] = {const_cast<char*>(&nul), 1};
    count = 4;
  }
  int first = 0;
  while (first < count) {
    ssize_t n = ::writev(fd, parts + first, count - first);
    if (n < 0) fail("cannot write to the bus");
    while (first < count && static_cast<std::size_t>(n) >= parts[first].iov_len) {
      n -= static_cast<ssize_t>(parts[first].iov_len);
      ++first;
    }
    if (first < count) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + n;
      parts[first].iov_len -= static_cast<std::size_t>(n);
    }
  }
}

void readAll(int fd, char* to, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::read(fd, to, size);
    if (n <= 0) fail("the bus closed the connection");
    to += n;
    size -= static_cast<std::size_t>(n);
  }
}

// One message read whole: its type, serial, header fields of interest, body.
struct Message {
  std::uint8_t type = 0;
  std::uint32_t serial = 0;
  std::uint32_t replySerial = 0;
  std::string sender;
  std::string member;
  std::vector<char> body;
};

Message readMessage(int fd) {
  char fixed[16];
  readAll(fd, fixed, sizeof fixed);
  if (fixed[0] != 'l') fail("a big-endian message");
  Message m;
  m.type = static_cast<std::uint8_t>(fixed[1]);
  std::uint32_t bodyLength;
  std::uint32_t fieldsLength;
  std::memcpy(&bodyLength, fixed + 4, 4);
  std::memcpy(&m.serial, fixed + 8, 4);
  std::memcpy(&fieldsLength, fixed + 12, 4);
  std::vector<char> fields((fieldsLength + 7) / 8 * 8);
  readAll(fd, fields.data(), fields.size());
  for (std::size_t at = 0; at + 4 <= fieldsLength;) {
    const std::uint8_t code = static_cast<std::uint8_t>(fields[at]);
    const std::uint8_t sigLength = static_cast<std::uint8_t>(fields[at + 1]);
    const char signature = fields[at + 2];
    at += 3 + sigLength;  // code, signature length, signature, its NUL
    if (signature == 's' || signature == 'o') {
      at = (at + 3) / 4 * 4;
      std::uint32_t length;
      std::memcpy(&length, &fields[at], 4);
      std::string value(&fields[at + 4], length);
      if (code == 7) m.sender = value;
      if (code == 3) m.member = value;
      at += 4 + length + 1;
    } else if (signature == 'u') {
      at = (at + 3) / 4 * 4;
      if (code == 5) std::memcpy(&m.replySerial, &fields[at], 4);
      at += 4;
    } else if (signature == 'g') {
      at += 1 + static_cast<std::uint8_t>(fields[at]) + 1;
    } else {
      fail("an unexpected header field");
    }
    at = (at + 7) / 8 * 8;
  }
  m.body.resize(bodyLength);
  readAll(fd, m.body.data(), bodyLength);
  return m;
}

constexpr std::string_view kBus = "org.freedesktop.DBus";

std::uint32_t callBus(int fd, std::uint32_t serial, std::string_view member, const StringBody* arg,
                      std::string_view signature, std::string_view extra = {}) {
  Header h(1, serial);
  h.stringField(1, 'o', "/org/freedesktop/DBus");
  h.stringField(6, 's', kBus);
  h.stringField(2, 's', kBus);
  h.stringField(3, 's', member);
  if (!signature.empty()) h.signatureField(signature);
  std::string body;
  if (arg) {
    body.append(reinterpret_cast<const char*>(&arg->length), 4);
    body.append(arg->text);
    body.push_back('\0');
    body.append(extra);
  }
  writeAll(fd, h.finish(static_cast<std::uint32_t>(body.size())), nullptr);
  if (::write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) fail("cannot write");
  for (;;) {
    Message m = readMessage(fd);
    if (m.replySerial == serial) {
      if (m.type != 2) fail("the bus refused a call");
      return serial + 1;
    }
  }
}

int serveRaw(const std::string& text) {
  int fd = connectToBus();
  std::uint32_t serial = callBus(fd, 1, "Hello", nullptr, "");
  StringBody name("org.pelmora.dde.Pelhost");
  const std::uint32_t flags = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
  // The string's NUL is followed by padding to 4 bytes, then the flags.
  std::string extra(static_cast<std::size_t>((4 - (4 + name.length + 1) % 4) % 4), '\0');
  extra.append(reinterpret_cast<const char*>(&flags), 4);
  serial = callBus(fd, serial, "RequestName", &name, "su", extra);
  const StringBody answer(text);
  for (;;) {
    Message call = readMessage(fd);
    if (call.type != 1) continue;
    Header h(2, serial++);
    h.u32Field(5, call.serial);
    h.stringField(6, 's', call.sender);
    const bool request = call.member == "Request";
    if (request) h.signatureField("s");
    writeAll(fd, h.finish(request ? answer.size() : 0), request ? &answer : nullptr);
  }
}

int serveLibdbus(const std::string& text) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (!c) fail("no bus");
  dbus_connection_set_max_received_size(c, 512L * 1024 * 1024);
  if (dbus_bus_request_name(c, "org.pelmora.dde.Pelhost", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    fail("the name is taken");
  }
  while (dbus_connection_read_write_dispatch(c, -1)) {
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
      if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
        DBusMessage* r = dbus_message_new_method_return(m);
        if (dbus_message_has_member(m, "Request")) {
          const char* p = text.c_str();
          dbus_message_append_args(r, DBUS_TYPE_STRING, &p, DBUS_TYPE_INVALID);
        }
        dbus_connection_send(c, r, nullptr);
        dbus_message_unref(r);
      }
      dbus_message_unref(m);
    }
  }
  return 0;
}

int fetch(const char* item) {
  int fd = connectToBus();
  callBus(fd, 1, "Hello", nullptr, "");
  Header h(1, 2);
  h.stringField(1, 'o', "/Form2");
  h.stringField(6, 's', "org.pelmora.dde.Pelhost");
  h.stringField(2, 's', "org.pelmora.dde.Topic");
  h.stringField(3, 's', "Request");
  h.signatureField("s");
  const StringBody arg(item);
  writeAll(fd, h.finish(arg.size()), &arg);
  for (;;) {
    Message m = readMessage(fd);
    if (m.replySerial != 2) continue;
    if (m.type != 2 || m.body.size() < 5) fail("the request was refused");
    std::uint32_t length;
    std::memcpy(&length, m.body.data(), 4);
    return length > 0 ? 0 : 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "serve-raw") == 0) return serveRaw(readFile(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "serve-libdbus") == 0) return serveLibdbus(readFile(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "fetch") == 0) return fetch(argv[2]);
  std::fprintf(stderr, "usage: bus_floor_bench serve-raw FILE | serve-libdbus FILE | fetch ITEM\n");
  return 2;
}
