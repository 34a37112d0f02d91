#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <thread>

#include "ui/fonts_ahead.h"

namespace pel::ui {
namespace {

// FcInit of the font configuration library (fontconfig), which Qt's GUI
// library brings into every program with forms. It is looked up in the running
// program rather than linked, so that the layer adds no library of its own; a
// program without it reads nothing ahead. Once it has run, the configuration
// is the process's, and Qt's own FcInit finds it read.
using FcInitFunction = int (*)();

FcInitFunction fcInit() { return reinterpret_cast<FcInitFunction>(::dlsym(RTLD_DEFAULT, "FcInit")); }

struct Reader {
  std::mutex mutex;
  std::thread thread;
  bool started = false;
  // A program that returns from main without having shown a form still waits
  // for the thread (std::_Exit, as End uses, does not come here).
  ~Reader() {
    if (thread.joinable()) thread.join();
  }
};

Reader& reader() {
  static Reader r;
  return r;
}

bool severalProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

// Moves the calling thread off processor `busy`. The scheduler tends to start
// a thread on the processor of the thread that made it and to move it only
// some milliseconds later; until then the two take turns, and the start-up
// the reading is meant to run beside is slowed by as much as the reading costs.
void leaveProcessor(int busy) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (busy < 0 || ::pthread_getaffinity_np(::pthread_self(), sizeof set, &set) != 0) return;
  if (!CPU_ISSET(busy, &set) || CPU_COUNT(&set) < 2) return;
  CPU_CLR(busy, &set);
  (void)::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

}  // namespace

void readFontsAhead() {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  if (r.started) return;
  r.started = true;
  FcInitFunction init = fcInit();
  if (!init || !severalProcessors()) return;
  const int starter = ::sched_getcpu();
  r.thread = std::thread([init, starter] {
    leaveProcessor(starter);
    (void)init();
  });
}

void waitForFonts() {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  if (r.thread.joinable()) r.thread.join();
}

bool readingFonts() {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  return r.thread.joinable();
}

}  // namespace pel::ui
