/*
 * Turns method calls into the bytes of the session bus, and bytes read from it into checked
 * messages. encodeCall vets the names and texts before Writer lays them out, then fills in the two
 * lengths it could not know at the start. The other way, messageLength sizes a message from its
 * fixed header and parseMessage walks the header fields. The body stays unread until firstText,
 * onlyText or firstUint32 asks for it. Alignment counts from the message's first byte, so a Reader
 * for the fields or the body is given the message's start and a position.
 */
#include "dde/wire_message.h"

#include <cstring>

namespace pel::dde::wire {
namespace {

enum HeaderField : std::uint8_t {
  FieldPath = 1,
  FieldInterface = 2,
  FieldMember = 3,
  FieldErrorName = 4,
  FieldReplySerial = 5,
  FieldDestination = 6,
  FieldSender = 7,
  FieldSignature = 8,
  FieldUnixFds = 9,
};

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Dot-separated elements, at least two, of name characters (and `extra`),
// none empty, none starting with a digit unless `digitFirst`.
bool isDottedName(std::string_view name, bool hyphen, bool digitFirst) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  int elements = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    const std::string_view element = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty element covers a leading, doubled or trailing dot: for "a." the second round starts
    // at the end of the name and finds nothing. With digitFirst set, the "1.42" of ":1.42" passes
    // as two elements.
    if (element.empty() || (!digitFirst && isDigit(element.front()))) return false;
    for (char c : element) {
      if (!isNameChar(c) && !(hyphen && c == '-')) return false;
    }
    ++elements;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return elements >= 2;
}

bool isValidInterfaceName(std::string_view name) { return isDottedName(name, false, false); }

bool isValidMemberName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || isDigit(name.front())) return false;
  for (char c : name) {
    if (!isNameChar(c)) return false;
  }
  return true;
}

bool isValidObjectPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  // Starts true because the leading slash is already taken off, so "//a" fails on its second
  // character. The loop itself would let "/a/" through, hence the test of the last character
  // above.
  bool previousSlash = true;
  for (char c : path.substr(1)) {
    if (c == '/') {
      if (previousSlash) return false;
      previousSlash = true;
    } else if (isNameChar(c)) {
      previousSlash = false;
    } else {
      return false;
    }
  }
  return true;
}

// skipValue needs this for array elements: the padding between an array's length and its first
// element is not counted in that length, and is there even when the array is empty.
std::size_t alignmentOf(char type) {
  switch (type) {
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 1;  // y g v
  }
}

// strchr also finds the NUL that ends its list, so without the second test a NUL byte in a
// signature would pass as a type.
bool isBasicType(char c) { return std::strchr("ybnqiuxtdhsog", c) != nullptr && c != '\0'; }

// How deep containers nest, each kind and all of them (a variant counts).
struct Depth {
  int arrays = 0;
  int structs = 0;
  int total = 0;
  // Structs and dict entries share one count; a variant adds to the total only, which may reach 64
  // (32 + 32). Depth is passed by value, so one container does not charge its siblings: both inner
  // structs of "((s)(s))" are at depth 2.
  bool enter(char kind) {
    if (kind == 'a') ++arrays;
    if (kind == '(' || kind == '{') ++structs;
    ++total;
    return arrays <= kMaxArrayDepth && structs <= kMaxStructDepth && total <= kMaxArrayDepth + kMaxStructDepth;
  }
};

// The end of the single complete type that starts at `i` of `sig`; npos when
// there is none. `inArray`: a dict entry may start here.
std::size_t typeEnd(std::string_view sig, std::size_t i, Depth depth, bool inArray = false) {
  // Recursive descent. For "a{sv}" the 'a' at 0 asks for an element at 1, the '{' there takes the
  // key at 2, the value at 3 ends at 4, and the '}' found there gives 5.
  if (i >= sig.size()) return std::string_view::npos;
  const char c = sig[i];
  if (isBasicType(c) || c == 'v') return i + 1;
  if (c == 'a') {
    if (!depth.enter('a')) return std::string_view::npos;
    return typeEnd(sig, i + 1, depth, true);
  }
  if (c == '(') {
    if (!depth.enter('(')) return std::string_view::npos;
    std::size_t j = i + 1;
    // An empty struct is no type. The array loop of skipValue relies on this, as an element
    // without bytes would never move it forward.
    if (j < sig.size() && sig[j] == ')') return std::string_view::npos;
    while (j < sig.size() && sig[j] != ')') {
      j = typeEnd(sig, j, depth);
      if (j == std::string_view::npos) return j;
    }
    return j < sig.size() ? j + 1 : std::string_view::npos;
  }
  if (c == '{' && inArray) {
    if (!depth.enter('{') || i + 1 >= sig.size() || !isBasicType(sig[i + 1])) return std::string_view::npos;
    const std::size_t j = typeEnd(sig, i + 2, depth);
    return j != std::string_view::npos && j < sig.size() && sig[j] == '}' ? j + 1 : std::string_view::npos;
  }
  return std::string_view::npos;
}

