#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "os/codepage.h"
#include "os/file_events.h"
#include "os/files.h"
#include "os/machine.h"
#include "desktop/start_menu_mirror.h"
#include "rules/start_menu_mirror_format.h"
#include "desktop/start_menu_mirror_icons.h"
#include "rules/windowsdir.h"
#include "os/host_paths_posix.h"

namespace pel::start_menu {

namespace {

// Every file of the mirror starts with this; a Start menu's own files go on
// with "h", its hash and a dot.
constexpr std::string_view kFamily = "org.pelmora.StartMenu.";
// Folders deeper than this below the Start Menu are not looked into.
constexpr int kDeepest = 32;
// The menu prefixes (XDG_MENU_PREFIX) of the desktops whose application menu
// is <prefix>applications.menu: LXDE, Xfce, GNOME's gnome-menus, KDE Plasma.
// Each merges the menu files of <prefix>applications-merged, and those only.
constexpr std::string_view kMenuPrefixes[] = {"lxde-", "xfce-", "gnome-", "kf5-"};

std::string parentOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string baseOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool inside(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return path.starts_with(prefix);
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The Start Menu of this process's machine as a host path: its real path
// when it is there, else the path it would have; nullopt when the Windows
// directory names no place on the machine.
std::optional<std::string> startMenuPath() {
  Result<std::string> host = machine::hostPathOf(windowsDirectory() + "\\Start Menu");
  if (!host) return std::nullopt;
  return hostpaths::realPath(*host).value_or(*host);
}

// The environment a program started from the desktop needs to see this
// machine: the variables that choose it, when they are set.
std::vector<std::string> machineAssignments() {
  std::vector<std::string> out;
  if (const char* r = std::getenv("PELMORA_ROOT"); r != nullptr && *r != '\0') {
    out.push_back("PELMORA_ROOT=" + machine::root());
  }
  if (const char* w = std::getenv("PELMORA_WINDOWS_DIR"); w != nullptr && *w != '\0') {
    out.push_back(std::string("PELMORA_WINDOWS_DIR=") + w);
  }
  return out;
}

// The install directory that the start.ini of a Start-menu folder names, as a
// host path: the whole file, in the system's code page, is a DOS path, as the
// launchers read it. nullopt when the folder has none, or it names nothing.
std::optional<std::string> installDirectoryOf(const std::string& folderHost) {
  const int fd = ::open((folderHost + "/start.ini").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < 65536) bytes.append(buffer, n);
  ::close(fd);
  if (bytes.empty() || n < 0) return std::nullopt;
  const Result<std::string> host = machine::hostPathOf(codepage::toText(bytes));
  if (!host || host->empty() || host->front() != '/' || !format::representable(*host)) return std::nullopt;
  return withoutTrailingSlashes(*host);
}

// A program file of the Start menu: the folders from the Start Menu down to
// it, and its name (host names).
struct Program {
  std::vector<std::string> folders;
  std::string file;
};

bool isProgramFile(const std::string& name) {
  return !name.starts_with('.') && format::programName(name) != name;
}

// The program files at and below `host`. A link to a program counts as one;
// a link to a folder is not followed (it could lead anywhere on the host, Z:
// is all of it), and each folder is looked into once.
void collect(const std::string& host, std::vector<std::string>& folders, std::set<std::pair<dev_t, ino_t>>& seen,
             std::vector<Program>& out) {
  struct stat self {};
  if (::stat(host.c_str(), &self) != 0 || !seen.insert({self.st_dev, self.st_ino}).second) return;
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = host + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (link) continue;
      if (folders.size() >= kDeepest) continue;
      folders.push_back(name);
      collect(path, folders, seen, out);
      folders.pop_back();
    } else if (S_ISREG(st.st_mode) && isProgramFile(name)) {
      out.push_back({folders, name});
    }
  }
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

std::optional<std::string> readWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buffer[8192];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Makes a folder and its missing parents, private to the user as the XDG
// base directories are.
Status makeFolders(const std::string& path) {
  if (hostpaths::isDirectory(path)) return {};
  const std::string parent = parentOf(path);
  if (parent != path) {
    if (Status s = makeFolders(parent); !s) return s;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return files::fromErrno(errno, path);
  return {};
}

// Writes `bytes` as the whole content of folder/name, unless it holds them
// already: into a hidden file beside it, synced and renamed over it.
Status writeWhole(const std::string& folder, const std::string& name, std::string_view bytes) {
  const std::string path = folder + "/" + name;
  if (std::optional<std::string> old = readWhole(path); old && *old == bytes) return {};
  if (Status s = makeFolders(folder); !s) return s;
  std::string temp = folder + "/." + name.substr(0, 180) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return files::fromErrno(errno, folder);
  auto fail = [&](int e, const std::string& what) -> Status {
    ::close(fd);
    ::unlink(temp.c_str());
    return files::fromErrno(e, what);
  };
  std::string_view left = bytes;
  while (!left.empty()) {
    const ssize_t n = ::write(fd, left.data(), left.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, temp);
    }
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fchmod(fd, 0644) != 0) return fail(errno, temp);
  if (::fsync(fd) != 0) return fail(errno, temp);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return files::fromErrno(e, temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return files::fromErrno(e, path);
  }
  return {};
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return files::fromErrno(errno, path);
  return {};
}

// The names in `folder` that start with `prefix` and end with `suffix`.
std::vector<std::string> namesIn(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix)) {
      out.emplace_back(name);
    }
  }
  ::closedir(dir);
  return out;
}

