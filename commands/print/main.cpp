// print: prints the document of the editor's most recent window on a printer
// chosen in the desktop's print dialog, and ends. It shows no window of its
// own, only the print dialog and, when nothing could be printed, one message
// box. Its command line is not read.

#include "dialogs/application.h"
#include "print_form.h"
#include "ui/fonts_ahead.h"

int main(int argc, char** argv) {
  // The pages (and the dialog) need the fonts only after the fetch and the
  // list of printers: the font configuration is read meanwhile.
  pel::ui::readFontsAhead();
  pel::dialogs::Application app(argc, argv, "print", "print");
  print::PrintForm form1;
  // Every path of the load event ends the process.
  form1.load();
  return 0;
}