bool isValidSignature(std::string_view sig) {
  if (sig.size() > kMaxNameBytes) return false;
  for (std::size_t i = 0; i < sig.size();) {
    i = typeEnd(sig, i, Depth{});
    if (i == std::string_view::npos) return false;
  }
  return true;
}

// Reads a message's bytes in its byte order; every step checks that it
// stays within the message, and that alignment padding is zero.
class Reader {
 public:
  // `size` is where reading must stop, which for the header fields is their end and not the
  // message's. m_pos must start within it and never passes it, so `m_size - m_pos` cannot wrap
  // around.
  Reader(const char* data, std::size_t size, bool bigEndian, std::size_t pos = 0)
      : m_data(data), m_size(size), m_big(bigEndian), m_pos(pos) {}

  std::size_t pos() const { return m_pos; }

  bool align(std::size_t a) {
    // Rounds up to a multiple of `a`, which must be a power of two: from 13 with a = 8, (13 + 7) &
    // ~7 is 16, and bytes 13 to 15 must be zero.
    const std::size_t to = (m_pos + a - 1) & ~(a - 1);
    if (to > m_size) return false;
    for (; m_pos < to; ++m_pos) {
      if (m_data[m_pos] != 0) return false;
    }
    return true;
  }
  bool skip(std::size_t n) {
    if (n > m_size - m_pos) return false;
    m_pos += n;
    return true;
  }
  bool byte(std::uint8_t& v) {
    if (m_pos >= m_size) return false;
    v = static_cast<std::uint8_t>(m_data[m_pos++]);
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (!align(4) || m_size - m_pos < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(m_data + m_pos);
    // Put together byte by byte, so the host's own byte order does not matter: 00 00 01 02 read as
    // big-endian is 258.
    v = m_big ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
              : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
    m_pos += 4;
    return true;
  }
  // A text or object path: its length, its bytes (valid UTF-8), a NUL.
  bool text(std::string_view& out) {
    std::uint32_t length = 0;
    // The length must be below what is left, not equal to it, to keep a byte for the NUL: with 5
    // bytes left, 4 passes and 5 fails. This test must come before the NUL is looked up.
    if (!u32(length) || length >= m_size - m_pos || m_data[m_pos + length] != '\0') return false;
    out = std::string_view(m_data + m_pos, length);
    m_pos += std::size_t(length) + 1;
    return isValidUtf8(out);
  }
  // A signature: its length in one byte, its bytes, a NUL.
  bool signature(std::string_view& out) {
    std::uint8_t length = 0;
    if (!byte(length) || length >= m_size - m_pos || m_data[m_pos + length] != '\0') return false;
    out = std::string_view(m_data + m_pos, length);
    m_pos += std::size_t(length) + 1;
    return isValidSignature(out);
  }

  // Steps over one value of the complete type at `i` of `sig` (a valid
  // signature), leaving `i` after it.
  bool skipValue(std::string_view sig, std::size_t& i, Depth depth) {
    if (i >= sig.size()) return false;
    const char c = sig[i++];
    switch (c) {
      case 'y':
        return skip(1);
      case 'b': {
        std::uint32_t v = 0;
        return u32(v) && v <= 1;
      }
      case 'n':
      case 'q':
        return align(2) && skip(2);
      case 'i':
      case 'u':
      case 'h':
        return align(4) && skip(4);
      case 'x':
      case 't':
      case 'd':
        return align(8) && skip(8);
      case 's':
      case 'o': {
        std::string_view s;
        return text(s) && (c == 's' || isValidObjectPath(s));
      }
      case 'g': {
        std::string_view s;
        return signature(s);
      }
      case 'v': {
        std::string_view s;
        if (!depth.enter('v') || !signature(s)) return false;
        std::size_t j = 0;
        // A variant holds exactly one complete type. An empty signature fails in skipValue; for
        // "ii" j stops at 1, short of the size 2.
        return skipValue(s, j, depth) && j == s.size();
      }
      case 'a': {
        std::uint32_t length = 0;
        if (!depth.enter('a') || !u32(length) || length > kMaxArrayBytes || i >= sig.size()) return false;
        if (!align(alignmentOf(sig[i])) || length > m_size - m_pos) return false;
        const std::size_t end = m_pos + length;
        const std::size_t element = i;
        // Moves `i` past the element type here, since an empty array never enters the loop below.
        // Each round of the loop starts again from `element`.
        i = typeEnd(sig, element, depth, true);
        if (i == std::string_view::npos) return false;
        while (m_pos < end) {
          std::size_t j = element;
          // Each element takes at least one byte: the loop ends.
          if (!skipValue(sig, j, depth) || m_pos > end) return false;
        }
        return true;
      }
      case '(':
      case '{': {
        if (!depth.enter(c) || !align(8)) return false;
        const char close = c == '(' ? ')' : '}';
        while (i < sig.size() && sig[i] != close) {
          if (!skipValue(sig, i, depth)) return false;
        }
        if (i >= sig.size()) return false;
        ++i;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  const char* m_data;
  std::size_t m_size;
  bool m_big;
  std::size_t m_pos;
};

// Builds a little-endian message.
class Writer {
 public:
  void align(std::size_t a) {
    while (m_out.size() % a != 0) m_out.push_back('\0');
  }
  void byte(std::uint8_t v) { m_out.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    align(4);
    for (int k = 0; k < 4; ++k) m_out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    m_out.append(s);
    m_out.push_back('\0');
  }
  void signature(std::string_view s) {
    byte(static_cast<std::uint8_t>(s.size()));
    m_out.append(s);
    m_out.push_back('\0');
  }
  // The code and the one-letter signature (length, letter, NUL) fill four bytes, so the text's
  // length follows without padding. The path "/a" makes a field of 4 + 4 + 2 + 1 = 11 bytes, and
  // the next field starts 16 bytes after this one did.
  void textField(std::uint8_t code, char type, std::string_view value) {
    align(8);
    byte(code);
    signature(std::string_view(&type, 1));
    text(value);
  }
  std::string& out() { return m_out; }

 private:
  std::string m_out;
};

void putU32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + std::size_t(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// `p` must have four readable bytes. Reading them from position 0 needs no padding and cannot run
// short, so callers use the result without testing it.
std::optional<std::uint32_t> u32At(const char* p, bool big) {
  Reader r(p, 4, big);
  std::uint32_t v = 0;
  if (!r.u32(v)) return std::nullopt;
  return v;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  while (i < n) {
    // Eight bytes of ASCII with no NUL at a time: the common case.
    if (n - i >= 8) {
      std::uint64_t v;
      std::memcpy(&v, s + i, 8);
      // v itself shows the high bit of a byte that is not ASCII, and (v - kOnes) & ~v sets one
      // when a byte is zero. Eight bytes that fail are not refused here: the code below checks one
      // character, then the loop tries eight again.
      if (((v | ((v - kOnes) & ~v)) & kHighs) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char b = s[i];
    if (b >= 0x01 && b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    char32_t c;
    // C0 and C1 could only encode values below 0x80, so starting at C2 rules out overlong two-byte
    // forms. For C3 A9, c is 3, then (3 << 6) | 0x29 = 0xE9.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;  // NUL, a continuation byte, C0, C1, F5..FF
    }
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char t = s[i + k];
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // E0 80 80 decodes to 0 and is refused as overlong, ED A0 80 to the surrogate 0xD800, and F4
    // 90 80 80 to 0x110000, which is above the range.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

bool isValidBusName(std::string_view name) {
  if (!name.empty() && name.front() == ':') {
    return name.size() <= kMaxNameBytes && isDottedName(name.substr(1), true, true);
  }
  return isDottedName(name, true, false);
}

std::optional<std::string> encodeCall(std::uint32_t serial, const CallAddress& to,
                                      std::initializer_list<std::string_view> texts) {
  if (serial == 0 || !isValidBusName(to.destination) || !isValidObjectPath(to.path) ||
      !isValidInterfaceName(to.interface) || !isValidMemberName(to.member)) {
    return std::nullopt;
  }
  std::size_t bodyBytes = 0;
  for (std::string_view t : texts) {
    if (!isValidUtf8(t)) return std::nullopt;
    bodyBytes += 4 + 3 + t.size() + 1;  // at most 3 bytes of padding before each length
  }
  // Refuses an oversized body before any memory is reserved for it. The header is not counted yet,
  // so the finished message is measured again below.
  if (bodyBytes > kMaxMessageBytes) return std::nullopt;
  Writer w;
  w.out().reserve(256 + bodyBytes);
  w.byte('l');
  w.byte(MethodCall);
  w.byte(0);  // no flags: a reply is expected
  w.byte(1);  // protocol version
  w.u32(0);   // the body's length, set below
  w.u32(serial);
  w.u32(0);  // the header fields' length, set below
  w.textField(FieldPath, 'o', to.path);
  w.textField(FieldInterface, 's', to.interface);
  w.textField(FieldMember, 's', to.member);
  w.textField(FieldDestination, 's', to.destination);
  if (texts.size() > 0) {
    const std::string signature(texts.size(), 's');
    // textField does not fit here: it writes a text with a four-byte length, while this value is a
    // signature with a one-byte length.
    w.align(8);
    w.byte(FieldSignature);
    w.signature("g");
    w.signature(signature);
  }
  // Taken before the padding, because the fields' length leaves out the zeros that bring the body
  // to a multiple of 8.
  const std::size_t fieldsEnd = w.out().size();
  w.align(8);
  const std::size_t bodyStart = w.out().size();
  for (std::string_view t : texts) w.text(t);
  std::string out = std::move(w.out());
  if (out.size() > kMaxMessageBytes) return std::nullopt;
  putU32(out, 4, static_cast<std::uint32_t>(out.size() - bodyStart));
  putU32(out, 12, static_cast<std::uint32_t>(fieldsEnd - kFixedHeaderBytes));
  return out;
}

// The serial takes bytes 8 to 11, written little-endian as encodeCall writes the rest. A string
// shorter than the fixed header is left unchanged.
void setSerial(std::string& message, std::uint32_t serial) {
  if (message.size() >= kFixedHeaderBytes) putU32(message, 8, serial);
}

std::optional<std::size_t> messageLength(const char* fixedHeader, std::string* why) {
  const auto fail = [why](const char* reason) -> std::optional<std::size_t> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const char order = fixedHeader[0];
  if (order != 'l' && order != 'B') return fail("not the start of a message (byte order)");
  if (fixedHeader[3] != 1) return fail("a message of another protocol version");
  const bool big = order == 'B';
  const std::uint32_t body = *u32At(fixedHeader + 4, big);
  const std::uint32_t fields = *u32At(fixedHeader + 12, big);
  if (fields > kMaxArrayBytes) return fail("header fields longer than the bus allows");
  // The fields are padded to a multiple of 8, the body is not: fields of 109 bytes and a body of
  // 20 give 16 + 112 + 20 = 148.
  const std::size_t total = kFixedHeaderBytes + ((std::size_t(fields) + 7) & ~std::size_t(7)) + body;
  if (total > kMaxMessageBytes) return fail("a message longer than the bus allows");
  return total;
}

ParsedMessage parseMessage(std::shared_ptr<const char[]> bytes, std::size_t length) {
  ParsedMessage parsed;
  Message& m = parsed.message;
  // After a failure only the error counts: `bytes` is attached at the very end, so until then the
  // views in the message have no owner there.
  const auto fail = [&parsed](std::string why) {
    parsed.error = std::move(why);
    return std::move(parsed);
  };
  if (!bytes || length < kFixedHeaderBytes) return fail("a message shorter than its fixed header");
  const char* d = bytes.get();
  std::string why;
  const std::optional<std::size_t> expected = messageLength(d, &why);
  if (!expected) return fail(why);
  if (*expected != length) return fail("a message of another length than its header says");
  m.bigEndian = d[0] == 'B';
  m.type = static_cast<std::uint8_t>(d[1]);
  m.flags = static_cast<std::uint8_t>(d[2]);
  m.bodyLength = *u32At(d + 4, m.bigEndian);
  m.serial = *u32At(d + 8, m.bigEndian);
  const std::size_t fieldsEnd = kFixedHeaderBytes + *u32At(d + 12, m.bigEndian);
  if (m.type == 0) return fail("a message of type 0");
  if (m.serial == 0) return fail("a message without a serial");

  Reader r(d, fieldsEnd, m.bigEndian, kFixedHeaderBytes);
  unsigned seen = 0;
  bool hasSignature = false;
  while (r.pos() < fieldsEnd) {
    std::uint8_t code = 0;
    std::string_view type;
    // Padding is stepped over before a field, not after the last one, so a fields' length that
    // counts trailing padding is refused.
    if (!r.align(8) || !r.byte(code) || !r.signature(type)) return fail("a header field cut short or malformed");
    if (code == 0) return fail("a header field of code 0");
    if (code <= FieldUnixFds) {
      // One bit per known code: after a path (1) and a member (3) `seen` is 0b1010, and a second
      // path finds its bit set. Unknown codes may repeat.
      if (seen & (1u << code)) return fail("a header field given twice");
      seen |= 1u << code;
    }
    const auto textOf = [&](char want, std::string_view& out) {
      return type.size() == 1 && type[0] == want && r.text(out);
    };
    bool ok = true;
    switch (code) {
      case FieldPath:
        ok = textOf('o', m.path) && isValidObjectPath(m.path);
        break;
      case FieldInterface:
        ok = textOf('s', m.interface) && isValidInterfaceName(m.interface);
        break;
      case FieldMember:
        ok = textOf('s', m.member) && isValidMemberName(m.member);
        break;
      case FieldErrorName:
        ok = textOf('s', m.errorName) && isValidInterfaceName(m.errorName);
        break;
      case FieldDestination:
        ok = textOf('s', m.destination) && isValidBusName(m.destination);
        break;
      case FieldSender:
        ok = textOf('s', m.sender) && isValidBusName(m.sender);
        break;
      case FieldReplySerial:
      // The number of file descriptors is checked but not kept. A reply serial of 0 is refused,
      // since 0 stands for "none" in Message.
      case FieldUnixFds: {
        std::uint32_t v = 0;
        ok = type == "u" && r.u32(v);
        if (code == FieldReplySerial) ok = ok && v != 0;
        if (code == FieldReplySerial) m.replySerial = v;
        break;
      }
      case FieldSignature:
        ok = type == "g" && r.signature(m.signature);
        hasSignature = true;
        break;
      default: {
        // An unknown field is still walked by its declared type, as nothing else tells where the
        // next field starts.
        std::size_t i = 0;
        ok = !type.empty() && r.skipValue(type, i, Depth{}) && i == type.size();
        break;
      }
    }
    if (!ok) return fail("header field " + std::to_string(code) + " malformed");
  }
  if (r.pos() != fieldsEnd) return fail("header fields overrun their length");
  Reader pad(d, length, m.bigEndian, fieldsEnd);
  if (!pad.align(8)) return fail("the header's padding is not zero");
  m.bodyOffset = pad.pos();
  if (m.bodyOffset + m.bodyLength != length) return fail("a body of another length than the header says");
  if (!hasSignature && m.bodyLength != 0) return fail("a body without a signature");

  // Fields may come in any order, so the required ones can be checked only after the loop.
  const auto has = [seen](HeaderField f) { return (seen & (1u << f)) != 0; };
  switch (m.type) {
    case MethodCall:
      if (!has(FieldPath) || !has(FieldMember)) return fail("a method call without a path or member");
      break;
    case MethodReturn:
      if (!has(FieldReplySerial)) return fail("a method return without a reply serial");
      break;
    case ErrorReply:
      if (!has(FieldReplySerial) || !has(FieldErrorName)) return fail("an error without a name or reply serial");
      break;
    case Signal:
      if (!has(FieldPath) || !has(FieldInterface) || !has(FieldMember)) return fail("a signal without its names");
      break;
    default:
      parsed.unknownType = true;
      break;
  }
  m.bytes = std::move(bytes);
  m.length = length;
  return parsed;
}

// Later arguments are not looked at. The view points into m.bytes and is good only while something
// still holds that buffer.
std::optional<std::string_view> firstText(const Message& m) {
  if (m.signature.empty() || m.signature.front() != 's' || !m.bytes) return std::nullopt;
  Reader r(m.bytes.get(), m.length, m.bigEndian, m.bodyOffset);
  std::string_view s;
  if (!r.text(s)) return std::nullopt;
  return s;
}

std::optional<std::string_view> onlyText(const Message& m) {
  if (m.signature != "s" || !m.bytes) return std::nullopt;
  Reader r(m.bytes.get(), m.length, m.bigEndian, m.bodyOffset);
  std::string_view s;
  // The text must also end the message: bytes left after its NUL give nothing.
  if (!r.text(s) || r.pos() != m.length) return std::nullopt;
  return s;
}

std::optional<std::uint32_t> firstUint32(const Message& m) {
  if (m.signature.empty() || m.signature.front() != 'u' || !m.bytes) return std::nullopt;
  Reader r(m.bytes.get(), m.length, m.bigEndian, m.bodyOffset);
  std::uint32_t v = 0;
  if (!r.u32(v)) return std::nullopt;
  return v;
}

}  // namespace pel::dde::wire
