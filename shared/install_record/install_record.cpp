#include "install_record/install_record.h"

#include "os/files.h"
#include "rules/sha256.h"

namespace installer {

namespace files = pel::files;
using pel::uninstall_log::Entry;
using pel::uninstall_log::Kind;

pel::Result<Entry> recordOf(Kind kind, std::string_view dosPath) {
  Entry e;
  e.kind = kind;
  e.path = std::string(dosPath);
  if (kind == Kind::Folder) return e;
  pel::Result<files::Facts> facts = files::factsOf(dosPath);
  if (!facts) return facts.error();
  if (!facts->exists || !facts->regular || facts->link) {
    return pel::Error{pel::err::FileNotFound, std::string(dosPath) + ": no regular file"};
  }
  pel::Result<files::File> in = files::openInput(dosPath);
  if (!in) return in.error();
  pel::Result<std::string> bytes = in->readAll();
  if (!bytes) return bytes.error();
  e.size = facts->size;
  e.modifiedNs = facts->modifiedNs;
  e.sha256 = pel::sha256::hex(*bytes);
  return e;
}

bool matchesRecord(const Entry& entry, const files::Facts& facts, std::string_view bytes) {
  return facts.exists && facts.regular && !facts.link && facts.ownedByUser && facts.size == entry.size &&
         facts.modifiedNs == entry.modifiedNs && bytes.size() == static_cast<std::size_t>(entry.size) &&
         pel::sha256::hex(bytes) == entry.sha256;
}

bool stillAsRecorded(const Entry& entry) {
  pel::Result<files::Facts> facts = files::factsOf(entry.path);
  if (!facts || !facts->exists || !facts->regular || facts->link || !facts->ownedByUser ||
      facts->size != entry.size || facts->modifiedNs != entry.modifiedNs) {
    return false;
  }
  pel::Result<Entry> now = recordOf(entry.kind, entry.path);
  return now && now->sha256 == entry.sha256 && now->size == entry.size;
}

}  // namespace installer
