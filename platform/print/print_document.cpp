/*
 * Takes a document from the printer list through the dialog to a PDF, which either stays as the
 * user's file or goes to CUPS as a job. The QPrinter is never painted on: it only carries the
 * dialog's choices, from which writePdf takes the layout and page range, and jobOptions the copies
 * and sides. A page count of 0 from writePdf means failure, and its reason ends up in the result.
 */
#include "print/print_document.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>

#include "print/cups_job.h"
#include "print/print_dialog.h"
#include "print/text_pages.h"
#include "ui/qt_convert.h"

namespace pel::print {
namespace {

// The pages of the range chosen in the dialog (all of them when none was),
// written as a PDF to `path`; how many, or 0 with the reason.
int writePdf(const QPrinter& printer, const Document& document, const QString& path, std::string& reason) {
  QPdfWriter writer(path);
  // The layout must be set before TextPages is built, because it measures its lines and page size
  // from the writer.
  writer.setPageLayout(printer.pageLayout());
  writer.setTitle(ui::qt::str(document.title));
  writer.setCreator(QStringLiteral("Pelmora print"));
  const TextPages pages(ui::qt::str(document.text), ui::qt::str(document.title), ui::qt::font(document.font),
                        writer);
  int first = 1;
  int last = pages.count();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::max(1, printer.fromPage());
    // In a 5-page document, 3 to 9 prints 3 to 5, and 4 to 2 prints page 4 alone. From page 7,
    // last is 5, below first, and the check that follows reports it.
    last = std::min(last, std::max(first, printer.toPage()));
  }
  if (first > last) {
    reason = "the pages chosen are not in the document, which has " + std::to_string(pages.count());
    return 0;
  }
  QPainter painter;
  if (!painter.begin(&writer)) {
    reason = "the pages could not be written to " + path.toStdString();
    return 0;
  }
  for (int n = first; n <= last; ++n) {
    // The writer starts with a page open, so a new one is needed only between pages; otherwise the
    // PDF would begin with a blank.
    if (n > first) writer.newPage();
    pages.paint(painter, n);
  }
  if (!painter.end()) {
    reason = "the pages could not be written to " + path.toStdString();
    return 0;
  }
  return last - first + 1;
}

std::vector<std::pair<std::string, std::string>> jobOptions(const QPrinter& printer) {
  std::vector<std::pair<std::string, std::string>> options;
  if (printer.copyCount() > 1) {
    options.emplace_back("copies", std::to_string(printer.copyCount()));
    options.emplace_back("collate", printer.collateCopies() ? "true" : "false");
  }
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    // Adds no option, which leaves the sides to the print queue's own default.
    case QPrinter::DuplexAuto: break;
  }
  return options;
}

}  // namespace

Printed printDocument(const Document& document) {
  const QStringList printers = QPrinterInfo::availablePrinterNames();
  if (printers.isEmpty()) return {Outcome::NoPrinter, {}, 0, "no printer is set up"};
  QPrinter printer(QPrinter::HighResolution);
  // The dialog offers the document's last name for Print to File
  // ("letter.pdf"); the job itself is titled with the whole caption.
  const std::size_t cut = document.title.find_last_of("\\/:");
  printer.setDocName(ui::qt::str(cut == std::string::npos ? document.title : document.title.substr(cut + 1)));
  if (!askToPrint(printer, printers)) return {Outcome::Cancelled, {}, 0, {}};

  // The outcome starts as Failed, so the early returns below need only fill in a reason.
  Printed result;
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    result.printer = printer.outputFileName().toStdString();
    result.pages = writePdf(printer, document, printer.outputFileName(), result.reason);
    result.outcome = result.pages > 0 ? Outcome::Printed : Outcome::Failed;
    return result;
  }
  result.printer = printer.printerName().toStdString();
  // The job's file is private to the user and goes when the job has been
  // handed over.
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelmora-print-XXXXXX.pdf"));
  if (!file.open()) {
    result.reason = "no file for the pages could be made in " + QDir::tempPath().toStdString();
    return result;
  }
  // Only the name is needed from here: writePdf opens the file itself through it, and `file`
  // deletes it on return.
  file.close();
  result.pages = writePdf(printer, document, file.fileName(), result.reason);
  if (result.pages == 0) return result;
  const CupsJob job = submitToCups(result.printer, file.fileName().toStdString(), document.title, jobOptions(printer));
  if (job.id == 0) {
    result.reason = job.reason;
    return result;
  }
  result.outcome = Outcome::Printed;
  return result;
}

}  // namespace pel::print
