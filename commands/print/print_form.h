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
//   a job of more than 500 pages               asked first (No, the default:
//                                              nothing printed, status 1)
//   no room for the job's file                 a box naming the folder, status 1
//   a print server that does not answer        a box naming it, status 1
//   the job not taken, or no pages written     a box naming why, status 1

#include <string>

#include "app/box.h"
#include "app/link_control.h"
#include "ui/types.h"

namespace print {

// The font of the document window's text box.
inline const pel::ui::Font kWindowFont{"Courier New", 9.75, false};

// A job of more pages than this is printed only when the user says so.
inline constexpr int AskAbovePages = 500;

inline std::string bigJobQuestion(int pages) {
  return "The document fills " + std::to_string(pages) + " pages. Print them all?";
}
inline std::string noRoomMessage(const std::string& folder) {
  return "There is not enough room in " + folder + " to make the print job.";
}
inline std::string serverMuteMessage(const std::string& server, const std::string& caption) {
  return "The print server " + server + " does not answer, so print could not print " + caption + ".";
}

class PrintForm {
 public:
  // The load event: ends the program on every path.
  void load();

 private:
  void fail(const std::string& text, pel::app::Icon icon);
  static bool askBeforeBigJob(int documentPages, int jobPages);

  pel::app::LinkControl m_text1;
};

}  // namespace print
