/*
 * Computes local seconds since midnight, unless a fixed value is set, which wins.
 */
#include "os/clock.h"

#include <ctime>

namespace pel::clock {
namespace {
std::optional<int> g_fixed;
}

int timeOfDay() {
  if (g_fixed) return *g_fixed;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 13:05:09 gives 46800 + 300 + 9 = 47109.
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void setTimeOfDayForTesting(std::optional<int> seconds) { g_fixed = seconds; }

}  // namespace pel::clock
