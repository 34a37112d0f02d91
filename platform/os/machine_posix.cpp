/*
 * Maps DOS paths to host paths and back through the drives in dosdevices. A DOS text goes through
 * resolve(), which joins it with the current directories, then hostPath(), which takes the drive's
 * folder and looks up one component after another in it; dosPath() goes the other way. The root
 * and the current directories sit in one static State, filled on first use: currentDirs() asks
 * dosPath(), which asks drives(), which needs root(), which may create the layout. That chain must
 * not turn back to currentDirs(), which is still unset while it runs.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os/codepage.h"
#include "os/files.h"
#include "os/machine.h"
#include "rules/name_order.h"
#include "rules/shortname.h"
#include "os/host_paths_posix.h"
#include "os/plain_name.h"

namespace pel::machine {
namespace {

// The first line of a small file (a drive's label), without its line break;
// nothing when it cannot be opened. Read with the system's calls: the drive
// list asks as the Open window and the Save dialog start, and the first file
// stream of a process costs more than the reading.
std::optional<std::string> firstLineOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[512];
  ssize_t n;
  // Reading stops at a line break, at 4096 bytes or more, at the end of the file, or at an error
  // other than EINTR; what was read until then still counts. The size is tested before each read,
  // so the text can pass 4096 by up to 511 bytes.
  while (text.find('\n') == std::string::npos && text.size() < 4096 &&
         ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
    if (n > 0) text.append(buffer, std::size_t(n));
  }
  ::close(fd);
  if (const std::size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
  return text;
}

// The state of this process. The layer is used from one thread (the programs'
// event loop), so it is not locked.
struct State {
  // Both stay empty until first asked for, and then keep their value: a later change of the
  // environment is not noticed.
  std::optional<std::string> root;
  std::optional<dospath::CurrentDirs> cwd;
};

// A static inside the function is made at the first call, so the state is ready even for a caller
// that runs before main.
State& state() {
  static State s;
  return s;
}

// ASCII letters only, whatever the locale; other bytes pass unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::string hostCwd() {
  std::string buf(PATH_MAX, '\0');
  // getcwd fails, for example, when the current directory has been deleted; "/" then stands in for
  // it.
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "/";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// "/a/b/../c/./d//" -> "/a/c/d"; relative paths are taken from the host's
// current directory. Purely lexical: symbolic links are not looked at.
std::string normalise(std::string_view path) {
  std::string full = (path.empty() || path.front() != '/') ? hostCwd() + "/" + std::string(path)
                                                           : std::string(path);
  // The parts are views into `full`, which must stay unchanged until they are joined below.
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  std::size_t pos = 0;
  // The `<=` lets a path ending in '/' give one last empty name, which is skipped. After the last
  // name pos is size + 1, which ends the loop.
  while (pos <= rest.size()) {
    std::size_t end = rest.find('/', pos);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view name = rest.substr(pos, end - pos);
    if (name.empty() || name == ".") {
    } else if (name == "..") {
      // At the root ".." has nothing to remove, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(name);
    }
    pos = end + 1;
  }
  std::string out;
  for (std::string_view p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

// A folder that ends in '/' gets no second one: "/" and "usr" give "/usr", "/a" and "b" give
// "/a/b".
std::string join(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// join() in place: a path of many names grows in one string instead of being
// copied once per name, which made a path of thousands of names take seconds.
void append(std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += name;
}

// lstat looks at the link itself, so a link whose target is missing still exists here. A drive
// without a medium is told from no drive at all by this.
bool lexists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes each folder from the top down: "/a/b" makes "/a", then "/a/b". The path must be absolute,
// as the search starts behind its first '/'. A folder that is already there just makes mkdir fail,
// and the loop goes on to the next.
void makeDirs(const std::string& path) {
  std::size_t pos = 1;
  while (true) {
    const std::size_t slash = path.find('/', pos);
    const std::string prefix = path.substr(0, slash);
    ::mkdir(prefix.c_str(), 0777);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
}

// The user's home: $HOME, else the account's; "/tmp" with neither.
std::string hostHome() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return h;
  // getpwuid's record belongs to the C library and may be overwritten by a later call; returning a
  // string copies the text out of it.
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

std::string defaultRoot() {
  // A relative PELMORA_ROOT is taken from the host's current directory, while a relative
  // XDG_DATA_HOME is passed over, as if it were not set.
  if (const char* r = std::getenv("PELMORA_ROOT"); r != nullptr && *r != '\0') return normalise(r);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && *x == '/') return normalise(x) + "/pelmora";
  return normalise(hostHome()) + "/.local/share/pelmora";
}

// The first use of a root creates dosdevices with C: and Z: and the Windows
// folder on C:. A root whose dosdevices exists is left as its owner made it.
void ensureLayout(const std::string& root) {
  // dosdevices alone decides whether the root is new, so a drive link its owner removed later is
  // not made again.
  const std::string devices = root + "/dosdevices";
  if (lexists(devices)) return;
  makeDirs(devices);
  makeDirs(root + "/drive_c/windows/Start Menu/Programs");
  // A link that cannot be made is a drive with no medium, which every use of
  // that drive reports (68).
  for (const auto& [target, drive] : {std::pair{"../drive_c", "/c:"}, std::pair{"/", "/z:"}}) {
    // The target "../drive_c" is stored as written and is relative to dosdevices, so C: still
    // leads to the right folder after the whole root has been moved.
    if (::symlink(target, (devices + drive).c_str()) != 0) {
    }
  }
}

std::string devicesFolder() { return root() + "/dosdevices"; }

// The entry of dosdevices that stands for a drive ("c:", also "C:").
std::optional<std::string> driveEntry(char drive) {
  drive = upper(drive);
  if (!isDriveLetter(drive)) return std::nullopt;
  const std::string devices = devicesFolder();
  // The lower-case entry is tried first, so "c:" wins where "C:" exists as well.
  for (char letter : {lower(drive), drive}) {
    std::string entry = devices + "/" + letter + ":";
    if (lexists(entry)) return entry;
  }
  return std::nullopt;
}

// The first call turns the host's current directory into a drive and its parts. Only that drive
// gets a directory here; the others keep what a new CurrentDirs holds. Later calls return the same
// object, which chDir and chDrive change in place.
dospath::CurrentDirs& currentDirs() {
  State& s = state();
  if (!s.cwd) {
    dospath::CurrentDirs c;
    const dospath::FullPath here = dosPath(hostCwd());
    c.drive = here.drive;
    c.dirs[static_cast<std::size_t>(here.drive - 'A')] = here.parts;
    s.cwd = c;
  }
  return *s.cwd;
}

// The names are the host's own bytes, not yet converted, since findEntry must hand back a name
// that the host's calls accept. A folder that cannot be opened gives an empty list, which
// findEntry takes as "not found".
std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    names.emplace_back(n);
  }
  ::closedir(d);
  return names;
}

// The host name of the entry of `folder` that the DOS name `name` finds: the
// name as written, else a name equal to it without regard to case, else the
// name whose 8.3 alias it is.
std::optional<std::string> findEntry(const std::string& folder, const std::string& name) {
  const std::string exact = codepage::textToHostName(name);
  // One lstat settles a name written exactly as on the host; only other names cost a read of the
  // whole folder.
  if (lexists(join(folder, exact))) return exact;
  const std::vector<std::string> hostNames = folderNames(folder);
  if (hostNames.empty()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(hostNames.size());
  for (const std::string& h : hostNames) texts.push_back(codepage::hostNameToText(h));
  std::optional<std::size_t> best;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    // Several names may differ only in case. The smallest by bytes wins, so the answer does not
    // hang on readdir's order: with "README" and "Readme" in the folder, "readme" finds "README",
    // as 'E' sorts before 'e'.
    if (dospath::equalsIgnoringCase(texts[k], name) && (!best || hostNames[k] < hostNames[*best])) best = k;
  }
  if (best) return hostNames[*best];
  // Every alias holds a '~'; without one there is nothing more to look for.
  if (name.find('~') == std::string::npos) return std::nullopt;
  // The aliases are worked out over the whole folder and come back in the order of `texts`, so
  // index k also leads to the host name.
  const auto aliases = shortname::aliasesFor(texts);
  for (std::size_t k = 0; k < aliases.size(); ++k) {
    if (aliases[k] && dospath::equalsIgnoringCase(*aliases[k], name)) return hostNames[k];
  }
  return std::nullopt;
}

// Whether `path` is `folder` or lies below it. The prefix must end at a whole name: "/home/a"
// holds "/home/a/b" but not "/home/ab". "/" is answered first because the character behind it
// starts a name and would fail that test.
bool hasPrefix(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::string root() {
  // The layout is made once per process, when the root is first asked for; after that the stored
  // path is returned without looking at the disk.
  State& s = state();
  if (!s.root) {
    s.root = defaultRoot();
    ensureLayout(*s.root);
  }
  return *s.root;
}

std::vector<char> drives() {
  std::vector<char> out;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (driveEntry(d)) out.push_back(d);
  }
  return out;
}

std::optional<std::string> driveFolder(char drive) {
  const std::optional<std::string> entry = driveEntry(drive);
  if (!entry) return std::nullopt;
  std::string target(PATH_MAX, '\0');
  // readlink adds no ending zero, so its count is what gives the text its length.
  const ssize_t n = ::readlink(entry->c_str(), target.data(), target.size());
  if (n < 0) return normalise(*entry);  // a folder standing in dosdevices itself
  target.resize(static_cast<std::size_t>(n));
  // A relative target counts from the folder that holds the link: "../drive_c" becomes
  // root/dosdevices/../drive_c, which normalise folds to root/drive_c. Whether that folder exists
  // is not asked here.
  if (target.empty() || target.front() != '/') target = devicesFolder() + "/" + target;
  return normalise(target);
}

// False both for a letter with no entry and for an entry that leads to no folder; driveFolder()
// tells the two apart.
bool driveReady(char drive) {
  const std::optional<std::string> folder = driveFolder(drive);
  return folder && hostpaths::isDirectory(*folder);
}

std::string driveLabel(char drive) {
  drive = upper(drive);
  if (!isDriveLetter(drive)) return "";
  for (char letter : {lower(drive), drive}) {
    std::optional<std::string> line = firstLineOf(devicesFolder() + "/" + letter + ":.label");
    // Only a file that cannot be opened sends the search on to the upper-case name; an empty file
    // ends it with an empty label.
    if (!line) continue;
    while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t')) line->pop_back();
    return *line;
  }
  return "";
}

Result<std::string> hostPath(const dospath::FullPath& path) {
  const std::optional<std::string> folder = driveFolder(path.drive);
  if (!folder) return Error{err::DeviceUnavailable, std::string(1, upper(path.drive)) + ": is no drive"};
  if (!hostpaths::isDirectory(*folder)) {
    return Error{err::DiskNotReady, std::string(1, upper(path.drive)) + ": has no medium"};
  }
  std::string out = *folder;
  // Turns false at the first component that is not found, and no later one is looked up, as
  // nothing can exist below it. With only windows on C:, C:\WINDOWS\NEW\A.TXT ends in
  // drive_c/windows/NEW/A.TXT: the first name takes the host's spelling, the others stay as
  // written. A missing file is therefore no error here, and callers that need it to exist must
  // check.
  bool found = true;
  for (const std::string& part : path.parts) {
    if (found) {
      if (std::optional<std::string> entry = findEntry(out, part)) {
        append(out, *entry);
        continue;
      }
      found = false;
    }
    append(out, codepage::textToHostName(part));
  }
  return out;
}

Result<std::string> hostPathOf(std::string_view path) {
  Result<dospath::FullPath> full = resolve(path);
  if (!full) return full.error();
  return hostPath(*full);
}

dospath::FullPath dosPath(std::string_view host) {
  // The path is compared both as written and with its links resolved, and so is each drive's
  // folder below, so a match is found whichever side goes through a link.
  std::vector<std::string> forms{normalise(host)};
  if (std::optional<std::string> real = hostpaths::realPath(forms.front()); real && *real != forms.front()) {
    forms.push_back(*real);
  }
  char bestDrive = 'Z';
  std::size_t bestLength = 0;
  // Points into `forms`, which must not grow from here on.
  const std::string* bestForm = &forms.front();
  bool matched = false;
  for (char d : drives()) {
    const std::optional<std::string> folder = driveFolder(d);
    if (!folder || !hostpaths::isDirectory(*folder)) continue;
    std::vector<std::string> folderForms{*folder};
    if (std::optional<std::string> real = hostpaths::realPath(*folder); real && *real != *folder) {
      folderForms.push_back(*real);
    }
    for (const std::string& f : folderForms) {
      for (const std::string& p : forms) {
        // "/" counts as length 0, so any deeper folder beats it and the rest of the path keeps all
        // its names. For /r/drive_c/docs, with C: at /r/drive_c and Z: at "/", C: wins with 10
        // over 0, and the rest "/docs" gives the one part "docs". At equal length the earlier
        // drive letter stays, as only a longer match replaces one.
        const std::size_t length = f == "/" ? 0 : f.size();
        if (hasPrefix(p, f) && (!matched || length > bestLength)) {
          matched = true;
          bestDrive = d;
          bestLength = length;
          bestForm = &p;
        }
      }
    }
  }
  dospath::FullPath out;
  out.drive = bestDrive;
  // With no match at all the length is 0 and the drive Z:, so the whole path is kept as parts
  // below Z:.
  const std::string rest = bestForm->substr(std::min(bestLength, bestForm->size()));
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    if (end > pos) out.parts.push_back(codepage::hostNameToText(rest.substr(pos, end - pos)));
    pos = end + 1;
  }
  return out;
}

Result<std::vector<Entry>> list(const dospath::FullPath& folder, Aliases aliases) {
  Result<std::string> host = hostPath(folder);
  if (!host) return host.error();
  DIR* d = ::opendir(host->c_str());
  if (d == nullptr) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return Error{err::PathNotFound, *host + ": no such folder"};
    return files::fromErrno(e, *host);
  }
  std::vector<Entry> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    Entry entry;
    entry.name = plainname::readsAsItIs(n) ? std::string(n) : codepage::hostNameToText(n);
    if (e->d_type == DT_DIR) {
      entry.isDirectory = true;
    } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      // The path is built from the host's own name `n`; the converted text in entry.name may
      // differ from it.
      entry.isDirectory = hostpaths::isDirectory(join(*host, n));
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  // Done before sorting, while found[k] and entries[k] still speak of the same name.
  if (aliases == Aliases::With) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const Entry& e : entries) names.push_back(e.name);
    const auto found = shortname::aliasesFor(names);
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k].alias = found[k];
  }
  // The views point into `entries`, so sorted() must be done with them before the entries are
  // moved out below; it returns indexes, which stay good.
  std::vector<std::string_view> names;
  names.reserve(entries.size());
  for (const Entry& e : entries) names.push_back(e.name);
  const std::vector<std::uint32_t> order = nameorder::sorted(names);
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (const std::uint32_t k : order) sorted.push_back(std::move(entries[k]));
  return sorted;
}

const dospath::CurrentDirs& current() { return currentDirs(); }

std::string homeFolder() {
  const std::string home = hostHome();
  // A $HOME that is not an absolute path is replaced by "/" and not taken from the current
  // directory.
  return dosPath(home.front() == '/' ? home : "/").text();
}

Result<dospath::FullPath> resolve(std::string_view path) {
  std::optional<dospath::FullPath> full = dospath::resolve(path, currentDirs());
  if (!full) return Error{err::BadFileNameOrNumber, "not a path: " + std::string(path)};
  return *full;
}

std::string curDir() {
  const dospath::CurrentDirs& c = currentDirs();
  return c.dirOf(c.drive).text();
}

Status chDir(std::string_view path) {
  Result<dospath::FullPath> full = resolve(path);
  if (!full) return full.error();
  Result<std::string> host = hostPath(*full);
  if (!host) return host.error();
  // hostPath() also succeeds for a folder that does not exist, so stat has to find that out.
  // Nothing is stored until every check has passed, and a failed ChDir leaves the directories as
  // they were.
  struct stat st {};
  if (::stat(host->c_str(), &st) != 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return Error{err::PathNotFound, *host + ": no such folder"};
    return files::fromErrno(e, *host);
  }
  if (!S_ISDIR(st.st_mode)) return Error{err::PathNotFound, *host + ": not a folder"};
  dospath::CurrentDirs& c = currentDirs();
  // The host's directory moves only when the path is on the current drive. On another drive the
  // folder is just remembered, and chDrive enters it later.
  if (full->drive == c.drive && ::chdir(host->c_str()) != 0) return files::fromErrno(errno, *host);
  c.dirs[static_cast<std::size_t>(full->drive - 'A')] = full->parts;
  return {};
}

Status chDrive(std::string_view path) {
  if (path.empty()) return {};
  const char drive = upper(path.front());
  if (!isDriveLetter(drive) || !driveReady(drive)) {
    return Error{err::DeviceUnavailable, std::string(1, drive) + ": is not available"};
  }
  dospath::CurrentDirs& c = currentDirs();
  // A reference into the state: clearing it below also changes what c.dirOf(drive) gives, so the
  // second hostPath() names the drive's root.
  auto& dir = c.dirs[static_cast<std::size_t>(drive - 'A')];
  Result<std::string> host = hostPath(c.dirOf(drive));
  if (!host || ::chdir(host->c_str()) != 0) {
    // The drive's folder is gone (or may not be entered): start again at its root.
    dir.clear();
    host = hostPath(c.dirOf(drive));
    if (!host) return host.error();
    if (::chdir(host->c_str()) != 0) return files::fromErrno(errno, *host);
  }
  // Set last, so the current drive stays the old one when even the root cannot be entered.
  c.drive = drive;
  return {};
}

// Both go together, as the current directories were worked out from the drives of the old root.
void resetForTesting() {
  state().root.reset();
  state().cwd.reset();
}

}  // namespace pel::machine
