#include "dialogs/save_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdlib>

#include "os/codepage.h"
#include "os/machine.h"
#include "dialogs/msgbox.h"
#include "dialogs/save_dialog.h"
#include "dialogs/save_name.h"
#include "ui/screen.h"

namespace pel::dialogs {

// The kit this dialog is built from.
using ui::BorderStyle;
using ui::Control;
using ui::Label;
using ui::listFolder;
using ui::screenHeight;
using ui::screenWidth;
using ui::Twips;
using ui::twipsPerPixelX;
using ui::twipsPerPixelY;

namespace {

// The inside of the dialog, twips.
constexpr Twips ClientWidth = 6780;
constexpr Twips ClientHeight = 4080;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A folder as the dialog shows it: the drive letter in lower case, the names
// as the disk spells them, "c:\My Documents".
std::string shownFolder(std::string path) {
  if (!path.empty()) path[0] = lower(path[0]);
  return codepage::shownOnDisk(path);
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The pairs of a filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*".
std::vector<std::pair<std::string, std::string>> filterPairs(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= filter.size()) {
    std::size_t end = filter.find('|', pos);
    if (end == std::string::npos) end = filter.size();
    parts.push_back(filter.substr(pos, end - pos));
    pos = end + 1;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(trimmed(parts[i]), trimmed(parts[i + 1]));
  return out;
}

void setBuddy(Label& label, Control& control) {
  if (auto* l = qobject_cast<QLabel*>(label.widget())) l->setBuddy(control.widget());
}

}  // namespace

SaveForm::SaveForm(const SaveDialog& settings) : m_flags(settings.flags()) {
  m_title = settings.dialogTitle().empty() ? std::string("Save As") : settings.dialogTitle();
  m_form.setCaption(m_title);
  m_form.setBorderStyle(BorderStyle::FixedDialog);
  m_form.setMinButton(false);
  m_form.setMaxButton(false);
  layOut();

  for (const auto& [description, pattern] : filterPairs(settings.filter())) {
    m_type.addItem(description);
    m_patterns.push_back(pattern.empty() ? std::string("*.*") : pattern);
  }
  if (m_type.listCount() > 0) {
    const int index = settings.filterIndex();
    m_type.setListIndex(index >= 1 && index <= m_type.listCount() ? index - 1 : 0);
    m_files.setPattern(m_patterns[static_cast<std::size_t>(m_type.listIndex())]);
  }
  startIn(settings);
  m_name.setText(settings.fileName());

  m_form.onResize = [this] { resize(); };
  m_form.onCloseRequest = [this] {
    cancel();
    return false;
  };
  m_drive.onChange = [this] { driveChange(); };
  m_dirs.onChange = [this] { dirChange(); };
  // The name as the list shows it, as the disk spells it (save() finds the
  // file it stands for again).
  m_files.onClick = [this] { m_name.setText(codepage::shownOnDisk(m_files.fileName())); };
  m_files.onDblClick = [this] {
    m_name.setText(codepage::shownOnDisk(m_files.fileName()));
    save();
  };
  m_type.onClick = [this] { typeChange(); };
  m_save.onClick = [this] { save(); };
  m_cancel.onClick = [this] { cancel(); };
}

void SaveForm::layOut() {
  // Centred on the screen, as the system's dialogs open.
  const Twips left = std::max(0, (screenWidth() - ClientWidth) / 2);
  const Twips top = std::max(0, (screenHeight() - ClientHeight) / 2);
  m_form.setBounds({left, top, ClientWidth, ClientHeight});

  m_inLabel.setBounds({120, 165, 900, 255});
  m_inLabel.setWordWrap(false);
  m_drive.setBounds({1080, 120, 2880, 315});
  m_folder.setBounds({120, 540, 6540, 255});
  m_folder.setWordWrap(false);
  m_dirs.setBounds({120, 840, 3000, 2220});
  m_files.setBounds({3240, 840, 3420, 2220});
  m_nameLabel.setBounds({120, 3225, 1260, 255});
  m_nameLabel.setWordWrap(false);
  m_name.setBounds({1440, 3180, 3780, 315});
  m_typeLabel.setBounds({120, 3645, 1260, 255});
  m_typeLabel.setWordWrap(false);
  m_type.setBounds({1440, 3600, 3780, 315});
  m_save.setBounds({5340, 3165, 1320, 345});
  m_save.setDefault(true);
  m_cancel.setBounds({5340, 3585, 1320, 345});
  m_cancel.setCancel(true);

  // Tab goes from the name down the dialog's working order, then round by
  // Save in and the lists.
  m_name.setTabIndex(0);
  m_type.setTabIndex(1);
  m_save.setTabIndex(2);
  m_cancel.setTabIndex(3);
  m_drive.setTabIndex(4);
  m_dirs.setTabIndex(5);
  m_files.setTabIndex(6);
}

void SaveForm::startIn(const SaveDialog& settings) {
  // The initial directory when it is a folder there, else the current one.
  std::string start = machine::curDir();
  if (!settings.initDir().empty()) {
    const dospath::CurrentDirs& here = machine::current();
    if (Result<dospath::FullPath> folder = listFolder(settings.initDir(), here.dirOf(here.drive))) start = folder->text();
  }
  goTo(start);
}

void SaveForm::goTo(const std::string& folder) {
  m_moving = true;
  if (m_dirs.setPath(folder)) {
    (void)m_drive.setDrive(m_dirs.path());
    (void)m_files.setPath(m_dirs.path());
  }
  m_folder.setCaption(shownFolder(m_dirs.path()));
  m_moving = false;
}

std::string SaveForm::run() {
  m_form.window();  // the controls' widgets, for the labels' access keys
  setBuddy(m_inLabel, m_drive);
  setBuddy(m_nameLabel, m_name);
  setBuddy(m_typeLabel, m_type);
  m_name.setFocus();
  m_form.showModal();
  return m_answer;
}

// The dialog is designed by its inside: under a window manager the outside
// grows by the border, so that the inside keeps its size.
void SaveForm::resize() {
  const bool narrow = std::abs(m_form.scaleWidth() - ClientWidth) >= twipsPerPixelX();
  const bool low = std::abs(m_form.scaleHeight() - ClientHeight) >= twipsPerPixelY();
  if (narrow || low) m_form.setClientSize(ClientWidth, ClientHeight);
}

void SaveForm::driveChange() {
  if (m_moving) return;
  if (Status s = m_dirs.setPath(m_drive.drive()); !s) {
    const std::string drive = m_drive.drive().substr(0, 2);
    // Back to the drive the folders are on; the folders stay where they were.
    m_moving = true;
    (void)m_drive.setDrive(m_dirs.path());
    m_moving = false;
    tell(drive + "\\ is not accessible.\n\nThe device is not ready.");
    backTo(m_drive);
  }
}

void SaveForm::dirChange() {
  if (m_moving) return;
  (void)m_files.setPath(m_dirs.path());
  m_folder.setCaption(shownFolder(m_dirs.path()));
}

void SaveForm::typeChange() {
  const int index = m_type.listIndex();
  if (index >= 0) m_files.setPattern(m_patterns[static_cast<std::size_t>(index)]);
}

// A name typed as a file of the list shows it ("a"b.txt", which no DOS name
// can hold) is that file's DOS name; any other text is taken as typed.
std::string SaveForm::listedName(const std::string& typed) const {
  for (int i = 0; i < m_files.listCount(); ++i) {
    const std::string name = m_files.list(i);
    if (name != typed && codepage::shownOnDisk(name) == typed) return name;
  }
  return typed;
}

void SaveForm::save() {
  const std::string typed = listedName(trimmed(m_name.text()));
  if (typed.empty()) {
    retype();
    return;
  }
  Result<dospath::FullPath> here = machine::resolve(m_dirs.path());
  if (!here) return;
  const SaveName checked = checkSaveName(typed, *here, m_flags);
  switch (checked.kind) {
    case SaveName::Kind::Folder:
      goTo(checked.path);
      m_name.setText("");
      retype();
      return;
    case SaveName::Kind::Pattern:
      goTo(checked.path);
      m_files.setPattern(checked.pattern);
      retype();
      return;
    case SaveName::Kind::Refused:
      tell(checked.message);
      retype();
      return;
    case SaveName::Kind::Ask: {
      // Escape and the close box are No here, as in every dialog but setup's
      // remove question: the dialog stays and nothing is replaced.
      pel::app::Box replace = pel::app::boxOf(checked.message, Buttons::YesNo | Icon::Exclamation, m_title);
      replace.escape = Answer::No;
      if (showBox(replace) != Answer::Yes) {
        retype();
        return;
      }
      break;
    }
    case SaveName::Kind::Chosen: break;
  }
  m_answer = checked.path;
  m_form.hide();
}

void SaveForm::cancel() {
  m_answer.clear();
  m_form.hide();
}

void SaveForm::tell(const std::string& message) {
  (void)showBox(pel::app::boxOf(message, Buttons::Ok | Icon::Exclamation, m_title));
}

// The focus back in File name with its text selected, to be typed over.
void SaveForm::backTo(Control& control) {
  if (m_form.hasWindow()) m_form.window()->activateWindow();
  control.setFocus();
}

void SaveForm::retype() {
  backTo(m_name);
  if (auto* edit = qobject_cast<QLineEdit*>(m_name.widget())) edit->selectAll();
}

}  // namespace pel::dialogs
