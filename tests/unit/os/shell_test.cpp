/*
 * Checks how a command line or a DOS path becomes a host program, and how that program is started,
 * using real shell scripts in a temporary drive tree. The fixture lays out the folders the search
 * goes through and writes scripts that record their arguments, working directory and window style.
 * The search tests compare the program and arguments found, or the error number; the start tests
 * wait for the child and then read its record. The current directory and the environment belong to
 * the whole process, so changes to them reach every search and child that follows.
 */
#include "os/shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/machine.h"
#include "temp_root.h"

namespace pel::shell {
namespace {

using pel::test::TempRoot;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied, since the pointer from getenv may not survive the setenv that
  // follows. A variable that was not set leaves m_old without a value, which is different from one
  // set to an empty string.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Puts the old value back, or removes the variable if it was not set before.
  ~ScopedEnv() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* m_name;
  std::optional<std::string> m_old;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = root.folder() + "/record.txt";
    root.makeFolder(root.host("drive_c/work"));
    root.makeFolder(root.host("drive_c/windows/system"));
    root.makeFolder(root.folder() + "/path1");
    root.makeFolder(root.folder() + "/path2");
    // The real PATH stays at the end because the recording scripts need env, grep and mv. The
    // empty entry between path1 and path2 must not stop the search from reaching path2.
    const char* oldPath = std::getenv("PATH");
    path = std::make_unique<ScopedEnv>(
        "PATH", root.folder() + "/path1::" + root.folder() + "/path2:" + (oldPath ? oldPath : "/usr/bin:/bin"));
    // Bare names and relative paths in the tests start from here, which is C:\work to the code
    // under test.
    root.enter(root.host("drive_c/work"));
  }

  // A stand-in program: a shell script that writes what it got to `record`.
  void program(const std::string& hostPath, mode_t mode = 0755) {
    // The record is written under another name and then renamed, so it appears whole or not at
    // all. The brackets around each argument make its blanks visible. A grep that finds nothing
    // does not fail the script, because an echo comes after it.
    root.writeFile(hostPath,
                   "#!/bin/sh\n"
                   "{\n"
                   "  echo \"argc=$#\"\n"
                   "  for a in \"$@\"; do printf 'arg=[%s]\\n' \"$a\"; done\n"
                   "  echo \"cwd=$(pwd -P)\"\n"
                   "  env | grep '^PELMORA_SHOW='\n"
                   "  echo \"self=$0\"\n"
                   "} > '" + record + ".part' && mv '" + record + ".part' '" + record + "'\n");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(::chmod(hostPath.c_str(), mode), 0);
  }
  std::string work(const std::string& name) { return root.host("drive_c/work/" + name); }

  // Starts a command line and waits for the child to end; its record.
  std::string runAndRecord(const std::string& commandLine, int style = 2) {
    ::unlink(record.c_str());
    // Failures come back as text, so a comparison with the expected record shows what went wrong.
    // The child is waited for before the record is read, as it may not exist earlier.
    Result<int> pid = start(commandLine, style);
    if (!pid) return "error " + std::to_string(pid.number());
    int status = 0;
    if (::waitpid(*pid, &status, 0) != *pid) return "not our child";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed";
    return root.readFile(record);
  }

  TempRoot root;
  std::string record;
  // Held by pointer because its value needs the root's folder, so it is made in SetUp. As the last
  // member it is destroyed first, which restores PATH before the folder goes.
  std::unique_ptr<ScopedEnv> path;
};

TEST_F(ShellTest, ProgramFolderIsTheFolderOfThisProgram) {
  char exe[4096];
  // readlink writes no terminating zero, so the string is built from the count it returns.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  const std::string self(exe, static_cast<std::size_t>(n));
  // Cut before the last slash: /a/b/test gives /a/b, with no slash at the end.
  EXPECT_EQ(programFolder(), self.substr(0, self.rfind('/')));
}

