/*
 * Holds the process's one listener in an atomic pointer, which registration replaces and each tell
 * call loads just once, so the pointer tested is the pointer called.
 */
#include "os/file_events.h"

#include <atomic>

namespace pel::files {
namespace {

std::atomic<FileEvents*> g_listener{nullptr};

}  // namespace

void setFileEvents(FileEvents* listener) { g_listener.store(listener); }

namespace detail {

void tellWritten(std::string_view hostPath) {
  if (FileEvents* listener = g_listener.load()) listener->written(hostPath);
}

void tellRemoved(std::string_view hostFolder) {
  if (FileEvents* listener = g_listener.load()) listener->removed(hostFolder);
}

}  // namespace detail
}  // namespace pel::files
