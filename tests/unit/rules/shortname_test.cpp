/*
 * Short 8.3 names are checked in two steps: whether a name already is one, and which alias each
 * name of a folder gets if it is not. aliasesFor sees the whole folder at once, because numbers
 * depend on the other names, and returns one optional per name in the order given. Small tables
 * pin single rules, helper functions build folders with many collisions, and the last test covers
 * thousands of names by a digest. The expected aliases are meant to stay as they are, since stored
 * paths may use them.
 */
#include "rules/shortname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pel::shortname {
namespace {

// Makes a missing alias printable and comparable with the tables. The lower-case letters of
// "(none)" keep it apart from the expected aliases, which are in upper case.
std::string show(const std::optional<std::string>& alias) { return alias ? *alias : "(none)"; }

TEST(ShortNameTest, IsShortName) {
  struct Case {
    const char* name;
    bool isShort;
  };
  // A base of one to eight characters may be followed by one period and an extension of one to
  // three. Lower case is accepted, but blanks, plus signs, brackets and letters outside ASCII are
  // not. ".BASHRC" fails for its empty base and "NAME." for its empty extension.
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
  // Blanks and inner periods vanish, letters are raised, and characters that do not fit become an
  // underscore each. The base is cut to six before "~1" and the extension to three:
  // "longfilename.html" gives LONGFI and HTM, so LONGFI~1.HTM. In "a+b;c=d.t[t]" the base A_B_C_D
  // loses its D. The two bytes of é count as one character and give one underscore.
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
    // The name is alone in its folder, so nothing can collide and the number is 1.
    const auto got = aliasesFor({c.name});
    ASSERT_EQ(got.size(), 1u) << "name \"" << c.name << "\"";
    EXPECT_EQ(show(got[0]), c.alias ? c.alias : "(none)") << "name \"" << c.name << "\"";
  }
}

TEST(ShortNameTest, CollidingNamesAreNumberedInCaseInsensitiveOrder) {
  const std::vector<std::string> names{"Program Files", "readme.txt", "program data", "PROGRAMS AND MORE"};
  // In folded order "program data" comes before "Program Files", and both before "PROGRAMS AND
  // MORE", as a blank sorts before "s". They get 1, 2 and 3 in that order. "readme.txt" is short
  // already, gets no alias and uses up no number.
  std::vector<std::optional<std::string>> expected{"PROGRA~2", std::nullopt, "PROGRA~1", "PROGRA~3"};
  EXPECT_EQ(aliasesFor(names), expected);
  // The result depends on the names, not on the order the folder gives them in.
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  std::vector<std::optional<std::string>> expectedReversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(aliasesFor(reversed), expectedReversed);
}

TEST(ShortNameTest, AnExistingShortNameIsNotTakenAgain) {
  // "startm~1" holds its name whatever its letter case, so "Start Menu" moves on to 2.
  // "STARTM~2.TXT" does not block that, because the extension belongs to the name; for the same
  // reason STARTM~1.TXT is still free for the last name.
  const auto got = aliasesFor({"Start Menu", "startm~1", "STARTM~2.TXT", "Start Menu.txt"});
  EXPECT_EQ(show(got[0]), "STARTM~2");
  EXPECT_EQ(show(got[1]), "(none)");
  EXPECT_EQ(show(got[3]), "STARTM~1.TXT");
}

TEST(ShortNameTest, TenthAliasShortensTheBase) {
  std::vector<std::string> names;
  // The numbers run from 101 to 111 with equal width, so text order equals numeric order and row k
  // gets number k + 1. From 10 on, one more digit costs a letter of the base to stay within eight
  // characters.
  for (int k = 1; k <= 11; ++k) names.push_back("Document number " + std::to_string(100 + k));
  const auto got = aliasesFor(names);
  EXPECT_EQ(show(got[0]), "DOCUME~1");
  EXPECT_EQ(show(got[8]), "DOCUME~9");
  EXPECT_EQ(show(got[9]), "DOCUM~10");
  EXPECT_EQ(show(got[10]), "DOCUM~11");
}

