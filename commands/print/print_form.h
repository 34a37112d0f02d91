#pragma once
// Form1 of print, never shown: its hidden link control Text1.
//
// Load: fetches the text and then the caption of the editor's most recent
// window over the command link exactly as save does (link::fetchText,
// link::fetchName: "?", "?GetActiveFormContents", "?GetFileName", in that
// order) and sends no receipt (nothing was written); then prints the text as
// the window shows it, in the window's font, with the caption in the header
// (print/print_document.h). Ends on every path:
//
//   printed, or Cancel in the print dialog     status 0, nothing shown
//   a fetch failed (no editor: 282, 286)       save's box, status 1
//   no printer at all                          a box, status 1
//   the job not taken, or no pages written     a box naming why, status 1

#include <string>

#include "app/link_control.h"

namespace print {

class PrintForm {
 public:
  // The load event: ends the program on every path.
  void load();

 private:
  void fail(const std::string& text, int icon);

  pel::app::LinkControl m_text1;
};

}  // namespace print
