/*
 * Runs the DOS-style file calls against a temporary disk and checks both the error number they
 * return and what the host folder then holds. The fixture lays out C:\docs and makes it the
 * current directory; tests hand DOS paths to the calls and look at the outcome through host paths,
 * with stat, lstat and folder listings. Much of it pins down how replaceContents keeps a file's
 * links, mode, owner and group, and leaves the old content when it fails. Where permissions
 * matter, the call runs as another user, or the test is skipped unless it runs as root.
 */
#include "os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_setting.h"
#include "os/machine.h"
#include "temp_root.h"

namespace pel::files {
namespace {

using pel::test::TempRoot;

// Follows links, so it gives the mode of the target. The mask keeps the set-ID and sticky bits
// beside the permissions; a file that cannot be looked up gives 0.
mode_t modeOf(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// lstat looks at the name itself; stat would follow the link and report its target.
bool isLink(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Counts a dangling link as existing, since lstat does not follow it.
bool exists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

// The names in a host folder, so a test can see that no temporary file is left.
std::vector<std::string> namesIn(const std::string& folder) {
  // Sorted, because readdir promises no order and the tests compare with fixed lists. A folder
  // that cannot be opened gives an empty list.
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Sets up one of each kind of thing a path can lead to: plain files, a folder, a FIFO, and a link
// to a device. Drive E: is added with a host folder that stands for a missing medium, while Q: is
// not added at all, which separates "not ready" from "unavailable".
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.writeFile(root.host("drive_c/docs/a.txt"), "hello");
    root.writeFile(root.host("drive_c/docs/Mixed Case.TXT"), "mixed");
    root.makeFolder(root.host("drive_c/docs/sub"));
    ASSERT_EQ(::mkfifo(root.host("drive_c/docs/pipe").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("/dev/null", root.host("drive_c/docs/null").c_str()), 0);
    root.addDrive('E', root.host("no_medium"));
    // Lets a bare "a.txt" or "c:z.tmp" in the tests mean a file in C:\docs.
    root.enter(root.host("drive_c/docs"));
  }
  std::string docs(const std::string& name) { return root.host("drive_c/docs/" + name); }

  TempRoot root;
};

// One path and the DOS error number that opening it must give.
struct OpenCase {
  const char* path;
  int number;  // 0: opens
};

// The failures every way of opening shares; none of them may block on the FIFO.
const OpenCase kOpenFailures[] = {
    {"C:\\nofolder\\a.txt", err::PathNotFound},
    {"C:\\docs\\a.txt\\x", err::PathNotFound},
    {"C:\\docs\\sub", err::PathFileAccessError},
    {"C:\\docs\\pipe", err::PathFileAccessError},
    {"C:\\docs\\null", err::PathFileAccessError},
    {"Q:\\a.txt", err::DeviceUnavailable},
    {"E:\\a.txt", err::DiskNotReady},
    {"C:\\docs\\a|b", err::BadFileNameOrNumber},
    {"", err::BadFileNameOrNumber},
};

TEST_F(FilesTest, OpenInput) {
  // The shared failures and the rows of this mode run in one list. MIXEDC~1.TXT is the short name
  // of "Mixed Case.TXT": the first six characters without the space, then ~1.
  std::vector<OpenCase> cases(std::begin(kOpenFailures), std::end(kOpenFailures));
  cases.insert(cases.end(), {{"C:\\docs\\a.txt", 0},
                             {"c:\\DOCS\\A.TXT", 0},
                             {"a.txt", 0},
                             {"C:\\docs\\MIXEDC~1.TXT", 0},
                             {"C:\\docs\\missing.txt", err::FileNotFound}});
  for (const OpenCase& c : cases) {
    Result<File> f = openInput(c.path);
    // The detail is asked for only when the open failed, because a success has no error to read.
    EXPECT_EQ(f.number(), c.number) << "path \"" << c.path << "\": " << (f ? "" : f.error().detail);
  }
  EXPECT_EQ(*openInput("C:\\docs\\mixedc~1.txt")->readAll(), "mixed");
}

TEST_F(FilesTest, OpenOutputAndRandom) {
  // Both functions have the same signature, so one loop over pointers checks them against the same
  // failures.
  for (auto open : {&openOutput, &openRandom}) {
    const char* name = open == &openOutput ? "openOutput" : "openRandom";
    for (const OpenCase& c : kOpenFailures) {
      EXPECT_EQ(open(c.path).number(), c.number) << name << " path \"" << c.path << "\"";
    }
    // The second round finds the new.txt of the first. It is removed so that openRandom has to
    // create the file too; ENOENT is the first round, with nothing to remove.
    EXPECT_EQ(::unlink(docs("new.txt").c_str()) == 0 || errno == ENOENT, true);
    ASSERT_TRUE(open("C:\\docs\\new.txt").ok()) << name;
    EXPECT_TRUE(exists(docs("new.txt"))) << name;
  }
  // Output empties the file; Random leaves it as it was.
  ASSERT_TRUE(openRandom("C:\\docs\\a.txt").ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "hello");
  ASSERT_TRUE(openOutput("C:\\DOCS\\A.TXT").ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "");
  // The failed opens must not have replaced or removed the FIFO.
  EXPECT_TRUE(exists(docs("pipe")));
}

TEST_F(FilesTest, ReadingAndWriting) {
  {
    // The block ends the File's life and so closes it before the bytes are read back from the host
    // side.
    Result<File> out = openOutput("C:\\docs\\lines.txt");
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(out->printLine("one").ok());
    ASSERT_TRUE(out->write(std::string("t\0o", 3)).ok());
    ASSERT_TRUE(out->printLine("").ok());
    EXPECT_EQ(out->readAll().number(), err::BadFileMode);
    EXPECT_EQ(*out->size(), 10);
  }
  EXPECT_EQ(root.readFile(docs("lines.txt")), std::string("one\r\nt\0o\r\n", 10));
  Result<File> in = openInput("C:\\docs\\lines.txt");
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in->write("x").number(), err::BadFileMode);
  EXPECT_EQ(*in->readAll(), std::string("one\r\nt\0o\r\n", 10));
  // Reading goes on from where the last read stopped, so a second readAll finds nothing left.
  EXPECT_EQ(*in->readAll(), "");
  in->close();
  EXPECT_FALSE(in->isOpen());
  // A closed file gives a different error from one open in the wrong mode.
  EXPECT_EQ(in->readAll().number(), err::BadFileNameOrNumber);
  // The temporary Result is gone after this statement, so the read below works only if the move
  // took the open file along.
  File moved = std::move(*openInput("C:\\docs\\a.txt"));
  EXPECT_EQ(*moved.readAll(), "hello");
}

TEST_F(FilesTest, ReadRecord) {
  root.writeFile(docs("records"), "0123456789");
  Result<File> f = openRandom("C:\\docs\\records");
  ASSERT_TRUE(f.ok());
  struct Case {
    // Record numbers start at 1, and record n of length L begins at byte (n - 1) * L.
    std::int64_t number;
    std::size_t length;
    const char* bytes;  // nullptr: 63
  };
  // The file has 10 bytes. Record 3 of 4 begins at byte 8 and is cut to "89"; record 4 begins at
  // 12, past the end, and is empty without being an error. Numbers below 1 give 63, and so does
  // INT64_MAX, whose position does not fit 64 bits. 1LL << 40 does fit and is merely past the end.
  const Case cases[] = {
      {1, 4, "0123"},   {2, 4, "4567"},         {3, 4, "89"},    {4, 4, ""},
      {1, 32767, "0123456789"}, {10, 1, "9"},   {1, 0, ""},      {0, 4, nullptr},
      {-1, 4, nullptr}, {INT64_MAX, 4, nullptr}, {1LL << 40, 1, ""},
  };
  for (const Case& c : cases) {
    Result<std::string> got = f->readRecord(c.number, c.length);
    if (c.bytes == nullptr) {
      EXPECT_EQ(got.number(), 63) << "record " << c.number << " of " << c.length;
    } else {
      ASSERT_TRUE(got.ok()) << "record " << c.number << " of " << c.length << ": " << got.error().detail;
      EXPECT_EQ(*got, c.bytes) << "record " << c.number << " of " << c.length;
    }
  }
  Result<File> out = openOutput("C:\\docs\\out");
  EXPECT_EQ(out->readRecord(1, 1).number(), err::BadFileMode);
}

TEST_F(FilesTest, ReadRecordFarIntoAHugeFile) {
  // A sparse file of 8 GiB: the record at its end is read where it is.
  const std::int64_t length = 4096;
  // 2097152 records. The last begins at byte 8589930496, which does not fit 32 bits, so a position
  // cut to that size would read from the wrong place.
  const std::int64_t records = (8LL << 30) / length;
  ASSERT_TRUE(openRandom("C:\\docs\\huge").ok());
  // Extends the file with a hole, which reads as zero bytes and needs no 8 GiB of disk. The
  // O_APPEND write below then lands exactly where the last record begins.
  ASSERT_EQ(::truncate(docs("huge").c_str(), (records - 1) * length), 0);
  const int fd = ::open(docs("huge").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "END", 3), 3);
  ::close(fd);
  Result<File> f = openInput("C:\\docs\\huge");
  ASSERT_TRUE(f.ok());
  // The last record is short, the one before it is all hole, and the one after it lies past the
  // end.
  EXPECT_EQ(*f->readRecord(records, length), "END");
  EXPECT_EQ(*f->readRecord(records - 1, length), std::string(length, '\0'));
  EXPECT_EQ(*f->readRecord(records + 1, length), "");
  EXPECT_EQ(*f->size(), (records - 1) * length + 3);
}

// Bytes given in pieces are the pieces one after the other, more pieces
// than one writev takes included, and a file of two names keeps both.
TEST_F(FilesTest, ReplaceContentsFromPieces) {
  std::vector<std::string> owned;
  // Leaving the comma out of each seventh piece varies the lengths, so pieces joined in the wrong
  // order or at the wrong place change the result. 3000 is above the 1024 pieces Linux takes in
  // one writev.
  for (int i = 0; i < 3000; ++i) owned.push_back(std::to_string(i) + (i % 7 == 0 ? "" : ","));
  // The views point into owned, which therefore must not grow or change from here on.
  std::vector<std::string_view> pieces(owned.begin(), owned.end());
  std::string whole;
  for (std::string_view p : pieces) whole += p;
  ASSERT_TRUE(replaceContents("C:\\docs\\a.txt", std::span<const std::string_view>(pieces)).ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), whole);
  EXPECT_EQ(namesIn(root.host("drive_c/docs")),
            (std::vector<std::string>{"Mixed Case.TXT", "a.txt", "null", "pipe", "sub"}))
      << "no new file is left beside it";

