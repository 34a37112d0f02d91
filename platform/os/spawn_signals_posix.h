#pragma once
// Spawn attributes under which a started program begins with no signal
// blocked or ignored, whatever this process has set up for itself. POSIX;
// the layer's own, for every place that starts a program.
//
//   DefaultSignals signals;
//   posix_spawn(&pid, path, actions, signals.attributes(), argv, envp);

#include <spawn.h>

namespace pel {

class DefaultSignals {
 public:
  DefaultSignals();
  ~DefaultSignals();
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;

  const posix_spawnattr_t* attributes() const { return &m_attributes; }

 private:
  posix_spawnattr_t m_attributes;
};

}  // namespace pel
