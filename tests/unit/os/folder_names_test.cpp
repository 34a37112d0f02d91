#include "os/folder_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "os/machine.h"
#include "temp_root.h"

namespace pel::machine {
namespace {

using pel::test::TempRoot;

// The block of names reads a folder as machine::list does: the same names
// (those that need the code page too), in the same order, the same folders
// (a link to a folder is one).
TEST(FolderNamesTest, ReadsAsMachineListReads) {
  TempRoot root;
  const std::string folder = root.host("drive_c/Mixed");
  for (const char* name : {"b.txt", "A.txt", "a\"b.txt", "a\xEF\x9C\xA2" "b.txt", "\xC3\x84rger.txt", "\xFF.txt",
                           ".hidden", "Zeta", "zeta.ini"}) {
    root.writeFile(folder + "/" + name, "");
  }
  root.makeFolder(folder + "/Sub");
  root.makeFolder(folder + "/q\"f");
  ASSERT_EQ(::symlink((folder + "/Sub").c_str(), (folder + "/to sub").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/b.txt").c_str(), (folder + "/to b").c_str()), 0);

  Result<std::vector<Entry>> listed = list(*resolve("C:\\Mixed"), Aliases::Without);
  ASSERT_TRUE(listed.ok()) << listed.error().detail;
  Result<FolderNames> read = readNames(folder);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  ASSERT_EQ(read->size(), listed->size());
  for (std::size_t k = 0; k < listed->size(); ++k) {
    EXPECT_EQ(read->name(k), (*listed)[k].name) << "row " << k;
    EXPECT_EQ(read->isDirectory(k), (*listed)[k].isDirectory) << "row " << k;
  }
  EXPECT_EQ(listed->size(), 13u);

  EXPECT_EQ(readNames(root.host("drive_c/missing")).number(), err::PathNotFound);
  EXPECT_EQ(readNames(folder + "/b.txt").number(), err::PathNotFound);
}

}  // namespace
}  // namespace pel::machine