// The icons that the mirror's entries name, those of every Start menu.
std::set<std::string> iconsInUse(const std::string& applications) {
  std::set<std::string> out;
  for (const std::string& name : namesIn(applications, kFamily, ".desktop")) {
    std::optional<std::string> text = readWhole(applications + "/" + name);
    if (!text) continue;
    std::size_t at = 0;
    while (at < text->size()) {
      std::size_t end = text->find('\n', at);
      if (end == std::string::npos) end = text->size();
      const std::string_view line(text->data() + at, end - at);
      if (line.starts_with("Icon=")) out.emplace(line.substr(5));
      at = end + 1;
    }
  }
  return out;
}

// Holds the Start Menu folder locked while its mirror is brought up to date.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd >= 0) {
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int m_fd;
};

// What the mirror of one Start menu should hold: file name -> content.
struct Mirror {
  std::map<std::string, std::string> entries;
  std::map<std::string, std::string> directories;
  std::map<std::string, format::Menu> menus;
  std::set<std::string> icons;
};

Mirror mirrorOf(const std::string& startMenu, const std::string& prefix) {
  Mirror m;
  std::vector<Program> programs;
  if (hostpaths::isDirectory(startMenu)) {
    std::vector<std::string> folders;
    std::set<std::pair<dev_t, ino_t>> seen;
    collect(startMenu, folders, seen, programs);
  }
  const std::vector<std::string> assignments = machineAssignments();
  for (const Program& p : programs) {
    const std::string folderHost = startMenu + (p.folders.empty() ? "" : "/" + join(p.folders, p.folders.size()));
    const std::string programHost = folderHost + "/" + p.file;
    const std::optional<std::string> exec = format::execValue(programHost, assignments);
    if (!exec) {
      // Told once per process: every later look at the Start menu meets it again.
      static std::set<std::string> told;
      if (!told.insert(programHost).second) continue;
      std::fprintf(stderr,
                   "pelmora: %s gets no entry in the desktop menu: its path cannot be written in a desktop entry "
                   "(not UTF-8, a control character or an \"=\")\n",
                   programHost.c_str());
      continue;
    }
    const std::string name = format::programName(p.file);
    const std::string id =
        prefix + format::idElement(join(p.folders, p.folders.size())) + "." + format::idElement(p.file) + ".desktop";
    const std::string icon = format::iconFor(name);
    // What the entry comes to start: in a folder whose start.ini names the
    // install directory, the suite's program there (so the desktop hides the
    // entry once the suite is gone, as after the package's removal), else
    // the program file itself.
    const std::optional<std::string> installed = installDirectoryOf(folderHost);
    const std::string tryExec = installed ? *installed + "/" + format::installedProgramFor(p.file) : programHost;
    m.entries[id] = format::desktopEntry({name, icon, folderHost, *exec, tryExec});
    m.icons.insert(icon);

    // Start Menu\Programs is the application menu itself, as Start Menu is.
    std::vector<std::string> levels = p.folders;
    if (!levels.empty() && equalsIgnoringAsciiCase(levels.front(), "Programs")) levels.erase(levels.begin());
    format::Menu* menu = &m.menus[prefix + format::idElement(levels.empty() ? "" : levels.front()) + ".menu"];
    for (std::size_t i = 0; i < levels.size(); ++i) {
      menu = &menu->submenus[levels[i]];
      if (menu->directory.empty()) {
        menu->directory = prefix + format::idElement(join(levels, i + 1)) + ".directory";
        m.directories[menu->directory] = format::directoryEntry(levels[i]);
      }
    }
    menu->entries.push_back(id);
  }
  return m;
}

