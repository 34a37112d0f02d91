// save: writes the document of the editor's most recent window back to that
// window's file, or hands an untitled one to pelstore, and ends. It shows no
// window and never connects to the display on its usual path.

#include "app/application.h"
#include "save_form.h"

int main(int argc, char** argv) {
  pel::app::Application app(argc, argv, "save", "save");
  save::SaveForm form1;
  form1.load();
  // Not reached: the load event ends the program on every path.
  return app.run();
}
