#include "print/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "os/uiscript.h"
#include "print/server_watch.h"
#include "ui/fonts_ahead.h"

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

std::unique_ptr<QPrinter> askToPrint(const QStringList& printers, const QString& docName) {
  std::unique_ptr<QPrinter> printer;
  bool chosen = false;
  if (uiscript::scripted()) {
    if (std::optional<QString> name = scriptedPrinter(printers)) {
      if (name->startsWith(QLatin1String(kToFile))) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(name->mid(static_cast<qsizetype>(std::strlen(kToFile))));
        chosen = true;
      } else {
        // That printer with its settings, from the server; the default
        // printer is never looked up.
        const ServerWatch::Guard guard;
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(*name), QPrinter::HighResolution);
        chosen = !ServerWatch::instance().mute();
      }
    }
  } else {
    // The dialog asks the server for each printer it shows. Its event loop
    // beats while it waits for the user; a request that holds it longer
    // than the deadline is given up on, and the dialog then closes.
    ui::waitForFonts();
    const ServerWatch::Guard guard;
    // It opens on the default printer, with its settings.
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(docName);
    QPrintDialog dialog(printer.get());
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
    chosen = !ServerWatch::instance().mute() && dialog.exec() == QDialog::Accepted &&
             !ServerWatch::instance().mute();
  }
  const std::string program = app::Application::exists() ? app::Application::instance().program() : std::string();
  std::string answer;
  if (chosen) {
    answer = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName().toStdString()
                                                             : printer->printerName().toStdString();
  }
  uiscript::log({{"kind", std::string("printdialog")},
                 {"program", program},
                 {"title", std::string(kTitle)},
                 {"printers", printers.join(u'|').toStdString()},
                 {"answer", answer}});
  if (!chosen) return nullptr;
  printer->setDocName(docName);
  return printer;
}

}  // namespace pel::print
