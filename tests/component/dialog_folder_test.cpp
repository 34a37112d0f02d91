// Where the Save dialog or Open window a document window starts opens: the
// document's folder, else the folder the editor was given (pelmora's), else
// the home; never the Start-menu folder or the editor's hand-off folder.

#include "dialog_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "os/machine.h"
#include "temp_root.h"

namespace {

using pel::test::TempRoot;

class DialogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"drive_c/work", "drive_c/docs", "drive_c/user", "drive_c/windows/Start Menu/Pelmora", "home"}) {
      root.makeFolder(root.host(f));
    }
    root.enter(root.host("drive_c/work"));  // the editor's folder: its hand-off files
    savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("HOME", root.host("home").c_str(), 1);
  }
  void TearDown() override {
    if (savedHome) {
      ::setenv("HOME", savedHome->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    ::unsetenv("PELMORA_DIALOG_FOLDER");
  }
  TempRoot root;
  std::optional<std::string> savedHome;
};

TEST_F(DialogFolderTest, Table) {
  const std::string home = pel::machine::dosPath(root.host("home")).text();
  struct Row {
    const char* name;
    const char* caption;
    const char* given;  // the editor's own dialog folder; nullptr for none
    std::string folder;
  } rows[] = {
      {"a document: its folder", "C:\\docs\\a.txt", nullptr, "C:\\docs"},
      {"a document: its folder, before the given one", "C:\\docs\\a.txt", "C:\\user", "C:\\docs"},
      {"a document, spelled otherwise", "c:/DOCS/a.txt", nullptr, "C:\\DOCS"},
      {"untitled: the given folder", "--UNTITLED--", "C:\\user", "C:\\user"},
      {"untitled, none given: the home", "--UNTITLED--", nullptr, home},
      {"a document in the Start-menu folder: passed over", "C:\\WINDOWS\\startm~1\\Pelmora\\a.txt", "C:\\user",
       "C:\\user"},
      {"the Start-menu folder by its long name", "c:\\windows\\start menu\\PELMORA\\a.txt", nullptr, home},
      {"a document among the hand-off files: passed over", "C:\\work\\a.txt", nullptr, home},
      {"given the hand-off folder: passed over", "--UNTITLED--", "C:\\work", home},
      {"given the Start-menu folder: passed over", "--UNTITLED--", "C:\\WINDOWS\\startm~1\\Pelmora", home},
      {"a document whose folder has gone", "C:\\gone\\a.txt", "C:\\user", "C:\\user"},
      {"given a folder that has gone", "--UNTITLED--", "C:\\gone", home},
  };
  for (const Row& r : rows) {
    if (r.given) {
      ::setenv("PELMORA_DIALOG_FOLDER", r.given, 1);
    } else {
      ::unsetenv("PELMORA_DIALOG_FOLDER");
    }
    EXPECT_EQ(pelhost::dialogFolderFor(r.caption), r.folder) << r.name;
  }
}

}  // namespace
