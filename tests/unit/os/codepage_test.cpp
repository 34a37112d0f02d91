/*
 * Checks the conversions between raw bytes in a code page and UTF-8 text, and the mapping between
 * host file names and DOS names. The conversion cases send bytes through toText, hold the text
 * against a reading by Qt, iconv or a table, and send it back through toBytes, so a loss in either
 * direction shows. Loops cover short inputs exhaustively, and tables pin down the edges of the
 * carrier range U+F700 to U+F7FF. The system code page is tested in child processes, where a
 * static initialiser answers through the exit status and ends the process before main runs.
 */
#include "os/codepage.h"
#include "rules/dospath.h"

#include <QString>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using pel::codepage::CodePage;

namespace {

// Gives two upper-case digits a byte with a space between, so C3 A9 reads "C3 A9". The loop
// variable is unsigned: a plain char of 0x80 or more could be negative, and b >> 4 would then
// index before the table.
std::string hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : s) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// UTF-8 of a sequence of code points, by Qt's encoder rather than ours.
std::string utf8(std::u32string_view chars) {
  // fromUcs4 yields one UTF-16 unit or a surrogate pair, and toUtf8 joins a pair again: U+1F600
  // becomes two units in the QString and four bytes in the result. A lone surrogate has no UTF-8
  // form, so callers must not pass one.
  QString text;
  for (char32_t c : chars) text += QChar::fromUcs4(c);
  return text.toUtf8().toStdString();
}

// Whether the text is well-formed UTF-8, judged by Qt's decoder: anything it
// has to replace does not come back unchanged.
bool wellFormed(const std::string& text) {
  // The second condition rejects a U+FFFD that is itself correctly encoded. Without it, a toText
  // that put the replacement character in place of bad bytes would pass. That is right for the
  // inputs checked here, none of which spells EF BF BD.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text &&
         text.find("\xEF\xBF\xBD") == std::string::npos;
}

const char* name(CodePage cp) { return cp == CodePage::Utf8 ? "65001" : "1252"; }

constexpr CodePage kBoth[] = {CodePage::Windows1252, CodePage::Utf8};

TEST(CodePage, EverySingleByteRoundTripsThroughWellFormedText) {
  // EXPECT lets the loop go on, so a run lists each byte that fails; the larger loops below use
  // ASSERT and stop at the first.
  for (CodePage cp : kBoth) {
    for (int b = 0; b < 256; ++b) {
      // The count makes byte 0 a string of length one; built from a C string it would be empty and
      // the NUL would go untested.
      const std::string bytes(1, static_cast<char>(b));
      const std::string text = pel::codepage::toText(bytes, cp);
      EXPECT_TRUE(wellFormed(text)) << name(cp) << " byte " << hex(bytes) << " gave " << hex(text);
      EXPECT_EQ(pel::codepage::toBytes(text, cp), bytes) << name(cp) << " byte " << hex(bytes);
    }
  }
}

