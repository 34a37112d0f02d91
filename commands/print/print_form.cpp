#include "print_form.h"

#include "app/application.h"
#include "link.h"
#include "print/print_document.h"
#include "app/msgbox.h"

namespace print {

namespace app = pel::app;
namespace link = pel::link;

void PrintForm::load() {
  if (pel::Status s = link::fetchText(m_text1); !s) return fail(link::fetchFailureMessage(s.number()), app::Icon::None);
  const std::string text = m_text1.text();
  if (pel::Status s = link::fetchName(m_text1); !s) return fail(link::fetchFailureMessage(s.number()), app::Icon::None);
  const std::string caption = m_text1.text();

  const pel::print::Printed printed = pel::print::printDocument({text, caption, kWindowFont}, askBeforeBigJob);
  switch (printed.outcome) {
    case pel::print::Outcome::Printed:
    case pel::print::Outcome::Cancelled:
      return app::Application::end(0);
    case pel::print::Outcome::Declined:
      return app::Application::end(1);
    case pel::print::Outcome::NoPrinter:
      return fail("There is no printer to print " + caption +
                      " on. Set one up in the desktop's printer settings, then choose print again.",
                  app::Icon::Exclamation);
    case pel::print::Outcome::NoRoom:
      return fail(noRoomMessage(printed.reason), app::Icon::Critical);
    case pel::print::Outcome::ServerMute:
      return fail(serverMuteMessage(printed.reason, caption), app::Icon::Critical);
    case pel::print::Outcome::Failed:
      return fail("print could not print " + caption + (printed.printer.empty() ? "" : " on " + printed.printer) +
                      ": " + printed.reason + ".",
                  app::Icon::Critical);
  }
}

bool PrintForm::askBeforeBigJob(int documentPages, int jobPages) {
  if (jobPages <= AskAbovePages) return true;
  return app::msgBox(bigJobQuestion(documentPages),
                         app::Buttons::YesNo | app::Icon::Question | app::DefaultButton::Second) ==
         app::Answer::Yes;
}

void PrintForm::fail(const std::string& text, app::Icon icon) {
  app::msgBox(text, app::Buttons::Ok | icon);
  app::Application::end(1);
}

}  // namespace print
