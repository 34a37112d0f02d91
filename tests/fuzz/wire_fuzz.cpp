// The bus messages the link's client without Qt reads (dde/wire_reader.h,
// dde/wire_message.h), fed arbitrary bytes as the socket would give them:
// the reader never reads past what it was given, never hands out a message
// it did not check, and every text it hands out lies inside its message and
// is valid UTF-8 with no NUL. Whatever the bytes, the stream read in pieces
// of any size gives the same messages as read in one piece. A call the
// client makes reads back as what it was made of.
//
// The input's first byte chooses the size of the pieces the stream comes in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dde/wire_message.h"
#include "dde/wire_reader.h"

namespace {

namespace wire = pel::dde::wire;

void check(bool ok) {
  if (!ok) std::abort();
}

// UTF-8 as the bus takes it, checked byte by byte (no fast path).
bool strictUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b >= 0x01 && b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                        : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + std::size_t(n) > s.size()) return false;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + std::size_t(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += std::size_t(n);
  }
  return true;
}

bool inside(const wire::Message& m, std::string_view v) {
  const char* begin = m.bytes.get();
  return v.empty() || (v.data() >= begin && v.data() + v.size() <= begin + m.length);
}

// What a message says, to compare two readings of one stream.
std::string summary(const wire::Message& m) {
  std::string s;
  for (std::string_view v : {m.path, m.interface, m.member, m.errorName, m.destination, m.sender, m.signature}) {
    check(inside(m, v));
    check(strictUtf8(v));
    s.append(v).push_back('|');
  }
  s += std::to_string(m.type) + "|" + std::to_string(m.serial) + "|" + std::to_string(m.replySerial);
  check(m.bodyOffset % 8 == 0 && m.bodyOffset + m.bodyLength == m.length && m.length <= wire::kMaxMessageBytes);
  if (std::optional<std::string_view> t = wire::firstText(m)) {
    check(inside(m, *t) && strictUtf8(*t) && t->data()[t->size()] == '\0');
    s.append("|").append(*t);
  }
  if (std::optional<std::string_view> t = wire::onlyText(m)) {
    check(inside(m, *t) && strictUtf8(*t));
    check(t->data() + t->size() + 1 == m.bytes.get() + m.length);
  }
  if (std::optional<std::uint32_t> u = wire::firstUint32(m)) s += "|u" + std::to_string(*u);
  return s;
}

std::vector<std::string> readAll(std::string_view stream, std::size_t piece, wire::MessageReader::State& state) {
  wire::MessageReader reader;
  std::size_t at = 0;
  const wire::MessageReader::Source source = [&](char* into, std::size_t max) -> ssize_t {
    if (at == stream.size()) return 0;
    const std::size_t n = std::min({max, piece, stream.size() - at});
    std::memcpy(into, stream.data() + at, n);
    at += n;
    return static_cast<ssize_t>(n);
  };
  state = reader.readFrom(source);
  check(at <= stream.size());
  std::vector<std::string> out;
  while (std::optional<wire::Message> m = reader.take()) out.push_back(summary(*m));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0] % 37) + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  wire::MessageReader::State whole;
  wire::MessageReader::State pieces;
  const std::vector<std::string> a = readAll(stream, stream.size() + 1, whole);
  const std::vector<std::string> b = readAll(stream, piece, pieces);
  check(a == b && whole == pieces);
  check(whole != wire::MessageReader::State::Open);

  // The same bytes handed over at once, as after the authentication.
  wire::MessageReader fed;
  fed.feed(stream);
  std::vector<std::string> c;
  while (std::optional<wire::Message> m = fed.take()) c.push_back(summary(*m));
  check(c == a);

  // A call made of the input's texts reads back as made.
  const std::size_t cut = stream.size() / 2;
  const std::string_view first = stream.substr(0, cut);
  const std::string_view second = stream.substr(cut);
  if (std::optional<std::string> call =
          wire::encodeCall(7, {":1.42", "/Form2", "org.pelmora.dde.Topic", "Poke"}, {first, second})) {
    check(wire::isValidUtf8(first) && wire::isValidUtf8(second));
    std::shared_ptr<char[]> bytes(new char[call->size()]);
    std::memcpy(bytes.get(), call->data(), call->size());
    const wire::ParsedMessage parsed = wire::parseMessage(bytes, call->size());
    check(parsed.error.empty() && parsed.message.type == wire::MethodCall && parsed.message.signature == "ss");
    check(wire::firstText(parsed.message) == first);
  } else {
    check(!wire::isValidUtf8(first) || !wire::isValidUtf8(second));
  }
  check(wire::isValidUtf8(stream) == strictUtf8(stream));
  return 0;
}
