// files::factsOf, files::remove and files::rmDir: a path as it stands (a link
// looked at, never followed), removed exactly.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "os/files.h"
#include "os/machine.h"
#include "temp_root.h"

namespace pel::files {
namespace {

namespace fs = std::filesystem;
using pel::test::TempRoot;

// The tree is built anew for each test: a three-byte file, an empty folder, a link to that file,
// and a link named away that leads to a folder made directly under root.folder() and not on drive
// C.
class FileFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    root.writeFile(root.host("drive_c/a.txt"), "abc");
    root.makeFolder(root.host("drive_c/dir"));
    fs::create_symlink(root.host("drive_c/a.txt"), root.host("drive_c/link.txt"));
    root.writeFile(root.folder() + "/outside/o.txt", "o");
    fs::create_symlink(root.folder() + "/outside", root.host("drive_c/away"));
  }
  TempRoot root;
};

TEST_F(FileFacts, APathAsItStands) {
  struct Case {
    const char* path;
    bool exists, regular, folder, link, insideRoot;
  };
  // Each path gives a result, even one that leads nowhere: a missing file is exists = false, not
  // an error. Only a link at the end of a path is left unfollowed. So C:\away is a link inside the
  // root, while C:\away\o.txt goes through it to a regular file outside.
  const Case cases[] = {
      {"C:\\a.txt", true, true, false, false, true},
      {"c:\\A.TXT", true, true, false, false, true},
      {"C:\\dir", true, false, true, false, true},
      {"C:\\link.txt", true, false, false, true, true},
      {"C:\\missing.txt", false, false, false, false, true},
      {"C:\\missing\\deeper.txt", false, false, false, false, true},
      {"C:\\away\\o.txt", true, true, false, false, false},
      {"C:\\away", true, false, false, true, true},
  };
  for (const Case& c : cases) {
    Result<Facts> f = factsOf(c.path);
    ASSERT_TRUE(f) << c.path;
    EXPECT_EQ(f->exists, c.exists) << c.path;
    EXPECT_EQ(f->regular, c.regular) << c.path;
    EXPECT_EQ(f->folder, c.folder) << c.path;
    EXPECT_EQ(f->link, c.link) << c.path;
    EXPECT_EQ(f->insideRoot, c.insideRoot) << c.path;
    if (c.exists) {
      EXPECT_TRUE(f->ownedByUser) << c.path;
    }
  }
  Result<Facts> a = factsOf("C:\\a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size, 3);
  struct stat st {};
  ASSERT_EQ(::stat(root.host("drive_c/a.txt").c_str(), &st), 0);
  // The cast comes before the multiplication so that it is done in 64 bits. A time of 2 s and 5 ns
  // gives 2000000005.
  EXPECT_EQ(a->modifiedNs, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  EXPECT_EQ(a->realPath, fs::canonical(root.host("drive_c/a.txt")).string());
  EXPECT_FALSE(factsOf(std::string("Z:") + root.folder() + "/outside/o.txt")->insideRoot);
}

TEST_F(FileFacts, RemoveTakesExactlyThatFileAndALinkItself) {
  root.writeFile(root.host("drive_c/xy.txt"), "other");
  // The star is taken as part of a name here, whereas kill expands it. With a.txt, link.txt and
  // xy.txt present, an expanded pattern would have removed something.
  EXPECT_FALSE(remove("C:\\*.txt")) << "no pattern";
  EXPECT_TRUE(fs::exists(root.host("drive_c/xy.txt")));
  EXPECT_TRUE(remove("C:\\XY.TXT"));
  EXPECT_FALSE(fs::exists(root.host("drive_c/xy.txt")));

  EXPECT_TRUE(remove("C:\\link.txt"));
  EXPECT_FALSE(fs::is_symlink(root.host("drive_c/link.txt")));
  EXPECT_TRUE(fs::exists(root.host("drive_c/a.txt"))) << "the link's target stays";

  EXPECT_EQ(remove("C:\\missing.txt").number(), err::FileNotFound);
  // A folder is refused even when empty; taking it away is left to rmDir.
  EXPECT_EQ(remove("C:\\dir").number(), err::PathFileAccessError);
  EXPECT_TRUE(fs::is_directory(root.host("drive_c/dir")));
}

TEST_F(FileFacts, RmDirTakesOnlyAnEmptyFolder) {
  root.writeFile(root.host("drive_c/full/f.txt"), "f");
  EXPECT_EQ(rmDir("C:\\full").number(), err::PathFileAccessError);
  EXPECT_TRUE(fs::exists(root.host("drive_c/full/f.txt")));
  // A file handed to rmDir gets the same number as a folder that is not empty; only a missing name
  // gives PathNotFound.
  EXPECT_EQ(rmDir("C:\\a.txt").number(), err::PathFileAccessError);
  EXPECT_EQ(rmDir("C:\\nothing").number(), err::PathNotFound);
  EXPECT_TRUE(rmDir("C:\\dir"));
  EXPECT_FALSE(fs::exists(root.host("drive_c/dir")));
}

}  // namespace
}  // namespace pel::files
