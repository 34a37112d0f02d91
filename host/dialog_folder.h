#pragma once
// Where a Save dialog or an Open window opens when a document window starts
// it (its keys, or `save` on a close): in the folder of the window's
// document; for an untitled window, in the editor's own dialog folder (the
// folder `pelmora` was started from, shell.h); else in the user's home. A
// candidate that is no folder, the Start-menu folder (setup empties it) or
// the editor's current folder (the hand-off files live there) is passed
// over; the home is taken whatever it is.

#include <string>

namespace pelhost {

// The DOS path of that folder for a window captioned `caption`.
std::string dialogFolderFor(const std::string& caption);

}  // namespace pelhost
