#include "print/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "os/uiscript.h"
#include "print/dialog_answer.h"
#include "print/server_watch.h"
#include "ui/fonts_ahead.h"

namespace pel::print {
namespace {

const char* const kTitle = "Print";

}  // namespace

std::unique_ptr<QPrinter> askToPrint(const QStringList& printers, const QString& docName,
                                     const std::optional<std::string>& answer) {
  std::unique_ptr<QPrinter> printer;
  bool chosen = false;
  std::vector<std::string> names;
  for (const QString& p : printers) names.push_back(p.toStdString());
  if (answer || uiscript::scripted()) {
    const std::optional<std::string> given = answer ? answer : scriptedAnswer(names);
    if (given) {
      const QString name = QString::fromStdString(*given);
      if (given->starts_with(ToFile)) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(name.mid(static_cast<qsizetype>(ToFile.size())));
        chosen = true;
      } else {
        // That printer with its settings, from the server; the default
        // printer is never looked up.
        const ServerWatch::Guard guard;
        printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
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
  std::string chosenAs;
  if (chosen) {
    chosenAs = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName().toStdString()
                                                             : printer->printerName().toStdString();
  }
  logDialog(program, names, chosenAs);
  if (!chosen) return nullptr;
  printer->setDocName(docName);
  return printer;
}

}  // namespace pel::print
