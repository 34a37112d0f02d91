#pragma once
// Form1 of setup: the install half above a black bar (the Windows directory in
// Text1, picked with Drive1 and Dir1; Command1 installs, Command2 cancels) and
// the uninstall half below it (the previous install directory in Text2, picked
// with Drive2 and Dir2; Command3 starts the uninstaller).
//
// Events: load (start-up), Drive1/Drive2 change, Dir1/Dir2 change, the clicks
// of the three buttons, and the close request (the process ends, nothing is
// copied). The install sequence itself is in install.h.

#include <string>

#include "ui/command_button.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/form.h"
#include "ui/label.h"
#include "rules/result.h"
#include "ui/shape.h"
#include "ui/textbox.h"

namespace setup {

class SetupForm {
 public:
  SetupForm();

  // Loads the form (start-up runs) and shows the window.
  void show();

  // Cancel: the message, then the process ends.
  void cancel();
  // The uninstall action: the message, then the start of the uninstaller,
  // not waited for. Gives the start's result; the caller decides whether a
  // failure is worth a word.
  pel::Status uninstall();

  pel::ui::Form& form() { return m_form; }
  pel::ui::Label& label1() { return m_label1; }
  pel::ui::Label& label2() { return m_label2; }
  pel::ui::TextBox& text1() { return m_text1; }
  pel::ui::DriveList& drive1() { return m_drive1; }
  pel::ui::DirList& dir1() { return m_dir1; }
  pel::ui::CommandButton& command1() { return m_command1; }
  pel::ui::CommandButton& command2() { return m_command2; }
  pel::ui::Shape& shape1() { return m_shape1; }
  pel::ui::Label& label4() { return m_label4; }
  pel::ui::DriveList& drive2() { return m_drive2; }
  pel::ui::TextBox& text2() { return m_text2; }
  pel::ui::DirList& dir2() { return m_dir2; }
  pel::ui::CommandButton& command3() { return m_command3; }

 private:
  void load();
  void resize();
  void driveChange(pel::ui::DriveList& drive, pel::ui::DirList& dir);
  void uninstallClick();

  pel::ui::Form m_form{"Form1"};
  pel::ui::Label m_label1{m_form, "Label1"};
  pel::ui::Label m_label2{m_form, "Label2"};
  pel::ui::TextBox m_text1{m_form, "Text1", "c:\\windows"};
  pel::ui::DriveList m_drive1{m_form, "Drive1"};
  pel::ui::DirList m_dir1{m_form, "Dir1"};
  pel::ui::CommandButton m_command1{m_form, "Command1"};
  pel::ui::CommandButton m_command2{m_form, "Command2"};
  pel::ui::Shape m_shape1{m_form, "Shape1"};
  pel::ui::Label m_label4{m_form, "Label4"};
  pel::ui::DriveList m_drive2{m_form, "Drive2"};
  pel::ui::TextBox m_text2{m_form, "Text2", "c:\\Program Files\\Pelmora"};
  pel::ui::DirList m_dir2{m_form, "Dir2"};
  pel::ui::CommandButton m_command3{m_form, "Command3"};
  // Set while a drive list is put back after a drive that could not be
  // read, so that going back does not move its directory list.
  bool m_restoringDrive = false;
};

// The uninstaller's command line: the Windows directory's ST4UNST.EXE with
// the option -n and, in double quotes, the log in the previous install
// directory. Plain joining: a trailing backslash gives a doubled one.
std::string uninstallCommandLine(const std::string& windowsDir, const std::string& previousDir);

}  // namespace setup
