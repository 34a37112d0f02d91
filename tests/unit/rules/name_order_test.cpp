#include "rules/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rules/dospath.h"

namespace {

// The order by its definition: the folded names compared whole, then the
// names' bytes.
bool before(const std::string& a, const std::string& b) {
  const std::string x = pel::dospath::foldCase(a);
  const std::string y = pel::dospath::foldCase(b);
  return x != y ? x < y : a < b;
}

std::vector<std::string> sortedByDefinition(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), before);
  return names;
}

std::vector<std::string> sortedByOrder(const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::string> out;
  for (std::uint32_t k : pel::nameorder::sorted(views)) out.push_back(names.at(k));
  return out;
}

// Names that share a beginning, end within the eight bytes after it or
// differ only past them, differ in letter case only (ASCII and Latin-1), hold
// bytes above 0x7F, or are the shared beginning itself.
TEST(NameOrderTest, OrdersAsTheFoldedNamesThenTheBytes) {
  const std::vector<std::vector<std::string>> folders = {
      {},
      {"only.txt"},
      {"b", "B", "a", "A", "ab", "aB", "Ab"},
      {"Minutes part", "Minutes part 10.txt", "minutes part 9.txt", "Minutes part 9.txt",
       "Minutes part \xC3\x84.txt", "Minutes part \xC3\xA4.txt", "Minutes part_1.txt"},
      {"report 2024 part 00000001 a.txt", "report 2024 part 00000001 B.txt", "report 2024 part 00000001 b.txt",
       "report 2024 part 00000001", "report 2024 part 0000000", "report 2024 part 00000002"},
      {"x\xC3", "x\xC3\x84", "x\xC3\xA4", "x\xC3\x97", "x\xC3\xB7", "x\xFF", "x~", "xz", "xZ"},
      {"same beginning 12345678", "same beginning 12345678\x01", "same beginning 1234567", "same beginning "},
  };
  for (const std::vector<std::string>& names : folders) {
    EXPECT_EQ(sortedByOrder(names), sortedByDefinition(names));
  }
}

// Many names alike, at random from a few letters (both cases, Latin-1 in
// both cases, a byte above every letter), some with a long common beginning.
TEST(NameOrderTest, OrdersRandomNamesAlike) {
  const std::vector<std::string> letters = {"a", "A", "b", "B", "\xC3\x84", "\xC3\xA4", "\xFF", "0", ".", " "};
  std::mt19937 random(28);
  for (int round = 0; round < 20; ++round) {
    const std::string beginning = round % 2 ? "Minutes of the weekly meeting, part " : "";
    std::vector<std::string> names;
    for (int k = 0; k < 500; ++k) {
      std::string name = beginning;
      const int length = static_cast<int>(random() % 14);
      for (int i = 0; i < length; ++i) name += letters[random() % letters.size()];
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());  // a folder's names differ
    std::shuffle(names.begin(), names.end(), random);
    EXPECT_EQ(sortedByOrder(names), sortedByDefinition(names)) << "round " << round;
  }
}

}  // namespace
