// files::removeFilePinned and removeFolderPinned: a path removed exactly
// where a check found it, never through a link that has come into its way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "os/pinned_removal.h"
#include "temp_root.h"

namespace pel::files {
namespace {

namespace fs = std::filesystem;
using pel::test::TempRoot;

// Accepts whatever is found, so in the rows that use it the outcome depends only on what lies at
// the path and on the way to it.
const StillTheOne kAny = [](const Facts&, std::string_view) { return true; };

class PinnedRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is resolved first because a link anywhere on the way gives ThroughLink. If the
    // temporary folder itself lay behind a link, every case would end that way.
    real = fs::canonical(root.folder()).string();
    root.writeFile(real + "/in/dir/a.txt", "abc");
    root.writeFile(real + "/elsewhere/dir/a.txt", "abc");
  }
  // The folder `in/dir` moved away and a link to the same files, now
  // elsewhere, put in its place.
  void swapForLink() {
    // A rename keeps the file itself, so in/dir/a.txt still leads to the very same file with the
    // same bytes. Only the walk along the path can tell that a link is now in between.
    fs::rename(real + "/in/dir", real + "/elsewhere/moved");
    fs::create_directory_symlink(real + "/elsewhere/moved", real + "/in/dir");
  }
  TempRoot root;
  std::string real;
};

TEST_F(PinnedRemoval, AFileIsRemovedOnlyWhereItWasFoundAndAsItWas) {
  struct Row {
    const char* name;
    // Left empty when nothing changes; the loop tests it before the call, since calling an empty
    // std::function throws.
    std::function<void(const std::string& real)> change;  // what happened since the check
    StillTheOne stillTheOne;
    Pinned expected;
    // Appended to the root as it stands, so it begins with a slash.
    std::string left;  // the file that must still be there ("" for none)
  };
  const Row rows[] = {
      {"as it was", {}, kAny, Pinned::Removed, ""},
      {"gone", [](const std::string& r) { fs::remove(r + "/in/dir/a.txt"); }, kAny, Pinned::Missing, ""},
      {"not the one", {}, [](const Facts&, std::string_view) { return false; }, Pinned::Changed, "/in/dir/a.txt"},
      {"its folder swapped for a link", [this](const std::string&) { swapForLink(); }, kAny, Pinned::ThroughLink,
       "/elsewhere/moved/a.txt"},
      {"a folder above swapped for a link",
       [](const std::string& r) {
         // The link sits two steps above the file, so a look at the file's own folder alone would
         // find an ordinary folder and miss it.
         fs::rename(r + "/in", r + "/elsewhere/in");
         fs::create_directory_symlink(r + "/elsewhere/in", r + "/in");
       },
       kAny, Pinned::ThroughLink, "/elsewhere/in/dir/a.txt"},
      {"its folder now a file",
       [](const std::string& r) {
         // A plain file where a folder should be is reported as ThroughLink too, although no link
         // is involved, and that file must stay.
         fs::remove_all(r + "/in/dir");
         std::ofstream(r + "/in/dir") << "x";
       },
       kAny, Pinned::ThroughLink, "/in/dir"},
      {"the file swapped for a link",
       [](const std::string& r) {
         // A link as the last step counts as Changed, not ThroughLink: the way there is still
         // sound, but what lies at its end is no longer the file. The link's target must stay.
         fs::remove(r + "/in/dir/a.txt");
         fs::create_symlink(r + "/elsewhere/dir/a.txt", r + "/in/dir/a.txt");
       },
       kAny, Pinned::Changed, "/elsewhere/dir/a.txt"},
      {"a folder in its place", [](const std::string& r) {
         fs::remove(r + "/in/dir/a.txt");
         fs::create_directory(r + "/in/dir/a.txt");
       },
       kAny, Pinned::Changed, "/in/dir/a.txt"},
  };
  for (const Row& r : rows) {
    // All rows share one fixture, so the tree is cleared and built again for each. remove_all
    // takes a link itself and not what it points to, so a folder swapped in an earlier row does no
    // harm here.
    fs::remove_all(real + "/in");
    fs::remove_all(real + "/elsewhere");
    SetUp();
    if (r.change) r.change(real);
    Result<Pinned> got = removeFilePinned(real + "/in/dir/a.txt", r.stillTheOne);
    // Missing, Changed and ThroughLink are ordinary results, not errors, so the call has to
    // succeed in every row.
    ASSERT_TRUE(got.ok()) << r.name << ": " << got.error().detail;
    EXPECT_EQ(*got, r.expected) << r.name;
    if (r.expected == Pinned::Removed) {
      // symlink_status does not follow a link, so even a dangling link left at the path would
      // count as still there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(real + "/in/dir/a.txt"))) << r.name;
    }
    if (!r.left.empty()) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(real + r.left))) << r.name << ": " << r.left;
    }
    EXPECT_TRUE(fs::exists(real + "/elsewhere/dir/a.txt")) << r.name << ": nothing elsewhere is removed";
  }
}

