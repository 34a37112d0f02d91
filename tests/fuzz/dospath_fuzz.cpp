// DOS path resolution fed arbitrary path texts: the pure rules of dospath.h,
// then the machine's resolve and hostPath against a small root of the
// fuzzer's own (C: with a few long names, D: a second folder, E: a drive
// without a medium).
//
// The input is "<current directory>\0<path>\0<pattern>\0<names>": the first
// text is resolved against the empty state and, when it is a path, becomes the
// current drive and directory (and, on the machine, the ChDir / ChDrive of
// the process); the path is resolved against that; the pattern is matched as
// a wildcard pattern against the path's last name; the names, separated by
// '/', are the names of one folder, given their 8.3 aliases.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include <string_view>

#include "rules/dospath.h"
#include "os/machine.h"
#include "sandbox.h"
#include "rules/shortname.h"

namespace {

namespace dospath = pel::dospath;
namespace machine = pel::machine;

pel::fuzz::Sandbox& sandbox() {
  static pel::fuzz::Sandbox* s = [] {
    auto* box = new pel::fuzz::Sandbox;
    for (const char* folder : {"drive_c/Program Files/Sub Dir", "drive_c/windows/system", "drive_c/Caf\xC3\xA9",
                               "drive_c/work/LONGFOLDERNAME", "disk_d/data"}) {
      box->makeFolder(box->host(folder));
    }
    for (const char* file : {"drive_c/store under.exe", "drive_c/README.TXT", "drive_c/work/a.txt",
                             "drive_c/work/alongername.text", "disk_d/data/x.y.z"}) {
      box->writeFile(box->host(file), "");
    }
    box->addDrive('D', "../disk_d");
    box->addDrive('E', "../no_medium");
    box->keepAsBaseline();
    return box;
  }();
  return *s;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string describe(std::string_view cwd, std::string_view path) {
  return "current \"" + std::string(cwd) + "\", path \"" + std::string(path) + "\"";
}

// What every full path the rules give must be.
void checkFull(const dospath::FullPath& full, const std::string& where) {
  PEL_FUZZ_CHECK(full.drive >= 'A' && full.drive <= 'Z', where);
  for (const std::string& part : full.parts) {
    PEL_FUZZ_CHECK(dospath::isValidName(part), where + ": part \"" + part + "\"");
    PEL_FUZZ_CHECK(part != "." && part != "..", where);
  }
  // A full path resolves to itself, whatever the current directories.
  const std::string text = full.text();
  const std::optional<dospath::FullPath> again = dospath::resolve(text, dospath::CurrentDirs{});
  PEL_FUZZ_CHECK(again && *again == full, where + ": its text \"" + text + "\"");
}

void pureRules(std::string_view cwdText, std::string_view path, std::string_view pattern) {
  dospath::CurrentDirs cwd;
  if (std::optional<dospath::FullPath> here = dospath::resolve(cwdText, cwd)) {
    checkFull(*here, "current directory \"" + std::string(cwdText) + "\"");
    cwd.drive = here->drive;
    cwd.dirs[static_cast<std::size_t>(here->drive - 'A')] = here->parts;
  }
  const std::optional<dospath::FullPath> full = dospath::resolve(path, cwd);
  // A fully qualified path takes nothing from the current drive and folders.
  if (dospath::isFullyQualified(path)) {
    PEL_FUZZ_CHECK(full == dospath::resolve(path, dospath::CurrentDirs{}), describe(cwdText, path));
  }
  if (!full) return;
  checkFull(*full, describe(cwdText, path));

  const std::string name = full->parts.empty() ? std::string() : full->parts.back();
  PEL_FUZZ_CHECK(dospath::matchesPattern(name, "*.*") && dospath::matchesPattern(name, "*"), name);
  if (!hasWildcard(name)) {
    PEL_FUZZ_CHECK(dospath::matchesPattern(name, name), name);
  }
  (void)dospath::matchesPattern(name, pattern);
  const std::string folded = dospath::foldCase(name);
  PEL_FUZZ_CHECK(dospath::foldCase(folded) == folded, name);
  PEL_FUZZ_CHECK(dospath::equalsIgnoringCase(name, folded), name);
}

// The aliases of one folder's names: every name that is no short name has one,
// a valid short name that no other alias and no short name of the folder
// takes (letter case ignored).
void aliases(std::string_view namesText) {
  std::vector<std::string> names;
  for (std::size_t pos = 0; pos <= namesText.size();) {
    std::size_t end = namesText.find('/', pos);
    if (end == std::string_view::npos) end = namesText.size();
    names.emplace_back(namesText.substr(pos, end - pos));
    pos = end + 1;
  }
  const std::vector<std::optional<std::string>> got = pel::shortname::aliasesFor(names);
  PEL_FUZZ_CHECK(got.size() == names.size(), std::string(namesText));
  std::set<std::string> forms;
  for (const std::string& n : names) {
    if (pel::shortname::isShortName(n)) forms.insert(dospath::foldCase(n));
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& n = names[k];
    const bool needsOne = !n.empty() && n != "." && n != ".." && !pel::shortname::isShortName(n);
    PEL_FUZZ_CHECK(got[k].has_value() == needsOne, "name \"" + n + "\"");
    if (!got[k]) continue;
    PEL_FUZZ_CHECK(pel::shortname::isShortName(*got[k]), "name \"" + n + "\", alias " + *got[k]);
    PEL_FUZZ_CHECK(forms.insert(dospath::foldCase(*got[k])).second, "name \"" + n + "\", alias " + *got[k]);
  }
}

bool below(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

void onTheMachine(std::string_view cwdText, std::string_view path) {
  sandbox().reset();
  // Changing drive and directory may fail (no such folder, no medium); the
  // path is then resolved against what the process had.
  (void)machine::chDrive(cwdText);
  (void)machine::chDir(cwdText);
  const dospath::CurrentDirs& cwd = machine::current();
  PEL_FUZZ_CHECK(cwd.drive >= 'A' && cwd.drive <= 'Z', describe(cwdText, path));

  pel::Result<dospath::FullPath> full = machine::resolve(path);
  PEL_FUZZ_CHECK(full.ok() == dospath::resolve(path, cwd).has_value(), describe(cwdText, path));
  if (!full) {
    PEL_FUZZ_CHECK(full.number() == 52, describe(cwdText, path));
    return;
  }
  pel::Result<std::string> host = machine::hostPath(*full);
  if (!host) {
    // Only the drive can fail: 68 for none, 71 for one without a medium.
    const bool known = full->drive == 'C' || full->drive == 'D';
    PEL_FUZZ_CHECK(host.number() == (full->drive == 'E' ? 71 : 68) && !known, describe(cwdText, path));
    return;
  }
  // The host path lies inside the drive's folder, one host name per DOS name.
  const std::optional<std::string> folder = machine::driveFolder(full->drive);
  PEL_FUZZ_CHECK(folder && below(*host, *folder), describe(cwdText, path) + " -> " + *host);
  std::size_t names = 0;
  for (std::size_t i = folder->size(); i < host->size(); ++i) names += (*host)[i] == '/';
  PEL_FUZZ_CHECK(names == full->parts.size(), describe(cwdText, path) + " -> " + *host);
  const std::string rest = host->substr(folder->size()) + "/";
  PEL_FUZZ_CHECK(rest.find("/./") == std::string::npos && rest.find("/../") == std::string::npos &&
                     rest.find("//") == std::string::npos,
                 describe(cwdText, path) + " -> " + *host);
  // Back to DOS: the same drive and as many names.
  const dospath::FullPath back = machine::dosPath(*host);
  PEL_FUZZ_CHECK(back.drive == full->drive && back.parts.size() == full->parts.size(),
                 describe(cwdText, path) + " -> " + *host + " -> " + back.text());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t first = in.find('\0');
  const std::string_view cwdText = in.substr(0, first);
  std::string_view path = first == std::string_view::npos ? std::string_view() : in.substr(first + 1);
  const std::size_t second = path.find('\0');
  std::string_view pattern = second == std::string_view::npos ? std::string_view() : path.substr(second + 1);
  path = path.substr(0, second);
  const std::size_t third = pattern.find('\0');
  const std::string_view names = third == std::string_view::npos ? std::string_view() : pattern.substr(third + 1);
  pattern = pattern.substr(0, third);

  pureRules(cwdText, path, pattern);
  aliases(names);
  onTheMachine(cwdText, path);
  return 0;
}
