/*
 * Runs the DOS view of the machine against real files in a temporary host tree, where links in
 * dosdevices stand for drives. A DOS path goes through resolve to a full path and then through
 * hostPath to a host file; dosPath and list take the way back, and the tests compare both ends.
 * The current drive, the folder of each drive and the host working directory are state shared by
 * the whole process, so the tests of chDir and chDrive first enter a known folder and then check
 * the DOS and the host side together.
 */
#include "os/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <string>

#include "temp_root.h"
#include "rules/windowsdir.h"

namespace pel::machine {
namespace {

using pel::test::TempRoot;

// Gives an empty string when getcwd fails, for instance after the working directory was removed,
// so a comparison with a real path then fails instead of reading an unset buffer.
std::string hostCwd() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

// The target comes back as stored in the link, not resolved, so a relative one stays relative.
// readlink writes no terminating zero, hence the string is built from the returned length.
std::string linkTarget(const std::string& link) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<std::size_t>(n));
}

// stat follows links, so a link to a folder counts as a folder, and a path that can't be examined
// counts as none.
bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS form of a host path on Z:, "Z:\tmp\pelmora-test-x\root".
std::string onZ(const std::string& host) {
  std::string out = "Z:";
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

// Gives each test a fresh tree with the same few entries in Media. Three of the names hold a space
// and so have a short alias such as STOREU~1.EXE; README.TXT already fits the short form and has
// none. Tests that count or list Media depend on exactly these four entries.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.writeFile(root.host("drive_c/Media/store under.exe"), "");
    root.writeFile(root.host("drive_c/Media/blank page.exe"), "");
    root.writeFile(root.host("drive_c/Media/README.TXT"), "");
    root.makeFolder(root.host("drive_c/Media/Sub Folder"));
  }
  // Inside the tests this member hides the function of the same name, which is why DefaultLayout
  // has to write machine::root().
  TempRoot root;
};

TEST_F(MachineTest, DefaultLayout) {
  EXPECT_EQ(machine::root(), root.root());
  // The target is relative to dosdevices, where the link itself lies, so it leads to the drive_c
  // folder next to it.
  EXPECT_EQ(linkTarget(root.host("dosdevices/c:")), "../drive_c");
  EXPECT_EQ(linkTarget(root.host("dosdevices/z:")), "/");
  EXPECT_TRUE(isDir(root.host("drive_c/windows/Start Menu/Programs")));
  EXPECT_EQ(drives(), (std::vector<char>{'C', 'Z'}));
  EXPECT_EQ(driveFolder('c'), root.host("drive_c"));
  EXPECT_EQ(driveFolder('Z'), "/");
  EXPECT_FALSE(driveFolder('D').has_value());
  EXPECT_TRUE(driveReady('C'));
}

// Takes away one drive link and one folder of the default layout, then makes the module look at
// the root afresh. Neither may come back: the default layout is not restored piece by piece in a
// root that exists. rmdir succeeds only on an empty folder, so the second ASSERT also relies on
// Programs holding nothing.
TEST_F(MachineTest, AnExistingRootIsLeftAsItsOwnerMadeIt) {
  ASSERT_EQ(::unlink(root.host("dosdevices/z:").c_str()), 0);
  ASSERT_EQ(::rmdir(root.host("drive_c/windows/Start Menu/Programs").c_str()), 0);
  resetForTesting();
  EXPECT_EQ(drives(), std::vector<char>{'C'});
  EXPECT_FALSE(isDir(root.host("drive_c/windows/Start Menu/Programs")));
}

TEST_F(MachineTest, DrivesAndLabels) {
  root.makeFolder(root.host("disk_d"));
  root.addDrive('D', root.host("disk_d"));
  // A relative target counts from dosdevices, so driveFolder gives no_medium directly under the
  // root. No such folder is made: the drive is still listed, but it isn't ready.
  root.addDrive('e', "../no_medium");
  // The label is read from a file beside the drive link, and the line end is not part of it. C has
  // no such file and yields an empty label, not an error.
  root.writeFile(root.host("dosdevices/d:.label"), "WORK DISK\r\n");
  EXPECT_EQ(drives(), (std::vector<char>{'C', 'D', 'E', 'Z'}));
  EXPECT_EQ(driveFolder('E'), root.host("no_medium"));
  EXPECT_TRUE(driveReady('D'));
  EXPECT_FALSE(driveReady('E'));
  EXPECT_FALSE(driveReady('Q'));
  EXPECT_EQ(driveLabel('d'), "WORK DISK");
  EXPECT_EQ(driveLabel('C'), "");
}

