#pragma once
// Files as the programs of the suite use them: named by DOS paths (resolved
// through machine.h), opened sequentially or for random access, every failure
// carrying the run-time error number a Windows program of that era reports.
//
//   53 File not found      input open of a missing file; kill with no match;
//                          copy of a missing source
//   54 Bad file mode       reading a file opened for output, and the like
//   57 Device I/O error    the disk failed a read or write
//   61 Disk full           no room (also a file-size limit)
//   68 Device unavailable  a drive that is not there
//   70 Permission denied   a file that may not be read or written (also a
//                          read-only target: we report 70, never 75)
//   71 Disk not ready      a drive without a medium
//   75 Path/File access    a folder, FIFO, device or socket where a file was
//                          expected; make directory that exists
//   76 Path not found      a folder in the path is missing
//
// Only regular files are ever opened: a FIFO is refused without being opened
// for reading, so nothing here can block.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "rules/result.h"

namespace pel::files {

// An open file; closes when destroyed.
class File {
 public:
  File();
  ~File();
  File(File&&) noexcept;
  File& operator=(File&&) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool isOpen() const;
  void close();
  // Size in bytes as the file stands now.
  Result<std::int64_t> size() const;

  // Sequential input: every byte from here to the end.
  Result<std::string> readAll();
  // Sequential output: writes the bytes as they are.
  Status write(std::string_view bytes);
  // Print #: the bytes followed by CR LF.
  Status printLine(std::string_view bytes);
  // Random access: record `number` (from 1) of `length` bytes, read in one go
  // however large the file; a shorter file gives the bytes there are (possibly
  // none). A number below 1 is 63, "Bad record number".
  Result<std::string> readRecord(std::int64_t number, std::size_t length);
  // Reading from a file opened for output, or writing to one opened for
  // input, is 54; any call on a closed file is 52.

 private:
  friend struct FileAccess;
  int m_fd = -1;
  int m_mode = 0;
};

// Open For Input: the file must exist and be a regular file that can be read.
Result<File> openInput(std::string_view dosPath);
// Open For Output: creates a missing file, empties an existing one. A
// symbolic link is followed, but never another user's link in a shared folder
// (70; see replaceContents).
Result<File> openOutput(std::string_view dosPath);
// Open For Output of a file that must be this folder's own, such as a
// hand-off file in a folder others may write: a symbolic link in its last
// name, or a file with more than one name (a hard link), is refused with 75
// before anything is written, so no other file is ever emptied through it.
// Otherwise as openOutput; the check holds for the file actually opened.
Result<File> openOutputNoLinks(std::string_view dosPath);
// Open For Input of a file that must be this user's own and this folder's,
// such as a hand-off file in a folder others may write, where another user
// could put a file, or a link to a file, of their choosing: a symbolic link in
// its last name or a file with more than one name (a hard link) is refused
// with 75, another user's file with 70, before a byte is read. Otherwise as
// openInput; the checks hold for the file actually opened.
Result<File> openInputOwnNoLinks(std::string_view dosPath);
// Open For Random: creates a missing file; opens read-write, else read-only,
// else write-only, as the Basic runtime tries them (the first failure is
// reported when none works).
Result<File> openRandom(std::string_view dosPath);

// Writes `bytes` as the whole new content of `dosPath` and keeps what the
// user had. A symbolic link is followed and stays a link; a new file is
// created with the permissions the umask gives. A link that another user made
// in a sticky folder everyone may write (/tmp), whose owner is not that
// folder's owner either, is never followed, whatever fs.protected_symlinks
// says: it is 70, Permission denied, before anything is written, wherever it
// stands in a chain of links (hostpaths::isForeignSharedLink). Another user
// could plant one there to make the user's write land in a file of the
// user's, or in a new file that other user can read. Two ways, chosen per
// file:
//
//   replace   the usual way: the new content goes to a hidden file beside the
//             real target, is synced and renamed over it, so the file appears
//             whole or not at all (a failure part way, disk full, the process
//             killed: the old content stays). The new file takes the old
//             one's permissions, and its owner and its group each where we
//             may (a member of the file's group keeps the group even though
//             only root may keep another owner); a set-ID bit whose owner or
//             group could not be kept is dropped.
//   in place  for a file with more than one name (hard links stay one file),
//             and for a file whose folder will not let a new file take its
//             place (a folder we may not write, a sticky folder and another
//             user's file): the file itself is rewritten, so its owner,
//             group, permissions and links stay. Its old content is read and
//             room for the new one checked (the file-size limit; the disk,
//             where the file system can reserve) before a byte changes, and a
//             failed write puts the old content back. Not caught: the process
//             killed part way, a disk that fails again while the old content
//             goes back, or a file we may write but not read (its old content
//             cannot be kept); readers see the change as it happens.
//
// A read-only file (70), a folder or other non-file (75) or a missing folder
// (76) fails as openOutput would, before anything is written.
Status replaceContents(std::string_view dosPath, std::string_view bytes);
// The same with the bytes given as pieces, written one after the other
// (never joined first, but where the file is rewritten in place).
Status replaceContents(std::string_view dosPath, std::span<const std::string_view> pieces);

// Kill: deletes every file (never a folder) whose long name or 8.3 alias
// matches the pattern ("C:\X\*.*", "C:\X\storeu~1.exe"); 53 when nothing
// matches, 76 when the folder is missing. A file that cannot be deleted gives
// its error after the others are gone.
Status kill(std::string_view dosPattern);
// MkDir: 75 when it exists, 76 when the parent is missing.
Status mkDir(std::string_view dosPath);
// FileCopy: replaces an existing target, whole or not at all as
// replaceContents's usual way does (never in place: a program file may be
// running), keeps its owner and group as it does, and gives it the source's
// permissions (a program copied
// stays one). 53 for a missing source; the target fails as replaceContents.
Status copy(std::string_view dosSource, std::string_view dosTarget);
// Whether a regular file (not a folder, FIFO or device) exists at the path.
bool fileExists(std::string_view dosPath);
// Whether a folder exists at the path.
bool dirExists(std::string_view dosPath);
// Whether two paths name one existing file (the same file of the disk,
// whatever names, letter case, aliases or links lead to it).
bool sameFile(std::string_view dosPathA, std::string_view dosPathB);

// What a program must know of a path before it trusts it, as the path itself
// stands: a symbolic link in its last name is looked at, never followed (the
// uninstaller removes only what is still what the install made).
struct Facts {
  bool exists = false;
  bool regular = false;      // a regular file
  bool folder = false;
  bool link = false;         // the last name is a symbolic link
  bool ownedByUser = false;  // owned by this process's user
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // since 1970, in nanoseconds
  // The host path with the links of its folders resolved, the last name as
  // it is; and whether that lies inside the machine root.
  std::string realPath;
  bool insideRoot = false;
};
Result<Facts> factsOf(std::string_view dosPath);
// Deletes exactly the file the path names, no pattern: a symbolic link is
// removed itself, never what it leads to. 53 when it is missing, 75 for a
// folder. The Start-menu mirror is told, as after a kill.
Status remove(std::string_view dosPath);
// RmDir: removes an empty folder; 75 when it holds anything or is no
// folder, 76 when it is missing.
Status rmDir(std::string_view dosPath);

// The one place that turns an errno into a classic error number. `what` is the
// host path the call was about (a missing file is 53, but 76 when the folder
// that should hold it is missing too) or, for calls on an open file, a word
// such as "write". The detail reads "<what>: <strerror>".
Error fromErrno(int errnoValue, std::string_view what);

}  // namespace pel::files
