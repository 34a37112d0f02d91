/*
 * Checks the log file itself first, then each path it names, and gives back either a full reading
 * or a refusal. The first check that fails ends the work, so a refusal never comes with part of
 * the entries. Nothing is removed here: the bytes and real paths gathered are what the removals
 * later compare with.
 */
#include "log_reading.h"

#include "desktop/start_menu_mirror.h"
#include "os/files.h"
#include "os/machine.h"

namespace uninstaller {

namespace files = pel::files;
namespace log = pel::uninstall_log;

namespace {

// No install writes a log this long; a larger file is not one.
constexpr std::int64_t kLargestLog = 1 << 20;

// Leaves the other fields empty; callers test refusal before they use them.
LogReading refused(std::string why) {
  LogReading r;
  r.refusal = std::move(why);
  return r;
}

std::string lineNamed(int line, const std::string& path) {
  return "line " + std::to_string(line) + " names " + path;
}

}  // namespace

LogReading readLog(const std::string& dosPath) {
  pel::Result<files::Facts> facts = files::factsOf(dosPath);
  if (!facts) return refused("it cannot be looked at (" + pel::errorMessage(facts.number()) + ")");
  if (!facts->exists) return refused("it is not there");
  if (facts->link) return refused("it is a link, not the log an install wrote");
  if (!facts->regular) return refused("it is not a file");
  if (!facts->ownedByUser) return refused("it belongs to another user");
  // A log of exactly 1048576 bytes still passes; one byte more is refused.
  if (facts->size > kLargestLog) return refused("it is too large to be an uninstall log");
  // Opened without following a link, and looked at again on the file opened:
  // the name may have been swapped for a link since the look above.
  pel::Result<files::File> in = files::openInputOwnNoLinks(dosPath);
  if (!in) return refused("it cannot be read (" + pel::errorMessage(in.number()) + ")");
  pel::Result<std::string> bytes = in->readAll();
  if (!bytes) return refused("it cannot be read (" + pel::errorMessage(bytes.number()) + ")");

  const log::Parsed parsed = log::parse(*bytes);
  if (parsed.fault == log::Fault::Garbled) {
    return refused("its line " + std::to_string(parsed.line) + " is not a line of an uninstall log");
  }
  if (parsed.fault == log::Fault::Foreign) {
    return refused("its line " + std::to_string(parsed.line) + " names a path through \".\" or \"..\"");
  }
  LogReading reading;
  reading.bytes = *bytes;
  reading.entries = parsed.entries;
  reading.logRealPath = facts->realPath;
  int line = 1;
  for (const log::Entry& e : parsed.entries) {
    ++line;
    // Whether the entry still exists is not asked here; the removal passes over one that is gone.
    pel::Result<files::Facts> f = files::factsOf(e.path);
    if (!f) return refused(lineNamed(line, e.path) + ", which cannot be looked at (" + pel::errorMessage(f.number()) + ")");
    if (f->link) return refused(lineNamed(line, e.path) + ", which is a link");
    if (e.kind == log::Kind::Menu) {
      if (!pel::start_menu::isMirrorFile(f->realPath)) {
        return refused(lineNamed(line, e.path) + ", which is no file of Pelmora's entries in the desktop menu");
      }
    } else if (!f->insideRoot) {
      return refused(lineNamed(line, e.path) + ", which is outside this machine's folder " + pel::machine::root());
    }
    // One path for each entry, in the same order: Remover finds realPaths[i] by the position of
    // its entry in entries, so passing over an entry here would pair later ones with the wrong
    // path.
    reading.realPaths.push_back(f->realPath);
  }
  return reading;
}

}  // namespace uninstaller