TEST(CodePage, EveryBytePairRoundTripsThroughWellFormedText) {
  for (CodePage cp : kBoth) {
    for (int pair = 0; pair < 65536; ++pair) {
      // The high half is the first byte: pair 0xC3A9 gives C3 A9. Under 65001 the pairs therefore
      // take in each valid two-byte sequence as well as broken leads and stray continuation bytes.
      const char raw[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
      const std::string bytes(raw, 2);
      const std::string text = pel::codepage::toText(bytes, cp);
      ASSERT_TRUE(wellFormed(text)) << name(cp) << " bytes " << hex(bytes) << " gave " << hex(text);
      ASSERT_EQ(pel::codepage::toBytes(text, cp), bytes) << name(cp) << " bytes " << hex(bytes);
    }
  }
}

// NULs and the bytes of the carriers' encodings mixed every way, up to four
// bytes: each sequence comes back, through text with no U+0000 in it.
TEST(CodePage, NulsAndCarrierBytesRoundTripThroughTextWithoutNul) {
  // Chosen so that sequences spell the carriers themselves: EF 9C 80 is U+F700, which stands for a
  // NUL, and EF 9E 80 is U+F780, which stands for byte 80. 0x41 puts plain ASCII between them.
  const unsigned char alphabet[] = {0x00, 0xEF, 0x9C, 0x80, 0x9E, 0x41};
  constexpr int n = sizeof alphabet;
  for (CodePage cp : kBoth) {
    for (int length = 1; length <= 4; ++length) {
      // Becomes n to the power of length: 6, 36, 216 and 1296 sequences, 1554 for each code page.
      int count = 1;
      for (int k = 0; k < length; ++k) count *= n;
      for (int code = 0; code < count; ++code) {
        std::string bytes;
        // Reads code as a number in base 6, lowest digit first. For length 2, code 8 gives digit 2
        // and then digit 1, so the bytes are 9C EF. Each code below count gives a different
        // sequence.
        for (int k = 0, rest = code; k < length; ++k, rest /= n) bytes += static_cast<char>(alphabet[rest % n]);
        const std::string text = pel::codepage::toText(bytes, cp);
        ASSERT_EQ(text.find('\0'), std::string::npos) << name(cp) << " bytes " << hex(bytes);
        ASSERT_TRUE(wellFormed(text)) << name(cp) << " bytes " << hex(bytes) << " gave " << hex(text);
        ASSERT_EQ(hex(pel::codepage::toBytes(text, cp)), hex(bytes)) << name(cp);
      }
    }
  }
}

// Compares toText with an independent table, which a round trip alone cannot do: two wrong tables
// that undo each other would still pass there.
TEST(CodePage, Windows1252AgreesWithTheCLibraryAndKeepsUndefinedBytesAsC1) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no CP1252 converter";
  // Starts at 1 because the two differ on NUL by design: iconv gives U+0000, while toText carries
  // it as U+F700.
  for (int b = 1; b < 256; ++b) {
    const std::string bytes(1, static_cast<char>(b));
    const std::string ours = pel::codepage::toText(bytes, CodePage::Windows1252);
    // Windows-1252 assigns no character to these five bytes, so there is nothing to ask iconv for.
    // The text must then be the control character of the same number: byte 81 gives U+0081,
    // encoded C2 81.
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    if (undefined) {
      EXPECT_EQ(ours, utf8(std::u32string(1, static_cast<char32_t>(b)))) << "byte " << hex(bytes);
      continue;
    }
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    // iconv moves both pointers and counts both sizes down, so they are set afresh for each byte.
    // What was written is sizeof out - outLeft: for byte 80, the euro sign, outLeft ends at 5 and
    // three bytes are compared.
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << "byte " << hex(bytes);
    EXPECT_EQ(ours, std::string(out, sizeof out - outLeft)) << "byte " << hex(bytes);
  }
  iconv_close(cd);
}

// The expected text is held as code points and encoded by utf8() when compared. The bytes are a
// std::string, not a C string, because some rows contain NULs and need an explicit length.
struct Utf8Row {
  const char* row;
  std::string bytes;
  std::u32string text;
};

