#include "journal.h"

#include <unistd.h>

#include <map>
#include <random>

namespace pelhost {
namespace {

constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view EntrySuffix = ".entry";
constexpr std::string_view SetAsideSuffix = ".unreadable";

// The editor a file of the journal belongs to: its name up to the first dot.
std::string editorOf(const std::string& file) { return file.substr(0, file.find('.')); }

std::string newEditorName() {
  std::random_device random;
  char name[64];
  std::snprintf(name, sizeof name, "%d-%08x%08x", static_cast<int>(::getpid()), random(), random());
  return name;
}

}  // namespace

std::unique_ptr<Journal> Journal::open() {
  pel::Result<pel::state::Folder> folder = pel::state::Folder::open("pelmora");
  if (!folder) return nullptr;
  std::string name = newEditorName();
  pel::Result<pel::state::ProcessLock> lock =
      pel::state::ProcessLock::take(*folder, name + std::string(LockSuffix));
  if (!lock) return nullptr;
  return std::unique_ptr<Journal>(new Journal(std::move(*folder), std::move(name), std::move(*lock)));
}

Journal::Journal(pel::state::Folder folder, std::string name, pel::state::ProcessLock lock)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_lock(std::move(lock)) {}

std::string Journal::entryName(int window) const {
  char tag[32];
  std::snprintf(tag, sizeof tag, ".w%04d", window);
  return m_name + tag + std::string(EntrySuffix);
}

pel::Status Journal::keep(int window, const JournalEntry& entry) {
  return m_folder.write(entryName(window), encodeEntry(entry));
}

void Journal::drop(int window) { (void)m_folder.remove(entryName(window)); }

void Journal::release(const std::string& file) { (void)m_folder.remove(file); }

Journal::LeftBehind Journal::takeLeftBehind(const std::string& root, int room) {
  LeftBehind found;
  const std::vector<std::string> names = m_folder.names();
  std::map<std::string, bool> running;  // per editor, looked at once
  auto isRunning = [&](const std::string& editor) {
    auto [it, fresh] = running.try_emplace(editor, false);
    if (fresh) it->second = pel::state::ProcessLock::held(m_folder, editor + std::string(LockSuffix));
    return it->second;
  };
  std::map<std::string, bool> keepsEntries;  // editors no longer running that still have some
  for (const std::string& file : names) {
    if (file.starts_with(".") || !file.ends_with(EntrySuffix)) continue;
    const std::string editor = editorOf(file);
    if (editor == m_name || isRunning(editor)) continue;
    // Only its first bytes tell whose it is: an entry of another machine
    // root, or one that waits for room, is not read whole (it may hold a
    // paste of many megabytes) and is left to the editor that takes it.
    auto leftAlone = [&](const std::string& owner) {
      if (owner == root && static_cast<int>(found.taken.size()) < room) return false;
      if (owner == root) ++found.waiting;
      keepsEntries[editor] = true;
      return true;
    };
    pel::Result<std::string> head = m_folder.read(file, EntryHeadBytes);
    const std::optional<std::string> owner = head ? entryRoot(*head) : std::nullopt;
    if (owner && leftAlone(*owner)) continue;
    pel::Result<std::string> bytes = m_folder.read(file);
    std::optional<JournalEntry> entry = bytes ? decodeEntry(*bytes) : std::nullopt;
    if (!entry) {
      const std::string aside = file + std::string(SetAsideSuffix);
      if (m_folder.rename(file, aside)) found.setAside.push_back(m_folder.path() + "/" + aside);
      continue;
    }
    if (!owner && leftAlone(entry->root)) continue;
    // Taken over by renaming: of two editors starting at once, one gets it.
    const std::string mine = m_name + ".r" + std::to_string(++m_taken) + std::string(EntrySuffix);
    if (!m_folder.rename(file, mine)) continue;
    found.taken.push_back({std::move(*entry), mine});
  }
  // What editors no longer running leave besides their entries goes: their
  // locks and the files a write of theirs did not finish.
  for (const std::string& file : names) {
    const bool lock = file.ends_with(LockSuffix);
    const bool unfinished = file.starts_with(".") && file.ends_with(".new");
    if (!lock && !unfinished) continue;
    const std::string editor = editorOf(unfinished ? file.substr(1) : file);
    if (editor == m_name || isRunning(editor) || keepsEntries.count(editor)) continue;
    (void)m_folder.remove(file);
  }
  return found;
}

}  // namespace pelhost
