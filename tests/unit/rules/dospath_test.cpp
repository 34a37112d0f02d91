/*
 * Checks the text rules for DOS paths: making a full path out of a typed one, then judging,
 * splitting, matching and case-folding names. Most tests run a table of rows through one function
 * and name the failing row in the message. The path tests start from the current directories that
 * sampleDirs builds anew on each call, so one test can change its copy without touching another's.
 * Text is UTF-8, which is why letters beyond ASCII appear as byte escapes. The last test has no
 * table: it compares foldCase with a plain second version written beside it.
 */
#include "rules/dospath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pel::dospath {
namespace {

// Current drive C:, C:'s directory \DOCS, D:'s directory \WORK\SUB, the others
// at their roots.
CurrentDirs sampleDirs() {
  CurrentDirs c;
  c.drive = 'C';
  // Directories are indexed by drive letter, A being 0, and held as parts without drive or
  // backslashes. An empty list is the root.
  c.dirs['C' - 'A'] = {"DOCS"};
  c.dirs['D' - 'A'] = {"WORK", "SUB"};
  return c;
}

// A path without a drive takes the current one, and a path without a leading separator starts in
// that drive's own directory. "d:.." thus starts at \WORK\SUB, drops SUB and gives D:\WORK,
// although the current drive is C:.
TEST(DosPathTest, Resolve) {
  struct Case {
    const char* input;
    const char* expected;  // nullptr: no path
  };
  // In "D:\x\..\y/./z" the ".." takes x away again and "." adds nothing, which leaves D:\y\z. At
  // the root ".." has no effect. A run of separators counts as one, so "\\server\share" is a
  // folder on the current drive and not a network path. "...x" is an ordinary name. The refused
  // rows are an empty path, a drive that isn't a single letter, and names with reserved or control
  // characters.
  const Case cases[] = {
      {"a.txt", "C:\\DOCS\\a.txt"},
      {"\\a.txt", "C:\\a.txt"},
      {"/a.txt", "C:\\a.txt"},
      {"d:a.txt", "D:\\WORK\\SUB\\a.txt"},
      {"D:", "D:\\WORK\\SUB"},
      {"d:..", "D:\\WORK"},
      {"e:x", "E:\\x"},
      {"C:", "C:\\DOCS"},
      {"c:\\", "C:\\"},
      {"D:\\x\\..\\y/./z", "D:\\y\\z"},
      {"c:\\docs\\", "C:\\docs"},
      {"C:\\\\a", "C:\\a"},
      {"C:\\a//b\\\\\\c", "C:\\a\\b\\c"},
      {"C:\\..", "C:\\"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"..", "C:\\"},
      {"..\\..\\x", "C:\\x"},
      {".", "C:\\DOCS"},
      {".\\", "C:\\DOCS"},
      {"\\\\server\\share", "C:\\server\\share"},
      {"C:\\Start Menu\\store under.exe", "C:\\Start Menu\\store under.exe"},
      {"C:\\caf\xc3\xa9\\\xe2\x82\xac.txt", "C:\\caf\xc3\xa9\\\xe2\x82\xac.txt"},
      {"C:\\a.b.c\\...x", "C:\\a.b.c\\...x"},
      {"z:\\usr\\bin", "Z:\\usr\\bin"},
      {"", nullptr},
      {"1:\\a", nullptr},
      {":\\a", nullptr},
      {"C:\\a|b", nullptr},
      {"C:\\a<b", nullptr},
      {"C:\\a>b", nullptr},
      {"C:\\a\"b", nullptr},
      {"C:\\a?b", nullptr},
      {"C:\\*.*", nullptr},
      {"C:\\a:b", nullptr},
      {"C:\\a\tb", nullptr},
      {"a\x01", nullptr},
      {"CC:\\a", nullptr},
  };
  const CurrentDirs cwd = sampleDirs();
  for (const Case& c : cases) {
    const std::optional<FullPath> got = resolve(c.input, cwd);
    if (c.expected == nullptr) {
      // The message reads got->text() only when the expectation fails, which is just when got
      // holds a path.
      EXPECT_FALSE(got.has_value()) << "input \"" << c.input << "\" gave " << got->text();
    } else {
      // Must be an ASSERT, since the next line dereferences got.
      ASSERT_TRUE(got.has_value()) << "input \"" << c.input << "\"";
      EXPECT_EQ(got->text(), c.expected) << "input \"" << c.input << "\"";
    }
  }
}

TEST(DosPathTest, ResolveFollowsTheCurrentDrive) {
  CurrentDirs cwd = sampleDirs();
  // Only the current drive changes. The directories stay, so "c:a" still lands in \DOCS.
  cwd.drive = 'D';
  EXPECT_EQ(resolve("a", cwd)->text(), "D:\\WORK\\SUB\\a");
  EXPECT_EQ(resolve("\\a", cwd)->text(), "D:\\a");
  EXPECT_EQ(resolve("c:a", cwd)->text(), "C:\\DOCS\\a");
}

TEST(DosPathTest, ResolveGivesPartsAndAnUpperCaseDrive) {
  const std::optional<FullPath> got = resolve("d:\\One\\two", sampleDirs());
  ASSERT_TRUE(got.has_value());
  // The drive letter is raised to upper case, while the parts keep the case they were typed in.
  EXPECT_EQ(got->drive, 'D');
  EXPECT_EQ(got->parts, (std::vector<std::string>{"One", "two"}));
  // The root has no parts at all, not one empty part.
  EXPECT_EQ(resolve("c:\\", sampleDirs())->parts, std::vector<std::string>{});
}

TEST(DosPathTest, DirOf) {
  const CurrentDirs cwd = sampleDirs();
  EXPECT_EQ(cwd.dirOf('d').text(), "D:\\WORK\\SUB");
  EXPECT_EQ(cwd.dirOf('Z').text(), "Z:\\");
}

TEST(DosPathTest, IsValidName) {
  struct Case {
    const char* name;
    bool valid;
  };
  // A name here is a single part of a path, so separators, the colon and the wildcards are refused
  // along with the empty name and control characters, 0x7F among them. Bytes above that are
  // accepted.
  const Case cases[] = {
      {"a", true},           {"store under.exe", true}, {"a.b.c", true}, {"~$x", true},
      {"caf\xc3\xa9", true}, {"[x]+;=,", true},         {"", false},     {"a\\b", false},
      {"a/b", false},        {"a:b", false},            {"a<b", false},  {"a>b", false},
      {"a\"b", false},       {"a|b", false},            {"a?b", false},  {"a*b", false},
      {"a\nb", false},       {"\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidName(c.name), c.valid) << "name \"" << c.name << "\"";
}

TEST(DosPathTest, IsFullyQualified) {
  struct Case {
    const char* path;
    bool full;
  };
  // It takes a drive letter, a colon and a separator together. "C:" and "C:a.txt" still depend on
  // C:'s current directory, and "\docs\a.txt" on the current drive.
  const Case cases[] = {
      {"C:\\docs\\a.txt", true}, {"z:/tmp/a", true},   {"C:\\", true},    {"C:", false},
      {"C:a.txt", false},         {"\\docs\\a.txt", false}, {"a.txt", false}, {"..\\a.txt", false},
      {"1:\\a", false},           {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isFullyQualified(c.path), c.full) << "path \"" << c.path << "\"";
}

TEST(DosPathTest, SplitLastName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  // Folder and name joined give the input back unchanged, so the folder keeps its last separator
  // or colon. "d:a.txt" splits into "d:" and "a.txt"; a backslash added there would move the file
  // to the root of D:.
  const Case cases[] = {
      {"C:\\docs\\a.txt", "C:\\docs\\", "a.txt"},
      {"z:/tmp/a b.txt", "z:/tmp/", "a b.txt"},
      {"d:a.txt", "d:", "a.txt"},
      {"a.txt", "", "a.txt"},
      {"..\\*.ini", "..\\", "*.ini"},
      {"C:\\docs\\", "C:\\docs\\", ""},
      {"c:", "c:", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const FolderAndName split = splitLastName(c.path);
    EXPECT_EQ(split.folder, c.folder) << "path \"" << c.path << "\"";
    EXPECT_EQ(split.name, c.name) << "path \"" << c.path << "\"";
  }
}

TEST(DosPathTest, MatchesPattern) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "*.*" also takes names without a dot, and a final dot asks for a name that has none. A "?" at
  // the end or before a dot may stand for nothing: "a?.txt" takes a.txt and ab.txt but not
  // abc.txt, whereas "a?c" needs its middle character. It stands for a character and not a byte,
  // so "caf?.txt" takes the two-byte é. The long row of a's has many ways to share out the stars
  // before the missing c rules them all out.
  const Case cases[] = {
      {"a.txt", "*.*", true},
      {"readme", "*.*", true},
      {".bashrc", "*.*", true},
      {"readme", "*", true},
      {"a.b.c", "*", true},
      {"A.TXT", "*.txt", true},
      {"a.txt", "*.TXT", true},
      {"a.txt.bak", "*.txt", false},
      {"a.txtx", "*.txt", false},
      {"txt", "*.txt", false},
      {"abc", "a?c", true},
      {"aBc", "A?C", true},
      {"ac", "a?c", false},
      {"abbc", "a?c", false},
      {"a.txt", "a?.txt", true},
      {"ab.txt", "a?.txt", true},
      {"abc.txt", "a?.txt", false},
      {"a", "a??", true},
      {"readme", "readme.*", true},
      {"readme.md", "readme.*", true},
      {"readme", "*.", true},
      {"readme.md", "*.", false},
      {"store under.exe", "store*.exe", true},
      {"store under.exe", "*under*", true},
      {"store under.exe", "*.ex", false},
      {"STOREU~1.EXE", "storeu~1.exe", true},
      {"caf\xc3\xa9.txt", "caf?.txt", true},
      {"CAF\xc3\x89.txt", "caf\xc3\xa9.*", true},
      {"x", "", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
      // "*" and plain text: the name's end, letter case aside, whatever comes before.
      {"caf\xc3\xa9.TXT", "*.txt", true},
      {"\xff\xfe.txt", "*.Txt", true},
      {"a.txt", "*A.TXT", true},
      {"\xc3.txt", "*\xc3.txt", true},
      {"\xc3\x89.txt", "*\xc3\xa9.txt", true},
      {"a.tx", "*.txt", false},
      {"readme", "*me", true},
      {"readme", "*me.", true},
      {"readme.md", "*me.", false},
      {".txt", "*.txt", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches)
        << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
  }
}

TEST(DosPathTest, FoldCase) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Start Menu", "start menu"},
      {"\xc3\x80\xc3\x89\xc3\x9e", "\xc3\xa0\xc3\xa9\xc3\xbe"},  // ÀÉÞ -> àéþ
      {"\xc3\x97", "\xc3\x97"},                                  // × has no lower case
      {"\xc3\x9f", "\xc3\x9f"},                                  // ß stays
      {"\xe2\x82\xac~1", "\xe2\x82\xac~1"},
      {"\xc3", "\xc3"},  // a lone lead byte at the end
  };
  for (const Case& c : cases) EXPECT_EQ(foldCase(c.text), c.folded) << "text \"" << c.text << "\"";
  EXPECT_TRUE(equalsIgnoringCase("STARTM~1", "startm~1"));
  EXPECT_FALSE(equalsIgnoringCase("a", "ab"));
}

// The folding goes eight plain ASCII bytes at a time: every byte in every
// place of texts around eight bytes long, after plain text or after a lead
// byte C3, folds as byte by byte.
TEST(DosPathTest, FoldCaseAsByteByByte) {
  // Kept as simple as can be, one byte after another, so that it can be checked by reading and
  // serve as the measure for foldCase.
  const auto byteByByte = [](std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b >= 'A' && b <= 'Z') {
        text[i] = static_cast<char>(b + 0x20);
      } else if (b == 0xC3 && i + 1 < text.size()) {
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        // É is C3 89, and 0x89 + 0x20 = 0xA9 gives C3 A9, é. 0x97 is left out because the same sum
        // would turn × into ÷, and the range ends at 0x9E because 0x9F, ß, would become ÿ.
        if (b1 >= 0x80 && b1 <= 0x9E && b1 != 0x97) text[i + 1] = static_cast<char>(b1 + 0x20);
        // Steps over the second byte whatever it is, so in C3 followed by Q the Q stays a capital.
        // foldCase has to agree even on such broken text.
        ++i;
      }
    }
    return text;
  };
  for (int b = 0; b < 256; ++b) {
    // The beginnings are 2, 7, 1, 8 and 6 bytes long. The one of eight ends in C3, so the byte
    // that belongs to it falls into the next eight. The last holds @, [, ` and {, which lie just
    // outside the two letter ranges.
    for (const std::string& before : {std::string("Ab"), std::string("aBcDeFg"), std::string("\xC3"),
                                      std::string("ABCDEFG\xC3"), std::string("Zz@[`{")}) {
      // Up to nine capitals go in between, which puts the tested byte anywhere from place 1 to
      // place 17, across two edges of eight.
      for (std::size_t at = 0; at <= 9; ++at) {
        // Capitals and a two-byte À follow the tested byte, so a folding that lost its place there
        // would show in the rest of the text.
        std::string text = before + std::string(at, 'Q') + static_cast<char>(b) + "xYz\xC3\x80Qrst";
        EXPECT_EQ(foldCase(text), byteByByte(text)) << "byte " << b << " at " << before.size() + at;
      }
    }
  }
}

}  // namespace
}  // namespace pel::dospath