// The names of a folder in which aliases collide, as tables: each row a
// folder, its names and the alias each gets (nullptr: none). They keep the
// aliases exactly as the folders have always had them, so that a path that
// named a file by its alias still names the same one.
std::vector<std::string> numbered(const std::string& before, int first, int last, const std::string& after) {
  std::vector<std::string> out;
  for (int k = first; k <= last; ++k) out.push_back(before + std::to_string(k) + after);
  return out;
}

// "a b", "a  b", ... : names that differ in their blanks only.
std::vector<std::string> blanked(const std::string& before, int count, const std::string& after) {
  std::vector<std::string> out;
  // A blank sorts before a letter, so the name with the most blanks comes first. With 12 names the
  // last one made gets ~1 and the first gets ~12.
  for (int k = 1; k <= count; ++k) out.push_back(before + std::string(static_cast<std::size_t>(k), ' ') + after);
  return out;
}

// The parts follow each other in the order given, and the expected aliases have to be listed in
// that same order.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A null alias stands for a name that needs none or can have none, such as "." and "..".
struct Folder {
  const char* what;
  std::vector<std::string> names;
  std::vector<const char*> aliases;  // in the order of the names
};

// Two stems can run into each other: the ninth "abcdefg" name in folded order is ABCDEF~9 and the
// tenth ABCDE~10, so the tenth "abcdexy" name, also cut to ABCDE, must take 11. Existing short
// names block likewise: with STARTM~1 and startm~3 present, four "Start Menu" names get 2, 4, 5
// and 6. DOCUM~10 has no extension and does not block DOCUM~10.TXT, while docum~12.txt makes the
// numbering jump from 11 to 13.
TEST(ShortNameTest, FoldersKeepTheirAliases) {
  // In the first folder the sorted order starts with 1, 10, 100, 101 and 11 to 19, so "file name
  // 2.txt" is the fourteenth and gets FILEN~14.TXT. "file name 98.txt" is the hundredth and keeps
  // just four letters, as FILE~100.TXT.
  const Folder folders[] = {
      {"a stem shared by more than nine names loses a letter at ~10, and one more at ~100",
       numbered("file name ", 1, 101, ".txt"), {
        "FILENA~1.TXT", "FILEN~14.TXT", "FILEN~25.TXT", "FILEN~36.TXT", "FILEN~47.TXT", "FILEN~58.TXT", "FILEN~69.TXT",
        "FILEN~80.TXT", "FILEN~91.TXT", "FILENA~2.TXT", "FILENA~5.TXT", "FILENA~6.TXT", "FILENA~7.TXT", "FILENA~8.TXT",
        "FILENA~9.TXT", "FILEN~10.TXT", "FILEN~11.TXT", "FILEN~12.TXT", "FILEN~13.TXT", "FILEN~15.TXT", "FILEN~16.TXT",
        "FILEN~17.TXT", "FILEN~18.TXT", "FILEN~19.TXT", "FILEN~20.TXT", "FILEN~21.TXT", "FILEN~22.TXT", "FILEN~23.TXT",
        "FILEN~24.TXT", "FILEN~26.TXT", "FILEN~27.TXT", "FILEN~28.TXT", "FILEN~29.TXT", "FILEN~30.TXT", "FILEN~31.TXT",
        "FILEN~32.TXT", "FILEN~33.TXT", "FILEN~34.TXT", "FILEN~35.TXT", "FILEN~37.TXT", "FILEN~38.TXT", "FILEN~39.TXT",
        "FILEN~40.TXT", "FILEN~41.TXT", "FILEN~42.TXT", "FILEN~43.TXT", "FILEN~44.TXT", "FILEN~45.TXT", "FILEN~46.TXT",
        "FILEN~48.TXT", "FILEN~49.TXT", "FILEN~50.TXT", "FILEN~51.TXT", "FILEN~52.TXT", "FILEN~53.TXT", "FILEN~54.TXT",
        "FILEN~55.TXT", "FILEN~56.TXT", "FILEN~57.TXT", "FILEN~59.TXT", "FILEN~60.TXT", "FILEN~61.TXT", "FILEN~62.TXT",
        "FILEN~63.TXT", "FILEN~64.TXT", "FILEN~65.TXT", "FILEN~66.TXT", "FILEN~67.TXT", "FILEN~68.TXT", "FILEN~70.TXT",
        "FILEN~71.TXT", "FILEN~72.TXT", "FILEN~73.TXT", "FILEN~74.TXT", "FILEN~75.TXT", "FILEN~76.TXT", "FILEN~77.TXT",
        "FILEN~78.TXT", "FILEN~79.TXT", "FILEN~81.TXT", "FILEN~82.TXT", "FILEN~83.TXT", "FILEN~84.TXT", "FILEN~85.TXT",
        "FILEN~86.TXT", "FILEN~87.TXT", "FILEN~88.TXT", "FILEN~89.TXT", "FILEN~90.TXT", "FILEN~92.TXT", "FILEN~93.TXT",
        "FILEN~94.TXT", "FILEN~95.TXT", "FILEN~96.TXT", "FILEN~97.TXT", "FILEN~98.TXT", "FILEN~99.TXT", "FILE~100.TXT",
        "FILE~101.TXT", "FILENA~3.TXT", "FILENA~4.TXT",
       }},
      {"two stems that share five letters meet at ~10",
       joined({numbered("abcdefg ", 1, 10, ""), numbered("abcdexy ", 1, 10, "")}), {
        "ABCDEF~1", "ABCDEF~3", "ABCDEF~4", "ABCDEF~5", "ABCDEF~6", "ABCDEF~7", "ABCDEF~8",
        "ABCDEF~9", "ABCDE~10", "ABCDEF~2", "ABCDEX~1", "ABCDEX~3", "ABCDEX~4", "ABCDEX~5",
        "ABCDEX~6", "ABCDEX~7", "ABCDEX~8", "ABCDEX~9", "ABCDE~11", "ABCDEX~2",
       }},
      {"a base shorter than six letters keeps all of it past ~9", blanked("a", 12, "b"), {
        "AB~12", "AB~11", "AB~10", "AB~9", "AB~8", "AB~7", "AB~6",
        "AB~5", "AB~4", "AB~3", "AB~2", "AB~1",
       }},
      {"short names of the folder hold their own form against every alias",
       joined({{"STARTM~1", "startm~3", "DOCUM~10", "docum~12.txt"}, numbered("Start Menu ", 1, 4, ""),
               numbered("Document ", 1, 12, ".txt")}),
       {
        nullptr, nullptr, nullptr, nullptr, "STARTM~2", "STARTM~4", "STARTM~5",
        "STARTM~6", "DOCUME~1.TXT", "DOCUME~5.TXT", "DOCUME~6.TXT", "DOCUME~7.TXT", "DOCUME~8.TXT", "DOCUME~9.TXT",
        "DOCUM~10.TXT", "DOCUM~11.TXT", "DOCUM~13.TXT", "DOCUME~2.TXT", "DOCUME~3.TXT", "DOCUME~4.TXT",
       }},
      {"the extension is part of what collides",
       {"same stem.txt", "same stem.doc", "same stem.txt2", "same stem", "same stem.", "same stemtxt"}, {
        "SAMEST~1.TXT", "SAMEST~1.DOC", "SAMEST~2.TXT", "SAMEST~1", "SAMEST~2", "SAMEST~3",
       }},
      {"names that differ in letter case only: folded order, then the bytes",
       {"long name", "LONG NAME", "Long Name", "\xc3\x89" "clair long", "\xc3\xa9" "clair long", "eclair long",
        "Eclair long"},
       {
        "LONGNA~3", "LONGNA~1", "LONGNA~2", "_CLAIR~1", "_CLAIR~2", "ECLAIR~2", "ECLAIR~1",
       }},
      {"names that are no names and names of periods and blanks",
       {"", ".", "..", "...", ".bashrc", "a.b.c.d", "name.", "   .txt", " lead", "trail ", "x y.", ". .a"}, {
        nullptr, nullptr, nullptr, "_~1", "BASHRC~1", "ABC~1.D", "NAME~1",
        "TXT~1", "LEAD~1", "TRAIL~1", "XY~1", "A~1",
       }},
      {"characters a short name cannot hold",
       {"caf\xc3\xa9 au lait.txt", "caf+ au lait.txt", "caf_ au lait.txt", "caf[1].txt", "caf;1.txt",
        "\xe2\x82\xac\xe2\x82\xac.txt", "\xe2\x82\xac+.txt"},
       {
        "CAF_AU~3.TXT", "CAF_AU~1.TXT", "CAF_AU~2.TXT", "CAF_1_~1.TXT", "CAF_1~1.TXT", "__~2.TXT", "__~1.TXT",
       }},
  };
  // Names equal after folding are ordered by their bytes, where upper case comes first: "LONG
  // NAME" gets 1, "Long Name" 2 and "long name" 3.
  for (const Folder& f : folders) {
    const auto got = aliasesFor(f.names);
    ASSERT_EQ(got.size(), f.names.size()) << f.what;
    // A table with too few aliases would be read past its end in the loop below, so its length is
    // checked first.
    ASSERT_EQ(f.aliases.size(), f.names.size()) << f.what;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(show(got[k]), f.aliases[k] ? f.aliases[k] : "(none)")
          << f.what << ", row " << k << " \"" << f.names[k] << "\"";
    }
  }
}