TEST_F(MachineTest, HostPath) {
  struct Case {
    const char* dos;
    std::string host;
  };
  // Names are matched on disk one by one, by alias or without regard to case, and take the
  // spelling found there. From the first name with no match the rest stays as typed: New doesn't
  // exist, so storeu~1.exe below it is not taken for the alias of the file in Media. STOREU~2.EXE
  // matches nothing either, as the only such alias ends in ~1. A missing file is thus no error
  // here, which lets a caller get the path of a file still to be created.
  const Case cases[] = {
      {"C:\\", root.host("drive_c")},
      {"C:\\WINDOWS", root.host("drive_c/windows")},
      {"c:\\windows\\startm~1", root.host("drive_c/windows/Start Menu")},
      {"C:\\WINDOWS\\STARTM~1\\PROGRAMS", root.host("drive_c/windows/Start Menu/Programs")},
      {"C:\\windows\\START MENU\\programs", root.host("drive_c/windows/Start Menu/Programs")},
      {"C:\\media\\storeu~1.exe", root.host("drive_c/Media/store under.exe")},
      {"C:\\Media\\BLANKP~1.EXE", root.host("drive_c/Media/blank page.exe")},
      {"C:\\Media\\readme.txt", root.host("drive_c/Media/README.TXT")},
      {"C:\\Media\\SUBFOL~1", root.host("drive_c/Media/Sub Folder")},
      {"C:\\Media\\STOREU~2.EXE", root.host("drive_c/Media/STOREU~2.EXE")},
      {"C:\\Media\\New\\Deeper\\storeu~1.exe", root.host("drive_c/Media/New/Deeper/storeu~1.exe")},
      {"C:\\Media\\README.TXT\\x", root.host("drive_c/Media/README.TXT/x")},
      {"Z:\\", "/"},
      {"z:\\USR", "/usr"},
  };
  for (const Case& c : cases) {
    Result<dospath::FullPath> full = resolve(c.dos);
    ASSERT_TRUE(full.ok()) << "path " << c.dos;
    Result<std::string> got = hostPath(*full);
    ASSERT_TRUE(got.ok()) << "path " << c.dos << ": " << got.error().detail;
    EXPECT_EQ(*got, c.host) << "path " << c.dos;
  }
  // Every host file is reachable through Z:.
  EXPECT_EQ(*hostPathOf(onZ(root.host("drive_c/Media/storeu~1.exe"))), root.host("drive_c/Media/store under.exe"));
}

// A path poked into the editor may hold any number of names. The host path
// keeps every one, and is built in one pass: it once grew by a copy per name,
// and a path of a hundred thousand names kept the editor busy for seconds.
TEST_F(MachineTest, HostPathOfAPathOfManyNames) {
  // Typed as media but expected as Media, since that folder exists; New doesn't, so what follows
  // must come out unchanged.
  std::string dos = "C:\\media\\New";
  std::string host = root.host("drive_c/Media/New");
  for (int i = 0; i < 100000; ++i) {
    // Three bytes for each name, the separator and a two-byte UTF-8 letter, so the loop adds
    // 300,000 bytes. That is far more than the system accepts as a path, yet the conversion still
    // has to succeed.
    dos += "\\\xC3\xA9";
    host += "/\xC3\xA9";
  }
  Result<std::string> got = hostPathOf(dos);
  ASSERT_TRUE(got.ok()) << got.error().detail;
  EXPECT_EQ(got->size(), host.size());
  // Compared inside EXPECT_TRUE so that a failure doesn't print both huge strings; the size check
  // before it gives the first hint.
  EXPECT_TRUE(*got == host);
}

// Needs a host file system that tells a.txt from A.TXT, or the second write would land in the
// first file. An exact spelling wins over a match that ignores case; A.txt fits neither file
// exactly, and A.TXT is expected for it.
TEST_F(MachineTest, HostPathPrefersTheNameAsWritten) {
  root.writeFile(root.host("drive_c/case/a.txt"), "");
  root.writeFile(root.host("drive_c/case/A.TXT"), "");
  struct Case {
    const char* dos;
    const char* name;
  };
  const Case cases[] = {{"C:\\case\\a.txt", "a.txt"}, {"C:\\case\\A.TXT", "A.TXT"}, {"C:\\case\\A.txt", "A.TXT"}};
  for (const Case& c : cases) {
    EXPECT_EQ(*hostPathOf(c.dos), root.host(std::string("drive_c/case/") + c.name)) << "path " << c.dos;
  }
}

