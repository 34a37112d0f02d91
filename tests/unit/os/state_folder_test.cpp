// The user's state folder: made 0700, files 0600 written whole, never
// another user's folder or a link; a process lock held while its process
// lives and let go when it is killed.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/state_folder.h"
#include "temp_root.h"

namespace {

using pel::state::Folder;
using pel::state::ProcessLock;

// Uses lstat, so a link would report its own mode and not its target's. A path that can't be read
// gives 0, which matches none of the modes expected below.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(StateFolder, IsTheUsersAloneAndWritesFilesWhole) {
  pel::test::TempRoot root;
  auto folder = Folder::open("pelmora");
  ASSERT_TRUE(folder) << folder.error().detail;
  EXPECT_EQ(folder->path(), root.stateHome() + "/pelmora");
  EXPECT_EQ(modeOf(folder->path()), 0700u);
  ASSERT_TRUE(folder->write("a.entry", "first"));
  // Writes over the same name, so the names() check below would show a helper file left behind by
  // the replacing.
  ASSERT_TRUE(folder->write("a.entry", "second"));
  EXPECT_EQ(modeOf(folder->path() + "/a.entry"), 0600u);
  EXPECT_EQ(*folder->read("a.entry"), "second");
  EXPECT_EQ(folder->names(), std::vector<std::string>{"a.entry"}) << "no file of a write left beside it";
  ASSERT_TRUE(folder->write("b.entry", "b"));
  // The refusal must leave b.entry in place, as the next rename moves it to c.entry.
  EXPECT_EQ(folder->rename("b.entry", "a.entry").number(), pel::err::FileAlreadyExists) << "never over a file";
  ASSERT_TRUE(folder->rename("b.entry", "c.entry"));
  EXPECT_EQ(folder->names(), (std::vector<std::string>{"a.entry", "c.entry"}));
  ASSERT_EQ(::symlink((folder->path() + "/a.entry").c_str(), (folder->path() + "/link.entry").c_str()), 0);
  EXPECT_EQ(folder->read("link.entry").number(), pel::err::PermissionDenied) << "a link is never read";
  EXPECT_EQ(folder->read("../x").number(), pel::err::BadFileNameOrNumber);

  ::chmod(folder->path().c_str(), 0755);
  ASSERT_TRUE(Folder::open("pelmora"));
  EXPECT_EQ(modeOf(folder->path()), 0700u) << "a looser mode is made the user's alone";
}

TEST(StateFolder, ALinkInTheFoldersPlaceIsRefused) {
  pel::test::TempRoot root;
  // The link made below needs this folder to exist first.
  root.makeFolder(root.stateHome());
  root.makeFolder(root.folder() + "/elsewhere");
  ASSERT_EQ(::symlink((root.folder() + "/elsewhere").c_str(), (root.stateHome() + "/pelmora").c_str()), 0);
  EXPECT_EQ(Folder::open("pelmora").number(), pel::err::PermissionDenied);
}

TEST(ProcessLock, IsHeldWhileItsProcessLivesAndGoesWhenItIsKilled) {
  pel::test::TempRoot root;
  auto folder = Folder::open("pelmora");
  ASSERT_TRUE(folder);
  EXPECT_FALSE(ProcessLock::held(*folder, "gone.lock")) << "no such file";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The lock lives in this block, and pause() keeps the block from ending, so it is the kill
    // that lets the lock go and not a destructor.
    auto lock = ProcessLock::take(*folder, "child.lock");
    (void)!::write(ready[1], lock ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char taken = 0;
  // Blocks until the child has tried to take the lock; without this wait the checks below could
  // run before the lock exists.
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, '1');
  EXPECT_TRUE(ProcessLock::held(*folder, "child.lock"));
  EXPECT_EQ(ProcessLock::take(*folder, "child.lock").number(), pel::err::PermissionDenied);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // waitpid has returned by now, so the child has fully ended and the check does not race with its
  // death.
  EXPECT_FALSE(ProcessLock::held(*folder, "child.lock")) << "let go when its process was killed";
  auto mine = ProcessLock::take(*folder, "mine.lock");
  ASSERT_TRUE(mine);
  EXPECT_TRUE(ProcessLock::held(*folder, "mine.lock")) << "held by this process";
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
