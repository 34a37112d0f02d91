// print: prints the document of the editor's most recent window on a printer
// chosen in the desktop's print dialog, and ends. It shows no window of its
// own, only the print dialog and, when nothing could be printed, one message
// box (through the helper pelmodal). Its command line is not read.
//
// It starts without Qt (app/application.h): the print dialog, and the pages
// of text the print layer does not lay out itself, are loaded with the
// layer's Qt part when they are needed (print/print_document.h).

#include "app/application.h"
#include "print/print_document.h"
#include "print_form.h"

int main(int argc, char** argv) {
  // The printers and the window's face are needed only after the fetch:
  // they are asked for meanwhile.
  pel::print::startAhead(print::kWindowFont);
  pel::app::Application app(argc, argv, "print", "print");
  print::PrintForm form1;
  // Every path of the load event ends the process.
  form1.load();
  return 0;
}
