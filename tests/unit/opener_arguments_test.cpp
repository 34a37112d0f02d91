// pelmora's arguments as the DOS paths the editor is sent: host paths
// (relative ones against the current directory, on the drive that holds
// them) and DOS paths, each file once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arguments.h"
#include "os/machine.h"
#include "temp_root.h"

namespace {

// Expects an absolute host path, since the drive is simply put in front: "/tmp/a b" becomes
// "Z:\tmp\a b".
std::string dosOf(std::string host) {
  std::replace(host.begin(), host.end(), '/', '\\');
  return "Z:" + host;
}

TEST(OpenerArguments, HostAndDosPaths) {
  pel::test::TempRoot root;
  const std::string work = root.folder() + "/work dir";
  root.makeFolder(work + "/sub");
  root.makeFolder(root.host("drive_c/docs"));
  // The folder must exist before it is entered. From here on, relative arguments resolve against
  // "work dir", whose blank has to come through unquoted.
  root.enter(work);
  struct Row {
    const char* name;
    std::string argument;
    std::string dos;
  };
  // A host path goes to Z: unless a drive with a longer root holds it, as drive_c does for C:. The
  // double quote, 22 hex, is expected as U+F722, which is EF 9C A2 in UTF-8.
  const std::vector<Row> rows = {
      {"relative", "notes.txt", dosOf(work + "/notes.txt")},
      {". and .. folded", "sub/../sub/./a.txt", dosOf(work + "/sub/a.txt")},
      {"absolute, blanks kept", root.folder() + "/a b.txt", dosOf(root.folder() + "/a b.txt")},
      {"quotes carried as a DOS name holds them", "say \"hi\".txt",
       dosOf(work + "/say \xEF\x9C\xA2hi\xEF\x9C\xA2.txt")},
      {"a folder", "sub", dosOf(work + "/sub")},
      {"inside drive C: the longest drive", root.host("drive_c/docs/a.txt"), "C:\\docs\\a.txt"},
      {"a DOS path", "C:\\docs\\a.txt", "C:\\docs\\a.txt"},
      {"a DOS path, forward slashes, lower case", "c:/docs/a.txt", "C:\\docs\\a.txt"},
      {"a DOS path relative to its drive", "c:a.txt", "C:\\a.txt"},
      {"no DOS path at all: passed on", "C:\\a|b", "C:\\a|b"},
  };
  for (const Row& r : rows) EXPECT_EQ(opener::dosPathOf(r.argument), r.dos) << r.name;
}

TEST(OpenerArguments, EachFileOnceInOrder) {
  pel::test::TempRoot root;
  root.makeFolder(root.folder() + "/w");
  root.enter(root.folder() + "/w");
  const std::string w = dosOf(root.folder() + "/w");
  // Duplicates are recognised after conversion: "./b.txt" folds to the first entry, and the full
  // DOS spelling of a.txt equals the relative one. Four arguments leave two paths, each at the
  // place of its first appearance.
  EXPECT_EQ(opener::dosPathsOf({"b.txt", "a.txt", "./b.txt", w + "\\a.txt"}),
            (std::vector<std::string>{w + "\\b.txt", w + "\\a.txt"}));
  EXPECT_TRUE(opener::dosPathsOf({}).empty());
}

}  // namespace