  // A large content, over a file the system holds cached.
  const std::string large(3 << 20, 'L');
  const std::string_view big[] = {large, "\r\n"};
  // This read also brings the file into the system's cache, the state the large replacement is
  // meant to meet.
  ASSERT_EQ(root.readFile(docs("a.txt")), whole);
  ASSERT_TRUE(replaceContents("C:\\docs\\a.txt", std::span<const std::string_view>(big)).ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), large + "\r\n");

  // With a second name, b.txt, a new file put in place of one name would part the two. Both reads
  // below must show the new content.
  ASSERT_EQ(::link(docs("a.txt").c_str(), docs("b.txt").c_str()), 0);
  const std::string_view two[] = {"in ", "place"};
  ASSERT_TRUE(replaceContents("C:\\docs\\b.txt", std::span<const std::string_view>(two)).ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "in place");
  EXPECT_EQ(root.readFile(docs("b.txt")), "in place");
}

TEST_F(FilesTest, ReplaceContents) {
  // An unusual mode, so that a file made afresh with default permissions would not match it by
  // chance.
  ASSERT_EQ(::chmod(docs("a.txt").c_str(), 0751), 0);
  ASSERT_TRUE(replaceContents("C:\\DOCS\\A.TXT", "new content").ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "new content");
  EXPECT_EQ(modeOf(docs("a.txt")), 0751u);

  ASSERT_TRUE(replaceContents("C:\\docs\\created.txt", "made").ok());
  EXPECT_EQ(root.readFile(docs("created.txt")), "made");
  // umask can be read only by setting it, so the old value is put straight back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A created file gets what the umask leaves of 0666: with 022 that is 0644.
  EXPECT_EQ(modeOf(docs("created.txt")), 0666u & ~mask);

  ASSERT_TRUE(replaceContents("C:\\docs\\a.txt", "").ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "");
  // Besides created.txt the folder holds just what it began with, so no temporary file stayed
  // behind.
  EXPECT_EQ(namesIn(root.host("drive_c/docs")),
            (std::vector<std::string>{"Mixed Case.TXT", "a.txt", "created.txt", "null", "pipe", "sub"}));
}

