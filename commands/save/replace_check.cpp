#include "replace_check.h"

#include "link.h"
#include "os/file_identity.h"
#include "os/files.h"

namespace save {

namespace {

// Whether the file holds exactly these bytes now.
bool holds(const std::string& path, std::int64_t size, std::string_view bytes) {
  if (size != static_cast<std::int64_t>(bytes.size())) return false;
  pel::Result<pel::files::File> in = pel::files::openInput(path);
  if (!in) return false;
  pel::Result<std::string> now = in->readAll();
  return now && *now == bytes;
}

}  // namespace

pel::Result<bool> changedByAnother(pel::LinkCarrier& linkControl, const std::string& path, std::string_view bytes) {
  if (pel::Status s = pel::link::readIdentity(linkControl); !s) return s.error();
  const std::optional<pel::files::Identity> noted = pel::files::identityFromText(linkControl.text());
  if (!noted) return false;
  const std::optional<pel::files::Identity> now = pel::files::identityOf(path);
  return now && *now != *noted && !holds(path, now->size, bytes);
}

}  // namespace save
