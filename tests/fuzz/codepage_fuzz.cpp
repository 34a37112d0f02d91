// The code page both ways, in both code pages:
//   bytes -> text -> bytes gives the bytes back, whatever they are (a file's
//   bytes survive a load and a save untouched), and the text is valid UTF-8
//   with no NUL in it (a text box and the link hold none);
//   text -> bytes -> text gives the text back for text the user can type.
// Host file names take the lossless UTF-8 mapping whatever the code page.
//
// The input is the bytes. The typeable text is made from it too: each three
// bytes are a code point (modulo U+110000), kept when canType allows it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/codepage.h"
#include "sandbox.h"

namespace {

using pel::codepage::CodePage;

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) return false;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(n);
  }
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string typeableText(std::string_view in, CodePage cp) {
  std::string text;
  for (std::size_t i = 0; i + 3 <= in.size(); i += 3) {
    const char32_t c = (static_cast<char32_t>(static_cast<unsigned char>(in[i])) << 16 |
                        static_cast<char32_t>(static_cast<unsigned char>(in[i + 1])) << 8 |
                        static_cast<unsigned char>(in[i + 2])) % 0x110000;
    if (pel::codepage::canType(c, cp)) appendUtf8(text, c);
  }
  return text;
}

std::string hex(std::string_view s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s.substr(0, 64)) {
    const auto b = static_cast<unsigned char>(ch);
    out += digits[b >> 4];
    out += digits[b & 15];
    out += ' ';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (CodePage cp : {CodePage::Windows1252, CodePage::Utf8}) {
    const std::string text = pel::codepage::toText(bytes, cp);
    PEL_FUZZ_CHECK(validUtf8(text), "text of bytes " + hex(bytes));
    PEL_FUZZ_CHECK(text.find('\0') == std::string::npos, "a NUL in the text of bytes " + hex(bytes));
    PEL_FUZZ_CHECK(pel::codepage::toBytes(text, cp) == bytes, "bytes " + hex(bytes));

    const std::string typed = typeableText(bytes, cp);
    const std::string stored = pel::codepage::toBytes(typed, cp);
    PEL_FUZZ_CHECK(pel::codepage::toText(stored, cp) == typed, "typed text " + hex(typed));
  }
  const std::string name = pel::codepage::hostNameToText(bytes);
  PEL_FUZZ_CHECK(validUtf8(name), "host name " + hex(bytes));
  PEL_FUZZ_CHECK(pel::codepage::textToHostName(name) == bytes, "host name " + hex(bytes));
  PEL_FUZZ_CHECK(validUtf8(pel::codepage::shownOnDisk(name)), "host name shown " + hex(bytes));
  return 0;
}