TEST_F(FilesTest, ReplaceContentsThroughALinkKeepsTheLink) {
  root.writeFile(root.host("drive_c/real/target.txt"), "old");
  // A relative link is resolved from the folder it lies in, here docs, so ../real leads to
  // drive_c/real.
  ASSERT_EQ(::symlink("../real/target.txt", docs("link.txt").c_str()), 0);
  ASSERT_EQ(::symlink("../real/later.txt", docs("dangling.txt").c_str()), 0);
  ASSERT_TRUE(replaceContents("C:\\docs\\LINK.TXT", "through").ok());
  EXPECT_TRUE(isLink(docs("link.txt")));
  EXPECT_EQ(root.readFile(root.host("drive_c/real/target.txt")), "through");
  // The link leads to a file that does not exist yet. That file has to be created at the link's
  // end, not in place of the link.
  ASSERT_TRUE(replaceContents("C:\\docs\\dangling.txt", "born").ok());
  EXPECT_TRUE(isLink(docs("dangling.txt")));
  EXPECT_EQ(root.readFile(root.host("drive_c/real/later.txt")), "born");
  // Looks in the target's folder, where a temporary file for the new content could have been left.
  EXPECT_EQ(namesIn(root.host("drive_c/real")), (std::vector<std::string>{"later.txt", "target.txt"}));
}

TEST_F(FilesTest, ReplaceContentsFailuresLeaveTheOldContent) {
  // The same table as for opening: replacing must fail with the same numbers, and the listing
  // afterwards shows that no failed call left a file.
  for (const OpenCase& c : kOpenFailures) {
    EXPECT_EQ(replaceContents(c.path, "x").number(), c.number) << "path \"" << c.path << "\"";
  }
  EXPECT_EQ(namesIn(root.host("drive_c/docs")),
            (std::vector<std::string>{"Mixed Case.TXT", "a.txt", "null", "pipe", "sub"}));
}

TEST_F(FilesTest, DiskFullIs61AndLeavesTheOldContent) {
  // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, write returns EFBIG
  // instead, which fromErrno turns into DiskFull.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard one stays, so the saved limit can be restored without
  // privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status replaced = replaceContents("C:\\docs\\a.txt", std::string(5000, 'x'));
  // A large content in pieces fails as the small one does, before a byte.
  const std::string large(2 << 20, 'x');
  const std::string_view pieces[] = {large, "\r\n"};
  const Status replacedLarge = replaceContents("C:\\docs\\a.txt", std::span<const std::string_view>(pieces));
  Result<File> out = openOutput("C:\\docs\\big.txt");
  // The open succeeds, because an empty file needs no room, and the write of 5000 bytes meets the
  // limit of 1000. That is why big.txt is in the listing below.
  const Status written = out ? out->write(std::string(5000, 'x')) : out.status();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are put back before the first check, so that a failure report is not itself
  // held to 1000 bytes a file.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(replaced.number(), err::DiskFull);
  EXPECT_EQ(replacedLarge.number(), err::DiskFull);
  EXPECT_EQ(root.readFile(docs("a.txt")), "hello");
  EXPECT_EQ(written.number(), err::DiskFull);
  EXPECT_EQ(namesIn(root.host("drive_c/docs")),
            (std::vector<std::string>{"Mixed Case.TXT", "a.txt", "big.txt", "null", "pipe", "sub"}));
}

