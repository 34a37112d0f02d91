#pragma once
// A label: a caption the program sets, word-wrapped and aligned left, with an
// optional single-line border and its back colour. It never takes the focus.
//
// A caption set inside a long-running handler shows at once: setting it
// repaints a shown label without waiting for the event loop, and refresh()
// repaints it on demand (the classic Refresh method).

#include <string>

#include "ui/control.h"

namespace pel::ui {

class Label : public Control {
 public:
  enum class Border : int { None = 0, FixedSingle = 1 };

  Label(Form& form, std::string name, std::string caption = {});

  const std::string& caption() const { return m_caption; }
  void setCaption(std::string caption);
  void setBorderStyle(Border border);
  Border borderStyle() const { return m_border; }
  // Whether the caption wraps at the label's width (it does unless told).
  void setWordWrap(bool on);

  // Paints the label now, also while the program keeps the event loop waiting.
  void refresh();

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  std::string m_caption;
  Border m_border = Border::None;
  bool m_wordWrap = true;
};

}  // namespace pel::ui