TEST(CodePage, Utf8DecodesStrictlyAndCarriesEveryOtherByte) {
  // A byte b outside a valid sequence becomes U+F700+b, so C0 80 gives U+F7C0 U+F780. The
  // encodings of U+F700 and of U+F780 to U+F7FF are valid UTF-8 but are carried byte by byte too;
  // otherwise EF 9E 80 and a lone 80 would give the same text and could not both come back.
  // Literals such as "a\x80" "b" are split because a hex escape would swallow the b.
  const Utf8Row rows[] = {
      {"plain ASCII", "abc", U"abc"},
      {"two-byte e acute", "\xC3\xA9", U"\u00E9"},
      {"euro sign", "\xE2\x82\xAC", U"\u20AC"},
      {"four-byte emoji", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"last scalar U+10FFFF", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"last before surrogates U+D7FF", "\xED\x9F\xBF", U"\uD7FF"},
      {"first after surrogates U+E000", "\xEE\x80\x80", U"\uE000"},
      {"just below the carriers U+F77F", "\xEF\x9D\xBF", U"\uF77F"},
      {"just above the carriers U+F800", "\xEF\xA0\x80", U"\uF800"},
      {"overlong NUL C0 80", "\xC0\x80", U"\uF7C0\uF780"},
      {"overlong C1 BF", "\xC1\xBF", U"\uF7C1\uF7BF"},
      {"overlong three bytes E0 80 AF", "\xE0\x80\xAF", U"\uF7E0\uF780\uF7AF"},
      {"overlong four bytes F0 8F BF BF", "\xF0\x8F\xBF\xBF", U"\uF7F0\uF78F\uF7BF\uF7BF"},
      {"surrogate ED A0 80", "\xED\xA0\x80", U"\uF7ED\uF7A0\uF780"},
      {"above U+10FFFF F4 90 80 80", "\xF4\x90\x80\x80", U"\uF7F4\uF790\uF780\uF780"},
      {"lead F5", "\xF5\x80\x80\x80", U"\uF7F5\uF780\uF780\uF780"},
      {"truncated E2 82 at the end", "\xE2\x82", U"\uF7E2\uF782"},
      {"truncated E2 82 before ASCII", "\xE2\x82" "A", U"\uF7E2\uF782A"},
      {"lead followed by a full sequence", "\xC2\xC2\xA9", U"\uF7C2\u00A9"},
      {"stray continuation byte", "a\x80" "b", U"a\uF780b"},
      {"FE and FF", "\xFE\xFF", U"\uF7FE\uF7FF"},
      {"carrier U+F780 encoded EF 9E 80", "\xEF\x9E\x80", U"\uF7EF\uF79E\uF780"},
      {"carrier U+F7FF encoded EF 9F BF", "\xEF\x9F\xBF", U"\uF7EF\uF79F\uF7BF"},
      {"NUL is carried as U+F700", std::string("a\0b", 3), U"a\uF700b"},
      {"NULs one after another and at both ends", std::string("\0\0x\0", 4), U"\uF700\uF700x\uF700"},
      {"U+F700 encoded EF 9C 80 is carried byte by byte", "\xEF\x9C\x80", U"\uF7EF\uF79C\uF780"},
      {"U+F701 is kept", "\xEF\x9C\x81", U"\uF701"},
      {"a NUL and an encoded U+F700 side by side", std::string("\xEF\x9C\x80\0", 4),
       U"\uF7EF\uF79C\uF780\uF700"},
      {"a NUL inside a cut-short sequence", std::string("\xE2\0\x82", 3), U"\uF7E2\uF700\uF782"},
      {"bad byte after a long clean run", std::string(40, 'x') + "\xFF", std::u32string(40, U'x') + U"\uF7FF"},
  };
  for (const auto& r : rows) {
    const std::string text = pel::codepage::toText(r.bytes, CodePage::Utf8);
    // Compared as hex so that a failure prints NULs and broken sequences readably.
    EXPECT_EQ(hex(text), hex(utf8(r.text))) << r.row;
    EXPECT_EQ(hex(pel::codepage::toBytes(text, CodePage::Utf8)), hex(r.bytes)) << r.row << " back to bytes";
  }
}

// One direction only: these texts need not come back, since several of them lose characters on the
// way to bytes.
struct ToBytesRow {
  const char* row;
  CodePage cp;
  std::string text;
  std::string bytes;
};

