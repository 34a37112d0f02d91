#pragma once
// The Open window, Form1: a file list over a directory list over a drive
// list, Ok and Cancel above them. Ok hands the chosen path to the running
// editor over the command link, or starts the editor with it when none
// answers; every way out ends the process. The lists begin in the process's
// current directory, or in the dialog folder it was given (os/shell.h).

#include <string>

#include "ui/command_button.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/file_list.h"
#include "ui/form.h"
#include "ui/textbox.h"

namespace pelpick {

class OpenForm {
 public:
  OpenForm();

  // Shows the window with the focus in the file list.
  void show();

 private:
  void startIn(const std::string& folder);
  void resize();
  void driveChange();
  void dirChange();
  void ok();
  void startEditor(const std::string& path);
  void cancel();

  pel::ui::Form m_form{"Form1"};
  pel::ui::FileList m_file1{m_form, "File1"};
  pel::ui::DirList m_dir1{m_form, "Dir1"};
  pel::ui::DriveList m_drive1{m_form, "Drive1"};
  pel::ui::CommandButton m_command1{m_form, "Command1", "&Ok"};
  pel::ui::CommandButton m_command2{m_form, "Command2", "&Cancel"};
  pel::ui::TextBox m_text1{m_form, "Text1", "Text1"};
};

}  // namespace pelpick
