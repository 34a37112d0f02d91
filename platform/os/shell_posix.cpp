#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "rules/dospath.h"
#include "os/files.h"
#include "os/machine.h"
#include "os/shell.h"
#include "rules/windowsdir.h"
#include "os/spawn_signals_posix.h"

extern char** environ;

namespace pel::shell {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A program name longer than the host's longest path is never looked for
// (Windows took no more than 260 characters); nor one whose last name has more
// characters than a host name may have bytes, since no file can have it (a
// host name never reads as more characters than it has bytes).
constexpr std::size_t kLongestPath = PATH_MAX;
constexpr std::size_t kLongestName = NAME_MAX;

std::string_view dropLeadingBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

// What looking for a program in one place finds.
enum class Look { Missing, NotExecutable, Program };

struct Lookup {
  Look look = Look::Missing;
  std::string host;
};

Lookup check(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {Look::Missing, host};
  if (S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0) return {Look::Program, host};
  return {Look::NotExecutable, host};
}

Lookup lookIn(dospath::FullPath folder, const std::string& name) {
  folder.parts.push_back(name);
  Result<std::string> host = machine::hostPath(folder);
  if (!host) return {};
  return check(*host);
}

// The folders a name without one is looked for in, in order.
std::vector<dospath::FullPath> searchFolders() {
  std::vector<dospath::FullPath> out;
  out.push_back(machine::dosPath(programFolder()));
  out.push_back(machine::current().dirOf(machine::current().drive));
  const std::string windows = windowsDirectory();
  if (Result<dospath::FullPath> system = machine::resolve(windows + "\\SYSTEM")) out.push_back(*system);
  if (Result<dospath::FullPath> dir = machine::resolve(windows)) out.push_back(*dir);
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty()) out.push_back(machine::dosPath(entry));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return out;
}

// The program file a name with a folder stands for ("C:\\x\\app.exe",
// "\\app.exe", "sub\\app.exe"), resolved as a DOS path: that one file only.
Lookup lookAt(std::string_view dosPath) {
  Result<dospath::FullPath> full = machine::resolve(dosPath);
  if (!full) return {};
  Result<std::string> host = machine::hostPath(*full);
  if (!host) return {};
  return check(*host);
}

// Looks for the program one name stands for: with ".exe" added when its last
// name has no extension (a trailing period means "no extension": "app." is
// "app"), in the one folder it names, else along the search folders. The first
// file found decides, runnable or not.
Lookup locate(std::string name) {
  if (name.empty()) return {};
  const std::size_t sep = name.find_last_of("\\/");
  const std::size_t lastStart = sep == std::string::npos ? 0 : sep + 1;
  if (name.back() == '.') {
    name.pop_back();
  } else if (name.find('.', lastStart) == std::string::npos) {
    name += ".exe";
  }
  const bool hasFolder = sep != std::string::npos || (name.size() >= 2 && name[1] == ':');
  if (hasFolder) return lookAt(name);
  if (!dospath::isValidName(name)) return {};
  for (const dospath::FullPath& folder : searchFolders()) {
    Lookup found = lookIn(folder, name);
    if (found.look != Look::Missing) return found;
  }
  return {};
}

Result<Found> decide(const Lookup& l, std::string_view arguments) {
  if (l.look == Look::Program) return Found{l.host, std::string(dropLeadingBlanks(arguments))};
  return Error{err::PermissionDenied, l.host + ": not an executable file"};
}

std::vector<pid_t>& children() {
  static std::vector<pid_t> pids;
  return pids;
}

// Collects the children that have ended, so none stays a zombie. Only our
// own children are waited for: others (a QProcess) belong to their owners.
void reapChildren() {
  auto& pids = children();
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

}  // namespace

bool hasEnded(int pid) {
  auto& pids = children();
  const auto it = std::find(pids.begin(), pids.end(), static_cast<pid_t>(pid));
  if (it == pids.end()) return true;
  int status = 0;
  const pid_t r = ::waitpid(*it, &status, WNOHANG);
  if (r == 0) return false;
  // Collected now, or no child of ours any more (ECHILD): ended either way.
  if (r == *it || errno == ECHILD) {
    pids.erase(it);
    return true;
  }
  return false;
}

std::string programFolder() {
  std::string exe(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return "/";
  exe.resize(static_cast<std::size_t>(n));
  const std::size_t slash = exe.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : exe.substr(0, slash);
}

Result<Found> find(std::string_view commandLine) {
  const std::string_view line = dropLeadingBlanks(commandLine);
  const Error notFound{err::FileNotFound, "no program for: " + std::string(commandLine)};
  if (line.empty()) return notFound;
  if (line.front() == '"') {
    const std::size_t close = line.find('"', 1);
    const std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    const std::string_view rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
    const Lookup l = locate(std::string(name));
    if (l.look == Look::Missing) return notFound;
    return decide(l, rest);
  }
  // Unquoted: every prefix that ends before a blank, shortest first, then the
  // whole. A prefix past kLongestPath ends the search (every later one is
  // longer still), and one whose last name is past kLongestName is passed over
  // without a look, so the work stays bounded however many blanks follow.
  std::size_t characters = 0;
  std::size_t lastNameCharacters = 0;
  for (std::size_t i = 1; i <= line.size(); ++i) {
    const char c = line[i - 1];
    // A character starts at every byte but a UTF-8 continuation byte.
    const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts && ++characters > kLongestPath) break;
    if (c == '\\' || c == '/' || (i == 2 && c == ':')) {
      lastNameCharacters = 0;
    } else if (starts) {
      ++lastNameCharacters;
    }
    if (i < line.size() && !(isBlank(line[i]) && !isBlank(line[i - 1]))) continue;
    if (lastNameCharacters > kLongestName) continue;
    const Lookup l = locate(std::string(line.substr(0, i)));
    if (l.look != Look::Missing) return decide(l, i < line.size() ? line.substr(i + 1) : std::string_view());
  }
  return notFound;
}

