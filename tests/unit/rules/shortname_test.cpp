#include "rules/shortname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pel::shortname {
namespace {

std::string show(const std::optional<std::string>& alias) { return alias ? *alias : "(none)"; }

TEST(ShortNameTest, IsShortName) {
  struct Case {
    const char* name;
    bool isShort;
  };
  const Case cases[] = {
      {"README.TXT", true},   {"readme.txt", true},  {"A", true},          {"ABCDEFGH.IJK", true},
      {"~$X_1!.{}", true},    {"NOEXT", true},       {"ABCDEFGHI", false}, {"ABCDEFGH.IJKL", false},
      {"A.B.C", false},       {"A B", false},        {".BASHRC", false},   {"NAME.", false},
      {"A+B", false},         {"A[1]", false},       {"CAF\xc3\x89", false}, {"", false},
      {".", false},           {"..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isShortName(c.name), c.isShort) << "name \"" << c.name << "\"";
}

TEST(ShortNameTest, AliasOfOneName) {
  struct Case {
    const char* name;
    const char* alias;  // nullptr: none
  };
  const Case cases[] = {
      {"Start Menu", "STARTM~1"},
      {"store under.exe", "STOREU~1.EXE"},
      {"blank page.exe", "BLANKP~1.EXE"},
      {"Program Files", "PROGRA~1"},
      {"readme.txt", nullptr},
      {"SETUP.EXE", nullptr},
      {"a b", "AB~1"},
      {"a b.c", "AB~1.C"},
      {".bashrc", "BASHRC~1"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"longfilename.html", "LONGFI~1.HTM"},
      {"x.y.z", "XY~1.Z"},
      {"a+b;c=d.t[t]", "A_B_C_~1.T_T"},
      {"caf\xc3\xa9.txt", "CAF_~1.TXT"},
      {"\xe2\x82\xac\xe2\x82\xac.txt", "__~1.TXT"},
      {"name.", "NAME~1"},
      {"   .txt", "TXT~1"},  // nothing before the period: no extension
  };
  for (const Case& c : cases) {
    const auto got = aliasesFor({c.name});
    ASSERT_EQ(got.size(), 1u) << "name \"" << c.name << "\"";
    EXPECT_EQ(show(got[0]), c.alias ? c.alias : "(none)") << "name \"" << c.name << "\"";
  }
}

TEST(ShortNameTest, CollidingNamesAreNumberedInCaseInsensitiveOrder) {
  const std::vector<std::string> names{"Program Files", "readme.txt", "program data", "PROGRAMS AND MORE"};
  std::vector<std::optional<std::string>> expected{"PROGRA~2", std::nullopt, "PROGRA~1", "PROGRA~3"};
  EXPECT_EQ(aliasesFor(names), expected);
  // The result depends on the names, not on the order the folder gives them in.
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::optional<std::string>> expectedReversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(aliasesFor(reversed), expectedReversed);
}

TEST(ShortNameTest, AnExistingShortNameIsNotTakenAgain) {
  const auto got = aliasesFor({"Start Menu", "startm~1", "STARTM~2.TXT", "Start Menu.txt"});
  EXPECT_EQ(show(got[0]), "STARTM~2");
  EXPECT_EQ(show(got[1]), "(none)");
  EXPECT_EQ(show(got[3]), "STARTM~1.TXT");
}

TEST(ShortNameTest, TenthAliasShortensTheBase) {
  std::vector<std::string> names;
  for (int k = 1; k <= 11; ++k) names.push_back("Document number " + std::to_string(100 + k));
  const auto got = aliasesFor(names);
  EXPECT_EQ(show(got[0]), "DOCUME~1");
  EXPECT_EQ(show(got[8]), "DOCUME~9");
  EXPECT_EQ(show(got[9]), "DOCUM~10");
  EXPECT_EQ(show(got[10]), "DOCUM~11");
}

}  // namespace
}  // namespace pel::shortname
