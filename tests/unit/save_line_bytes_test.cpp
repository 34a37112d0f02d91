// What save writes for a text, given in pieces: exactly the text's bytes in
// the code page and CR LF, whatever falls on the edge of a block, with the
// text itself (not a copy) where the code page leaves it as it is.

#include "line_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "os/codepage.h"

namespace {

using pel::codepage::CodePage;
using save::LineBytes;

constexpr std::size_t kBlock = LineBytes::kBlockBytes;

class LineBytesTest : public ::testing::TestWithParam<CodePage> {
 protected:
  void SetUp() override { pel::codepage::setSystemForTesting(GetParam()); }
};

TEST_P(LineBytesTest, AreTheTextInTheCodePageAndCrLf) {
  const std::string euro = "\xe2\x82\xac";       // three bytes; 0x80 in Windows-1252
  const std::string carrier = "\xef\x9f\xbf";    // U+F7FF: the byte FF under UTF-8
  const std::string nul = "\xef\x9c\x80";        // U+F700: a NUL byte
  struct Row {
    const char* name;
    std::string text;
  };
  const Row rows[] = {
      {"nothing", ""},
      {"ASCII", "one\r\ntwo"},
      {"ASCII of many blocks", std::string(3 * kBlock + 5, 'a')},
      {"a character across a block's edge", std::string(kBlock - 1, 'a') + euro + "b"},
      {"a carrier across a block's edge", std::string(kBlock - 2, 'a') + carrier + std::string(kBlock, 'c')},
      {"a NUL carried", "a" + nul + "b"},
      {"beyond ASCII in every block", [&] {
         std::string t;
         while (t.size() < 2 * kBlock + 100) t += "caf\xc3\xa9 " + euro + carrier;
         return t;
       }()},
  };
  for (const Row& r : rows) {
    const LineBytes line{pel::dde::HeldText(r.text)};
    const std::string expected = pel::codepage::toBytes(r.text) + "\r\n";
    EXPECT_EQ(line.joined(), expected) << r.name;
    EXPECT_EQ(line.size(), expected.size()) << r.name;
  }
}

TEST_P(LineBytesTest, WriteTheTextItselfWhereTheCodePageKeepsIt) {
  const std::string text(2 * kBlock + 10, 'x');
  pel::dde::HeldText held(text);
  const char* const start = held.view().data();
  const LineBytes line(std::move(held));
  ASSERT_EQ(line.pieces().size(), 2u) << "the text whole, then CR LF";
  EXPECT_EQ(line.pieces()[0].size(), text.size());
  EXPECT_EQ(line.pieces()[0].data(), start) << "the text itself, not a copy";
  EXPECT_EQ(line.pieces()[1], "\r\n");
}

INSTANTIATE_TEST_SUITE_P(CodePages, LineBytesTest, ::testing::Values(CodePage::Windows1252, CodePage::Utf8));

}  // namespace
