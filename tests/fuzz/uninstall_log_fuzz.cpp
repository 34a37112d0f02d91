// The uninstall log's reader fed arbitrary texts: it never reads past its
// input, and whatever it accepts it writes back to a text that it reads again
// as the same entries (rules/uninstall_log.h).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rules/uninstall_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace log = pel::uninstall_log;
  const log::Parsed first = log::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (first.fault != log::Fault::None) {
    if (first.line < 1 || !first.entries.empty()) std::abort();
    return 0;
  }
  const log::Parsed again = log::parse(log::format(first.entries));
  if (again.fault != log::Fault::None || again.entries != first.entries) std::abort();
  return 0;
}
