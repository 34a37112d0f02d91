#include "ui/folder_reading.h"

#include <QAbstractEventDispatcher>
#include <QObject>

#include <string>

namespace pel::ui {
namespace {

// The last reading, by the folder's host path, and whether the thread's event
// loop will tell us when it next waits (without one, nothing is shared).
struct LastReading {
  std::string host;
  std::shared_ptr<const FolderEntries> entries;
  bool watched = false;
};

LastReading& last() {
  static LastReading l;
  return l;
}

bool watchWaits() {
  LastReading& l = last();
  if (l.watched) return true;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return false;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { last().entries.reset(); });
  QObject::connect(dispatcher, &QObject::destroyed, [] {
    last().entries.reset();
    last().watched = false;
  });
  l.watched = true;
  return true;
}

}  // namespace

Result<std::shared_ptr<const FolderEntries>> readFolder(const dospath::FullPath& folder, Reading how) {
  Result<std::string> host = machine::hostPath(folder);
  if (!host) return host.error();
  LastReading& l = last();
  if (how == Reading::Shared && l.entries && l.host == *host) return l.entries;
  Result<FolderEntries> read = machine::list(folder, machine::Aliases::Without);
  if (!read) return read.error();
  auto entries = std::make_shared<const FolderEntries>(std::move(*read));
  if (watchWaits()) {
    l.host = *host;
    l.entries = entries;
  }
  return entries;
}

}  // namespace pel::ui
