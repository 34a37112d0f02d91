// pelpick, the Open command: one window to pick a file, which the running
// editor then opens (or a new editor, when none runs).

#include "dialogs/application.h"
#include "os/shell.h"
#include "ui/folder_reading.h"
#include "ui/fonts_ahead.h"
#include "open_form.h"

int main(int argc, char** argv) {
  // The window is shown at once: its fonts, and the folder its
  // lists begin in, are read while the display opens.
  pel::ui::readFontsAhead();
  pel::ui::readFolderAhead(pel::shell::dialogFolder());
  pel::dialogs::Application app(argc, argv, "pelpick", "pelpick");
  pelpick::OpenForm form;
  form.show();
  return app.run();
}
