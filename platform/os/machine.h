#pragma once
// The machine the programs see: drives that are folders of a per-user root, and
// the current drive and directories of this process.
//
// The root is $PELMORA_ROOT, by default $XDG_DATA_HOME/pelmora
// (~/.local/share/pelmora). dosdevices/ in it holds one symbolic link per drive
// ("c:" -> "../drive_c", "z:" -> "/"); a link whose target is missing is a drive
// without a medium. On first use the root is created with drive_c/windows and
// "Start Menu/Programs" in it, so C:\WINDOWS is the Windows directory and
// C:\WINDOWS\startm~1 finds "Start Menu" through its 8.3 alias.
//
// The process starts on the drive and folder that hold the host's current
// directory: the longest match among the drives' folders, else Z:.
//
// The state is the process's own and is used from one thread (the programs'
// event loop); it is not locked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/dospath.h"
#include "rules/result.h"

namespace pel::machine {

// The root folder (host path), created with its default layout if missing.
std::string root();

// Drive letters that exist (a link in dosdevices), 'A'..'Z', in order.
std::vector<char> drives();
// The host folder of a drive, or nullopt when there is no such drive.
std::optional<std::string> driveFolder(char drive);
// Whether the drive's folder is there (a drive without a medium is not).
bool driveReady(char drive);
// The drive's label, "" when it has none (dosdevices/<x>:.label, optional).
std::string driveLabel(char drive);

// The host path that a full DOS path names. Each existing component is looked up
// without regard to case and by its 8.3 alias; the first component that does not
// exist and everything after it are kept as written. Fails with 68 for a drive
// that is not there, 71 for a drive without a medium.
Result<std::string> hostPath(const dospath::FullPath& path);
// resolve() and hostPath() in one: the host path that a DOS path text names.
Result<std::string> hostPathOf(std::string_view path);

// The DOS path of a host path (the longest match among the drives, else Z:).
dospath::FullPath dosPath(std::string_view hostPath);

// The user's home folder as a DOS path ($HOME, else the account's).
std::string homeFolder();

// The long names of a folder's entries, sorted without regard to case, and,
// when asked for, their 8.3 aliases (nullopt where a name needs none, and
// always without them). One pass over the folder however many names it holds.
struct Entry {
  std::string name;
  std::optional<std::string> alias;
  bool isDirectory = false;
};
enum class Aliases { Without, With };
Result<std::vector<Entry>> list(const dospath::FullPath& folder, Aliases aliases);

// The current drive and directories of this process.
const dospath::CurrentDirs& current();
// Resolves a path text against them; fails with 52 for text that is no path.
Result<dospath::FullPath> resolve(std::string_view path);
// The current directory of the current drive, "C:\DOCS" (the Basic CurDir).
std::string curDir();
// ChDir: makes `path` the current directory of the drive it names; the current
// drive stays as it is. 76 when the folder is missing (or is a file), 68/71 for
// the drive. The directory is kept as written ("C:\WINDOWS\STARTM~1" stays so),
// with . and .. folded.
Status chDir(std::string_view path);
// ChDrive: makes the drive of `path` (its first letter) current; "" changes
// nothing. 68 when the drive is missing or has no medium. A drive whose
// directory has gone starts again at its root.
Status chDrive(std::string_view path);
// The host's own current directory follows the current drive's directory, so
// files named relative to it and the programs started inherit it.

// Tests only: forget the root and the current directories, so that the next
// call reads $PELMORA_ROOT and the host's current directory again.
void resetForTesting();

}  // namespace pel::machine