TEST_F(ShellTest, FindTakesTheCommandLineApart) {
  program(work("pelhost.exe"));
  program(work("store under.exe"));
  program(work("plain"));
  program(work("tool.bat"));
  program(work("sub/tool.exe"));
  program(root.folder() + "/path2/onpath.exe");
  // Present but not executable, which must give PermissionDenied rather than FileNotFound.
  program(work("notexec.exe"), 0644);
  // A folder with a program's name must not be taken for a program.
  root.makeFolder(work("folder.exe"));
  struct Case {
    const char* line;
    std::string program;  // "": not found
    const char* arguments;
    int number;
  };
  // A name without an extension gets .exe, so "plain" fails although a file plain exists, while
  // the final dot in "plain." asks for no extension. Unquoted, "store under" is tried first as
  // store.exe and then as store under.exe. Blanks before the arguments are dropped but those
  // inside and after them stay, so "  pelhost    spaced  args " leaves "spaced  args ". A name
  // with a folder, as in "sub\pelhost", is not looked for anywhere else.
  const Case cases[] = {
      {"pelhost", work("pelhost.exe"), "", 0},
      {"PELHOST.EXE hello world", work("pelhost.exe"), "hello world", 0},
      {"  pelhost    spaced  args ", work("pelhost.exe"), "spaced  args ", 0},
      {"pelhost\tx", work("pelhost.exe"), "x", 0},
      {"\"store under.exe\" x", work("store under.exe"), "x", 0},
      {"\"store under\"", work("store under.exe"), "", 0},
      {"\"store under\"x y", work("store under.exe"), "x y", 0},
      {"\"store under", work("store under.exe"), "", 0},
      {"store under.exe arg", work("store under.exe"), "arg", 0},
      {"store under", work("store under.exe"), "", 0},
      {"storeu~1.exe a b", work("store under.exe"), "a b", 0},
      {"STOREU~1 a", work("store under.exe"), "a", 0},
      {"plain.", work("plain"), "", 0},
      {"tool.bat", work("tool.bat"), "", 0},
      {"sub\\tool x", work("sub/tool.exe"), "x", 0},
      {"C:\\work\\pelhost.exe", work("pelhost.exe"), "", 0},
      {"c:/WORK/PelHost", work("pelhost.exe"), "", 0},
      {"\\work\\pelhost", work("pelhost.exe"), "", 0},
      {"c:pelhost", work("pelhost.exe"), "", 0},
      {"onpath -x", root.folder() + "/path2/onpath.exe", "-x", 0},
      {"missing", "", "", err::FileNotFound},
      {"plain", "", "", err::FileNotFound},
      {"folder", "", "", err::FileNotFound},
      {"sub\\pelhost", "", "", err::FileNotFound},
      {"Q:\\pelhost", "", "", err::FileNotFound},
      {"pel|host", "", "", err::FileNotFound},
      {"", "", "", err::FileNotFound},
      {"   ", "", "", err::FileNotFound},
      {"\"\"", "", "", err::FileNotFound},
      {"notexec", "", "", err::PermissionDenied},
  };
  for (const Case& c : cases) {
    Result<Found> f = find(c.line);
    EXPECT_EQ(f.number(), c.number) << "line \"" << c.line << "\"";
    // The result is read only on success; a row that expects an error is settled by the number
    // above.
    if (f && c.number == 0) {
      EXPECT_EQ(f->program, c.program) << "line \"" << c.line << "\"";
      EXPECT_EQ(f->arguments, c.arguments) << "line \"" << c.line << "\"";
    }
  }
}

TEST_F(ShellTest, AZPathNamesTheHostFile) {
  program(root.folder() + "/path1/zed.exe");
  // Z: stands for the root of the host's file system, so the host path follows it directly. ZED
  // must still find zed.exe, by ignoring case and adding .exe.
  std::string dos = "Z:" + root.folder() + "/path1/ZED";
  for (char& ch : dos) ch = ch == '/' ? '\\' : ch;
  Result<Found> f = find(dos + " arg");
  ASSERT_TRUE(f.ok()) << dos;
  EXPECT_EQ(f->program, root.folder() + "/path1/zed.exe");
  EXPECT_EQ(f->arguments, "arg");
}