void keep(Status& first, Status next) {
  if (first.ok() && !next.ok()) first = std::move(next);
}

void report(const Status& s) {
  if (!s) {
    std::fprintf(stderr, "pelmora: the desktop menu could not be brought up to date with the Start menu: %s\n",
                 s.error().detail.c_str());
  }
}

// Whether the host folder lies at or below this machine's Start Menu.
bool inStartMenu(const std::string& hostFolder) {
  const std::optional<std::string> startMenu = startMenuPath();
  const std::optional<std::string> folder = hostpaths::realPath(hostFolder);
  return startMenu && folder && hostpaths::isDirectory(*startMenu) && inside(*folder, *startMenu);
}

}  // namespace

bool enabled() {
  const char* v = std::getenv("PELMORA_START_MENU_MIRROR");
  return v == nullptr || std::string_view(v) != "0";
}

namespace {

// A menu prefix that names a folder of menus and nothing else: letters,
// digits, "-", "_" and "." (not first), at most 64 of them.
bool plainMenuPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix.size() > 64 || prefix.front() == '.') return false;
  return std::all_of(prefix.begin(), prefix.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

std::vector<std::string> menuFolders(const std::string& config) {
  std::vector<std::string> prefixes{""};
  for (std::string_view p : kMenuPrefixes) prefixes.emplace_back(p);
  if (const char* session = std::getenv("XDG_MENU_PREFIX"); session != nullptr && plainMenuPrefix(session) &&
                                                            std::find(prefixes.begin(), prefixes.end(), session) ==
                                                                prefixes.end()) {
    prefixes.emplace_back(session);
  }
  std::vector<std::string> out;
  for (const std::string& p : prefixes) out.push_back(config + "/menus/" + p + "applications-merged");
  return out;
}

}  // namespace

Result<Places> places() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  auto base = [&](const char* variable, const char* underHome) -> std::optional<std::string> {
    if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return withoutTrailingSlashes(v);
    if (home.empty()) return std::nullopt;
    return withoutTrailingSlashes(home) + underHome;
  };
  const std::optional<std::string> data = base("XDG_DATA_HOME", "/.local/share");
  const std::optional<std::string> config = base("XDG_CONFIG_HOME", "/.config");
  if (!data || !config) return Error{err::PathNotFound, "no home folder to put the desktop menu's files in"};
  return Places{*data + "/applications", *data + "/desktop-directories", menuFolders(*config),
                *data + "/icons/hicolor/32x32/apps"};
}