TEST_F(PinnedRemoval, TheCallerSeesTheFileAsItIsOpened) {
  Facts seen;
  std::string bytes;
  Result<Pinned> got = removeFilePinned(real + "/in/dir/a.txt", [&](const Facts& f, std::string_view b) {
    // The facts and bytes are copied out because the view owns nothing and may not be valid once
    // the call returns.
    seen = f;
    bytes = std::string(b);
    return true;
  });
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, Pinned::Removed);
  EXPECT_EQ(bytes, "abc");
  EXPECT_TRUE(seen.exists && seen.regular && !seen.link && seen.ownedByUser);
  EXPECT_EQ(seen.size, 3);
  EXPECT_GT(seen.modifiedNs, 0);
  EXPECT_EQ(seen.realPath, real + "/in/dir/a.txt");
}

TEST_F(PinnedRemoval, AFolderIsRemovedOnlyWhenEmptyAndWhereItWasFound) {
  fs::create_directory(real + "/in/empty");
  // in/dir still holds a.txt from the setup, so it is refused; in/empty goes, and asking for it
  // again gives Missing.
  EXPECT_EQ(*removeFolderPinned(real + "/in/dir"), Pinned::NotEmpty);
  EXPECT_EQ(*removeFolderPinned(real + "/in/empty"), Pinned::Removed);
  EXPECT_FALSE(fs::exists(real + "/in/empty"));
  EXPECT_EQ(*removeFolderPinned(real + "/in/empty"), Pinned::Missing);
  EXPECT_EQ(*removeFolderPinned(real + "/in/dir/a.txt"), Pinned::Changed) << "a file, no folder";

  fs::create_directory(real + "/elsewhere/empty");
  // The name in/empty is free again after the removal above, so the link can take its place.
  fs::create_directory_symlink(real + "/elsewhere/empty", real + "/in/empty");
  EXPECT_EQ(*removeFolderPinned(real + "/in/empty"), Pinned::ThroughLink) << "the folder itself a link";
  EXPECT_TRUE(fs::is_directory(real + "/elsewhere/empty"));
  // sub is empty and a real folder, so the link at in/empty is the one reason left to refuse it.
  fs::create_directory(real + "/elsewhere/empty/sub");
  EXPECT_EQ(*removeFolderPinned(real + "/in/empty/sub"), Pinned::ThroughLink) << "a link on the way";
  EXPECT_TRUE(fs::is_directory(real + "/elsewhere/empty/sub"));
}

TEST_F(PinnedRemoval, APathThatIsNotFullAndResolvedIsRefused) {
  // A relative path, one with "..", one with ".", one with a doubled slash, and the root itself.
  // They give an error instead of a Pinned value, for files and folders alike.
  for (const std::string& path : {std::string("in/dir/a.txt"), real + "/in/../in/dir/a.txt", real + "/in/./dir/a.txt",
                                  real + "//in/dir/a.txt", std::string("/")}) {
    Result<Pinned> got = removeFilePinned(path, kAny);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.number(), err::BadFileNameOrNumber) << path;
    EXPECT_FALSE(removeFolderPinned(path).ok()) << path;
  }
  // Three of the refused spellings would lead to this file if they were resolved, so its survival
  // shows that they were not acted on.
  EXPECT_TRUE(fs::exists(real + "/in/dir/a.txt"));
}

}  // namespace
}  // namespace pel::files