TEST_F(ShellTest, AnUnquotedNameIsTriedPrefixByPrefix) {
  // The name can end at each blank: C:\Program, C:\Program Files\Sub, C:\Program Files\Sub
  // Dir\app, and then the path up to app name.exe. What follows the chosen end becomes the
  // arguments.
  const std::string line = "C:\\Program Files\\Sub Dir\\app name.exe x";
  struct Case {
    const char* file;  // below drive_c, made executable before the row
    const char* arguments;
  };
  // Each row adds a longer prefix's program after removing the shorter ones,
  // so the shortest prefix that exists is the one taken.
  const Case cases[] = {
      {"Program Files/Sub Dir/app name.exe", "x"},
      {"Program Files/Sub Dir/app.exe", "name.exe x"},
      {"Program Files/Sub.exe", "Dir\\app name.exe x"},
      {"Program.exe", "Files\\Sub Dir\\app name.exe x"},
  };
  // Nothing is removed between rows, so the programs pile up from the longest name to the shortest
  // and each new one must win over those before it. In the last row all four exist and
  // C:\Program.exe is taken.
  for (const Case& c : cases) {
    program(root.host(std::string("drive_c/") + c.file));
    Result<Found> f = find(line);
    ASSERT_TRUE(f.ok()) << "with " << c.file;
    EXPECT_EQ(f->program, root.host(std::string("drive_c/") + c.file)) << "with " << c.file;
    EXPECT_EQ(f->arguments, c.arguments) << "with " << c.file;
  }
  // Quoted, the name is taken whole.
  Result<Found> quoted = find("\"C:\\Program Files\\Sub Dir\\app name.exe\" x");
  // C:\Program.exe is still there, so a quoted name split at its blanks would find that instead.
  ASSERT_TRUE(quoted.ok());
  EXPECT_EQ(quoted->program, root.host("drive_c/Program Files/Sub Dir/app name.exe"));
}

// findProgram and startProgram take exactly the file a DOS path names: a
// program at a prefix of a path with blanks (C:\pel.exe beside C:\pel medium)
// is never the one.
TEST_F(ShellTest, FindProgramTakesExactlyTheFileAPathNames) {
  program(root.host("drive_c/pel.exe"));
  program(root.host("drive_c/pel medium/pelstore.exe"));
  program(root.host("drive_c/pel medium/noext"));
  program(root.host("drive_c/pel medium/notexec.exe"), 0644);
  root.makeFolder(root.host("drive_c/pel medium/folder.exe"));
  const std::string pelstore = root.host("drive_c/pel medium/pelstore.exe");
  struct Case {
    const char* path;
    std::string program;  // "": not found
    int number;
  };
  // The text is a path and nothing else: no .exe is added, and quotes, a trailing " x" or a line
  // end count as part of the name, so none of those is found. Case, slashes, 8.3 aliases and a
  // relative start, here from C:\work, are still resolved.
  const Case cases[] = {
      {"C:\\pel medium\\pelstore.exe", pelstore, 0},
      {"c:/PEL MEDIUM/PELSTORE.EXE", pelstore, 0},
      {"C:\\PELMED~1\\pelstore.exe", pelstore, 0},
      {"..\\pel medium\\pelstore.exe", pelstore, 0},
      {"C:\\pel medium\\noext", root.host("drive_c/pel medium/noext"), 0},
      {"C:\\pel medium\\pelstore", "", err::FileNotFound},
      {"C:\\pel medium\\missing.exe", "", err::FileNotFound},
      {"C:\\pel medium\\pelstore.exe x", "", err::FileNotFound},
      {"\"C:\\pel medium\\pelstore.exe\"", "", err::FileNotFound},
      {"C:\\pel medium\\pelstore.exe\r\n", "", err::FileNotFound},
      {"C:\\pel medium\\folder.exe", "", err::FileNotFound},
      {"Q:\\pel medium\\pelstore.exe", "", err::FileNotFound},
      {"", "", err::FileNotFound},
      {"C:\\pel medium\\notexec.exe", "", err::PermissionDenied},
  };
  for (const Case& c : cases) {
    Result<std::string> f = findProgram(c.path);
    EXPECT_EQ(f.number(), c.number) << "path \"" << c.path << "\"";
    if (f && c.number == 0) {
      EXPECT_EQ(*f, c.program) << "path \"" << c.path << "\"";
    }
  }
  // The command-line search of the same text takes the first prefix.
  Result<Found> searched = find("C:\\pel medium\\missing.exe");
  ASSERT_TRUE(searched.ok());
  EXPECT_EQ(searched->program, root.host("drive_c/pel.exe"));

  Result<int> pid = startProgram("C:\\pel medium\\pelstore.exe", WindowStyle::NormalFocus);
  ASSERT_TRUE(pid.ok());
  int status = 0;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  // NormalFocus reaches the child as 1, and without a command line there are no arguments.
  EXPECT_EQ(root.readFile(record),
            "argc=0\ncwd=" + root.host("drive_c/work") + "\nPELMORA_SHOW=1\nself=" + pelstore + "\n");
  // Style 10 is refused although the program exists.
  EXPECT_EQ(startProgram("C:\\pel medium\\pelstore.exe", 10).number(), err::InvalidProcedureCall);
  EXPECT_EQ(startProgram("C:\\pel medium\\missing.exe", 1).number(), err::FileNotFound);
}

