#pragma once
// The names people know the suite's programs by, as screen readers announce
// their applications: "Pelmora" for the editor, "Pelmora Open" for the Open
// window, "Pelmora Store Under" for the Save dialog of store under, ...
// The programs keep their file names (the link, the medium and the Start menu
// know them by those); only what is said to people changes.

#include <string>
#include <string_view>

namespace pel::ui {

// `program` is the program's file name, with or without ".exe" (letter case
// ignored): pelhost, pelpick and open, pelstore and store under, blank page,
// save, print, setup and setup2, ST4UNST. Any other program is "Pelmora".
std::string applicationNameFor(std::string_view program);

// The name the running application is announced by; set as it starts.
const std::string& applicationName();
void setApplicationName(std::string name);

}  // namespace pel::ui
