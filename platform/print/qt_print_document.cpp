#include "print/qt_print_document.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>

#include "os/uiscript.h"
#include "print/checked_output.h"
#include "print/cups_job.h"
#include "print/dialog_answer.h"
#include "print/print_dialog.h"
#include "print/server_watch.h"
#include "print/text_pages.h"
#include "print/text_pdf.h"
#include "ui/fonts_ahead.h"
#include "ui/qt_convert.h"

namespace pel::print {
namespace {

Printed serverMute() {
  Printed p;
  p.outcome = Outcome::ServerMute;
  p.reason = ServerWatch::instance().server();
  return p;
}

// A file of the job that could not be made or written: NoRoom for a full
// disk, naming `folder`, else Failed with what the file system said.
void fileFailed(Printed& result, bool noRoom, const std::string& folder, const std::string& path,
                const std::string& why) {
  if (noRoom) {
    result.outcome = Outcome::NoRoom;
    result.reason = folder;
  } else {
    result.outcome = Outcome::Failed;
    result.reason = "the pages could not be written to " + path + " (" + why + ")";
  }
  result.pages = 0;
}

bool noRoomIn(const QFileDevice& file) { return file.error() == QFileDevice::ResourceError; }

// Pages `first` to `last` written by the layer's own PDF writer, when it can
// draw all of their text in the font's face (text_pdf.h); false, with
// nothing written, when Qt's engine is to draw them.
bool writeOwnPdf(const QPdfWriter& writer, const TextPages& pages, int first, int last, QIODevice& out) {
  const std::unique_ptr<TextPdf> pdf = TextPdf::make(pages.font(), writer.pageLayout(), writer.logicalDpiY());
  if (!pdf || !pdf->canDraw(pages.text()) || !pdf->canDraw(pages.caption()) ||
      !pdf->canDraw(u"Page 0123456789 of")) {
    return false;
  }
  for (int n = first; n <= last; ++n) {
    pdf->beginPage();
    pages.pieces(n, [&pdf](double x, double y, QStringView text) { pdf->draw(x, y, text); });
    pdf->endPage(out);
  }
  pdf->finish(out, writer.title(), writer.creator());
  return true;
}

// The pages of the range chosen in the dialog (all of them when none was),
// written as a PDF to `file`, every write checked. True when the file holds
// them all; otherwise `result` says why.
bool writePdf(const QPrinter& printer, const Document& document, QFileDevice& file, const std::string& folder,
              const ConfirmPages& confirm, Printed& result) {
  ui::waitForFonts();
  CheckedOutput out(file);
  QPdfWriter writer(&out);
  writer.setPageLayout(printer.pageLayout());
  writer.setTitle(ui::qt::str(document.title));
  writer.setCreator(QStringLiteral("Pelmora print"));
  const TextPages pages(ui::qt::str(document.text), ui::qt::str(document.title), ui::qt::font(document.font),
                        writer);
  result.documentPages = pages.count();
  int first = 1;
  int last = pages.count();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::max(1, printer.fromPage());
    last = std::min(last, std::max(first, printer.toPage()));
  }
  if (first > last) {
    result.outcome = Outcome::Failed;
    result.reason = "the pages chosen are not in the document, which has " + std::to_string(pages.count());
    return false;
  }
  if (confirm && !confirm(pages.count(), last - first + 1)) {
    result.outcome = Outcome::Declined;
    return false;
  }
  const std::string path = file.fileName().toStdString();
  if (writeOwnPdf(writer, pages, first, last, out)) {
    if (!out.finish()) {
      fileFailed(result, out.noRoom(), folder, path, out.reason());
      return false;
    }
    result.pages = last - first + 1;
    logPages(last - first + 1, PagesMadeBy::QtLayout);
    return true;
  }
  QPainter painter;
  if (!painter.begin(&writer)) {
    fileFailed(result, false, folder, path, "the PDF writer could not start");
    return false;
  }
  for (int n = first; n <= last; ++n) {
    if (n > first) writer.newPage();
    pages.paint(painter, n);
  }
  const bool ended = painter.end();
  if (!out.finish()) {
    fileFailed(result, out.noRoom(), folder, path, out.reason());
    return false;
  }
  if (!ended) {
    fileFailed(result, false, folder, path, "the PDF writer could not finish");
    return false;
  }
  result.pages = last - first + 1;
  logPages(last - first + 1, PagesMadeBy::QtEngine);
  return true;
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
    case QPrinter::DuplexAuto: break;
  }
  return options;
}

}  // namespace

Printed printWithQt(const Document& document, const ConfirmPages& confirm, const std::optional<std::string>& answer,
                    const TakenByProgram& taken) {
  ServerWatch& watch = ServerWatch::instance();
  QStringList printers;
  {
    const ServerWatch::Guard guard;
    printers = QPrinterInfo::availablePrinterNames();
  }
  if (watch.mute()) return serverMute();
  if (printers.isEmpty()) return {Outcome::NoPrinter, {}, 0, 0, "no printer is set up"};
  // The dialog offers the document's last name for Print to File
  // ("letter.pdf"); the job itself is titled with the whole caption.
  const std::size_t cut = document.title.find_last_of("\\/:");
  const std::unique_ptr<QPrinter> printer = askToPrint(
      printers, ui::qt::str(cut == std::string::npos ? document.title : document.title.substr(cut + 1)), answer);
  if (watch.mute()) return serverMute();
  if (!printer) return {Outcome::Cancelled, {}, 0, 0, {}};
  // A person's answer is printed by the program's own steps when they print
  // it as Qt would.
  if (!answer && !uiscript::scripted() && taken && taken(*printer)) return {Outcome::Printed, {}, 0, 0, {}};

  Printed result;
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
    // Print to File: the file appears whole, or keeps what it held.
    const QString name = printer->outputFileName();
    result.printer = name.toStdString();
    const std::string folder = QFileInfo(name).absolutePath().toStdString();
    QSaveFile file(name);
    // A file the user may write in a folder that takes no new file is
    // written in place, as before.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
      fileFailed(result, noRoomIn(file), folder, result.printer, file.errorString().toStdString());
      return result;
    }
    if (!writePdf(*printer, document, file, folder, confirm, result)) {
      file.cancelWriting();
      return result;
    }
    if (!file.commit()) {
      fileFailed(result, noRoomIn(file), folder, result.printer, file.errorString().toStdString());
      return result;
    }
    result.outcome = Outcome::Printed;
    return result;
  }
  result.printer = printer->printerName().toStdString();
  // The job's file is private to the user and goes when the job has been
  // handed over.
  const std::string folder = QDir::tempPath().toStdString();
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pelmora-print-XXXXXX.pdf"));
  if (!file.open()) {
    fileFailed(result, noRoomIn(file), folder, folder, file.errorString().toStdString());
    if (result.outcome == Outcome::Failed) result.reason = "no file for the pages could be made in " + folder;
    return result;
  }
  if (!writePdf(*printer, document, file, folder, confirm, result)) return result;
  CupsJob job;
  {
    const ServerWatch::Guard guard;
    job = submitToCups(result.printer, file.fileName().toStdString(), document.title, jobOptions(*printer));
  }
  if (watch.mute()) return serverMute();
  if (job.id == 0) {
    result.outcome = Outcome::Failed;
    result.reason = job.reason;
    return result;
  }
  result.outcome = Outcome::Printed;
  return result;
}

}  // namespace pel::print