Status sync() {
  Result<Places> where = places();
  if (!where) return where.error();
  const std::optional<std::string> startMenu = startMenuPath();
  if (!startMenu) return {};
  const std::string prefix = std::string(kFamily) + "h" + format::hash8(*startMenu) + ".";
  FolderLock lock(*startMenu);
  const Mirror want = mirrorOf(*startMenu, prefix);

  // What the entries and menus name is written before them, and removed
  // after them, so that a menu never lists an entry that is not there.
  Status first;
  for (std::size_t i = 0; i < kIconPictureCount; ++i) {
    const IconPicture& p = kIconPictures[i];
    if (want.icons.count(std::string(p.name))) {
      keep(first, writeWhole(where->icons, std::string(p.name) + ".png",
                             std::string_view(reinterpret_cast<const char*>(p.bytes), p.size)));
    }
  }
  for (const auto& [name, text] : want.entries) keep(first, writeWhole(where->applications, name, text));
  for (const auto& [name, text] : want.directories) keep(first, writeWhole(where->directories, name, text));
  for (const std::string& folder : where->menus) {
    for (const auto& [name, menu] : want.menus) keep(first, writeWhole(folder, name, format::menuFile(menu)));
  }

  for (const std::string& folder : where->menus) {
    for (const std::string& name : namesIn(folder, prefix, ".menu")) {
      if (!want.menus.count(name)) keep(first, removeFile(folder + "/" + name));
    }
  }
  for (const std::string& name : namesIn(where->directories, prefix, ".directory")) {
    if (!want.directories.count(name)) keep(first, removeFile(where->directories + "/" + name));
  }
  for (const std::string& name : namesIn(where->applications, prefix, ".desktop")) {
    if (!want.entries.count(name)) keep(first, removeFile(where->applications + "/" + name));
  }
  const std::set<std::string> inUse = iconsInUse(where->applications);
  for (std::size_t i = 0; i < kIconPictureCount; ++i) {
    const std::string name(kIconPictures[i].name);
    if (!inUse.count(name)) keep(first, removeFile(where->icons + "/" + name + ".png"));
  }
  return first;
}

namespace {

// This Start menu's prefix, and the folders with the suffix of their files
// (every menu folder the mirror writes).
struct OwnFiles {
  std::string prefix;
  std::vector<std::pair<std::string, const char*>> folders;
};

std::optional<OwnFiles> ownFiles() {
  Result<Places> where = places();
  const std::optional<std::string> startMenu = startMenuPath();
  if (!where || !startMenu) return std::nullopt;
  OwnFiles own{std::string(kFamily) + "h" + format::hash8(*startMenu) + ".",
               {{where->applications, ".desktop"}, {where->directories, ".directory"}}};
  for (const std::string& menus : where->menus) own.folders.emplace_back(menus, ".menu");
  return own;
}

}  // namespace

Result<std::vector<std::string>> mirrorFiles() {
  const std::optional<OwnFiles> own = ownFiles();
  if (!own) return Error{err::PathNotFound, "no Start menu or no home folder for the desktop menu"};
  std::vector<std::string> files;
  for (const auto& [folder, suffix] : own->folders) {
    for (const std::string& name : namesIn(folder, own->prefix, suffix)) files.push_back(folder + "/" + name);
  }
  return files;
}

bool isMirrorFile(std::string_view realHostPath) {
  const std::optional<OwnFiles> own = ownFiles();
  if (!own) return false;
  const std::string path(realHostPath);
  const std::string folder = parentOf(path);
  const std::string name = baseOf(path);
  for (const auto& [place, suffix] : own->folders) {
    const std::optional<std::string> real = hostpaths::realPath(place);
    if (real && *real == folder && name.size() > own->prefix.size() + std::string_view(suffix).size() &&
        name.starts_with(own->prefix) && name.ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

void noteWritten(std::string_view hostPath) {
  if (!enabled()) return;
  // A start.ini names the install directory the entries of its folder come
  // to start (TryExec): the entries the mirror holds are brought up to date.
  if (equalsIgnoringAsciiCase(baseOf(hostPath), "start.ini")) {
    const Result<std::vector<std::string>> mirrored = mirrorFiles();
    if (mirrored && !mirrored->empty() && inStartMenu(parentOf(hostPath))) report(sync());
    return;
  }
  if (!isProgramFile(baseOf(hostPath))) return;
  if (inStartMenu(parentOf(hostPath))) report(sync());
}

void noteRemoved(std::string_view hostFolder) {
  if (!enabled()) return;
  if (inStartMenu(std::string(hostFolder))) report(sync());
}

namespace {

// The mirror as the listener of files.h.
class FileListener final : public files::FileEvents {
 public:
  void written(std::string_view hostPath) override { noteWritten(hostPath); }
  void removed(std::string_view hostFolder) override { noteRemoved(hostFolder); }
};

}  // namespace

void listenToFiles() {
  static FileListener listener;
  files::setFileEvents(&listener);
}

}  // namespace pel::start_menu