TEST_F(MachineTest, HostPathOfAMissingOrEmptyDrive) {
  root.addDrive('E', root.host("no_medium"));
  struct Case {
    const char* dos;
    int number;
  };
  // Three different failures: Q has no link at all, E has a link whose folder is missing, and a
  // bar can't stand in a DOS name.
  const Case cases[] = {{"Q:\\a", err::DeviceUnavailable}, {"E:\\a", err::DiskNotReady}, {"a|b", err::BadFileNameOrNumber}};
  for (const Case& c : cases) EXPECT_EQ(hostPathOf(c.dos).number(), c.number) << "path " << c.dos;
}

TEST_F(MachineTest, HostNamesThatAreNoTextRoundTrip) {
  // The bytes FF and FE never occur in valid UTF-8, so this name can't be passed on as text
  // unchanged.
  const std::string odd = "odd\xff\xfe name.txt";
  root.writeFile(root.host("drive_c/odd/" + odd), "x");
  Result<std::vector<Entry>> entries = list(*resolve("C:\\odd"), Aliases::With);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_NE(entries->front().name, odd);  // the raw bytes are carried as text
  dospath::FullPath path = *resolve("C:\\odd");
  // The listed name is put straight into the parts, as a caller does that picks an entry from a
  // listing. It must lead back to the raw bytes on disk, and so must the alias below.
  path.parts.push_back(entries->front().name);
  EXPECT_EQ(*hostPath(path), root.host("drive_c/odd/" + odd));
  ASSERT_TRUE(entries->front().alias.has_value());
  path.parts.back() = *entries->front().alias;
  EXPECT_EQ(*hostPath(path), root.host("drive_c/odd/" + odd));
}

// Host files whose names differ only in a character DOS cannot hold and the
// private-use character that carries it, side by side: each has a DOS name
// of its own, listed, aliased and found again as itself, in any letter case.
TEST_F(MachineTest, HostNamesWithCarriersAndTheirCharactersStayApart) {
  // A carrier is U+F700 plus the byte it stands for: the quote, hex 22, becomes U+F722, and the
  // stray byte A2 becomes U+F7A2. A real U+F722 on disk would clash with the quote, so its own
  // UTF-8 bytes EF 9C A2 are carried one by one, as U+F7EF U+F79C U+F7A2. The literals are split
  // before b.txt because b is a hex digit and would be drawn into the escape.
  struct Row {
    const char* name;
    std::string host;
  } rows[] = {
      {"a quote", "a\"b.txt"},
      {"a real U+F722, the quote's carrier", "a\xEF\x9C\xA2" "b.txt"},
      {"U+F7EF U+F79C U+F7A2, the real U+F722's DOS spelling, on disk", "a\xEF\x9F\xAF\xEF\x9E\x9C\xEF\x9E\xA2" "b.txt"},
      {"a real U+F7A2, the carrier of byte A2", "a\xEF\x9E\xA2" "b.txt"},
      {"byte A2, no UTF-8", "a\xA2" "b.txt"},
      {"a real U+F700", "a\xEF\x9C\x80" "b.txt"},
      {"a bar", "a|b.txt"},
      {"a real U+F77C, the bar's carrier", "a\xEF\x9D\xBC" "b.txt"},
  };
  for (const Row& r : rows) root.writeFile(root.host("drive_c/pua/" + r.host), r.name);
  Result<std::vector<Entry>> entries = list(*resolve("C:\\pua"), Aliases::With);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), std::size(rows));
  // A set drops duplicates, so a size equal to the number of rows proves that no two files share a
  // name or an alias.
  std::set<std::string> names, aliases;
  for (const Entry& e : *entries) {
    names.insert(e.name);
    ASSERT_TRUE(e.alias.has_value()) << e.name;
    aliases.insert(*e.alias);
  }
  EXPECT_EQ(names.size(), std::size(rows)) << "a DOS name for each";
  EXPECT_EQ(aliases.size(), std::size(rows)) << "an alias for each";
  for (const Row& r : rows) {
    const std::string host = root.host("drive_c/pua/" + r.host);
    const dospath::FullPath dos = dosPath(host);
    EXPECT_EQ(*hostPath(dos), host) << r.name;
    EXPECT_EQ(*hostPathOf(dos.text()), host) << r.name << " from its DOS text";
    std::string upper = dos.text();
    // Changes ASCII letters only. The bytes of the carriers lie outside that range and must stay
    // as they are, or the text would name another file.
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(*hostPathOf(upper), host) << r.name << " in upper case";
    EXPECT_TRUE(names.count(dos.parts.back())) << r.name << " listed under the name dosPath gives";
  }
}

