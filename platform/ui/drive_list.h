#pragma once
// A drive list: a drop-down of the machine's drives, "a:" for a drive without
// a label and "c: [LABEL]" for one with a label (a drive without a medium
// shows no label), lower-case letter and colon as the classic list shows them.
//
// It starts on the process's current drive. drive() is the text of the
// current entry; setDrive() takes the drive from the first letter of its text
// ("d:", "D:\DOCS", "c: [SYSTEM]"), and a letter that is no drive of the
// machine gives error 68 (Device unavailable). A drive without a medium can be
// chosen: the directory list raises 68 when it is pointed there.
// The change event fires whenever the drive changes, by the user or by the
// program, and only then.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "rules/result.h"

namespace pel::ui {

class DriveList : public Control {
 public:
  DriveList(Form& form, std::string name);

  std::string drive() const;
  Status setDrive(std::string_view text);

  // The entries, from 0, and the index of the current one.
  int listCount() const { return static_cast<int>(m_letters.size()); }
  std::string list(int index) const;
  int listIndex() const;

  // Reads the machine's drives and labels again.
  void refresh();

  std::function<void()> onChange;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  void choose(char letter);
  void fillWidget();

  std::vector<char> m_letters;
  std::vector<std::string> m_entries;
  char m_drive = 'C';
  bool m_filling = false;
};

}  // namespace pel::ui
