/*
 * Feeds the print dialog from scripted answers and logs what was asked, answered and printed.
 * scriptedAnswer() draws lines until one is usable; the two log functions each write one record
 * through uiscript.
 */
#include "print/dialog_answer.h"

#include <algorithm>

#include "app/application.h"
#include "os/uiscript.h"

namespace pel::print {

std::optional<std::string> scriptedAnswer(const std::vector<std::string>& printers) {
  while (std::optional<std::string> line = uiscript::takeAnswer()) {
    // Ends the search at once, so later lines stay for the next dialog.
    if (line->empty()) return std::nullopt;
    // Tested before the printer list, so it needs no matching printer; the prefix stays on the
    // answer.
    if (line->starts_with(ToFile)) return line;
    if (std::find(printers.begin(), printers.end(), *line) != printers.end()) return line;
  }
  return std::nullopt;
}

void logDialog(const std::string& program, const std::vector<std::string>& printers, const std::string& answer) {
  std::string list;
  // "office" and "lab" become "office|lab"; no printers give an empty string.
  for (const std::string& p : printers) list += (list.empty() ? "" : "|") + p;
  uiscript::log({{"kind", std::string("printdialog")},
                 {"program", program},
                 {"title", std::string("Print")},
                 {"printers", list},
                 {"answer", answer}});
}

void logPages(int pages, PagesMadeBy made) {
  const char* by = made == PagesMadeBy::Layer ? "layer" : made == PagesMadeBy::QtLayout ? "qt-layout" : "qt-engine";
  uiscript::log({{"kind", std::string("printpages")},
                 {"program", app::Application::exists() ? app::Application::instance().program() : std::string("print")},
                 {"pages", static_cast<std::int64_t>(pages)},
                 {"made", std::string(by)}});
}

}  // namespace pel::print