TEST_F(MachineTest, DosPath) {
  root.makeFolder(root.host("disk_d/inner"));
  // D lies inside the folder of C, so a path below windows belongs to both drives and the choice
  // between them is put to the test.
  root.addDrive('D', root.host("drive_c/windows"));
  ASSERT_EQ(::symlink(root.host("drive_c").c_str(), root.host("c_link").c_str()), 0);
  struct Case {
    std::string host;
    std::string dos;
  };
  // The path is tidied as text: x/.. goes away although no x exists. A drive's folder matches
  // whole names only, so windowsX stays on C instead of becoming something on D. The folder disk_d
  // is linked to no drive here, whatever its name says, and is reached through Z alone.
  const Case cases[] = {
      {root.host("drive_c"), "C:\\"},
      {root.host("drive_c/Media/store under.exe"), "C:\\Media\\store under.exe"},
      {root.host("drive_c//Media/./x/../README.TXT"), "C:\\Media\\README.TXT"},
      {root.host("drive_c/windows/Start Menu"), "D:\\Start Menu"},  // the longest match
      {root.host("drive_c/windowsX"), "C:\\windowsX"},
      {root.host("c_link/Media"), "C:\\Media"},  // through a link to the drive's folder
      {root.host("disk_d/inner"), onZ(root.host("disk_d/inner"))},
      {"/", "Z:\\"},
      {"/usr/bin", "Z:\\usr\\bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(dosPath(c.host).text(), c.dos) << "host " << c.host;
}

// Names alike up to their last characters sort as any others: by the folded
// name, a tie by the name itself; a name that is all of what the others share
// comes first.
TEST_F(MachineTest, ListSortsAlikeNames) {
  // Digits compare as characters, so 10 comes before 9. The two names ending in 9.txt are equal
  // once folded, and the capital M then sorts before the small one. The space before the accented
  // letter puts that name ahead of the one with an underscore.
  const char* const sorted[] = {"Minutes part", "Minutes part 10.txt", "Minutes part 9.txt",
                                "minutes part 9.txt", "Minutes part \xC3\x84.txt", "Minutes part_1.txt"};
  // Created out of order, so that a listing in order of creation can't pass for a sorted one.
  for (const char* name : {sorted[3], sorted[5], sorted[1], sorted[4], sorted[0], sorted[2]}) {
    root.writeFile(root.host(std::string("drive_c/Alike/") + name), "");
  }
  Result<std::vector<Entry>> entries = list(*resolve("C:\Alike"), Aliases::Without);
  ASSERT_TRUE(entries.ok()) << entries.error().detail;
  ASSERT_EQ(entries->size(), std::size(sorted));
  for (std::size_t k = 0; k < std::size(sorted); ++k) EXPECT_EQ((*entries)[k].name, sorted[k]) << "row " << k;
}

TEST_F(MachineTest, List) {
  Result<std::vector<Entry>> entries = list(*resolve("C:\\MEDIA"), Aliases::With);
  ASSERT_TRUE(entries.ok()) << entries.error().detail;
  ASSERT_EQ(entries->size(), 4u);
  struct Row {
    const char* name;
    const char* alias;
    bool isDirectory;
  };
  // Folders are sorted among the files, not ahead of them: Sub Folder is last because t comes
  // before u. An alias drops the space, keeps six letters and adds a number, so blank page.exe
  // turns into BLANKP~1.EXE.
  const Row rows[] = {{"blank page.exe", "BLANKP~1.EXE", false},
                      {"README.TXT", nullptr, false},
                      {"store under.exe", "STOREU~1.EXE", false},
                      {"Sub Folder", "SUBFOL~1", true}};
  for (std::size_t k = 0; k < 4; ++k) {
    const Entry& e = (*entries)[k];
    EXPECT_EQ(e.name, rows[k].name) << "row " << k;
    EXPECT_EQ(e.alias.value_or("(none)"), rows[k].alias ? rows[k].alias : "(none)") << "row " << k;
    EXPECT_EQ(e.isDirectory, rows[k].isDirectory) << "row " << k;
  }
  // Without aliases: the same names, sorted alike, and no alias.
  Result<std::vector<Entry>> names = list(*resolve("C:\\MEDIA"), Aliases::Without);
  ASSERT_TRUE(names.ok()) << names.error().detail;
  ASSERT_EQ(names->size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ((*names)[k].name, rows[k].name) << "row " << k;
    EXPECT_FALSE((*names)[k].alias.has_value()) << "row " << k;
    EXPECT_EQ((*names)[k].isDirectory, rows[k].isDirectory) << "row " << k;
  }
  // A folder that doesn't exist and a path that names a file give the same error.
  EXPECT_EQ(list(*resolve("C:\\missing"), Aliases::Without).number(), err::PathNotFound);
  EXPECT_EQ(list(*resolve("C:\\Media\\README.TXT"), Aliases::With).number(), err::PathNotFound);
}

TEST_F(MachineTest, StartsOnTheDriveAndFolderOfTheHostDirectory) {
  struct Case {
    std::string host;
    std::string dos;
  };
  root.makeFolder(root.host("elsewhere"));
  // The folder elsewhere lies outside drive_c, so only Z, which is linked to the host's root, can
  // express it.
  const Case cases[] = {
      {root.host("drive_c/windows/Start Menu"), "C:\\windows\\Start Menu"},
      {root.host("drive_c"), "C:\\"},
      {root.host("elsewhere"), onZ(root.host("elsewhere"))},
  };
  for (const Case& c : cases) {
    root.enter(c.host);
    EXPECT_EQ(curDir(), c.dos) << "host " << c.host;
    EXPECT_EQ(current().drive, c.dos[0]) << "host " << c.host;
  }
}

TEST_F(MachineTest, ChDirOnTheCurrentDriveMovesTheHostDirectory) {
  root.enter(root.host("drive_c"));
  ASSERT_TRUE(chDir("C:\\windows\\startm~1").ok());
  // The DOS side keeps the alias as typed, while the host directory below shows the real folder
  // name. The next step goes up two names from there, to the root of C, and down into Media.
  EXPECT_EQ(curDir(), "C:\\windows\\startm~1");
  EXPECT_EQ(hostCwd(), root.host("drive_c/windows/Start Menu"));
  ASSERT_TRUE(chDir("..\\..\\Media").ok());
  EXPECT_EQ(curDir(), "C:\\Media");
  EXPECT_EQ(hostCwd(), root.host("drive_c/Media"));
}

TEST_F(MachineTest, ChDirOnAnotherDriveKeepsTheCurrentDrive) {
  root.makeFolder(root.host("disk_d/work"));
  root.addDrive('D', root.host("disk_d"));
  root.enter(root.host("drive_c/windows"));
  // Each drive remembers its own folder. Changing that of D leaves the current drive and the host
  // directory alone, but from then on d:x is resolved against it.
  ASSERT_TRUE(chDir("d:\\WORK").ok());
  EXPECT_EQ(curDir(), "C:\\windows");
  EXPECT_EQ(hostCwd(), root.host("drive_c/windows"));
  EXPECT_EQ(current().dirOf('D').text(), "D:\\WORK");
  EXPECT_EQ(resolve("d:x")->text(), "D:\\WORK\\x");

  ASSERT_TRUE(chDrive("d").ok());
  EXPECT_EQ(curDir(), "D:\\WORK");
  EXPECT_EQ(hostCwd(), root.host("disk_d/work"));
  // Only the first letter counts. The rest is ignored, so this returns to the folder remembered
  // for C, not to one called ignored.
  ASSERT_TRUE(chDrive("C:\\ignored").ok());
  EXPECT_EQ(curDir(), "C:\\windows");
  EXPECT_EQ(hostCwd(), root.host("drive_c/windows"));
}

TEST_F(MachineTest, ChDirFailures) {
  root.addDrive('E', root.host("no_medium"));
  root.enter(root.host("drive_c/windows"));
  struct Case {
    const char* path;
    int number;
  };
  const Case cases[] = {
      {"C:\\missing", err::PathNotFound},
      {"C:\\missing\\deeper", err::PathNotFound},
      {"C:\\Media\\README.TXT", err::PathNotFound},
      {"Q:\\", err::DeviceUnavailable},
      {"E:\\", err::DiskNotReady},
      {"C:\\a|b", err::BadFileNameOrNumber},
      {"", err::BadFileNameOrNumber},
  };
  // A failed change must leave nothing half done, so the DOS folder and the host directory are
  // both checked after each row.
  for (const Case& c : cases) {
    EXPECT_EQ(chDir(c.path).number(), c.number) << "path \"" << c.path << "\"";
    EXPECT_EQ(curDir(), "C:\\windows") << "path \"" << c.path << "\"";
    EXPECT_EQ(hostCwd(), root.host("drive_c/windows")) << "path \"" << c.path << "\"";
  }
}

TEST_F(MachineTest, ChDriveFailures) {
  root.addDrive('E', root.host("no_medium"));
  root.enter(root.host("drive_c/windows"));
  // E has a link but no folder. Here that gives DeviceUnavailable, whereas chDir reports
  // DiskNotReady for the same drive. The digit and the question mark are no drive letters and fail
  // alike.
  for (const char* path : {"q", "E:", "1", "?"}) {
    EXPECT_EQ(chDrive(path).number(), err::DeviceUnavailable) << "path \"" << path << "\"";
    EXPECT_EQ(current().drive, 'C') << "path \"" << path << "\"";
  }
  // An empty argument is no error and changes nothing, unlike in chDir, where it is a bad file
  // name.
  EXPECT_TRUE(chDrive("").ok());
  EXPECT_EQ(curDir(), "C:\\windows");
}

TEST_F(MachineTest, ChDriveToADriveWhoseFolderHasGoneStartsAtItsRoot) {
  root.makeFolder(root.host("disk_d/gone"));
  root.addDrive('D', root.host("disk_d"));
  root.enter(root.host("drive_c"));
  ASSERT_TRUE(chDir("D:\\gone").ok());
  // Possible to remove since chDir only remembered the folder for D while the host directory
  // stayed on C. The later switch finds it gone and falls back to the root of D instead of
  // failing.
  ASSERT_EQ(::rmdir(root.host("disk_d/gone").c_str()), 0);
  ASSERT_TRUE(chDrive("D").ok());
  EXPECT_EQ(curDir(), "D:\\");
  EXPECT_EQ(hostCwd(), root.host("disk_d"));
}

// The result has two meanings. If the path and its terminating zero fit, it is the length without
// the zero; otherwise it is the size needed with the zero, and the buffer isn't written.
// C:\WINDOWS has 10 characters, so size 11 returns 10 and size 10 returns 11. A variable set to
// nothing counts as unset.
TEST(WindowsDirectoryTest, GetWindowsDirectoryA) {
  struct Case {
    const char* set;  // PELMORA_WINDOWS_DIR, nullptr: unset
    unsigned size;
    unsigned returned;
    const char* buffer;  // what the buffer holds afterwards
  };
  const Case cases[] = {
      {nullptr, 255, 10, "C:\\WINDOWS"},
      {nullptr, 11, 10, "C:\\WINDOWS"},
      {nullptr, 10, 11, "untouched"},
      {nullptr, 0, 11, "untouched"},
      {"", 255, 10, "C:\\WINDOWS"},
      {"D:\\Win 95", 255, 9, "D:\\Win 95"},
      {"D:\\Win 95", 9, 10, "untouched"},
  };
  const char* saved = std::getenv("PELMORA_WINDOWS_DIR");
  // A copy is needed because setenv and unsetenv in the loop may invalidate the pointer that
  // getenv returned.
  const std::string savedValue = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.set) {
      ::setenv("PELMORA_WINDOWS_DIR", c.set, 1);
    } else {
      ::unsetenv("PELMORA_WINDOWS_DIR");
    }
    // Filled anew for each row, so the word is still there afterwards only if the call wrote
    // nothing.
    char buffer[256] = "untouched";
    EXPECT_EQ(GetWindowsDirectoryA(buffer, c.size), c.returned) << "set " << (c.set ? c.set : "(none)") << " size " << c.size;
    EXPECT_STREQ(buffer, c.buffer) << "set " << (c.set ? c.set : "(none)") << " size " << c.size;
  }
  ::unsetenv("PELMORA_WINDOWS_DIR");
  // With size 0 the buffer may be null, which lets a caller ask for the needed size first.
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 11u);
  // Puts the environment back as it was, unset included, for the tests that run later in this
  // process.
  if (saved) {
    ::setenv("PELMORA_WINDOWS_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("PELMORA_WINDOWS_DIR");
  }
}

}  // namespace
}  // namespace pel::machine
