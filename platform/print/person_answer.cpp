#include "print/person_answer.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "print/server_watch.h"

namespace pel::print {
namespace {

// The resolution of Qt's PDF writer, which the pages are laid out in.
constexpr int PdfDpi = 1200;

// Whether the printer a person chose is, but for its printer, copies and
// pages, the printer the answer seam's answer gets: that printer with its
// own defaults, read from the server again. Only what can be compared
// surely counts as the same.
bool asDefaults(const QPrinter& chosen) {
  if (chosen.outputFormat() != QPrinter::NativeFormat || chosen.printerName().isEmpty()) return false;
  std::unique_ptr<QPrinter> seam;
  {
    const ServerWatch::Guard guard;
    const QPrinterInfo info = QPrinterInfo::printerInfo(chosen.printerName());
    if (info.isNull()) return false;
    seam = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  if (ServerWatch::instance().mute()) return false;
  // The pages are made from the page in points and its printable area in
  // the PDF writer's pixels; a layout in other units that gives the same
  // is the same page.
  const QPageLayout mine = chosen.pageLayout();
  const QPageLayout theirs = seam->pageLayout();
  const bool samePage = mine.orientation() == theirs.orientation() && mine.mode() == theirs.mode() &&
                        mine.fullRect(QPageLayout::Point) == theirs.fullRect(QPageLayout::Point) &&
                        mine.paintRect(QPageLayout::Point) == theirs.paintRect(QPageLayout::Point) &&
                        mine.paintRectPixels(PdfDpi) == theirs.paintRectPixels(PdfDpi);
  // The colour mode is not compared: neither way passes it on to the job
  // (a PDF of black text either way).
  return samePage && chosen.duplex() == QPrinter::DuplexNone && seam->duplex() == QPrinter::DuplexNone &&
         chosen.resolution() == seam->resolution() && chosen.collateCopies() == seam->collateCopies() &&
         chosen.pageOrder() == seam->pageOrder() && chosen.fullPage() == seam->fullPage() &&
         seam->outputFormat() == QPrinter::NativeFormat;
}

}  // namespace

PersonsAnswer::PersonsAnswer(const QPrinter& chosen) {
  const bool toFile = chosen.outputFormat() == QPrinter::PdfFormat && !chosen.outputFileName().isEmpty();
  m_printer = chosen.printerName().toStdString();
  m_file = chosen.outputFileName().toStdString();
  m_answer.printer = m_printer.c_str();
  m_answer.file = toFile ? m_file.c_str() : nullptr;
  m_answer.copies = chosen.copyCount();
  if (chosen.printRange() != QPrinter::AllPages) {
    // A range, a selection or the current page: never all of them.
    m_answer.fromPage = chosen.fromPage() > 0 ? chosen.fromPage() : -1;
    m_answer.toPage = chosen.toPage() > 0 ? chosen.toPage() : -1;
  }
  m_answer.asDefaults = toFile ? 0 : (asDefaults(chosen) ? 1 : 0);
  const QPageLayout layout = chosen.pageLayout();
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  m_answer.pageWidth = full.width();
  m_answer.pageHeight = full.height();
  m_answer.left = paint.left();
  m_answer.top = paint.top();
  m_answer.right = full.width() - paint.right();
  m_answer.bottom = full.height() - paint.bottom();
  const QRect pixels = layout.paintRectPixels(PdfDpi);
  m_answer.paintWidthPixels = pixels.width();
  m_answer.paintHeightPixels = pixels.height();
}

}  // namespace pel::print