// startProgramIn begins the program in the folder given (8.3 alias and all),
// and leaves the caller where it was.
TEST_F(ShellTest, StartProgramInBeginsTheProgramInTheFolderGiven) {
  program(root.host("drive_c/pel medium/pelstore.exe"));
  root.makeFolder(root.host("drive_c/windows/Start Menu/Pelmora"));
  const std::string before = pel::machine::curDir();
  Result<int> pid = startProgramIn("C:\\pel medium\\pelstore.exe", "C:\\WINDOWS\\startm~1\\Pelmora",
                                   WindowStyle::NormalFocus);
  ASSERT_TRUE(pid.ok());
  int status = 0;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  // The script prints its folder with pwd -P, so the alias startm~1 must have led to the real
  // Start Menu folder.
  EXPECT_NE(root.readFile(record).find("cwd=" + root.host("drive_c/windows/Start Menu/Pelmora") + "\n"),
            std::string::npos)
      << root.readFile(record);
  // The folder belongs to the child alone; a change left in this process would alter how later
  // relative paths are read.
  EXPECT_EQ(pel::machine::curDir(), before);
  // A bad folder gives PathNotFound, while a missing program in a good folder gives FileNotFound,
  // so the caller can tell which of the two was wrong.
  EXPECT_EQ(startProgramIn("C:\\pel medium\\pelstore.exe", "C:\\no such folder", 1).number(), err::PathNotFound);
  EXPECT_EQ(startProgramIn("C:\\pel medium\\pelstore.exe", "C:\\pel medium\\pelstore.exe", 1).number(),
            err::PathNotFound)
      << "a file is no folder";
  EXPECT_EQ(startProgramIn("C:\\pel medium\\missing.exe", "C:\\WINDOWS", 1).number(), err::FileNotFound);
  EXPECT_EQ(startProgramIn("C:\\pel medium\\pelstore.exe", "C:\\WINDOWS", 10).number(),
            err::InvalidProcedureCall);
}

