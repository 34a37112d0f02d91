#include "os/plain_name.h"

#include <gtest/gtest.h>

#include <string>

#include "os/codepage.h"

namespace {

using pel::plainname::readsAsItIs;

// A name taken as it is reads as the code page reads it, for every byte in
// every place of a name; and the printable ASCII a DOS name holds is all taken
// so.
TEST(PlainNameTest, ReadsAsTheCodePageReadsIt) {
  int plain = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    for (const std::string& name : {std::string(1, c), "a" + std::string(1, c) + "b.txt", "name.tx" + std::string(1, c)}) {
      if (readsAsItIs(name)) {
        EXPECT_EQ(pel::codepage::hostNameToText(name), name) << "byte " << b << " in \"" << name << "\"";
      }
    }
    const bool printable = b >= 0x20 && b <= 0x7E;
    const bool held = std::string_view("\"*:<>?\\|").find(c) == std::string_view::npos;
    EXPECT_EQ(readsAsItIs(std::string(1, c)), printable && held) << "byte " << b;
    plain += readsAsItIs(std::string(1, c)) ? 1 : 0;
  }
  EXPECT_EQ(plain, 95 - 8);
  EXPECT_TRUE(readsAsItIs(""));
  EXPECT_TRUE(readsAsItIs("Minutes of the weekly meeting, part 000001.txt"));
  EXPECT_FALSE(readsAsItIs("Gr\xC3\xBC\xC3\x9F""e.txt")) << "non-ASCII goes through the code page";
  EXPECT_FALSE(readsAsItIs("\xEF\x9C\xA2")) << "a carrier's bytes go through the code page";
}

}  // namespace
