#include "print/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <cstring>
#include <optional>
#include <string>

#include "app/application.h"
#include "os/uiscript.h"
#include "print/server_watch.h"

namespace pel::print {
namespace {

const char* const kTitle = "Print";

// The answer "file:<host path>" chooses Print to File, to that file.
const char* const kToFile = "file:";

std::optional<QString> scriptedPrinter(const QStringList& printers) {
  while (std::optional<std::string> line = uiscript::takeAnswer()) {
    if (line->empty()) return std::nullopt;
    if (line->starts_with(kToFile)) return QString::fromStdString(*line);
    // A name that is no printer's is passed over, as a person would choose
    // again.
    const QString name = QString::fromStdString(*line);
    if (printers.contains(name)) return name;
  }
  return std::nullopt;
}

}  // namespace

bool askToPrint(QPrinter& printer, const QStringList& printers) {
  bool chosen = false;
  if (uiscript::scripted()) {
    if (std::optional<QString> name = scriptedPrinter(printers)) {
      if (name->startsWith(QLatin1String(kToFile))) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name->mid(static_cast<qsizetype>(std::strlen(kToFile))));
        chosen = true;
      } else {
        const ServerWatch::Guard guard;  // the printer's settings come from the server
        printer.setPrinterName(*name);
        chosen = !ServerWatch::instance().mute();
      }
    }
  } else {
    // The dialog asks the server for each printer it shows. Its event loop
    // beats while it waits for the user; a request that holds it longer
    // than the deadline is given up on, and the dialog then closes.
    const ServerWatch::Guard guard;
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(kTitle);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, &dialog, [&dialog] {
      if (ServerWatch::instance().mute()) {
        dialog.reject();
      } else {
        ServerWatch::instance().beat();
      }
    });
    beat.start(ServerWatch::instance().deadlineMs() / 4);
    chosen = dialog.exec() == QDialog::Accepted && !ServerWatch::instance().mute();
  }
  const std::string program = app::Application::exists() ? app::Application::instance().program() : std::string();
  std::string answer;
  if (chosen) {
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
