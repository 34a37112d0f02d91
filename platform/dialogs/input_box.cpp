/*
 * Gets one line of text from the user or from a script and logs the exchange. inputBox picks the
 * source: the script first, then a modal InputForm if a QApplication exists, else an empty answer.
 * All three paths meet at the log call, so the logged answer is the one returned.
 */
#include "dialogs/input_box.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "os/uiscript.h"
#include "ui/application.h"
#include "ui/command_button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/screen.h"
#include "ui/textbox.h"

namespace pel::dialogs {
namespace {

using ui::BorderStyle;
using ui::CommandButton;
using ui::Form;
using ui::Label;
using ui::screenHeight;
using ui::screenWidth;
using ui::TextBox;
using ui::Twips;

// The inside of the box, twips.
constexpr Twips ClientWidth = 5400;
// The text box ends at 1050 + 315 = 1365, which leaves 135 twips below it.
constexpr Twips ClientHeight = 1500;

class InputForm {
 public:
  InputForm(const std::string& prompt, const std::string& title, const std::string& text) {
    m_form.setCaption(title);
    m_form.setBorderStyle(BorderStyle::FixedDialog);
    m_form.setMinButton(false);
    m_form.setMaxButton(false);
    // On a screen 15360 twips wide the left edge is (15360 - 5400) / 2 = 4980; a screen smaller
    // than the box gives 0, not a negative position.
    m_form.setBounds({std::max(0, (screenWidth() - ClientWidth) / 2), std::max(0, (screenHeight() - ClientHeight) / 2),
                      ClientWidth, ClientHeight});
    m_prompt.setCaption(prompt);
    m_prompt.setBounds({120, 120, 3840, 720});
    m_ok.setBounds({4080, 120, 1200, 375});
    m_ok.setDefault(true);
    m_cancel.setBounds({4080, 555, 1200, 375});
    m_cancel.setCancel(true);
    m_text.setBounds({120, 1050, 5160, 315});
    m_text.setText(text);
    m_text.setTabIndex(0);
    m_ok.setTabIndex(1);
    m_cancel.setTabIndex(2);

    // Only OK stores the text, so any other way out leaves m_answer empty.
    m_ok.onClick = [this] {
      m_answer = m_text.text();
      m_form.hide();
    };
    m_cancel.onClick = [this] { m_form.hide(); };
    m_form.onCloseRequest = [] { return false; };
  }

  std::string run() {
    m_form.window();
    // The cast gives null for any widget but a QLineEdit, and the selection is then skipped.
    if (auto* line = qobject_cast<QLineEdit*>(m_text.widget())) line->selectAll();
    m_text.setFocus();
    m_form.showModal();
    return m_answer;
  }

 private:
  // Declared before the controls, which take it in their constructors, and so destroyed after
  // them.
  Form m_form{"InputBox"};
  Label m_prompt{m_form, "lblPrompt"};
  CommandButton m_ok{m_form, "cmdOK", "OK"};
  CommandButton m_cancel{m_form, "cmdCancel", "Cancel"};
  TextBox m_text{m_form, "Text1"};
  std::string m_answer;
};

}  // namespace

std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  std::string answer;
  if (uiscript::scripted()) {
    answer = uiscript::takeAnswer().value_or(std::string());
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // The form is a temporary, gone before the log line is written.
    answer = InputForm(prompt, title, defaultText).run();
  }
  using ui::Application;
  uiscript::log({{"kind", std::string("inputbox")},
                 {"program", Application::exists() ? Application::instance().program() : std::string()},
                 {"title", title},
                 {"prompt", prompt},
                 {"default", defaultText},
                 {"answer", answer}});
  return answer;
}

}  // namespace pel::dialogs
