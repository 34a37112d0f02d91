/*
 * Turns a DOS path into its real host path, so that a link into /usr counts too, and answers true
 * when either step fails.
 */
#include "os/kept_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "os/machine.h"

namespace pel::machine {

bool keptAsIs(std::string_view dosFolder) {
  const Result<std::string> host = hostPathOf(dosFolder);
  if (!host) return true;
  char real[PATH_MAX];
  if (::realpath(host->c_str(), real) == nullptr) return true;
  const std::string path = real;
  if (path == "/usr" || path.starts_with("/usr/")) return true;
  return ::access(real, W_OK) != 0;
}

}  // namespace pel::machine
