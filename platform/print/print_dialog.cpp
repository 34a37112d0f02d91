/*
 * Asks which printer to use, from the script's answers or from Qt's print dialog, and leaves the
 * choice in the caller's QPrinter. Both ways meet in one log entry, written after a cancel too,
 * and the returned flag tells the caller whether to go on with the printer at all.
 */
#include "print/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <optional>
#include <string>

#include "app/application.h"
#include "os/uiscript.h"

namespace pel::print {
namespace {

const char* const kTitle = "Print";

std::optional<QString> scriptedPrinter(const QStringList& printers) {
  while (std::optional<std::string> line = uiscript::takeAnswer()) {
    if (line->empty()) return std::nullopt;
    // A name that is no printer's is passed over, as a person would choose
    // again.
    const QString name = QString::fromStdString(*line);
    // The comparison is exact, case included. With printers "a" and "b", the answers "B" then "b"
    // consume two lines and choose "b".
    if (printers.contains(name)) return name;
  }
  return std::nullopt;
}

}  // namespace

bool askToPrint(QPrinter& printer, const QStringList& printers) {
  bool chosen = false;
  if (uiscript::scripted()) {
    if (std::optional<QString> name = scriptedPrinter(printers)) {
      printer.setPrinterName(*name);
      chosen = true;
    }
  } else {
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(kTitle);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    chosen = dialog.exec() == QDialog::Accepted;
  }
  const std::string program = app::Application::exists() ? app::Application::instance().program() : std::string();
  std::string answer;
  if (chosen) {
    // PDF output means the dialog chose a file, so its path is logged in place of a printer name.
    answer = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().toStdString()
                                                            : printer.printerName().toStdString();
  }
  uiscript::log({{"kind", std::string("printdialog")},
                 {"program", program},
                 {"title", std::string(kTitle)},
                 {"printers", printers.join(u'|').toStdString()},
                 {"answer", answer}});
  return chosen;
}

}  // namespace pel::print
