#pragma once
// The Save dialog as it is shown: a form of the layer's own controls in the
// look of the suite's common dialog, with every path in DOS form.
//
//   Save in:   [c: [LABEL]        v]
//   c:\My Documents
//   +- folders ------+ +- files of the chosen type -+
//   | c:\            | | letter.txt                 |
//   |  My Documents  | | notes.txt                  |
//   |    Reports     | |                            |
//   +----------------+ +----------------------------+
//   File name:     [                      ]  [ Save  ]
//   Save as type:  [Text Files (*.txt)   v]  [Cancel ]
//
// The focus starts in File name; Tab goes File name, Save as type, Save,
// Cancel, the drive (Save in), the folders, the files and round again; Alt
// and the underlined letter reach Save in, File name, Save as type and Save.
// Enter is Save (on Cancel it is Cancel, in the folders it opens the folder
// selected), Escape and the close box are Cancel. A click on a file puts its
// name into File name; a double-click saves it. Names show as the disk
// spells them (a"b.txt, not its DOS carrier), and a name typed so is the
// listed file's. Save checks the name
// (save_name.h): a folder is opened, a pattern lists its files, a refusal is
// told in a box and the dialog stays, an existing file is asked about under
// flag 2 (No: the dialog stays), and otherwise the dialog ends with the path.

#include <string>
#include <vector>

#include "ui/combo_box.h"
#include "ui/command_button.h"
#include "ui/dir_list.h"
#include "ui/drive_list.h"
#include "ui/file_list.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/textbox.h"

namespace pel::dialogs {

class SaveDialog;

class SaveForm {
 public:
  explicit SaveForm(const SaveDialog& settings);

  // Shows the dialog and waits: the full DOS path chosen, "" after Cancel.
  std::string run();
  // The filter index (from 1) of the type showing.
  int filterIndex() const { return m_type.listIndex() + 1; }

  // For tests: the form and its controls.
  ui::Form& form() { return m_form; }
  ui::TextBox& fileName() { return m_name; }
  ui::ComboBox& type() { return m_type; }
  ui::DriveList& drive() { return m_drive; }
  ui::DirList& folders() { return m_dirs; }
  ui::FileList& files() { return m_files; }

 private:
  void layOut();
  void startIn(const SaveDialog& settings);
  void resize();
  void driveChange();
  void dirChange();
  void typeChange();
  std::string listedName(const std::string& typed) const;
  void save();
  void cancel();
  // Moves the lists to a folder (its drive too), firing none of their events
  // back at each other.
  void goTo(const std::string& folder);
  void tell(const std::string& message);
  // The dialog active again after a box, the focus on `control`.
  void backTo(ui::Control& control);
  void retype();

  int m_flags = 0;
  std::string m_title;
  std::vector<std::string> m_patterns;
  std::string m_answer;
  bool m_moving = false;

  ui::Form m_form{"SaveDialog"};
  ui::Label m_inLabel{m_form, "lblSaveIn", "Save &in:"};
  ui::DriveList m_drive{m_form, "Drive1"};
  ui::Label m_folder{m_form, "lblFolder"};
  ui::DirList m_dirs{m_form, "Dir1"};
  ui::FileList m_files{m_form, "File1"};
  ui::Label m_nameLabel{m_form, "lblFileName", "File &name:"};
  ui::TextBox m_name{m_form, "Text1"};
  ui::Label m_typeLabel{m_form, "lblType", "Save as &type:"};
  ui::ComboBox m_type{m_form, "Combo1"};
  ui::CommandButton m_save{m_form, "cmdSave", "&Save"};
  ui::CommandButton m_cancel{m_form, "cmdCancel", "Cancel"};
};

}  // namespace pel::dialogs