// The prefixes of an unquoted command line are bounded: a line of a million
// blanks is answered at once (tried prefix by prefix in full, it would take
// hours), and a program at its start still takes the rest as its argument.
TEST_F(ShellTest, ManyBlanksKeepTheSearchBounded) {
  program(root.host("drive_c/Program Files/app.exe"));
  std::string blanks;
  // Makes 1,000,000 characters with 500,000 blanks, each a place where an unquoted name could end.
  for (int i = 0; i < 500000; ++i) blanks += "x ";
  EXPECT_EQ(find(blanks).number(), err::FileNotFound);
  EXPECT_EQ(find("C:\\" + blanks + "\\pelstore.exe").number(), err::FileNotFound);
  // The program is the second prefix tried, after C:\Program, so the bound must not keep it from
  // being found. The long rest has to arrive uncut, with its last blank.
  Result<Found> f = find("C:\\Program Files\\app.exe " + blanks);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->program, root.host("drive_c/Program Files/app.exe"));
  EXPECT_EQ(f->arguments, blanks);
  // Within the bound the search is as before: the whole line, blanks and all.
  const std::string longName = "C:\\Program Files\\" + std::string(200, 'a') + " " + std::string(40, 'b') + ".exe";
  program(root.host("drive_c/Program Files/" + std::string(200, 'a') + " " + std::string(40, 'b') + ".exe"));
  ASSERT_TRUE(find(longName).ok());
}

TEST_F(ShellTest, TheFirstFileFoundDecidesEvenIfItCannotRun) {
  // C:\Program is the first prefix and finds this file. The search stops there with
  // PermissionDenied, although app.exe, further along, could run.
  program(root.host("drive_c/Program.exe"), 0644);
  program(root.host("drive_c/Program Files/app.exe"));
  EXPECT_EQ(find("C:\\Program Files\\app.exe").number(), err::PermissionDenied);
}

// Removes a file when it ends: the test's program next to the test binary.
struct Removed {
  std::string path;
  // Unlinking a file that is already gone does nothing, so this fits both a test that removed the
  // file itself and one that stopped early.
  ~Removed() { ::unlink(path.c_str()); }
};

TEST_F(ShellTest, SearchOrder) {
  // The first place is the test binary's own folder, which lies outside the temporary root, so the
  // process id keeps runs at the same time from sharing a file.
  const std::string name = "pelorder" + std::to_string(::getpid()) + ".exe";
  const std::string own = programFolder() + "/" + name;
  Removed ownGuard{own};
  // Listed in the order the search must follow: this program's folder, the current directory, the
  // system folder, the Windows folder, then PATH from left to right.
  const std::vector<std::string> places = {
      own,
      work(name),
      root.host("drive_c/windows/system/" + name),
      root.host("drive_c/windows/" + name),
      root.folder() + "/path1/" + name,
      root.folder() + "/path2/" + name,
  };
  // The program is put in all places at once; each round then removes the one just found, so the
  // next place in the list has to win.
  for (const std::string& p : places) program(p);
  for (const std::string& p : places) {
    // Drops the four characters of ".exe", so the extension has to be added at every place.
    Result<Found> f = find(name.substr(0, name.size() - 4));
    ASSERT_TRUE(f.ok()) << "expected " << p;
    EXPECT_EQ(f->program, p);
    // If this file stayed it would be found again, and every later round would fail for the wrong
    // reason.
    ASSERT_EQ(::unlink(p.c_str()), 0);
  }
  EXPECT_EQ(find(name).number(), err::FileNotFound);
}

TEST_F(ShellTest, TheWindowsDirectoryCanBeMoved) {
  ScopedEnv windows("PELMORA_WINDOWS_DIR", "C:\\Other Win");
  program(root.host("drive_c/Other Win/system/sys.exe"));
  program(root.host("drive_c/Other Win/win.exe"));
  // A decoy in the usual Windows folder: it must not be found once the variable names another one.
  program(root.host("drive_c/windows/win.exe"));
  EXPECT_EQ(find("sys")->program, root.host("drive_c/Other Win/system/sys.exe"));
  EXPECT_EQ(find("win")->program, root.host("drive_c/Other Win/win.exe"));
}

