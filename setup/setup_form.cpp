#include "setup_form.h"

#include <cstdlib>

#include "ui/application.h"
#include "install.h"
#include "dialogs/msgbox.h"
#include "ui/screen.h"
#include "os/shell.h"
#include "rules/windowsdir.h"

namespace setup {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;

namespace {

const ui::Font LabelFont{"MS Sans Serif", 9.75, false};
// The window is designed by its inside.
constexpr ui::Twips ClientWidth = 6495;
constexpr ui::Twips ClientHeight = 6690;

// The labels of the window: white, with a single-line border, in the larger font.
void boxed(ui::Label& label) {
  label.setBackColor(ui::color::White);
  label.setBorderStyle(ui::Label::Border::FixedSingle);
  label.setFont(LabelFont);
}

}  // namespace

std::string uninstallCommandLine(const std::string& windowsDir, const std::string& previousDir) {
  return windowsDir + "\\ST4UNST.EXE -n " + '"' + previousDir + "\\ST4UNST.LOG" + '"';
}

SetupForm::SetupForm() {
  m_form.setCaption("Pelmora 1.0 setup");
  m_form.setBorderStyle(ui::BorderStyle::FixedSingle);
  m_form.setMinButton(false);
  m_form.setMaxButton(false);
  m_form.setIcon(":/cdrom.png");
  m_form.setLeft(1890);
  m_form.setTop(330);
  m_form.setClientSize(ClientWidth, ClientHeight);

  m_label1.setCaption(
      "Welcome to the Pelmora 1.0 beta 4 installation program. This program will install Pelmora to your system "
      "to be used properly. Please note that this setup program is not a well written program and therefore you "
      "might need to specify some things twice. Please be sure to specify the same preferences.");
  m_label1.setBounds({120, 120, 6255, 1335});
  boxed(m_label1);
  m_label2.setCaption("Your Windows directory is detected to be the following. Please change if false.");
  m_label2.setBounds({120, 1560, 3735, 615});
  boxed(m_label2);
  m_text1.setBounds({3960, 1560, 2535, 285});
  m_text1.setAccessibleName("Windows directory");
  m_drive1.setBounds({3960, 1920, 2535, 315});
  m_drive1.setAccessibleName("Windows directory drive");
  m_dir1.setBounds({120, 2280, 6255, 1155});
  m_dir1.setAccessibleName("Windows directory folders");
  m_command1.setCaption("&Yes! I'm ready to install this great program!");
  m_command1.setBounds({120, 3480, 3135, 495});
  m_command1.setDefault(true);
  m_command2.setCaption("&No way! I'm not installing THIS program.");
  m_command2.setBounds({3240, 3480, 3135, 495});
  m_command2.setCancel(true);
  // The bar runs past the right edge of the window, as it was drawn.
  m_shape1.setBounds({0, 3960, 6735, 135});
  m_shape1.setBackColor(ui::color::Black);
  m_label4.setCaption(
      "Pelmora will not install properly if another version is already installed. Please remove it. Specify "
      "the directory Pelmora was previously installed to below.");
  m_label4.setBounds({120, 4080, 6255, 855});
  boxed(m_label4);
  m_drive2.setBounds({120, 4920, 2895, 315});
  m_drive2.setAccessibleName("Previous install drive");
  m_text2.setBounds({3120, 4920, 3255, 285});
  m_text2.setAccessibleName("Previous install directory");
  m_dir2.setBounds({120, 5280, 6255, 930});
  m_dir2.setAccessibleName("Previous install folders");
  m_command3.setCaption("I would like to &Uninstall the previous version. (or the current one) Can I do that?");
  m_command3.setBounds({120, 6240, 6255, 375});

  // The labels take no focus, so the window opens with it in Text1.
  int tab = 0;
  for (ui::Control* c : std::initializer_list<ui::Control*>{&m_label1, &m_label2, &m_text1, &m_dir1, &m_drive1,
                                                            &m_drive2, &m_dir2, &m_text2, &m_command1,
                                                            &m_command2, &m_command3, &m_label4}) {
    c->setTabIndex(tab++);
  }

  m_form.onLoad = [this] { load(); };
  m_form.onResize = [this] { resize(); };
  // The close box ends the program: no message, nothing copied.
  m_form.onCloseRequest = [] {
    ui::Application::end();
    return false;
  };
  m_drive1.onChange = [this] { driveChange(m_drive1, m_dir1); };
  m_dir1.onChange = [this] { m_text1.setText(m_dir1.path()); };
  m_drive2.onChange = [this] { driveChange(m_drive2, m_dir2); };
  m_dir2.onChange = [this] { m_text2.setText(m_dir2.path()); };
  m_command1.onClick = [this] { install(*this); };
  m_command2.onClick = [this] { cancel(); };
  m_command3.onClick = [this] { uninstallClick(); };
}

void SetupForm::show() { m_form.show(); }

// Start-up: Text1 gets the Windows directory as the system reports it, up to
// the NUL that ends it in the buffer.
void SetupForm::load() {
  std::string buffer(255, ' ');
  pel::GetWindowsDirectoryA(buffer.data(), 255);
  m_text1.setText(buffer.substr(0, buffer.find('\0')));
}

// When the window system puts a border around the window, the outside grows
// so that the inside keeps its designed size.
void SetupForm::resize() {
  const bool narrow = std::abs(m_form.scaleWidth() - ClientWidth) >= ui::twipsPerPixelX();
  const bool low = std::abs(m_form.scaleHeight() - ClientHeight) >= ui::twipsPerPixelY();
  if (narrow || low) m_form.setClientSize(ClientWidth, ClientHeight);
}

// A drive moves its directory list to the drive's current directory, and the
// directory list puts its path into the text box. A drive that cannot be read
// (no medium) leaves the directory list where it was: the drive list goes
// back to the drive that list is on, and the user is told.
void SetupForm::driveChange(ui::DriveList& drive, ui::DirList& dir) {
  if (m_restoringDrive) return;
  const std::string chosen = drive.drive().substr(0, 2);
  pel::Status moved = dir.setPath(chosen);
  if (moved) return;
  m_restoringDrive = true;
  pel::Status back = drive.setDrive(dir.path());
  m_restoringDrive = false;
  (void)back;  // the directory list's own drive is always one of the machine's
  dialogs::msgBox("Setup cannot read drive " + chosen + " (" + pel::errorMessage(moved.number()) +
             "). Please choose another drive.");
}

void SetupForm::cancel() {
  dialogs::msgBox("You've hurt me! You cancelled Install! Please continue later.");
  ui::Application::end();
}

pel::Status SetupForm::uninstall() {
  dialogs::msgBox(
      "Uninstall will fail if the directory where you want to install Pelmora does not have Pelmora already "
      "installed.");
  const std::string commandLine = uninstallCommandLine(m_text1.text(), m_text2.text());
  return pel::shell::start(commandLine, pel::shell::WindowStyle::MinimizedFocus).status();
}

// Clicked on its own, a failed start is reported (in the install sequence it
// is skipped without a word).
void SetupForm::uninstallClick() {
  pel::Status started = uninstall();
  if (started) return;
  dialogs::msgBox("Setup could not start the uninstaller (" + pel::errorMessage(started.number()) +
             "). It was looked for as: " + uninstallCommandLine(m_text1.text(), m_text2.text()));
}

}  // namespace setup
