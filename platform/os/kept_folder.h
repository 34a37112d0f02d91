#pragma once
// Whether a folder of the machine is one the suite leaves as it is: a folder
// this user may not write, or one of the system's installed software, below
// /usr (the system's packages own it, and no program changes it as it runs:
// the installed medium /usr/libexec/pelmora is such a folder, also for root).
// Setup makes no file in such a medium (setup/install.cpp).

#include <string_view>

namespace pel::machine {

// `dosFolder` as a DOS path (a folder that cannot be found counts as kept).
bool keptAsIs(std::string_view dosFolder);

}  // namespace pel::machine
