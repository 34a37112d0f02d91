#pragma once
// Form1 of save ("Saving..."), never shown: its hidden link control Text1 and
// its one-second timer Timer1.
//
// Load: enables the timer, fetches the text and then the caption of the
// editor's most recent window over the command link, and either starts
// pelstore (the caption is exactly "--UNTITLED--") or writes the text and one
// CR LF more to the path the caption holds, sends the save receipt, and ends.
// Any failure stops the timer, shows one message, and ends once the user has
// answered it. The status is 0 only when the document was written and the
// receipt sent, or the window handed to pelstore; 1 after any failure.
//
// Tick (only while the load event still waits in a link call, nested inside
// that wait; never under the load event's message box): the hand-off file
// file2.tmp of the current directory names what to do, when it is the user's
// own regular file of one name; exactly CR LF, such a file missing, or one
// that is not the user's own means nothing, and the load event goes on;
// anything else ends the program through the closing steps (an empty
// file1.tmp is left).

#include <string>

#include "app/link_control.h"
#include "app/timer.h"

namespace save {

// What save says of a window its load cut, naming the file.
inline std::string cutMessage(const std::string& path) {
  return "The window of " + path + " holds only the first 32,767 bytes of that file, so save did not write it: "
         "the rest of the file would be lost. The window keeps its changes; store under can write them to "
         "another file.";
}

class SaveForm {
 public:
  SaveForm();

  // The load event: ends the program on every path.
  void load();

 private:
  void tick();
  void failure(int number);
  // The window holds only the first 32,767 bytes of `path`: says so, writes
  // nothing, sends no receipt, and ends.
  void refuseCut(const std::string& path);
  // Another program changed `path` since the window noted it: asks whether
  // to replace it (No, the default: nothing is written, no receipt is sent,
  // and the program ends with 1).
  bool askReplace(const std::string& path);
  // Leaves an empty file1.tmp and ends: status 0 when `done` (the tick's
  // write, or its start of pelstore, went well) and file1.tmp was left.
  void closingSteps(bool done);

  pel::app::LinkControl m_text1;
  pel::app::Timer m_timer1{1000, false};
  // The document fetched, as it came in the reply (no copy of it is made).
  pel::dde::HeldText m_keptText;
};

}  // namespace save
