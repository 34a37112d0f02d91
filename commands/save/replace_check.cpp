#include "replace_check.h"

#include "link.h"
#include "os/file_identity.h"
#include "os/files.h"

namespace save {

namespace {

// Whether the file holds exactly these bytes now.
bool holds(const std::string& path, std::int64_t size, std::span<const std::string_view> bytes) {
  std::int64_t total = 0;
  for (std::string_view p : bytes) total += static_cast<std::int64_t>(p.size());
  if (size != total) return false;
  pel::Result<pel::files::File> in = pel::files::openInput(path);
  if (!in) return false;
  pel::Result<std::string> now = in->readAll();
  if (!now || static_cast<std::int64_t>(now->size()) != total) return false;
  std::string_view rest = *now;
  for (std::string_view p : bytes) {
    if (rest.substr(0, p.size()) != p) return false;
    rest.remove_prefix(p.size());
  }
  return true;
}

}  // namespace

pel::Result<bool> changedByAnother(pel::LinkCarrier& linkControl, const std::string& path, std::span<const std::string_view> bytes) {
  if (pel::Status s = pel::link::readIdentity(linkControl); !s) return s.error();
  const std::optional<pel::files::Identity> noted = pel::files::identityFromText(linkControl.text());
  if (!noted) return false;
  const std::optional<pel::files::Identity> now = pel::files::identityOf(path);
  return now && *now != *noted && !holds(path, now->size, bytes);
}

}  // namespace save