TEST_F(ShellTest, TheArgumentArrivesAsOneUninterpretedElement) {
  program(work("recorder.exe"));
  const std::string self = "self=" + work("recorder.exe") + "\n";
  const std::string cwd = "cwd=" + root.host("drive_c/work") + "\n";
  struct Case {
    const char* line;
    std::string expected;
  };
  // Everything after the program name is passed as one argument, with quotes, inner blanks and
  // shell signs untouched; with only blanks there is none at all. The expected text shows
  // PELMORA_SHOW=2 because runAndRecord uses style 2 by default.
  const Case cases[] = {
      {"recorder", "argc=0\n"},
      {"recorder   ", "argc=0\n"},
      {"recorder a b  c", "argc=1\narg=[a b  c]\n"},
      {"recorder \"quoted words\" 'single'", "argc=1\narg=[\"quoted words\" 'single']\n"},
      {"recorder x; touch gotcha; $(touch gotcha) `touch gotcha` * > gotcha | cat",
       "argc=1\narg=[x; touch gotcha; $(touch gotcha) `touch gotcha` * > gotcha | cat]\n"},
      {"recorder $HOME %PATH% \\\\server\\share", "argc=1\narg=[$HOME %PATH% \\\\server\\share]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runAndRecord(c.line), c.expected + cwd + "PELMORA_SHOW=2\n" + self) << "line \"" << c.line << "\"";
  }
  // Had a shell read the line, touch or the redirection would have made this file in the current
  // directory.
  EXPECT_FALSE(::access(work("gotcha").c_str(), F_OK) == 0);
}

TEST_F(ShellTest, TheChildStartsInTheCurrentDirectoryWithTheWindowStyle) {
  program(work("recorder.exe"));
  root.makeFolder(root.host("drive_c/work/deeper"));
  // A value already in this process must give way to the style passed to start.
  ScopedEnv stale("PELMORA_SHOW", "9");
  // The current directory is no longer C:\work, so the rows below name the recorder by its full
  // path.
  ASSERT_TRUE(machine::chDir("deeper").ok());
  struct Case {
    int style;
    const char* show;
  };
  const Case cases[] = {{0, "0"}, {1, "1"}, {6, "6"}, {9, "9"}};
  for (const Case& c : cases) {
    EXPECT_EQ(runAndRecord("C:\\work\\recorder arg", c.style),
              "argc=1\narg=[arg]\ncwd=" + root.host("drive_c/work/deeper") + "\nPELMORA_SHOW=" + c.show +
                  "\nself=" + work("recorder.exe") + "\n")
        << "style " << c.style;
  }
}

TEST_F(ShellTest, TheDialogFolderReachesTheChildInPlaceOfThisProcesssOwn) {
  const std::string dialogsRecorder = work("dialogs.exe");
  // Records the dialog folder variable instead of the usual lines, again by way of a rename.
  root.writeFile(dialogsRecorder, "#!/bin/sh\nenv | grep '^PELMORA_DIALOG_FOLDER=' > '" + record + ".part'; mv '" +
                                      record + ".part' '" + record + "'\n");
  ASSERT_EQ(::chmod(dialogsRecorder.c_str(), 0755), 0);
  root.makeFolder(root.host("drive_c/docs"));
  ScopedEnv stale("PELMORA_DIALOG_FOLDER", "C:\\stale");
  auto recorded = [&](Result<int> pid) -> std::string {
    if (!pid) return "error " + std::to_string(pid.number());
    int status = 0;
    if (::waitpid(*pid, &status, 0) != *pid) return "not our child";
    return root.readFile(record);
  };
  const DialogFolder docs{"C:\\docs"};
  struct Case {
    const char* name;
    // Kept as a function so that the program starts inside the loop, after the old record is
    // removed, and not while the table is being built.
    std::function<Result<int>()> start;
    std::string expected;
  };
  const Case cases[] = {
      {"a command line", [&] { return start("dialogs", WindowStyle::NormalFocus, docs); }, "C:\\docs"},
      {"a program file", [&] { return startProgram("C:\\work\\dialogs.exe", WindowStyle::NormalFocus, docs); },
       "C:\\docs"},
      {"a program file in a folder",
       [&] { return startProgramIn("C:\\work\\dialogs.exe", "C:\\", WindowStyle::NormalFocus, docs); }, "C:\\docs"},
      {"none given: this process's own", [&] { return start("dialogs", WindowStyle::NormalFocus); }, "C:\\stale"},
  };
  for (const Case& c : cases) {
    ::unlink(record.c_str());
    // With no folder passed, the child inherits the value set above for this process; a folder
    // passed replaces it, whichever of the three functions starts the program.
    EXPECT_EQ(recorded(c.start()), "PELMORA_DIALOG_FOLDER=" + c.expected + "\n") << c.name;
  }
}

TEST_F(ShellTest, TheDialogFolderGivenIsTakenOnlyWhenItNamesAFolder) {
  root.writeFile(work("file.txt"), "x");
  struct Case {
    const char* given;  // nullptr: not set
    const char* taken;
  };
  // A folder is handed back as it was spelled, so c:/work does not become C:\work. An empty string
  // means no folder, whether the variable is unset or empty, or names a file or something missing.
  const Case cases[] = {
      {nullptr, ""},           {"", ""},
      {"C:\\work", "C:\\work"}, {"c:/work", "c:/work"},
      {"C:\\missing", ""},     {"work", ""},
      {"C:work", ""},          {"C:\\work\\file.txt", ""},
  };
  for (const Case& c : cases) {
    if (c.given) {
      // Ends with this branch, so the value does not carry over to the next row.
      ScopedEnv given("PELMORA_DIALOG_FOLDER", c.given);
      EXPECT_EQ(dialogFolder(), c.taken) << c.given;
    } else {
      ::unsetenv("PELMORA_DIALOG_FOLDER");
      EXPECT_EQ(dialogFolder(), c.taken) << "not set";
    }
  }
}

TEST_F(ShellTest, StartFailures) {
  program(work("recorder.exe"));
  program(work("notexec.exe"), 0644);
  struct Case {
    const char* line;
    int style;
    int number;
  };
  // Styles -1 and 10 lie just outside 0 and 9, which are accepted in the test of window styles.
  // "missing" with style 10 is wrong in both ways and must report the style, so the style is
  // checked before the search.
  const Case cases[] = {
      {"recorder", -1, err::InvalidProcedureCall},
      {"recorder", 10, err::InvalidProcedureCall},
      {"missing", 10, err::InvalidProcedureCall},
      {"missing", 1, err::FileNotFound},
      {"notexec", 1, err::PermissionDenied},
  };
  for (const Case& c : cases) {
    ::unlink(record.c_str());
    EXPECT_EQ(start(c.line, c.style).number(), c.number) << "line " << c.line << " style " << c.style;
  }
  // Nothing was started: a started recorder would be our child.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means this process has no child at all, running or ended. That holds only if the
  // earlier tests in the same process have collected theirs.
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, EndedChildrenAreCollected) {
  program(work("recorder.exe"));
  Result<int> first = start("recorder", WindowStyle::NormalFocus);
  ASSERT_TRUE(first.ok());
  // Wait until it has ended, leaving it to be collected.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(*first), &info, WEXITED | WNOWAIT), 0);
  // Starting another program is what has to collect the first child, which has ended but is still
  // uncollected because of WNOWAIT.
  Result<int> second = start("recorder", WindowStyle::NormalFocus);
  ASSERT_TRUE(second.ok());
  // A result of -1 means the first child is no longer there to wait for; its own id would mean it
  // had still been waiting.
  EXPECT_EQ(::waitpid(*first, nullptr, WNOHANG), -1) << "the first child was left a zombie";
  // The second child must be left for its caller to wait for.
  EXPECT_EQ(::waitpid(*second, nullptr, 0), *second);
}

}  // namespace
}  // namespace pel::shell
