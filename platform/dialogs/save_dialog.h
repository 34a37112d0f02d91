#pragma once
// The Save dialog of the common dialog control.
//
//   SaveDialog cd;
//   cd.setFlags(save::OverwritePrompt | save::HideReadOnly | save::PathMustExist);
//   cd.setFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
//   cd.setInitDir("C:\\DOCS");
//   std::string path = cd.showSave();   // "C:\DOCS\letter.txt", "" after Cancel
//
// The dialog is the suite's own (save_form.h): Save in as a drive and folder
// chooser in DOS paths, the folder's files of the chosen type, File name,
// Save as type, Save and Cancel. A typed name is a DOS path relative to the
// folder shown (save_name.h).
// Flags: 2 asks before replacing a file, 4 hides the read-only box (the
// dialog has none), 8 leaves the current directory as it was (otherwise Save
// makes the chosen file's drive and folder current, as the classic dialog
// does), 2048 refuses a name whose folder does not exist (a message, and the
// dialog stays), 4096 refuses a file that does not exist.
// The filter is pairs of description and pattern joined by "|" (patterns of a
// pair separated by ";"); the filter index counts from 1 and after OK is the
// one the user chose. The dialog opens in the initial directory when it is
// set and there, else in the current directory. A name typed without an
// extension is taken as typed: no default extension is added.
//
// Under PELMORA_UI_SCRIPT the dialog is not shown: it takes the next answer of
// the script. A line with a path chooses it (a relative path is taken from
// the initial directory; a file that is there is taken as if the replace
// question was answered Yes); an empty line, or none left, is Cancel. A path
// the flags refuse is passed over for the next line, as a person would type
// again.
// Under PELMORA_UI_LOG every dialog, scripted or not, appends one line:
//   {"kind":"savedialog","program":...,"title":...,"initdir":...,
//    "filter":...,"flags":2054,"answer":"C:\\DOCS\\letter.txt"}
// Without a display connection (and no script) the dialog answers Cancel.

#include <string>

namespace pel::dialogs {

namespace save {
inline constexpr int OverwritePrompt = 2;
inline constexpr int HideReadOnly = 4;
inline constexpr int NoChangeDir = 8;
inline constexpr int PathMustExist = 2048;
inline constexpr int FileMustExist = 4096;
}  // namespace save

class SaveDialog {
 public:
  void setFlags(int flags) { m_flags = flags; }
  int flags() const { return m_flags; }
  // "" shows the classic title, "Save As".
  void setDialogTitle(std::string title) { m_title = std::move(title); }
  const std::string& dialogTitle() const { return m_title; }
  void setFilter(std::string filter) { m_filter = std::move(filter); }
  const std::string& filter() const { return m_filter; }
  void setFilterIndex(int index) { m_filterIndex = index; }
  int filterIndex() const { return m_filterIndex; }
  // A DOS path.
  void setInitDir(std::string dir) { m_initDir = std::move(dir); }
  const std::string& initDir() const { return m_initDir; }
  // The name the dialog offers; after showSave() the full path chosen, or ""
  // after Cancel.
  void setFileName(std::string name) { m_fileName = std::move(name); }
  const std::string& fileName() const { return m_fileName; }

  // Shows the dialog modally and returns the full DOS path chosen, or ""
  // after Cancel.
  std::string showSave();

 private:
  std::string scriptedAnswer();
  std::string shownAnswer();

  int m_flags = 0;
  std::string m_title;
  std::string m_filter;
  int m_filterIndex = 1;
  std::string m_initDir;
  std::string m_fileName;
};

}  // namespace pel::dialogs
