#include "print_form.h"

#include "app/application.h"
#include "link.h"
#include "print/print_document.h"
#include "dialogs/msgbox.h"

namespace print {

namespace dialogs = pel::dialogs;
namespace link = pel::link;

// The font of the document window's text box.
const pel::ui::Font kWindowFont{"Courier New", 9.75, false};

void PrintForm::load() {
  if (pel::Status s = link::fetchText(m_text1); !s) return fail(link::fetchFailureMessage(s.number()), dialogs::Icon::None);
  const std::string text = m_text1.text();
  if (pel::Status s = link::fetchName(m_text1); !s) return fail(link::fetchFailureMessage(s.number()), dialogs::Icon::None);
  const std::string caption = m_text1.text();

  const pel::print::Printed printed = pel::print::printDocument({text, caption, kWindowFont}, askBeforeBigJob);
  switch (printed.outcome) {
    case pel::print::Outcome::Printed:
    case pel::print::Outcome::Cancelled:
      return pel::app::Application::end(0);
    case pel::print::Outcome::Declined:
      return pel::app::Application::end(1);
    case pel::print::Outcome::NoPrinter:
      return fail("There is no printer to print " + caption +
                      " on. Set one up in the desktop's printer settings, then choose print again.",
                  dialogs::Icon::Exclamation);
    case pel::print::Outcome::NoRoom:
      return fail(noRoomMessage(printed.reason), dialogs::Icon::Critical);
    case pel::print::Outcome::ServerMute:
      return fail(serverMuteMessage(printed.reason, caption), dialogs::Icon::Critical);
    case pel::print::Outcome::Failed:
      return fail("print could not print " + caption + " on " + printed.printer + ": " + printed.reason + ".",
                  dialogs::Icon::Critical);
  }
}

bool PrintForm::askBeforeBigJob(int documentPages, int jobPages) {
  if (jobPages <= AskAbovePages) return true;
  return dialogs::msgBox(bigJobQuestion(documentPages),
                         dialogs::Buttons::YesNo | dialogs::Icon::Question | dialogs::DefaultButton::Second) ==
         dialogs::Answer::Yes;
}

void PrintForm::fail(const std::string& text, dialogs::Icon icon) {
  dialogs::msgBox(text, dialogs::Buttons::Ok | icon);
  pel::app::Application::end(1);
}

}  // namespace print