TEST_F(FilesTest, ReplaceContentsKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give files to others";
  // An owner and group other than the test's, so that a new file left with the saver's own would
  // show.
  ASSERT_EQ(::chown(docs("a.txt").c_str(), 65534, 65534), 0);
  ASSERT_TRUE(replaceContents("C:\\docs\\a.txt", "owned").ok());
  struct stat st {};
  ASSERT_EQ(::stat(docs("a.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// Equal numbers on one file system mean the same file, which is how tests tell writing in place
// from replacement. A file that cannot be looked up gives 0.
ino_t inodeOf(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What a hand-off file is opened for output through: never a link, so a file
// of someone else's choosing is never emptied.
TEST_F(FilesTest, OpenOutputNoLinksRefusesLinksAndWritesNothingThroughThem) {
  root.writeFile(root.host("drive_c/victim.txt"), "precious");
  ASSERT_EQ(::symlink("../victim.txt", docs("symlinked.tmp").c_str()), 0);
  ASSERT_EQ(::symlink("../later.txt", docs("dangling.tmp").c_str()), 0);
  // A hard link cannot be told from a plain file by its type; only its link count of two gives it
  // away.
  ASSERT_EQ(::link(root.host("drive_c/victim.txt").c_str(), docs("hardlinked.tmp").c_str()), 0);
  root.writeFile(docs("plain.tmp"), "old");
  struct Case {
    const char* path;
    int number;            // 0: opens
    const char* left;      // what docs\<name> holds afterwards; null: nothing there
  };
  // Writing an empty line leaves just CR LF, so plain.tmp holding exactly that shows its old
  // content was emptied first. The hard-linked row still holds "precious", so the refusal has to
  // come before the file is emptied.
  const Case cases[] = {
      {"C:\\docs\\plain.tmp", 0, "\r\n"},
      {"C:\\docs\\new.tmp", 0, "\r\n"},
      {"C:\\docs\\symlinked.tmp", err::PathFileAccessError, nullptr},
      {"C:\\docs\\dangling.tmp", err::PathFileAccessError, nullptr},
      {"C:\\docs\\hardlinked.tmp", err::PathFileAccessError, "precious"},
      {"C:\\docs\\sub", err::PathFileAccessError, nullptr},
      {"C:\\docs\\pipe", err::PathFileAccessError, nullptr},
      {"C:\\nofolder\\x.tmp", err::PathNotFound, nullptr},
  };
  for (const Case& c : cases) {
    Result<File> f = openOutputNoLinks(c.path);
    EXPECT_EQ(f.number(), c.number) << c.path;
    if (f) {
      EXPECT_TRUE(f->printLine("").ok()) << c.path;
      f->close();
    }
    // The part after the last backslash, which is also the file's name on the host.
    const std::string name = std::string(c.path).substr(std::string(c.path).rfind('\\') + 1);
    // A null gives no content check here; the lines after the loop look at what the links lead to.
    if (c.left) {
      EXPECT_EQ(root.readFile(docs(name)), c.left) << c.path;
    }
  }
  EXPECT_EQ(root.readFile(root.host("drive_c/victim.txt")), "precious");
  EXPECT_FALSE(exists(root.host("drive_c/later.txt"))) << "no file is made at a dangling link's end";
  EXPECT_TRUE(isLink(docs("symlinked.tmp")));
}

// Every way of writing refuses another user's link in a sticky folder that
// everyone may write, whatever fs.protected_symlinks says; Open For Random
// falls back to reading, as for any file it may not write. The setting is
// held while the test runs (shared_folder_e2e_test.cpp changes it for a
// while), so that what the kernel allows is known.
TEST_F(FilesTest, NoWriteFollowsAnotherUsersLinkInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  const pel::test::KernelSetting links{"fs/protected_symlinks"};
  // Tests whether the setting's text begins with 1, whatever follows it. When no value could be
  // read, the kernel is taken not to refuse.
  const bool kernelRefuses = links.saved() && links.saved()->rfind('1', 0) == 0;
  const std::string sticky = root.host("drive_c/sticky");
  root.writeFile(root.host("drive_c/victim.txt"), "precious");
  root.makeFolder(sticky);
  // Sticky and writable by all, like a shared temporary folder: anyone can add a link, and only
  // certain owners can remove it.
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  for (const char* name : {"to_file.txt", "to_new.txt"}) {
    const std::string link = sticky + "/" + name;
    // One link leads to an existing file and the other to none, so overwriting and creating are
    // both tried.
    ASSERT_EQ(::symlink(std::string(name) == "to_file.txt" ? "../victim.txt" : "../new.txt", link.c_str()), 0);
    // lchown changes the link itself; chown would follow it. The link's owner is now neither the
    // caller nor the folder's owner, which is the case to be refused.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  }
  root.writeFile(docs("source.txt"), "copied");
  for (const char* path : {"C:\\sticky\\to_file.txt", "C:\\sticky\\to_new.txt"}) {
    EXPECT_EQ(replaceContents(path, "x").number(), err::PermissionDenied) << path;
    EXPECT_EQ(copy("C:\\docs\\source.txt", path).number(), err::PermissionDenied) << path;
    EXPECT_EQ(openOutput(path).number(), err::PermissionDenied) << path;
  }
  // Reading through the link is the kernel's to allow (not with the setting
  // at 1); when it opens, it is for reading only.
  Result<File> random = openRandom("C:\\sticky\\to_file.txt");
  if (kernelRefuses) {
    EXPECT_EQ(random.number(), err::PermissionDenied) << "the kernel refuses the read";
  } else {
    ASSERT_TRUE(random.ok()) << "the kernel lets the link be read";
    EXPECT_EQ(random->write("x").number(), err::BadFileMode) << "opened for reading only";
    random->close();
  }
  // The target does not exist, so there is nothing to read instead, and creating it would be a
  // write through the link.
  EXPECT_EQ(openRandom("C:\\sticky\\to_new.txt").number(), err::PermissionDenied);
  EXPECT_EQ(root.readFile(root.host("drive_c/victim.txt")), "precious");
  EXPECT_FALSE(exists(root.host("drive_c/new.txt")));

  // The folder's owner's link, and the user's own, are followed.
  ASSERT_EQ(::lchown((sticky + "/to_file.txt").c_str(), 0, 0), 0);
  EXPECT_TRUE(replaceContents("C:\\sticky\\to_file.txt", "through").ok());
  EXPECT_EQ(root.readFile(root.host("drive_c/victim.txt")), "through");
  EXPECT_TRUE(isLink(sticky + "/to_file.txt"));
}

// What save's tick reads file2.tmp through: only the user's own file of one
// name, never a link, so another user cannot choose what it names.
TEST_F(FilesTest, OpenInputOwnNoLinksReadsOnlyTheUsersOwnFileOfOneName) {
  root.writeFile(root.host("drive_c/victim.txt"), "elsewhere");
  ASSERT_EQ(::symlink("../victim.txt", docs("symlinked.tmp").c_str()), 0);
  ASSERT_EQ(::link(root.host("drive_c/victim.txt").c_str(), docs("hardlinked.tmp").c_str()), 0);
  root.writeFile(docs("plain.tmp"), "mine");
  root.writeFile(docs("theirs.tmp"), "theirs");
  // Only root can give a file away. Without root, theirs.tmp stays the user's own and its row
  // expects it to open.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(::chown(docs("theirs.tmp").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* path;
    int number;         // 0: opens
    const char* bytes;  // what is read when it opens
  };
  const Case cases[] = {
      {"C:\\docs\\plain.tmp", 0, "mine"},
      {"C:\\docs\\missing.tmp", err::FileNotFound, nullptr},
      {"C:\\docs\\symlinked.tmp", err::PathFileAccessError, nullptr},
      {"C:\\docs\\hardlinked.tmp", err::PathFileAccessError, nullptr},
      {"C:\\docs\\sub", err::PathFileAccessError, nullptr},
      {"C:\\docs\\pipe", err::PathFileAccessError, nullptr},
      {"C:\\docs\\theirs.tmp", asRoot ? err::PermissionDenied : 0, asRoot ? nullptr : "theirs"},
  };
  for (const Case& c : cases) {
    Result<File> f = openInputOwnNoLinks(c.path);
    EXPECT_EQ(f.number(), c.number) << c.path;
    if (f && c.bytes) {
      Result<std::string> read = f->readAll();
      ASSERT_TRUE(read.ok()) << c.path;
      EXPECT_EQ(*read, c.bytes) << c.path;
    }
  }
}

// A file with more than one name, or in a folder that will not let a new file
// take its place, is written in place: the same file, its names, owner and
// permissions kept. The folder rows run as another user (root may write any
// folder).
TEST_F(FilesTest, ReplaceContentsWritesInPlaceWhereANewFileWouldNotKeepTheFile) {
  root.writeFile(root.host("drive_c/other/name.txt"), "two names");
  // The second name lies in another folder, so a look at docs alone would not show it; the link
  // count does.
  ASSERT_EQ(::link(root.host("drive_c/other/name.txt").c_str(), docs("linked.txt").c_str()), 0);
  EXPECT_TRUE(replaceContents("C:\\docs\\linked.txt", "both see this").ok());
  EXPECT_EQ(root.readFile(root.host("drive_c/other/name.txt")), "both see this");
  EXPECT_EQ(inodeOf(docs("linked.txt")), inodeOf(root.host("drive_c/other/name.txt")));

  // A folder we may not write, and a sticky folder with another user's file.
  const std::string locked = root.host("drive_c/locked");
  const std::string sticky = root.host("drive_c/sticky");
  root.writeFile(locked + "/open.txt", "old locked");
  root.writeFile(sticky + "/theirs.txt", "old sticky");
  // Anyone may write the files themselves, so what stands in the way of a replacement is the
  // folder.
  for (const std::string& f : {locked + "/open.txt", sticky + "/theirs.txt"}) ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
  // In this folder another user can create nothing, neither a temporary file nor a new name.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Here another user can create files, but the sticky bit forbids renaming one over a file that
  // belongs to someone else.
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  struct Case {
    const char* path;
    std::string host;
    std::string bytes;
  };
  // The first two rows write the same file in turn, 32 bytes and then 5, so the second passes only
  // if the file is cut to the new length.
  const std::vector<Case> cases = {
      {"C:\\locked\\open.txt", locked + "/open.txt", "new, longer than the old content"},
      {"C:\\locked\\open.txt", locked + "/open.txt", "short"},
      {"C:\\sticky\\theirs.txt", sticky + "/theirs.txt", "written in place"},
  };
  for (const Case& c : cases) {
    const ino_t before = inodeOf(c.host);
    const std::string bytes = c.bytes;
    const std::string path = c.path;
    // Run as another user, because the folder permissions would not hold root back. The call's
    // number is what comes back, with 0 for success.
    EXPECT_EQ(pel::test::runUnprivileged([&] { return replaceContents(path, bytes).number(); }), 0) << c.path;
    EXPECT_EQ(root.readFile(c.host), c.bytes) << c.path;
    EXPECT_EQ(inodeOf(c.host), before) << c.path << ": the same file";
    EXPECT_EQ(modeOf(c.host), 0666u) << c.path;
  }
  EXPECT_EQ(namesIn(locked), std::vector<std::string>{"open.txt"});
  EXPECT_EQ(namesIn(sticky), std::vector<std::string>{"theirs.txt"}) << "no temporary file is left";
  // Makes the folder writable again, so that a user other than root can remove what is in it.
  ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
}

// Room is checked before the file in place is touched: a file-size limit
// stands in for a full disk.
TEST_F(FilesTest, InPlaceDiskFullIs61AndLeavesTheOldContent) {
  // The second name makes the replacement go in place, where the old content would be lost if the
  // file were cut before the room was known.
  ASSERT_EQ(::link(docs("a.txt").c_str(), docs("second name.txt").c_str()), 0);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status replaced = replaceContents("C:\\docs\\a.txt", std::string(5000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(replaced.number(), err::DiskFull);
  EXPECT_EQ(root.readFile(docs("a.txt")), "hello");
  // Still one file under both names, so the failed save did not split them.
  EXPECT_EQ(inodeOf(docs("a.txt")), inodeOf(docs("second name.txt")));
}

// A group-shared file saved by a member of its group keeps the group (only
// the owner, which only root may keep, becomes the saver), so the other
// members can still read and write it.
TEST_F(FilesTest, ReplaceContentsKeepsTheGroupOfAGroupSharedFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two members of a group of the test's";
  // A group id that is neither the saver's own nor root's, so a group that was not carried over
  // would show.
  constexpr gid_t kShared = 4242;
  const std::string shared = root.host("drive_c/shared");
  root.writeFile(shared + "/plan.txt", "first");
  ASSERT_EQ(::chown(shared.c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
  ASSERT_EQ(::chown((shared + "/plan.txt").c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod((shared + "/plan.txt").c_str(), 0660), 0);
  // The saver has 65534 as primary group and kShared as an additional one. A new file would
  // normally get the primary group, so the replacement has to set kShared itself.
  ASSERT_EQ(pel::test::runAs(65534, 65534, {kShared},
                             [] { return replaceContents("C:\\shared\\plan.txt", "second").number(); }),
            0);
  struct stat st {};
  ASSERT_EQ(::stat((shared + "/plan.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kShared);
  // The owner does change, which shows that a new file took the old one's place. With mode 0660
  // the group is what lets the others in.
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(root.readFile(shared + "/plan.txt"), "second");
  // Another member reads it and saves it in turn.
  EXPECT_EQ(pel::test::runAs(65533, 65533, {kShared},
                             [] {
                               // The lambda returns 1 when the read fails or gives other bytes, so
                               // the result is 0 only if both the read and the save worked.
                               Result<File> in = openInput("C:\\shared\\plan.txt");
                               if (!in || *in->readAll() != "second") return 1;
                               return replaceContents("C:\\shared\\plan.txt", "third").number();
                             }),
            0);
  EXPECT_EQ(root.readFile(shared + "/plan.txt"), "third");
  ASSERT_EQ(::stat((shared + "/plan.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kShared);

  // In a set-group-ID folder a new file takes the folder's group; a file of
  // the saver's own group keeps that one.
  ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
  root.writeFile(shared + "/mine.txt", "mine");
  ASSERT_EQ(::chown((shared + "/mine.txt").c_str(), 65534, 65534), 0);
  ASSERT_EQ(pel::test::runAs(65534, 65534, {kShared},
                             [] { return replaceContents("C:\\shared\\mine.txt", "still mine").number(); }),
            0);
  ASSERT_EQ(::stat((shared + "/mine.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(root.readFile(shared + "/mine.txt"), "still mine");
}

TEST_F(FilesTest, PermissionDenied) {
  // The folder may be written by anyone, so that only the file's own
  // permissions stand in the way.
  ASSERT_EQ(::chmod(root.host("drive_c/docs").c_str(), 0777), 0);
  // A file that may only be read and, below, one that may only be written: together they separate
  // the checks for reading from those for writing.
  root.writeFile(docs("readonly.txt"), "keep");
  ASSERT_EQ(::chmod(docs("readonly.txt").c_str(), 0444), 0);
  root.writeFile(docs("secret.txt"), "hidden");
  ASSERT_EQ(::chmod(docs("secret.txt").c_str(), 0222), 0);
  root.makeFolder(root.host("drive_c/locked"));
  ASSERT_EQ(::chmod(root.host("drive_c/locked").c_str(), 0555), 0);

  struct Case {
    const char* what;
    // Returns a plain number, so the call can be made in runUnprivileged and its outcome compared
    // outside.
    std::function<int()> call;
    int number;
  };
  // openOutput and replaceContents refuse a read-only file, but openRandom opens it with whatever
  // access there is. The same holds for the file that can only be written.
  const std::vector<Case> cases = {
      {"openOutput read-only", [] { return openOutput("C:\\docs\\readonly.txt").number(); }, err::PermissionDenied},
      {"replaceContents read-only", [] { return replaceContents("C:\\docs\\readonly.txt", "x").number(); },
       err::PermissionDenied},
      {"copy onto read-only", [] { return copy("C:\\docs\\a.txt", "C:\\docs\\readonly.txt").number(); },
       err::PermissionDenied},
      {"openInput unreadable", [] { return openInput("C:\\docs\\secret.txt").number(); }, err::PermissionDenied},
      {"openOutput in a locked folder", [] { return openOutput("C:\\locked\\new.txt").number(); },
       err::PermissionDenied},
      {"mkDir in a locked folder", [] { return mkDir("C:\\locked\\sub").number(); }, err::PermissionDenied},
      {"openRandom read-only opens", [] { return openRandom("C:\\docs\\readonly.txt").number(); }, 0},
      {"openRandom read-only reads",
       [] {
         Result<File> f = openRandom("C:\\docs\\readonly.txt");
         if (!f) return f.number();
         Result<std::string> r = f->readRecord(1, 4);
         // A failed write with BadFileMode shows that the file was opened for reading only. The
         // lambda gives 0 when this and the record are both right, otherwise 1.
         return r && *r == "keep" && f->write("x").number() == err::BadFileMode ? 0 : 1;
       },
       0},
      {"openRandom write-only opens", [] { return openRandom("C:\\docs\\secret.txt").number(); }, 0},
  };
  // Run as another user, since root would pass the permission checks.
  for (const Case& c : cases) EXPECT_EQ(pel::test::runUnprivileged(c.call), c.number) << c.what;
  EXPECT_EQ(root.readFile(docs("readonly.txt")), "keep");
}

TEST_F(FilesTest, Kill) {
  struct Case {
    const char* pattern;
    int number;
    std::vector<std::string> left;
  };
  // In the order namesIn gives: by byte value, so the upper-case README comes first.
  const std::vector<std::string> all{"README", "a.txt", "b.TXT", "c.doc", "store under.exe", "sub"};
  // "*.*" also takes README, which has no dot, while "*." takes only names without an extension.
  // STOREU~1.EXE and storeu~?.* match the short name of "store under.exe". Folders are left alone
  // even when the pattern fits: "*" spares sub, and naming sub itself finds no file.
  const std::vector<Case> cases = {
      {"C:\\k\\*.txt", 0, {"README", "c.doc", "store under.exe", "sub"}},
      {"C:\\K\\*.*", 0, {"sub"}},
      {"C:\\k\\*", 0, {"sub"}},
      {"C:\\k\\STOREU~1.EXE", 0, {"README", "a.txt", "b.TXT", "c.doc", "sub"}},
      {"C:\\k\\storeu~?.*", 0, {"README", "a.txt", "b.TXT", "c.doc", "sub"}},
      {"C:\\k\\readme", 0, {"a.txt", "b.TXT", "c.doc", "store under.exe", "sub"}},
      {"c:/k/?.doc", 0, {"README", "a.txt", "b.TXT", "store under.exe", "sub"}},
      {"C:\\k\\*.", 0, {"a.txt", "b.TXT", "c.doc", "store under.exe", "sub"}},
      {"C:\\k\\*.xyz", err::FileNotFound, all},
      {"C:\\k\\sub", err::FileNotFound, all},
      {"C:\\k\\", err::FileNotFound, all},
      {"C:\\k\\a|*", err::BadFileNameOrNumber, all},
      {"C:\\nofolder\\*.*", err::PathNotFound, all},
      {"Q:\\*.*", err::DeviceUnavailable, all},
  };
  for (const Case& c : cases) {
    // Each row starts from the full set, since the row before may have deleted part of it. "sub"
    // is skipped because it is a folder, filled just below.
    for (const std::string& name : all) {
      if (name != "sub") root.writeFile(root.host("drive_c/k/" + name), "x");
    }
    root.writeFile(root.host("drive_c/k/sub/inner.txt"), "x");
    EXPECT_EQ(kill(c.pattern).number(), c.number) << "pattern " << c.pattern;
    EXPECT_EQ(namesIn(root.host("drive_c/k")), c.left) << "pattern " << c.pattern;
    EXPECT_TRUE(exists(root.host("drive_c/k/sub/inner.txt"))) << "pattern " << c.pattern;
  }
}

TEST_F(FilesTest, KillRelativeToTheCurrentDirectories) {
  root.writeFile(docs("x.tmp"), "");
  root.writeFile(docs("y.tmp"), "");
  ASSERT_TRUE(kill("*.tmp").ok());
  EXPECT_FALSE(exists(docs("x.tmp")));
  root.writeFile(docs("z.tmp"), "");
  // A drive letter without a backslash means that drive's current directory, here C:\docs, not its
  // root.
  ASSERT_TRUE(kill("c:z.tmp").ok());
  EXPECT_FALSE(exists(docs("z.tmp")));
  EXPECT_TRUE(exists(docs("a.txt")));
}

TEST_F(FilesTest, MkDir) {
  struct Case {
    const char* path;
    int number;
  };
  // The rows build on each other: the third asks for the folder the first one made. A name already
  // taken gives the same number whether it is a folder, a file or the root.
  const Case cases[] = {
      {"C:\\docs\\made", 0},
      {"made2", 0},
      {"C:\\docs\\made", err::PathFileAccessError},
      {"C:\\DOCS\\SUB", err::PathFileAccessError},
      {"C:\\docs\\a.txt", err::PathFileAccessError},
      {"C:\\", err::PathFileAccessError},
      {"C:\\nofolder\\x", err::PathNotFound},
      {"C:\\docs\\a.txt\\x", err::PathNotFound},
      {"Q:\\x", err::DeviceUnavailable},
      {"E:\\x", err::DiskNotReady},
  };
  for (const Case& c : cases) EXPECT_EQ(mkDir(c.path).number(), c.number) << "path " << c.path;
  EXPECT_TRUE(dirExists("C:\\docs\\made"));
  // The relative "made2" has to land in the current directory, C:\docs.
  EXPECT_TRUE(dirExists("C:\\docs\\made2"));
}

TEST_F(FilesTest, Copy) {
  root.writeFile(root.host("drive_c/medium/store under.exe"), "program");
  ASSERT_EQ(::chmod(root.host("drive_c/medium/store under.exe").c_str(), 0755), 0);
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  // Short names are resolved in both paths: storeu~1.exe for the source and startm~1 for the
  // "Start Menu" folder of the target. The source's mode, 0755, goes along with the content.
  ASSERT_TRUE(copy("C:\\medium\\storeu~1.exe", "C:\\windows\\startm~1\\pelmora\\store under.exe").ok());
  const std::string copied = root.host("drive_c/windows/Start Menu/Pelmora/store under.exe");
  EXPECT_EQ(root.readFile(copied), "program");
  EXPECT_EQ(modeOf(copied), 0755u);
  // The target exists in another case, so it has to be written under the host's spelling. The
  // listing shows one file, not a second called STORE UNDER.EXE.
  ASSERT_TRUE(copy("C:\\docs\\a.txt", "C:\\windows\\startm~1\\Pelmora\\STORE UNDER.EXE").ok());
  EXPECT_EQ(root.readFile(copied), "hello");
  EXPECT_EQ(namesIn(root.host("drive_c/windows/Start Menu/Pelmora")), std::vector<std::string>{"store under.exe"});
  // Source and target are one file here; emptying the target before reading the source would lose
  // the content.
  ASSERT_TRUE(copy("a.txt", "a.txt").ok());
  EXPECT_EQ(root.readFile(docs("a.txt")), "hello");

  struct Case {
    const char* source;
    const char* target;
    int number;
  };
  // The first three columns' worth of trouble sits on either side: a bad source and a bad target
  // give the same numbers as opening those paths would.
  const Case cases[] = {
      {"C:\\docs\\missing", "C:\\docs\\t", err::FileNotFound},
      {"C:\\nofolder\\a", "C:\\docs\\t", err::PathNotFound},
      {"C:\\docs\\sub", "C:\\docs\\t", err::PathFileAccessError},
      {"C:\\docs\\pipe", "C:\\docs\\t", err::PathFileAccessError},
      {"C:\\docs\\a.txt", "C:\\nofolder\\t", err::PathNotFound},
      {"C:\\docs\\a.txt", "C:\\docs\\sub", err::PathFileAccessError},
      {"C:\\docs\\a.txt", "C:\\docs\\pipe", err::PathFileAccessError},
      {"C:\\docs\\a.txt", "Q:\\t", err::DeviceUnavailable},
      {"E:\\a", "C:\\docs\\t", err::DiskNotReady},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy(c.source, c.target).number(), c.number) << c.source << " -> " << c.target;
  }
  // None of the failed copies may leave an empty or partial target behind.
  EXPECT_FALSE(exists(docs("t")));
}

TEST_F(FilesTest, FileAndDirExists) {
  struct Case {
    const char* path;
    bool file;
    bool dir;
  };
  // The FIFO is neither file nor folder. A missing drive, a missing medium and a malformed name
  // all answer false to both questions; these calls have no error to return.
  const Case cases[] = {
      {"C:\\docs\\a.txt", true, false}, {"c:\\DOCS\\MIXEDC~1.TXT", true, false}, {"C:\\docs\\sub", false, true},
      {"C:\\docs", false, true},        {"C:\\", false, true},                   {"C:\\docs\\pipe", false, false},
      {"C:\\docs\\nothing", false, false}, {"Q:\\", false, false},              {"E:\\", false, false},
      {"a|b", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileExists(c.path), c.file) << "path " << c.path;
    EXPECT_EQ(dirExists(c.path), c.dir) << "path " << c.path;
  }
}

// Checks the translation from host error codes to DOS numbers, one row for each code and, for
// ENOENT, for each kind of subject.
TEST(FromErrnoTest, Numbers) {
  struct Case {
    int errnoValue;
    const char* what;
    int number;
  };
  // ENOENT alone does not say what is missing. For a path whose folder does not exist the answer
  // is PathNotFound, otherwise FileNotFound; "write" names an operation, has no folder to look
  // for, and gives FileNotFound. A full disk, an exhausted quota and a file over the size limit
  // all become DiskFull.
  const Case cases[] = {
      {ENOENT, "/", err::FileNotFound},
      {ENOENT, "/no-such-folder-here/x", err::PathNotFound},
      {ENOENT, "write", err::FileNotFound},
      {ENOTDIR, "/etc/passwd/x", err::PathNotFound},
      {EACCES, "x", err::PermissionDenied},
      {EPERM, "x", err::PermissionDenied},
      {EROFS, "x", err::PermissionDenied},
      {ENOSPC, "x", err::DiskFull},
      {EDQUOT, "x", err::DiskFull},
      {EFBIG, "x", err::DiskFull},
      {EISDIR, "x", err::PathFileAccessError},
      {EIO, "x", err::DeviceIoError},
      {EMFILE, "x", err::TooManyFiles},
      {ENFILE, "x", err::TooManyFiles},
      {ENAMETOOLONG, "x", err::BadFileNameOrNumber},
  };
  for (const Case& c : cases) {
    const Error e = fromErrno(c.errnoValue, c.what);
    EXPECT_EQ(e.number, c.number) << "errno " << c.errnoValue << " (" << std::strerror(c.errnoValue) << ") for " << c.what;
    // rfind with position 0 can match only at the start, so the detail must begin with the path or
    // operation that failed.
    EXPECT_EQ(e.detail.rfind(c.what, 0), 0u) << "errno " << c.errnoValue;
  }
}

}  // namespace
}  // namespace pel::files
