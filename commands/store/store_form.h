#pragma once
// Form1 of pelstore. It is never shown: its load event does the program's one
// action and ends the process on every path.
//
//   Save dialog -> Text1 (empty: end, nothing sent, nothing written)
//   fetch text over the link, with Text2 as the link control
//   the window cut from the very file chosen: ask first (No: end, nothing
//   written)
//   write Text2's text, whole or not at all, to the file named in Text1
//   send the save receipt (the path written) and end
//
// 282 or 286 on the way: "What are you saving? ..." and end, the file
// untouched; any other error: "Cannot Save (Beta 4)" and end. The status is
// 1 after a failure (a box, or a receipt the editor did not take), 0 when
// the file was written and the receipt sent, or the user chose to write
// nothing (Cancel, No).

#include "ui/form.h"
#include "rules/result.h"
#include "dialogs/save_dialog.h"
#include "ui/textbox.h"

namespace pelstore {

inline constexpr const char* NotOpenMessage = "What are you saving? Pelmora isn't even open!";
inline constexpr const char* CannotSaveMessage =
    "Either no file is selected, the name is invalid, or the StoreUnder application was launched from "
    "command line. type in a valid file and try again.";
inline constexpr const char* CannotSaveTitle = "Cannot Save (Beta 4)";
// What pelstore asks before it writes a window its load cut over that very
// file.
inline std::string cutQuestion(const std::string& path) {
  return "The window holds only the first 32,767 bytes of " + path +
         ". Writing it to that file cuts off the rest of the file. Write it anyway?";
}

class StoreForm {
 public:
  StoreForm();

  // Loads the form, so that its load event runs.
  void start() { m_form.load(); }

 private:
  void load();
  void fail(const pel::Error& e);

  pel::ui::Form m_form{"Form1"};
  pel::ui::TextBox m_text1{m_form, "Text1"};
  pel::ui::TextBox m_text2{m_form, "Text2"};
  pel::dialogs::SaveDialog m_commonDialog1;
};

}  // namespace pelstore