// A folder of thousands of names in a few stems, some short names among them
// that stand where aliases would: every alias is kept, checked by a digest of
// all of them (FNV-1a over "name=alias" lines) beside a few rows named.
TEST(ShortNameTest, AFolderOfThousandsKeepsItsAliases) {
  const char* stems[] = {"photo ", "photograph ", "photos of ", "pho to ", "PHOTO_", "photo~1 copy "};
  const char* exts[] = {".jpg", ".jpeg", "", ".JPG", ".txt", ".tar.gz"};
  std::vector<std::string> names{"PHOTO~12.JPG", "PHOT~100.JPG", "photog~3", "PHOTO_~1.TXT"};
  for (int k = 0; k < 3000; ++k) {
    // As 7 leaves 1 when divided by 6, the stem changes with each k, and the extension changes
    // after six names; 36 names thus cover every pair. 3001 is prime, so the 3000 numbers are all
    // different yet come in scattered order.
    names.push_back(std::string(stems[(k * 7) % 6]) + std::to_string((k * 7919) % 3001) + exts[(k / 6) % 6]);
  }
  const auto got = aliasesFor(names);
  std::uint64_t digest = 14695981039346656037ull;
  for (std::size_t k = 0; k < names.size(); ++k) {
    for (char c : names[k] + "=" + show(got[k]) + "\n") {
      // FNV-1a takes the XOR before the multiplication, and the product wraps at 64 bits. The cast
      // keeps a byte above 0x7F from being sign-extended into the upper bits.
      digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
  }
  EXPECT_EQ(digest, 9572782721161325324ull);
  // The digest tells that something changed but not where, so these rows give a first clue. Four
  // fixed names come before the made ones: row 4 is k = 0, "photo 0.jpg", and row 3003 is the
  // last, k = 2999.
  const std::pair<std::size_t, const char*> rows[] = {{4, "PHOTO0~1.JPG"}, {5, "PHOT~500.JPG"}, {100, "PHOTO9~9.TXT"}, {2001, "PHOT~384"}, {3003, "PHOTO~~2.JPE"}};
  for (const auto& [row, alias] : rows) {
    EXPECT_EQ(show(got[row]), alias) << "row " << row << " \"" << names[row] << "\"";
  }
}

}  // namespace
}  // namespace pel::shortname