TEST(CodePage, TextTheCodePageCannotHoldBecomesQuestionMarks) {
  // Under 1252, U+0080 has no byte because byte 80 is the euro sign, whereas U+0081 belongs to an
  // unassigned byte and keeps it. A carrier is turned back by subtracting U+F700, so U+F7FF gives
  // FF, but just under 65001; U+F700 gives NUL under both. A character that does not fit costs one
  // question mark, however many UTF-8 bytes it has.
  const ToBytesRow rows[] = {
      {"L with stroke", CodePage::Windows1252, "\xC5\x81", "?"},
      {"euro sign is byte 80", CodePage::Windows1252, "\xE2\x82\xAC", "\x80"},
      {"U+0080 has no byte", CodePage::Windows1252, "\xC2\x80", "?"},
      {"C1 control 81 keeps its byte", CodePage::Windows1252, "\xC2\x81", "\x81"},
      {"emoji is one question mark", CodePage::Windows1252, "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"byte carrier is not a 1252 character", CodePage::Windows1252, "\xEF\x9E\x80", "?"},
      {"y diaeresis", CodePage::Windows1252, "\xC3\xBF", "\xFF"},
      {"text byte outside UTF-8, 1252", CodePage::Windows1252, "a\xFF" "b", "a?b"},
      {"text byte outside UTF-8, 65001", CodePage::Utf8, "a\xFF" "b", "a?b"},
      {"carrier gives its byte", CodePage::Utf8, "\xEF\x9F\xBF", "\xFF"},
      {"L with stroke in UTF-8", CodePage::Utf8, "\xC5\x81", "\xC5\x81"},
      {"U+F700 gives NUL, 1252", CodePage::Windows1252, "a\xEF\x9C\x80" "b", std::string("a\0b", 3)},
      {"U+F700 gives NUL, 65001", CodePage::Utf8, "a\xEF\x9C\x80" "b", std::string("a\0b", 3)},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(hex(pel::codepage::toBytes(r.text, r.cp)), hex(r.bytes)) << r.row;
  }
}

// The expected answers for one code point, given as a number so that surrogates and values above
// U+10FFFF can be asked about as well.
struct CanTypeRow {
  char32_t c;
  bool in1252;
  bool inUtf8;
};

TEST(CodePage, CanTypeTable) {
  // Having a byte is not enough to be typeable: U+0081 and U+009D are refused under 1252 although
  // toBytes has bytes for them. Under 65001 the carriers U+F700 and U+F780 to U+F7FF are refused,
  // because saving one would write a different byte, while their neighbours U+F701, U+F77F and
  // U+F800 are accepted.
  const CanTypeRow rows[] = {
      {U'A', true, true},       {U'\t', true, true},      {0, false, false},
      {0x20AC, true, true},     {0x0141, false, true},    {0x0080, false, true},
      {0x0081, false, true},    {0x009D, false, true},    {0x00A0, true, true},
      {0x00FF, true, true},     {0x0178, true, true},     {0xF77F, false, true},
      {0xF780, false, false},   {0xF7FF, false, false},   {0xF800, false, true},
      {0xD800, false, false},   {0xDFFF, false, false},   {0x1F600, false, true},
      {0x10FFFF, false, true},  {0x110000, false, false}, {0xF700, false, false},
      {0xF701, false, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(pel::codepage::canType(r.c, CodePage::Windows1252), r.in1252) << "U+" << std::hex << unsigned(r.c) << " in 1252";
    EXPECT_EQ(pel::codepage::canType(r.c, CodePage::Utf8), r.inUtf8) << "U+" << std::hex << unsigned(r.c) << " in 65001";
  }
}

// Ties canType to the conversions over the whole Unicode range: what it accepts must come back
// from toBytes and toText unchanged.
TEST(CodePage, EveryTypeableCharacterSurvivesASave) {
  for (CodePage cp : kBoth) {
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
      // Surrogates have no UTF-8 form, so utf8() could not build a text for them.
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const std::string text = utf8(std::u32string(1, c));
      const std::string bytes = pel::codepage::toBytes(text, cp);
      const bool survives = pel::codepage::toText(bytes, cp) == text;
      if (pel::codepage::canType(c, cp)) {
        ASSERT_TRUE(survives) << name(cp) << " U+" << std::hex << unsigned(c);
      } else if (cp == CodePage::Windows1252 && c > 0xFF && c != 0xF700) {
        ASSERT_EQ(bytes, "?") << name(cp) << " U+" << std::hex << unsigned(c);
      }
    }
  }
}

TEST(CodePage, HostNamesUseTheLosslessUtf8MappingWhateverTheCodePage) {
  // With 1252 set, byte E9 would turn into e acute if host names followed the system code page.
  // The expected U+F7E9, encoded EF 9F A9, can come only from the UTF-8 mapping.
  pel::codepage::setSystemForTesting(CodePage::Windows1252);
  EXPECT_EQ(pel::codepage::hostNameToText("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(pel::codepage::hostNameToText("caf\xE9"), "caf\xEF\x9F\xA9");
  EXPECT_EQ(pel::codepage::textToHostName("caf\xEF\x9F\xA9"), "caf\xE9");
  // The pairs include NUL and the slash, which no real host name holds; the mapping has to be
  // reversible for them all the same.
  for (int pair = 0; pair < 65536; ++pair) {
    const char raw[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
    const std::string bytes(raw, 2);
    ASSERT_EQ(pel::codepage::textToHostName(pel::codepage::hostNameToText(bytes)), bytes) << hex(bytes);
  }
}

// A host name with a character a DOS name cannot hold is the DOS name with
// that character carried as U+F700+b; a host name that holds such a carrier
// itself keeps it, carried byte by byte.
TEST(CodePage, HostNamesCarryTheCharactersADosNameCannotHold) {
  // For a double quote, 0x22, the carrier is U+F722, encoded EF 9C A2. A host name that really
  // contains U+F722 has each of those three bytes carried instead: U+F7EF U+F79C U+F7A2. U+F741
  // would stand for the letter A, which DOS names hold, so it is no carrier and stays as it is.
  struct Row {
    const char* name;
    std::string host;
    std::string text;
  } rows[] = {
      {"a double quote", "a\"b.txt", "a\xEF\x9C\xA2" "b.txt"},
      {"a control character", "a\x01" "b", "a\xEF\x9C\x81" "b"},
      {"a tab and a newline", "\t\n", "\xEF\x9C\x89\xEF\x9C\x8A"},
      {"DEL and a bar", "\x7F|", "\xEF\x9D\xBF\xEF\x9D\xBC"},
      {"* : < > ? \\", "*:<>?\\", "\xEF\x9C\xAA\xEF\x9C\xBA\xEF\x9C\xBC\xEF\x9C\xBE\xEF\x9C\xBF\xEF\x9D\x9C"},
      {"characters DOS names hold stay", "a b-c_d.e'f", "a b-c_d.e'f"},
      {"a carrier in the name itself", "\xEF\x9C\xA2", "\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2"},
      {"U+F741 carries no DOS character and stays", "\xEF\x9D\x81", "\xEF\x9D\x81"},
      {"U+F700 stays: a host name never gets a NUL", "a\xEF\x9C\x80", "a\xEF\x9C\x80"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(pel::codepage::hostNameToText(r.host), r.text) << r.name;
    EXPECT_EQ(pel::codepage::textToHostName(r.text), r.host) << r.name;
    EXPECT_TRUE(pel::dospath::isValidName(r.text)) << r.name;
  }
  for (int a = 0; a < 256; ++a) {
    // The tails EF 9C and EF 9D put any first byte before a sequence that, for b from 80 to BF,
    // spells U+F700 to U+F77F, and before a cut-short one for other b. The empty tail gives all
    // plain byte pairs.
    for (const std::string& tail : {std::string("\xEF\x9C"), std::string("\xEF\x9D"), std::string()}) {
      for (int b = 0; b < 256; ++b) {
        const std::string bytes = static_cast<char>(a) + tail + static_cast<char>(b);
        ASSERT_EQ(pel::codepage::textToHostName(pel::codepage::hostNameToText(bytes)), bytes) << hex(bytes);
      }
    }
  }
}

// Every host name a DOS name may stand for, private-use characters of the
// carriers' range among them, gives a DOS name of its own: no two lead to
// one, and each leads back to its own.
TEST(CodePage, NoTwoHostNamesShareADosName) {
  // The names most likely to collide: the plain quote, a real U+F722, the three carriers that
  // stand for its bytes, a real U+F7A2, the lone byte A2 and a real U+F700. The list must hold no
  // name twice, as a repeat would be reported below as a collision.
  std::vector<std::string> hosts = {"a\"b.txt", "a\xEF\x9C\xA2" "b.txt", "a\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2" "b.txt",
                                    "a\xEF\x9E\xA2" "b.txt", "a\xA2" "b.txt", "a\xEF\x9C\x80" "b.txt"};
  for (char32_t c = 0xF700; c <= 0xF7FF; ++c) hosts.push_back("x" + utf8(std::u32string(1, c)));
  for (int b = 1; b < 0x80; ++b) hosts.push_back(std::string("x") + static_cast<char>(b));
  for (int b = 0x80; b < 0x100; ++b) hosts.push_back(std::string("x") + static_cast<char>(b));
  std::map<std::string, std::string> byDos;
  for (const std::string& host : hosts) {
    // The slash separates folders on the host, so it cannot be part of one name.
    if (host.find('/') != std::string::npos) continue;
    const std::string dos = pel::codepage::hostNameToText(host);
    EXPECT_EQ(hex(pel::codepage::textToHostName(dos)), hex(host)) << "back from " << hex(dos);
    // emplace leaves an existing entry alone: fresh is then false and at points to the earlier
    // host name, so the message can show both.
    const auto [at, fresh] = byDos.emplace(dos, host);
    EXPECT_TRUE(fresh) << hex(host) << " and " << hex(at->second) << " share " << hex(dos);
  }
}

// What the lists and labels show of a DOS name: the characters the disk has.
TEST(CodePage, ShownOnDiskTable) {
  // Carriers are undone for reading: U+F722 shows as a quote, and three carriers that together
  // spell a character show as that character. A control shows as its picture at U+2400 plus its
  // code, so 0A gives U+240A; DEL has U+2421. A carried backslash looks the same as a path
  // separator, so the shown form cannot be turned back into a name.
  struct Row {
    const char* name;
    std::string dos;
    std::string shown;
  } rows[] = {
      {"plain", "notes.txt", "notes.txt"},
      {"a carried quote is the quote", "a\xEF\x9C\xA2" "b.txt", "a\"b.txt"},
      {"* : < > ? | carried", "\xEF\x9C\xAA\xEF\x9C\xBA\xEF\x9C\xBC\xEF\x9C\xBE\xEF\x9C\xBF\xEF\x9D\xBC",
       "*:<>?|"},
      {"a carried backslash is a backslash", "a\xEF\x9D\x9C" "b", "a\\b"},
      {"a real U+F722 is itself", "a\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2" "b.txt", "a\xEF\x9C\xA2" "b.txt"},
      {"a real U+F7A2 is itself", "\xEF\x9F\xAF\xEF\x9E\x9E\xEF\x9E\xA2", "\xEF\x9E\xA2"},
      {"a control is its picture", "a\xEF\x9C\x8A" "b", "a\xE2\x90\x8A" "b"},
      {"DEL is its picture", "\xEF\x9D\xBF", "\xE2\x90\xA1"},
      {"a byte that is no UTF-8 stays carried", "caf\xEF\x9F\xA9", "caf\xEF\x9F\xA9"},
      {"e acute", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"a whole path", "C:\\q\xEF\x9C\xA2" "f\\a.txt", "C:\\q\"f\\a.txt"},
  };
  for (const Row& r : rows) EXPECT_EQ(hex(pel::codepage::shownOnDisk(r.dos)), hex(r.shown)) << r.name;
}

TEST(CodePage, LongTextRoundTrips) {
  std::string bytes;
  // 7919 is odd, so the values step through all 256 bytes in each run of 256: 00, EF, DE and so
  // on. The largest product, 99999 * 7919, still fits an int.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  for (CodePage cp : kBoth) {
    EXPECT_EQ(pel::codepage::toBytes(pel::codepage::toText(bytes, cp), cp), bytes) << name(cp);
  }
}

// system() reads its answer once per process, so each row runs in a fresh
// copy of this program that reports the code page in its exit status before
// any test starts (2 when LC_CTYPE was not left as it was).
const int kReportSystem = [] {
  // In an ordinary run the variable is unset and the initialiser does nothing. In a child it has
  // to finish with _exit, or the child would go on to run the tests and fork again.
  if (!std::getenv("PEL_TEST_REPORT_CODEPAGE")) return 0;
  // Kept as a string because a later setlocale call may overwrite the buffer the returned pointer
  // leads to.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const CodePage cp = pel::codepage::system();
  if (before != std::setlocale(LC_CTYPE, nullptr)) _exit(2);
  _exit(cp == CodePage::Utf8 ? 1 : 0);
}();

struct SystemRow {
  const char* row;
  const char* forced;  // PELMORA_CODEPAGE, or null to leave it unset
  const char* lcAll;   // LC_ALL
  CodePage expected;
};

TEST(CodePage, SystemCodePageComesFromTheVariableOrTheLocale) {
  // A known value of the variable wins over the locale; an unknown or empty one leaves the choice
  // to the locale. A locale that is not installed cannot be set and asked, so those two rows
  // expect its name to decide.
  const SystemRow rows[] = {
      {"forced 1252 under a UTF-8 locale", "1252", "C.UTF-8", CodePage::Windows1252},
      {"forced 65001 under the C locale", "65001", "C", CodePage::Utf8},
      {"unknown value is ignored", "437", "C.UTF-8", CodePage::Utf8},
      {"empty value is ignored", "", "C", CodePage::Windows1252},
      {"UTF-8 locale", nullptr, "C.UTF-8", CodePage::Utf8},
      {"C locale", nullptr, "C", CodePage::Windows1252},
      {"missing UTF-8 locale goes by its name", nullptr, "xx_XX.UTF-8", CodePage::Utf8},
      {"missing other locale", nullptr, "xx_XX.ISO-8859-1", CodePage::Windows1252},
  };
  for (const auto& r : rows) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Unset explicitly, so that a value in the environment of whoever runs the tests does not
      // reach the child.
      if (r.forced) setenv("PELMORA_CODEPAGE", r.forced, 1); else unsetenv("PELMORA_CODEPAGE");
      // LC_ALL outranks LC_CTYPE and LANG, so the row alone decides the locale.
      setenv("LC_ALL", r.lcAll, 1);
      setenv("PEL_TEST_REPORT_CODEPAGE", "1", 1);
      // Starts this same program afresh, static initialisers included. execl returns only on
      // failure, and the 127 that follows equals neither of the exit codes a row expects.
      execl("/proc/self/exe", "codepage_test", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status)) << r.row;
    EXPECT_NE(WEXITSTATUS(status), 2) << r.row << ": LC_CTYPE not restored";
    EXPECT_EQ(WEXITSTATUS(status), r.expected == CodePage::Utf8 ? 1 : 0) << r.row;
  }
}

}  // namespace
