#pragma once
// The forms' timer is the one of programs that show nothing (app/timer.h).

#include "app/timer.h"

namespace pel::ui {
using pel::app::Timer;
}  // namespace pel::ui
