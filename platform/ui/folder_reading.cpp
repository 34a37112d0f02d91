#include "ui/folder_reading.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <cerrno>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <string>

#include "os/files.h"
#include "os/machine.h"
#include "ui/dir_list.h"

namespace pel::ui {
namespace {

// The last reading, by the folder's host path, and whether the thread's event
// loop will tell us when it next waits (without one, nothing is shared).
struct LastReading {
  std::string host;
  std::shared_ptr<const FolderReading> reading;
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
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { last().reading.reset(); });
  QObject::connect(dispatcher, &QObject::destroyed, [] {
    last().reading.reset();
    last().watched = false;
  });
  l.watched = true;
  return true;
}

// Whether the folder opens, with the errors machine::list gives when it does
// not; the reading itself then runs on its thread.
Status opens(const std::string& host) {
  DIR* d = ::opendir(host.c_str());
  if (d == nullptr) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return Error{err::PathNotFound, host + ": no such folder"};
    return files::fromErrno(e, host);
  }
  ::closedir(d);
  return {};
}

// Moves the calling thread off processor `busy`: the scheduler starts a
// thread beside the one that made it, and until it moves one of them the two
// take turns, so that the window the reading runs beside would wait for it.
void leaveProcessor(int busy) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (busy < 0 || ::pthread_getaffinity_np(::pthread_self(), sizeof set, &set) != 0) return;
  if (!CPU_ISSET(busy, &set) || CPU_COUNT(&set) < 2) return;
  CPU_CLR(busy, &set);
  (void)::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

FolderEntries listed(const std::string& host) {
  Result<FolderEntries> read = machine::readNames(host);
  return read ? std::move(*read) : FolderEntries{};
}

}  // namespace

std::shared_ptr<const FolderReading> FolderReading::start(const std::string& host, bool now) {
  auto r = std::make_shared<FolderReading>();
  if (now) {
    r->m_entries = listed(host);
    r->m_done = true;
    return r;
  }
  const int starter = ::sched_getcpu();
  FolderReading* self = r.get();
  r->m_thread = std::thread([self, host, starter] {
    leaveProcessor(starter);
    self->finish(listed(host));
  });
  return r;
}

FolderReading::~FolderReading() {
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();  // the last holder let go on the reading's own thread
  } else {
    m_thread.join();
  }
}

void FolderReading::finish(FolderEntries entries) {
  bool waited = false;
  {
    std::lock_guard lock(m_mutex);
    m_entries = std::move(entries);
    m_done = true;
    waited = !m_waiting.empty();
  }
  m_finished.notify_all();
  // The waiting lists are told on the event loop's thread (a list asks from
  // there, once the application is made; a reading started ahead of it may
  // end before). A reading that nobody holds any longer has nobody waiting.
  if (!waited) return;
  std::shared_ptr<const FolderReading> self = weak_from_this().lock();
  QCoreApplication* app = QCoreApplication::instance();
  if (self && app) {
    QMetaObject::invokeMethod(app, [self] {
      std::vector<std::function<void()>> waiting;
      {
        std::lock_guard lock(self->m_mutex);
        waiting.swap(self->m_waiting);
      }
      for (auto& then : waiting) then();
    }, Qt::QueuedConnection);
  }
}

const FolderEntries& FolderReading::entries() const {
  std::unique_lock lock(m_mutex);
  m_finished.wait(lock, [this] { return m_done; });
  return m_entries;
}

bool FolderReading::done() const {
  std::lock_guard lock(m_mutex);
  return m_done;
}

void FolderReading::whenDone(QObject* context, std::function<void()> then) const {
  QPointer<QObject> alive(context);
  auto guarded = [alive, then = std::move(then)] {
    if (alive) then();
  };
  {
    std::lock_guard lock(m_mutex);
    if (!m_done) {
      m_waiting.push_back(std::move(guarded));
      return;
    }
  }
  // Done already: still from the event loop, never inside the caller.
  QMetaObject::invokeMethod(context, std::move(guarded), Qt::QueuedConnection);
}

Result<std::shared_ptr<const FolderReading>> readFolder(const dospath::FullPath& folder, Reading how) {
  Result<std::string> host = machine::hostPath(folder);
  if (!host) return host.error();
  LastReading& l = last();
  const bool loop = watchWaits();
  if (!loop) l.reading.reset();  // nothing is shared without an event loop
  if (how == Reading::Shared && l.reading && l.host == *host) return l.reading;
  if (Status s = opens(*host); !s) return s.error();
  auto reading = FolderReading::start(*host, !loop || QCoreApplication::instance() == nullptr);
  if (loop) {
    l.host = *host;
    l.reading = reading;
  }
  return reading;
}

std::shared_ptr<const FolderReading> readFolderAhead(std::string_view folder) {
  const dospath::CurrentDirs& here = machine::current();
  Result<dospath::FullPath> full = folder.empty() ? Result<dospath::FullPath>(here.dirOf(here.drive))
                                                  : listFolder(folder, here.dirOf(here.drive));
  if (!full) return nullptr;
  Result<std::string> host = machine::hostPath(*full);
  if (!host || !opens(*host)) return nullptr;
  (void)watchWaits();  // before the application, the first list's reading watches
  LastReading& l = last();
  l.host = *host;
  l.reading = FolderReading::start(*host, false);
  return l.reading;
}

}  // namespace pel::ui
