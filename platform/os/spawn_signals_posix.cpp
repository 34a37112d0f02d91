/*
 * Builds the spawn attributes in the constructor and frees them in the destructor, so the object
 * must outlive the posix_spawn call that uses them.
 */
#include "os/spawn_signals_posix.h"

#include <csignal>

namespace pel {

DefaultSignals::DefaultSignals() {
  posix_spawnattr_init(&m_attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
  // reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&m_attributes, &none);
  posix_spawnattr_setsigdefault(&m_attributes, &all);
  // Without these flags posix_spawn ignores both sets.
  posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

DefaultSignals::~DefaultSignals() { posix_spawnattr_destroy(&m_attributes); }

}  // namespace pel
