/*
 * Keeps the machine's drives as two parallel vectors, letters and display texts, and remembers the
 * current drive by its letter, so that its index is looked up afresh and survives a refresh() that
 * reorders the entries. A user's pick and setDrive() both end in choose(), which stores the
 * letter, moves the combo box and fires the change event. m_filling is set while the code itself
 * changes the box, so that the box's signal is not taken for a pick.
 */
#include "ui/drive_list.h"

#include <QComboBox>
#include <algorithm>

#include "ui/list_pictures.h"
#include "os/machine.h"
#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The label is asked for only when the drive is ready: 'C' labelled SYSTEM gives "c: [SYSTEM]", an
// unready or unlabelled one "c:".
std::string entryOf(char letter) {
  std::string text{lower(letter), ':'};
  if (machine::driveReady(letter)) {
    std::string label = machine::driveLabel(letter);
    if (!label.empty()) text += " [" + label + "]";
  }
  return text;
}

// A: and B: were the floppy drives; the rest show as hard disks.
QIcon iconOf(char letter) {
  return pictures::drive(letter == 'A' || letter == 'B' ? pictures::Drive::Floppy : pictures::Drive::HardDisk);
}

}  // namespace

DriveList::DriveList(Form& form, std::string name) : Control(form, std::move(name)) {
  setAccessibleName("Drive");
  m_drive = machine::current().drive;
  refresh();
}

void DriveList::refresh() {
  m_letters = machine::drives();
  m_entries.clear();
  for (char d : m_letters) m_entries.push_back(entryOf(d));
  if (std::find(m_letters.begin(), m_letters.end(), m_drive) == m_letters.end()) {
    // The drive went away: the list goes back to the process's drive.
    m_drive = machine::current().drive;
  }
  // Without a widget the vectors alone are brought up to date; syncWidget() shows them later.
  if (widget()) fillWidget();
}

std::string DriveList::drive() const {
  int i = listIndex();
  // A current drive that is not among the entries still has a text, the bare letter and colon.
  return i >= 0 ? m_entries[static_cast<std::size_t>(i)] : std::string{lower(m_drive), ':'};
}

std::string DriveList::list(int index) const {
  if (index < 0 || index >= listCount()) return {};
  return m_entries[static_cast<std::size_t>(index)];
}

int DriveList::listIndex() const {
  auto it = std::find(m_letters.begin(), m_letters.end(), m_drive);
  return it == m_letters.end() ? -1 : static_cast<int>(it - m_letters.begin());
}

Status DriveList::setDrive(std::string_view text) {
  char letter = text.empty() ? '\0' : upper(text.front());
  auto known = [&] { return std::find(m_letters.begin(), m_letters.end(), letter) != m_letters.end(); };
  if (letter >= 'A' && letter <= 'Z' && !known()) refresh();  // a drive added since
  if (letter < 'A' || letter > 'Z' || !known()) {
    return Error{err::DeviceUnavailable, "no drive " + std::string(text)};
  }
  choose(letter);
  return {};
}

void DriveList::choose(char letter) {
  // Choosing the current drive again ends here, so it fires nothing.
  if (letter == m_drive) return;
  m_drive = letter;
  if (auto* box = static_cast<QComboBox*>(widget())) {
    m_filling = true;
    box->setCurrentIndex(listIndex());
    m_filling = false;
  }
  if (onChange) onChange();
}

QWidget* DriveList::createWidget(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(false);
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int index) {
    if (m_filling || index < 0 || index >= listCount()) return;
    choose(m_letters[static_cast<std::size_t>(index)]);
  });
  return box;
}

void DriveList::fillWidget() {
  auto* box = static_cast<QComboBox*>(widget());
  // Qt makes the first item added to an empty box the current one. Without the flag that signal
  // would reach choose() and switch the list to its first drive.
  m_filling = true;
  box->clear();
  for (std::size_t i = 0; i < m_letters.size(); ++i) box->addItem(iconOf(m_letters[i]), qt::str(m_entries[i]));
  box->setCurrentIndex(listIndex());
  m_filling = false;
}

void DriveList::syncWidget() { fillWidget(); }

}  // namespace pel::ui
