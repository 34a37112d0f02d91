#include "open_form.h"

#include <cstdlib>

#include "ui/application.h"
#include "link.h"
#include "dialogs/msgbox.h"
#include "ui/screen.h"
#include "os/shell.h"

namespace pelpick {

namespace ui = pel::ui;
namespace dialogs = pel::dialogs;

namespace {

// The inside of the window, twips; the controls fill it exactly.
constexpr ui::Twips ClientWidth = 2895;
constexpr ui::Twips ClientHeight = 5595;

// The path Ok sends: the folder, a backslash unless the folder already ends in
// one (a root such as C:\), and the file name, which may be empty.
std::string chosenPath(const std::string& folder, const std::string& fileName) {
  const std::string separator = !folder.empty() && folder.back() == '\\' ? "" : "\\";
  return folder + separator + fileName;
}

}  // namespace

OpenForm::OpenForm() {
  m_form.setCaption("Open");
  m_form.setBorderStyle(ui::BorderStyle::FixedDialog);
  m_form.setMinButton(false);
  m_form.setMaxButton(false);
  // The generic window icon, as the PNG of the same picture as window.ico:
  // Qt reads PNG itself, where an ICO first loads an image plugin.
  m_form.setIcon(":/window.png");
  m_form.setBackColor(ui::color::WindowBackground);
  m_form.setForeColor(ui::color::WindowText);
  m_form.setFont({"MS Sans Serif", 8.25, true});
  // Without a window manager the outside is the inside; with one, resize()
  // grows the outside once the border is known.
  m_form.setBounds({1035, 510, ClientWidth, ClientHeight});

  // A standard command button is drawn in the button face whatever its back
  // colour, so the buttons keep the face colour the classic dialog shows.
  m_command1.setBounds({0, 0, 1455, 615});
  m_command1.setDefault(true);
  m_command2.setBounds({1440, 0, 1455, 615});
  m_command2.setCancel(true);
  m_file1.setBounds({0, 600, 2895, 2175});
  m_dir1.setBounds({0, 2760, 2895, 2505});
  m_dir1.setBackColor(ui::color::White);
  m_dir1.setForeColor(ui::color::Black);
  // Enter anywhere but on Cancel is Ok; Space opens the selected folder.
  m_dir1.setEnterOpensFolder(false);
  m_drive1.setBounds({0, 5280, 2895, 315});
  // The link control lies below the inside, where nobody sees it; it is not
  // shown either, so that Tab never takes the focus into it.
  m_text1.setBounds({0, 5640, 1935, 375});
  m_text1.setVisible(false);

  // Tab goes down the window's working order: the file, its folder, the
  // drive, then Ok and Cancel.
  m_file1.setTabIndex(0);
  m_dir1.setTabIndex(1);
  m_drive1.setTabIndex(2);
  m_command1.setTabIndex(3);
  m_command2.setTabIndex(4);
  m_text1.setTabIndex(5);

  m_form.onResize = [this] { resize(); };
  m_form.onCloseRequest = [this] {
    cancel();
    return false;
  };
  m_drive1.onChange = [this] { driveChange(); };
  m_dir1.onChange = [this] { dirChange(); };
  m_file1.onDblClick = [this] { ok(); };
  m_command1.onClick = [this] { ok(); };
  m_command2.onClick = [this] { cancel(); };

  // Started for a document window (its keys name the folder of its
  // document): the lists begin in that folder rather than in the folder the
  // program began in.
  if (const std::string folder = pel::shell::dialogFolder(); !folder.empty()) startIn(folder);
}

void OpenForm::startIn(const std::string& folder) {
  (void)m_drive1.setDrive(folder);  // on another drive, the lists follow the drive first
  (void)m_dir1.setPath(folder);     // and the file list follows the folder
}

void OpenForm::show() {
  m_form.show();
  m_file1.setFocus();
}

// The dialog is designed by its inside: when a window manager puts a border
// around it, the outside grows so that the inside keeps its size.
void OpenForm::resize() {
  const bool narrow = std::abs(m_form.scaleWidth() - ClientWidth) >= ui::twipsPerPixelX();
  const bool low = std::abs(m_form.scaleHeight() - ClientHeight) >= ui::twipsPerPixelY();
  if (narrow || low) m_form.setClientSize(ClientWidth, ClientHeight);
}

void OpenForm::driveChange() {
  if (pel::Status s = m_dir1.setPath(m_drive1.drive()); !s) {
    // The directory list cannot go there (a drive without a medium): back to
    // drive C, which is itself a drive change and moves the lists there.
    (void)m_drive1.setDrive("c:");
  }
}

void OpenForm::dirChange() { (void)m_file1.setFileName(m_dir1.path()); }

// Open a file, with no nudge: a path that the command box already holds is
// not opened a second time.
void OpenForm::ok() {
  const std::string path = chosenPath(m_dir1.path(), m_file1.fileName());
  pel::Status s = pel::link::openFile(m_text1, path);
  if (!s && s.number() == pel::err::NoForeignApplication) startEditor(path);
  // After the poke, after starting the editor, and on any other failure (no
  // answer in time, a refused poke) alike: the program ends. Only a start of
  // the editor that failed has said anything.
  ui::Application::end();
}

// No editor answered: start one with the path as its whole command line,
// unquoted, as the editor takes it.
void OpenForm::startEditor(const std::string& path) {
  pel::Result<int> started = pel::shell::start("pelhost " + path, pel::shell::WindowStyle::NormalFocus);
  if (!started) {
    dialogs::msgBox("The editor could not be started to open " + path + ".\r\n\r\npelhost.exe: " +
                   pel::errorMessage(started.number()) + ".",
               dialogs::Buttons::Ok | dialogs::Icon::Exclamation, "pelpick");
  }
}

void OpenForm::cancel() { ui::Application::end(); }

}  // namespace pelpick
