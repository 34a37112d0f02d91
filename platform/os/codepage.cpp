#include "os/codepage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <langinfo.h>

namespace pel::codepage {
namespace {

// Characters of bytes 80..9F in Windows-1252. The five bytes the code page
// leaves undefined keep their own value, a C1 control, as Windows maps them.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

constexpr char32_t kCarrierFirst = 0xF780;  // carries byte 80
constexpr char32_t kCarrierLast = 0xF7FF;   // carries byte FF
constexpr char32_t kNulCarrier = 0xF700;    // carries a document's byte 00

bool isCarrier(char32_t c) { return c >= kCarrierFirst && c <= kCarrierLast; }
bool isC1Carrier1252(char32_t c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

constexpr int encodeUtf8(char32_t c, unsigned char* out) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

constexpr char32_t charOf1252(int b) {
  return (b >= 0x80 && b < 0xA0) ? kHigh1252[b - 0x80] : static_cast<char32_t>(b);
}

// The UTF-8 of every byte of Windows-1252, padded to four bytes so that the
// converter can always copy four and move on by the length.
struct Utf8Of1252 {
  unsigned char length[256];
  unsigned char bytes[256][4];
};

constexpr Utf8Of1252 kUtf8Of1252 = [] {
  Utf8Of1252 t{};
  for (int b = 0; b < 256; ++b) {
    t.length[b] = static_cast<unsigned char>(encodeUtf8(charOf1252(b), t.bytes[b]));
  }
  return t;
}();

// The byte Windows-1252 holds a character in (0 for none but U+0000). The
// highest character of the code page is U+2122, so one table answers all.
constexpr char32_t kLast1252 = 0x2122;
constexpr std::array<unsigned char, kLast1252 + 1> kByteOf1252 = [] {
  std::array<unsigned char, kLast1252 + 1> t{};
  for (int b = 1; b < 256; ++b) t[charOf1252(b)] = static_cast<unsigned char>(b);
  return t;
}();

int byteIn1252(char32_t c) {
  if (c == 0) return 0;
  if (c > kLast1252 || kByteOf1252[c] == 0) return -1;
  return kByteOf1252[c];
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Skips the ASCII bytes at p, eight at a time where it can.
const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end) {
  while (end - p >= 8 && (load8(p) & kHighBits) == 0) p += 8;
  while (p < end && *p < 0x80) ++p;
  return p;
}

// Copies the ASCII bytes at p to o, eight at a time where it can, as
// skipAscii passes over them; how many. The converters' one copy loop.
std::size_t copyAscii(const unsigned char* const p, const unsigned char* end, unsigned char* o) {
  const unsigned char* q = p;
  for (; end - q >= 8 && (load8(q) & kHighBits) == 0; q += 8) std::memcpy(o + (q - p), q, 8);
  for (; q < end && *q < 0x80; ++q) o[q - p] = *q;
  return static_cast<std::size_t>(q - p);
}

bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at p (not ASCII) when it is one the
// UTF-8 mapping keeps as it is, else 0: overlong forms, surrogates, values
// above U+10FFFF, cut-short sequences and encodings of the carriers.
inline int keptSequence(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = *p;
  const std::ptrdiff_t left = end - p;
  if (b < 0xC2) return 0;
  if (b < 0xE0) return left >= 2 && isCont(p[1]) ? 2 : 0;
  if (b < 0xF0) {
    if (left < 3 || !isCont(p[1]) || !isCont(p[2])) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;                     // overlong
    if (b == 0xED && p[1] > 0x9F) return 0;                     // surrogate
    if (b == 0xEF && (p[1] == 0x9E || p[1] == 0x9F)) return 0;  // U+F780..U+F7FF
    return 3;
  }
  if (b > 0xF4 || left < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3])) return 0;
  if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
  if (b == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
  return 4;
}

// The end of the run at p that the UTF-8 mapping leaves as it is.
const unsigned char* cleanRun(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    if (*p < 0x80) {
      p = skipAscii(p, end);
      continue;
    }
    const int n = keptSequence(p, end);
    if (n == 0) break;
    p += n;
  }
  return p;
}

// Where cleanRun stopped: a well-formed encoding of a carrier, U+F780..U+F7FF?
bool carrierAt(const unsigned char* p, const unsigned char* end) {
  return end - p >= 3 && p[0] == 0xEF && (p[1] == 0x9E || p[1] == 0x9F) && isCont(p[2]);
}

// Strict UTF-8 decoding of the sequence at p (not ASCII): its length and
// value, or 0 when the bytes do not form one.
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c) {
  const unsigned char b = *p;
  const std::ptrdiff_t left = end - p;
  if (b >= 0xC2 && b < 0xE0) {
    if (left < 2 || !isCont(p[1])) return 0;
    c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b < 0xF0) {
    if (left < 3 || !isCont(p[1]) || !isCont(p[2])) return 0;
    if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return 0;
    c = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3])) return 0;
    if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return 0;
    c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
        (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

// Writes the UTF-8 of U+F700+b, the carrier of byte b (80..FF).
unsigned char* putCarrier(unsigned char* o, unsigned char b) {
  o[0] = 0xEF;
  o[1] = static_cast<unsigned char>(0x9C | (b >> 6));
  o[2] = static_cast<unsigned char>(0x80 | (b & 0x3F));
  return o + 3;
}

unsigned char* data(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
const unsigned char* data(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Each converter sizes its string once, exactly or from above, and fills it
// through a pointer: a 10 MB file converts without a per-character append.

std::size_t utf8ToTextPass(const unsigned char* p, const unsigned char* end, unsigned char* const out) {
  unsigned char* o = out;
  while (p < end) {
    if (*p < 0x80) {
      const std::size_t n = copyAscii(p, end, o);
      p += n;
      o += n;
      continue;
    }
    const int n = keptSequence(p, end);
    if (n > 0) {
      std::memcpy(o, p, 4 <= end - p ? 4 : static_cast<std::size_t>(n));
      o += n;
      p += n;
      continue;
    }
    // A well-formed carrier encoding is carried byte by byte like any other
    // byte the mapping does not keep, so that the mapping stays one to one.
    const int carried = carrierAt(p, end) ? 3 : 1;
    for (int i = 0; i < carried; ++i) o = putCarrier(o, *p++);
  }
  return static_cast<std::size_t>(o - out);
}

// How many bytes from 80 up [p, end) holds.
std::size_t countHigh(const unsigned char* p, const unsigned char* end) {
  std::size_t n = 0;
  for (; end - p >= 8; p += 8) n += static_cast<std::size_t>(std::popcount(load8(p) & kHighBits));
  for (; p < end; ++p) n += *p >> 7;
  return n;
}

std::string utf8BytesToText(std::string_view bytes) {
  const unsigned char* const begin = data(bytes);
  const unsigned char* const end = begin + bytes.size();
  const unsigned char* const firstBad = cleanRun(begin, end);
  if (firstBad == end) return std::string(bytes);

  // Only a byte from 80 up can be carried, and a carried byte takes three: so
  // the text is sized from above in one cheap pass (plus three bytes of slack
  // for copying a kept sequence as four bytes) and cut to its length after.
  const std::size_t clean = static_cast<std::size_t>(firstBad - begin);
  std::string text(bytes.size() + 2 * countHigh(firstBad, end) + 3, '\0');
  std::memcpy(text.data(), begin, clean);
  const std::size_t rest = utf8ToTextPass(firstBad, end, data(text) + clean);
  text.resize(clean + rest);
  return text;
}

template <bool Write>
std::size_t cp1252ToTextPass(const unsigned char* p, const unsigned char* end, unsigned char* o) {
  std::size_t size = 0;
  while (end - p >= 8) {
    if ((load8(p) & kHighBits) == 0) {
      if constexpr (Write) std::memcpy(o + size, p, 8);
      size += 8;
      p += 8;
      continue;
    }
    // Eight bytes with at least one above 7F: by the table, without a branch.
    for (int i = 0; i < 8; ++i) {
      const unsigned char b = p[i];
      if constexpr (Write) std::memcpy(o + size, kUtf8Of1252.bytes[b], 4);
      size += kUtf8Of1252.length[b];
    }
    p += 8;
  }
  for (; p < end; ++p) {
    if constexpr (Write) std::memcpy(o + size, kUtf8Of1252.bytes[*p], 4);
    size += kUtf8Of1252.length[*p];
  }
  return size;
}

std::string cp1252BytesToText(std::string_view bytes) {
  const unsigned char* const begin = data(bytes);
  const unsigned char* const end = begin + bytes.size();
  const std::size_t size = cp1252ToTextPass<false>(begin, end, nullptr);
  if (size == bytes.size()) return std::string(bytes);
  // Three bytes of slack let every character be copied as four bytes.
  std::string text(size + 3, '\0');
  cp1252ToTextPass<true>(begin, end, data(text));
  text.resize(size);
  return text;
}

std::string utf8TextToBytes(std::string_view text) {
  const unsigned char* const begin = data(text);
  const unsigned char* const end = begin + text.size();
  const unsigned char* p = cleanRun(begin, end);
  if (p == end) return std::string(text);

  // Never longer than the text: a carrier's three bytes give one.
  std::string bytes(text.size(), '\0');
  unsigned char* o = data(bytes);
  std::memcpy(o, begin, static_cast<std::size_t>(p - begin));
  o += p - begin;
  while (p < end) {
    if (carrierAt(p, end)) {
      *o++ = static_cast<unsigned char>(0x80 | ((p[1] & 1) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      *o++ = '?';  // a byte outside UTF-8 is no character
      ++p;
    }
    const unsigned char* q = cleanRun(p, end);
    std::memcpy(o, p, static_cast<std::size_t>(q - p));
    o += q - p;
    p = q;
  }
  bytes.resize(static_cast<std::size_t>(o - data(bytes)));
  return bytes;
}

std::string cp1252TextToBytes(std::string_view text) {
  const unsigned char* const begin = data(text);
  const unsigned char* const end = begin + text.size();
  const unsigned char* p = skipAscii(begin, end);
  if (p == end) return std::string(text);

  // Never longer than the text: no character takes fewer bytes in UTF-8.
  std::string bytes(text.size(), '\0');
  unsigned char* o = data(bytes);
  std::memcpy(o, begin, static_cast<std::size_t>(p - begin));
  o += p - begin;
  while (p < end) {
    if (*p < 0x80) {
      const std::size_t n = copyAscii(p, end, o);
      p += n;
      o += n;
      continue;
    }
    char32_t c = 0;
    const int n = decodeUtf8(p, end, c);
    if (n == 0) {
      *o++ = '?';  // a byte outside UTF-8 is no character
      ++p;
      continue;
    }
    const int b = byteIn1252(c);
    *o++ = b < 0 ? '?' : static_cast<unsigned char>(b);
    p += n;
  }
  bytes.resize(static_cast<std::size_t>(o - data(bytes)));
  return bytes;
}

bool mentionsUtf8(const char* codeset) {
  // "UTF-8", "utf8", "UTF8" and the like, also inside a locale name such as
  // "en_US.utf8".
  std::string lower;
  for (const char* s = codeset; *s; ++s) {
    char ch = *s;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != '-' && ch != '_') lower.push_back(ch);
  }
  return lower.find("utf8") != std::string::npos;
}

CodePage fromEnvironmentAndLocale() {
  if (const char* forced = std::getenv("PELMORA_CODEPAGE")) {
    if (std::strcmp(forced, "1252") == 0) return CodePage::Windows1252;
    if (std::strcmp(forced, "65001") == 0) return CodePage::Utf8;
  }
  // Ask the C library what the user's locale means, and leave the process's
  // own LC_CTYPE as it was.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "")) {
    const bool utf8 = mentionsUtf8(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8 ? CodePage::Utf8 : CodePage::Windows1252;
  }
  // The locale named by the environment is not installed: go by its name.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return mentionsUtf8(value) ? CodePage::Utf8 : CodePage::Windows1252;
  }
  return CodePage::Windows1252;
}

std::atomic<int> g_forced{0};

}  // namespace

CodePage system() {
  if (int forced = g_forced.load(std::memory_order_relaxed)) return static_cast<CodePage>(forced);
  static const CodePage fromLocale = fromEnvironmentAndLocale();
  return fromLocale;
}

void setSystemForTesting(CodePage cp) {
  g_forced.store(static_cast<int>(cp), std::memory_order_relaxed);
}

namespace {

// A NUL byte is no character a text box, the link or a string of the
// programs can hold: a document carries it as U+F700 (the carrier of byte
// 00, below those of 80..FF), and under UTF-8 a file's own encoding of
// U+F700 is carried byte by byte like the other carriers'. The two are rare
// in a document, so the converters above run on the stretches between them.
constexpr std::string_view kNulCarrierUtf8 = "\xEF\x9C\x80";  // U+F700

// Where the next NUL byte, or under UTF-8 the next encoding of U+F700, lies
// from `from` on.
std::size_t nextNulOrCarrier(std::string_view bytes, std::size_t from, CodePage cp) {
  const std::size_t nul = bytes.find('\0', from);
  if (cp != CodePage::Utf8) return nul;
  return std::min(nul, bytes.find(kNulCarrierUtf8, from));
}

std::string stretchToText(std::string_view bytes, CodePage cp) {
  return cp == CodePage::Utf8 ? utf8BytesToText(bytes) : cp1252BytesToText(bytes);
}

std::string stretchToBytes(std::string_view text, CodePage cp) {
  return cp == CodePage::Utf8 ? utf8TextToBytes(text) : cp1252TextToBytes(text);
}

}  // namespace

std::string toText(std::string_view bytes, CodePage cp) {
  std::size_t at = nextNulOrCarrier(bytes, 0, cp);
  if (at == std::string_view::npos) return stretchToText(bytes, cp);
  std::string text;
  std::size_t from = 0;
  for (; at != std::string_view::npos; at = nextNulOrCarrier(bytes, from, cp)) {
    text += stretchToText(bytes.substr(from, at - from), cp);
    if (bytes[at] == '\0') {
      text += kNulCarrierUtf8;
      from = at + 1;
    } else {
      unsigned char carried[9];
      for (int k = 0; k < 3; ++k) putCarrier(carried + 3 * k, static_cast<unsigned char>(bytes[at + k]));
      text.append(reinterpret_cast<const char*>(carried), 9);
      from = at + 3;
    }
  }
  text += stretchToText(bytes.substr(from), cp);
  return text;
}
std::string toText(std::string_view bytes) { return toText(bytes, system()); }

std::string toBytes(std::string_view text, CodePage cp) {
  std::size_t at = text.find(kNulCarrierUtf8);
  if (at == std::string_view::npos) return stretchToBytes(text, cp);
  std::string bytes;
  std::size_t from = 0;
  for (; at != std::string_view::npos; at = text.find(kNulCarrierUtf8, from)) {
    bytes += stretchToBytes(text.substr(from, at - from), cp);
    bytes += '\0';
    from = at + kNulCarrierUtf8.size();
  }
  bytes += stretchToBytes(text.substr(from), cp);
  return bytes;
}
std::string toBytes(std::string_view text) { return toBytes(text, system()); }

bool canType(char32_t c, CodePage cp) {
  if (c == 0 || c == kNulCarrier) return false;
  if (cp == CodePage::Utf8) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    return !isCarrier(c);
  }
  return byteIn1252(c) >= 0 && !isC1Carrier1252(c);
}
bool canType(char32_t c) { return canType(c, system()); }

namespace {

// The ASCII characters a DOS name cannot hold but a host name may: the
// controls and " * : < > ? \ |.
bool forbiddenInDosName(unsigned char b) {
  if (b < 0x20 || b == 0x7F) return b != 0;
  switch (b) {
    case '"': case '*': case ':': case '<': case '>': case '?': case '\\': case '|': return true;
    default: return false;
  }
}

// U+F700+b, the character that carries the ASCII byte b in a host name.
void putNameCarrier(std::string& out, unsigned char b) {
  out += '\xEF';
  out += static_cast<char>(0x9C + (b >> 6));
  out += static_cast<char>(0x80 | (b & 0x3F));
}

// The ASCII byte a carrier at p stands for, when p holds U+F700+b for a byte
// b that a DOS name cannot hold.
std::optional<unsigned char> nameCarrierAt(std::string_view s, std::size_t p) {
  if (s.size() - p < 3 || s[p] != '\xEF') return std::nullopt;
  const auto second = static_cast<unsigned char>(s[p + 1]);
  const auto third = static_cast<unsigned char>(s[p + 2]);
  if ((second != 0x9C && second != 0x9D) || (third & 0xC0) != 0x80) return std::nullopt;
  const auto b = static_cast<unsigned char>(((second - 0x9C) << 6) | (third & 0x3F));
  if (!forbiddenInDosName(b)) return std::nullopt;
  return b;
}

}  // namespace

std::string hostNameToText(std::string_view bytes) {
  std::string text;
  std::size_t run = 0;
  const auto flush = [&](std::size_t to) {
    text += utf8BytesToText(bytes.substr(run, to - run));
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (forbiddenInDosName(b)) {
      flush(i);
      putNameCarrier(text, b);
      run = ++i;
    } else if (nameCarrierAt(bytes, i)) {
      // The name holds such a carrier itself: carried byte by byte, so that
      // the mapping stays one to one.
      flush(i);
      for (std::size_t k = 0; k < 3; ++k) text += utf8BytesToText(bytes.substr(i + k, 1));
      run = i += 3;
    } else {
      ++i;
    }
  }
  flush(bytes.size());
  return text;
}

std::string textToHostName(std::string_view text) {
  std::string bytes;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (std::optional<unsigned char> b = nameCarrierAt(text, i)) {
      bytes += utf8TextToBytes(text.substr(run, i - run));
      bytes += static_cast<char>(*b);
      run = i += 3;
    } else {
      ++i;
    }
  }
  bytes += utf8TextToBytes(text.substr(run));
  return bytes;
}

std::string shownOnDisk(std::string_view text) {
  // Every carrier starts with EF; a name without one is shown as it is.
  if (text.find('\xEF') == std::string_view::npos) return std::string(text);
  const std::string host = textToHostName(text);
  const unsigned char* p = data(std::string_view(host));
  const unsigned char* const end = p + host.size();
  std::string shown;
  shown.reserve(host.size() + 8);
  unsigned char buffer[4];
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x20 || b == 0x7F) {
      const int n = encodeUtf8(b == 0x7F ? 0x2421 : 0x2400 + b, buffer);
      shown.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
      ++p;
      continue;
    }
    if (b < 0x80) {
      shown += static_cast<char>(b);
      ++p;
      continue;
    }
    char32_t c = 0;
    if (const int n = decodeUtf8(p, end, c); n > 0) {
      shown.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
      p += n;
      continue;
    }
    shown.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(putCarrier(buffer, b) - buffer));
    ++p;
  }
  return shown;
}

}  // namespace pel::codepage
