/*
 * The uninstall log is checked in both directions: format must give the exact text for a list of
 * entries, and parse must return equal entries from it. A second table feeds parse texts that are
 * damaged or whose paths step through dot names, and expects a kind of fault, the line it is on
 * and no entries.
 */
#include "rules/uninstall_log.h"

#include <gtest/gtest.h>

#include <string>

namespace pel::uninstall_log {
namespace {

// The hash field takes exactly this shape, 64 hex digits in lower case; the content does not
// matter here.
const std::string kHash(64, 'a');

TEST(UninstallLogTest, WhatIsWrittenIsReadBack) {
  // A folder line carries nothing but its path. Its size, time and hash must therefore be zero and
  // empty here, or the entry read back would differ.
  const std::vector<Entry> entries = {
      {Kind::File, "C:\\WINDOWS\\Start Menu\\Pelmora\\store under.exe", 12, 1797818988902541207, kHash},
      {Kind::Menu, "Z:\\home\\ann\\.local\\share\\applications\\org.pelmora.StartMenu.h1.Pelmora.menu", 0, 5, kHash},
      {Kind::Folder, "C:\\Program Files\\Pelmora", 0, 0, ""},
  };
  const std::string text = format(entries);
  EXPECT_EQ(text, "Pelmora uninstall log 1\r\n"
                  "file\t12\t1797818988902541207\t" + kHash + "\tC:\\WINDOWS\\Start Menu\\Pelmora\\store under.exe\r\n"
                  "menu\t0\t5\t" + kHash + "\tZ:\\home\\ann\\.local\\share\\applications\\org.pelmora.StartMenu.h1."
                  "Pelmora.menu\r\n"
                  "folder\tC:\\Program Files\\Pelmora\r\n");
  const Parsed p = parse(text);
  EXPECT_EQ(p.fault, Fault::None);
  EXPECT_EQ(p.entries, entries);
  EXPECT_EQ(parse("Pelmora uninstall log 1\nfolder\tC:\\A\n").entries.size(), 1u) << "LF alone";
  EXPECT_EQ(parse("Pelmora uninstall log 1\r\n").fault, Fault::None) << "an install that made nothing";
}

TEST(UninstallLogTest, WhatNoInstallWritesIsRefusedWithItsLine) {
  const std::string head = "Pelmora uninstall log 1\r\n";
  const std::string good = "file\t1\t2\t" + kHash + "\tC:\\A\r\n";
  struct Case {
    const char* name;
    std::string text;
    Fault fault;
    int line;
  };
  const Case cases[] = {
      {"empty", "", Fault::Garbled, 1},
      {"another first line", "Pelmora uninstall log 2\r\n", Fault::Garbled, 1},
      {"a kind it does not know", head + "link\tC:\\A\r\n", Fault::Garbled, 2},
      {"a field missing", head + "file\t1\t" + kHash + "\tC:\\A\r\n", Fault::Garbled, 2},
      {"a field too many", head + "folder\tC:\\A\tC:\\B\r\n", Fault::Garbled, 2},
      {"a size that is no number", head + "file\t-1\t2\t" + kHash + "\tC:\\A\r\n", Fault::Garbled, 2},
      {"a number past 64 bits", head + "file\t99999999999999999999\t2\t" + kHash + "\tC:\\A\r\n", Fault::Garbled, 2},
      {"upper-case hex", head + "file\t1\t2\t" + std::string(64, 'A') + "\tC:\\A\r\n", Fault::Garbled, 2},
      {"a relative path", head + good + "folder\tA\\B\r\n", Fault::Garbled, 3},
      {"a path without its root", head + "folder\tC:A\r\n", Fault::Garbled, 2},
      {"an empty line", head + "\r\n", Fault::Garbled, 2},
      {"..", head + "folder\tC:\\WINDOWS\\..\\etc\r\n", Fault::Foreign, 2},
      {"a . name", head + good + "folder\tC:\\.\\WINDOWS\r\n", Fault::Foreign, 3},
      {".. with slashes", head + "folder\tC:/a/../b\r\n", Fault::Foreign, 2},
      {".. at the end", head + "folder\tC:\\a\\..\r\n", Fault::Foreign, 2},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.fault, c.fault) << c.name;
    EXPECT_EQ(p.line, c.line) << c.name;
    // A fault discards the whole log, including the correct entries before it, so a caller cannot
    // act on half a list.
    EXPECT_TRUE(p.entries.empty()) << c.name;
  }
  EXPECT_EQ(parse(head + "folder\tC:\\a..b\\...\r\n").fault, Fault::None) << "names that only begin with dots";
}

}  // namespace
}  // namespace pel::uninstall_log
