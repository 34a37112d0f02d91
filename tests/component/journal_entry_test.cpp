// The journal's entries as text: what is written reads back the same, and a
// text that is not a whole entry is no entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal_entry.h"

namespace {

using pelhost::decodeEntry;
using pelhost::encodeEntry;
using pelhost::JournalEntry;

// Turns entries into bytes with encodeEntry and back with decodeEntry, whose result is optional:
// the same entry for whole bytes, and no value for bytes that were cut, lengthened or altered.
TEST(JournalEntry, ReadsBackWhatWasWritten) {
  // The last text is given with its length because it holds a NUL: 21 counts the literal's 20
  // characters and its closing NUL, so the text also ends in one.
  const std::vector<JournalEntry> rows = {
      {"/home/u/.local/share/pelmora", "--UNTITLED--", "", false, ""},
      {"/r", "C:\\docs\\a.txt", "2049:77:5:1700000000000000000", true, "line\r\nline\r\n"},
      {"/r", "Z:\\tmp\\b.txt", "", false, std::string("nul \0 inside\ntext 3\n", 21)},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(decodeEntry(encodeEntry(rows[i])), rows[i]) << "row " << i;
  }
}

TEST(JournalEntry, AnythingButAWholeEntryIsNone) {
  const std::string whole = encodeEntry({"/r", "--UNTITLED--", "", false, "some words"});
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"empty", ""},
      {"cut short", whole.substr(0, whole.size() - 3)},
      {"one byte more", whole + "x"},
      {"another heading", "Pelmora journal entry 2" + whole.substr(whole.find('\n'))},
      {"a length past the end", "Pelmora journal entry 1\nroot 99999\n/r\n"},
      {"no root", encodeEntry({"", "--UNTITLED--", "", false, "t"})},
      {"cut neither 0 nor 1", [&] {
         std::string s = whole;
         // The entry was encoded with the flag false, so "cut 0" is in it; were it not found,
         // replace would throw.
         s.replace(s.find("cut 0"), 5, "cut 2");
         return s;
       }()},
  };
  for (const auto& [name, bytes] : rows) EXPECT_FALSE(decodeEntry(bytes).has_value()) << name;
}

}  // namespace
