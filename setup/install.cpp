#include "install.h"

#include <string>

#include "ui/application.h"
#include "os/files.h"
#include "os/kept_folder.h"
#include "os/machine.h"
#include "dialogs/msgbox.h"
#include "clean_out.h"
#include "setup_form.h"
#include "os/shell.h"

namespace setup {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;
namespace files = pel::files;

namespace {

// A step of the sequence: its result is looked at and let go, so that a step
// that fails is skipped and the next one runs.
void step(const pel::Status& result) { (void)result; }

// The sequence keeps the event loop waiting until it ends, so the label is
// painted at once: the user sees how far the copying has got.
void progress(ui::Label& label, std::string caption) {
  label.setCaption(std::move(caption));
  label.refresh();
}

}  // namespace

void install(SetupForm& form) {
  // The directory the copies are taken from.
  const std::string saved = pel::machine::curDir();
  // Text1 cannot change from here on: it is hidden before the copies, and
  // the boxes before that are modal.
  const std::string w = form.text1().text();

  // The old entries go before the remove question is asked; a document the
  // user keeps there stays.
  step(cleanOutStartMenuFolder(w));
  if (dialogs::msgBox("This program will not install well if other versions are already installed. Do you want to "
                 "click the remove button now?",
                 dialogs::Buttons::YesNo, "Warning") == dialogs::Answer::Yes) {
    step(form.uninstall());
  }
  // Opened for output and closed again: an empty file, an old one truncated.
  // A medium the suite leaves as it is (one this user may not write, or the
  // installed one below /usr) gets no file: FirstTime.ini is then made in the
  // Start-menu folder, where store under and open look for it, once that
  // folder is there.
  const bool keepMedium = pel::machine::keptAsIs(saved);
  const std::string firstTime = keepMedium ? w + "\\startm~1\\Pelmora\\FirstTime.ini" : "FirstTime.ini";
  if (!keepMedium) step(files::openOutput(firstTime).status());

  for (ui::Control* c : std::initializer_list<ui::Control*>{&form.label2(), &form.dir1(), &form.dir2(),
                                                            &form.drive1(), &form.drive2(), &form.text1(),
                                                            &form.text2(), &form.command1()}) {
    c->setVisible(false);
  }
  form.command2().setCaption("&Cancel");
  progress(form.label1(), "copying shortcut files...");
  step(files::mkDir(w + "\\startm~1\\Pelmora"));
  if (keepMedium) step(files::openOutput(firstTime).status());
  int number = 1;
  step(pel::machine::chDir(saved));
  auto nextFile = [&] {
    progress(form.label1(), "copying file " + std::to_string(number));
    ++number;
  };

  step(files::copy("save.exe", w + "\\startm~1\\Pelmora\\save.exe"));
  step(files::copy("storeu~1.exe", w + "\\startm~1\\pelmora\\store under.exe"));
  step(files::copy(firstTime, w + "\\startm~1\\Pelmora\\start.ini"));
  nextFile();
  step(files::copy("open.exe", w + "\\startm~1\\pelmora\\open.exe"));
  nextFile();
  step(files::copy("print.exe", w + "\\startm~1\\pelmora\\print.exe"));
  nextFile();
  step(files::copy("blankp~1.exe", w + "\\startm~1\\pelmora\\blank page.exe"));
  nextFile();
  form.label1().setVisible(false);

  dialogs::msgBox(
      "Thne preliminary files are now copied. Setup will now start the main procedure. You'll need to restart "
      "Windows to use this program.");
  step(pel::shell::start("setup2.exe", pel::shell::WindowStyle::NormalFocus).status());
  ui::Application::end();
}

}  // namespace setup
