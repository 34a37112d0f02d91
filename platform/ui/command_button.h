#pragma once
// A command button: a caption whose "&" marks its access key (Alt and the
// letter click it), its click event, and the form's default and cancel roles.
//
// Enter anywhere on the form clicks the form's default button, unless the
// focus is on another command button (which takes the Enter itself) or on a
// control that uses Enter of its own (the directory list). A multi-line text
// box gives its Enter to the default button too, as on the classic desktop.
// Escape anywhere on the form clicks its cancel button. Both work on any
// form's window, not only in dialogs; a hidden or disabled button does not
// take them.

#include <functional>
#include <string>

#include "ui/control.h"

namespace pel::ui {

class CommandButton : public Control {
 public:
  CommandButton(Form& form, std::string name, std::string caption = {});
  ~CommandButton() override;

  const std::string& caption() const { return m_caption; }
  void setCaption(std::string caption);

  // At most one default and one cancel button a form: making a button the
  // default takes the role from the one that had it.
  void setDefault(bool on);
  bool isDefault() const { return m_default; }
  void setCancel(bool on);
  bool isCancel() const { return m_cancel; }

  void setEnabled(bool on);
  bool enabled() const { return m_enabled; }

  // Clicks the button as the user would (the classic Value = True): its
  // click event runs, also when the form has no window.
  void click();

  std::function<void()> onClick;

 protected:
  QWidget* createWidget(QWidget* parent) override;
  void syncWidget() override;

 private:
  std::string m_caption;
  bool m_default = false;
  bool m_cancel = false;
  bool m_enabled = true;
};

}  // namespace pel::ui
