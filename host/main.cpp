// Pelhost, the editor host: a splash, then one window per document, and the
// command link through which the other Pelmora programs drive it.

#include "dialogs/application.h"
#include "command_form.h"
#include "editor.h"
#include "journal_keeper.h"

int main(int argc, char** argv) {
  pel::dialogs::Application app(argc, argv, "pelhost", "Pelhost");
  pelhost::Editor editor(app.commandLine());
  pelhost::CommandForm commandForm(editor);
  pelhost::JournalKeeper journal(editor);
  commandForm.start();
  return app.run();
}