Result<std::string> findProgram(std::string_view dosPath) {
  const Error notFound{err::FileNotFound, "no program file " + std::string(dosPath)};
  if (dosPath.empty()) return notFound;
  const Lookup l = lookAt(dosPath);
  if (l.look == Look::Missing) return notFound;
  Result<Found> found = decide(l, {});
  if (!found) return found.error();
  return found->program;
}

namespace {

Error badStyle(int style) {
  return Error{err::InvalidProcedureCall, "window style " + std::to_string(style) + " is not 0 to 9"};
}

bool isSetting(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

// Starts a program found, its argument as one element, not waited for; in
// the host folder `folder` when one is given, else in this process's current
// directory; with the dialog folder `dialogs` when one is given, else with
// this process's.
Result<int> spawn(Found found, int style, const std::string* folder = nullptr,
                  const DialogFolder* dialogs = nullptr) {
  std::vector<char*> argv;
  argv.push_back(found.program.data());
  if (!found.arguments.empty()) argv.push_back(found.arguments.data());
  argv.push_back(nullptr);

  std::string show = "PELMORA_SHOW=" + std::to_string(style);
  std::string dialogSetting = dialogs ? std::string(DialogFolderVariable) + "=" + dialogs->dosPath : std::string();
  std::vector<char*> envp;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (isSetting(*e, "PELMORA_SHOW")) continue;
    if (dialogs && isSetting(*e, DialogFolderVariable)) continue;
    envp.push_back(*e);
  }
  envp.push_back(show.data());
  if (dialogs) envp.push_back(dialogSetting.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (folder) ::posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  const DefaultSignals signals;
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, found.program.c_str(), &actions, signals.attributes(), argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return files::fromErrno(rc, found.program);
  children().push_back(pid);
  return static_cast<int>(pid);
}

}  // namespace

namespace {

Result<int> startLine(std::string_view commandLine, int style, const DialogFolder* dialogs) {
  if (style < 0 || style > 9) return badStyle(style);
  reapChildren();
  Result<Found> found = find(commandLine);
  if (!found) return found.error();
  return spawn(std::move(*found), style, nullptr, dialogs);
}

Result<int> startFile(std::string_view dosPath, int style, const DialogFolder* dialogs) {
  if (style < 0 || style > 9) return badStyle(style);
  reapChildren();
  Result<std::string> program = findProgram(dosPath);
  if (!program) return program.error();
  return spawn(Found{std::move(*program), {}}, style, nullptr, dialogs);
}

Result<int> startFileIn(std::string_view dosPath, std::string_view dosFolder, int style, const DialogFolder* dialogs) {
  if (style < 0 || style > 9) return badStyle(style);
  reapChildren();
  Result<std::string> folder = machine::hostPathOf(dosFolder);
  if (!folder) return folder.error();
  struct stat st {};
  if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Error{err::PathNotFound, "no folder " + std::string(dosFolder)};
  }
  Result<std::string> program = findProgram(dosPath);
  if (!program) return program.error();
  return spawn(Found{std::move(*program), {}}, style, &*folder, dialogs);
}

}  // namespace

Result<int> start(std::string_view commandLine, int style) { return startLine(commandLine, style, nullptr); }
Result<int> start(std::string_view commandLine, WindowStyle style, const DialogFolder& dialogs) {
  return startLine(commandLine, static_cast<int>(style), &dialogs);
}

Result<int> startProgram(std::string_view dosPath, int style) { return startFile(dosPath, style, nullptr); }
Result<int> startProgram(std::string_view dosPath, WindowStyle style, const DialogFolder& dialogs) {
  return startFile(dosPath, static_cast<int>(style), &dialogs);
}

Result<int> startProgramIn(std::string_view dosPath, std::string_view dosFolder, int style) {
  return startFileIn(dosPath, dosFolder, style, nullptr);
}
Result<int> startProgramIn(std::string_view dosPath, std::string_view dosFolder, WindowStyle style,
                           const DialogFolder& dialogs) {
  return startFileIn(dosPath, dosFolder, static_cast<int>(style), &dialogs);
}

std::string dialogFolder() {
  const char* given = std::getenv(DialogFolderVariable);
  if (given == nullptr || *given == '\0' || !dospath::isFullyQualified(given)) return "";
  return files::dirExists(given) ? std::string(given) : std::string();
}

}  // namespace pel::shell
