#pragma once
// A drop-down list combo box (the classic combo box of style 2): a fixed list
// of entries of which one shows; the user opens the list and picks another.
// Its click event fires when the user picks an entry, and when the program
// sets the list index to another entry.

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace pel::ui {

class ComboBox : public Control {
 public:
  ComboBox(Form& form, std::string name);

  void addItem(std::string text);
  void clear();
  int listCount() const { return static_cast<int>(m_items.size()); }
  std::string list(int index) const;
  // The entry showing, -1 when none.
  int listIndex() const { return m_listIndex; }
  void setListIndex(int index);
  // The text of the entry showing.
  std::string text() const { return list(m_listIndex); }

  std::function<void()> onClick;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  void choose(int index);

  std::vector<std::string> m_items;
  int m_listIndex = -1;
  bool m_filling = false;
};

}  // namespace pel::ui
