#pragma once
// Time of day with one-second resolution and no date, as the document windows
// stamp it. A test can set the clock; otherwise it is the local wall clock.

#include <optional>

namespace pel::clock {

// Seconds since midnight, 0..86399.
int timeOfDay();

// Tests only: fix the time of day (nullopt returns to the wall clock).
void setTimeOfDayForTesting(std::optional<int> seconds);

}  // namespace pel::clock
