// pelstore, "Store Under": asks for a file name, fetches the text of the
// editor's most recent window over the command link and writes it there.
// It shows no window of its own, only the Save dialog and, after a failure,
// one message box. Its command line is not read.

#include "dialogs/application.h"
#include "os/shell.h"
#include "ui/folder_reading.h"
#include "ui/fonts_ahead.h"
#include "store_form.h"

int main(int argc, char** argv) {
  // The Save dialog is shown at once: its fonts, and the folder its
  // lists begin in, are read while the display opens.
  pel::ui::readFontsAhead();
  pel::ui::readFolderAhead(pel::shell::dialogFolder());
  pel::dialogs::Application app(argc, argv, "pelstore", "pelstore");
  pelstore::StoreForm form1;
  // Every path of the load event ends the process.
  form1.start();
  return 0;
}
