#include "print/print_document.h"

#include <memory>
#include <optional>

#include "app/application.h"
#include "print/ahead.h"
#include "os/uiscript.h"
#include "print/cups_job.h"
#include "print/cups_printers.h"
#include "print/dialog_answer.h"
#include "print/face_metrics.h"
#include "print/job_file.h"
#include "print/plain_pages.h"
#include "print/plain_pdf.h"
#include "print/qt_part.h"
#include "print/server_watch.h"

namespace pel::print {
namespace {

// The resolution the pages are laid out in, Qt's PDF writer's.
constexpr double kDpi = 1200;

Printed serverMute() {
  Printed p;
  p.outcome = Outcome::ServerMute;
  p.reason = ServerWatch::instance().server();
  return p;
}

// UTF-8 as UTF-16, none for bytes that are not UTF-8 (Qt then shows them
// as it does).
std::optional<std::u16string> utf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = 0;
    std::size_t n = 0;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xe0) == 0xc0) { c = b & 0x1f; n = 2; }
    else if ((b & 0xf0) == 0xe0) { c = b & 0x0f; n = 3; }
    else if ((b & 0xf8) == 0xf0) { c = b & 0x07; n = 4; }
    else return std::nullopt;
    if (i + n > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xc0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3f);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) return std::nullopt;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// A file of the job that could not be made or written.
Printed fileFailed(Printed result, const JobFile& file, const std::string& folder, const std::string& what) {
  if (file.noRoom()) {
    result.outcome = Outcome::NoRoom;
    result.reason = folder;
  } else {
    result.outcome = Outcome::Failed;
    result.reason = what;
  }
  result.pages = 0;
  return result;
}

std::string programName() { return app::Application::exists() ? app::Application::instance().program() : "print"; }

// The document printed on `printer` with that printer's defaults by the
// layer's own steps, when they print it as Qt would; none to leave it to
// the Qt part. `chosen`, a person's answer, must ask for that printer's
// defaults and this page; `logAnswer`: the dialog's line is written here
// (the answer seam's answer, which the Qt part has not seen).
std::optional<Printed> printPlain(const Document& document, const ConfirmPages& confirm, const Printers& printers,
                                  const std::string& printer, const PelPrintQtAnswer* chosen, bool logAnswer) {
  ServerWatch& watch = ServerWatch::instance();
  std::optional<PrinterDefaults> defaults;
  {
    const ServerWatch::Guard guard;
    defaults = printers.defaults(printer);
  }
  if (watch.mute()) return serverMute();
  if (!defaults) return std::nullopt;
  if (chosen) {
    // Only the page Qt would print on: the printer's own, to the point.
    const PageGeometry& page = defaults->page;
    if (!chosen->asDefaults || chosen->file || chosen->copies != 1 || chosen->fromPage != 0 || chosen->toPage != 0 ||
        chosen->pageWidth != page.width || chosen->pageHeight != page.height || chosen->left != page.left ||
        chosen->top != page.top || chosen->right != page.right || chosen->bottom != page.bottom ||
        chosen->paintWidthPixels != page.paintWidthPixels(kDpi) ||
        chosen->paintHeightPixels != page.paintHeightPixels(kDpi)) {
      return std::nullopt;
    }
  }

  // The pages, where the layer can lay them out as Qt would.
  const FontFile* face = Ahead::face();
  const std::optional<std::u16string> text = utf16(document.text);
  const std::optional<std::u16string> title = utf16(document.title);
  if (!face || !text || !title) return std::nullopt;
  const FaceMetrics metrics(*face, document.font.points, kDpi);
  std::optional<PlainPages> pages = PlainPages::make(*text, *title, *face, metrics, defaults->page.paintWidthPixels(kDpi),
                                                     defaults->page.paintHeightPixels(kDpi), kDpi);
  for (const char16_t c : std::u16string_view(u"Page 0123456789 of")) {
    if (face->glyph(c) == 0) pages.reset();
  }
  if (!pages) return std::nullopt;
  if (logAnswer) logDialog(programName(), printers.names(), printer);

  Printed result;
  result.printer = printer;
  result.documentPages = pages->count();
  if (confirm && !confirm(pages->count(), pages->count())) {
    result.outcome = Outcome::Declined;
    return result;
  }
  // The job's file is private to the user and goes when the job has been
  // handed over.
  const std::string folder = JobFile::folder();
  JobFile file;
  if (!file.open()) return fileFailed(result, file, folder, "no file for the pages could be made in " + folder);
  PlainPdf pdf(*face, Ahead::faceFamily(), document.font.points, defaults->page, kDpi);
  for (int n = 1; n <= pages->count(); ++n) {
    pdf.beginPage();
    pages->pieces(n, [&pdf](double x, double y, std::u16string_view piece) { pdf.draw(x, y, piece); });
    pdf.endPage(file);
  }
  pdf.finish(file, *title, u"Pelmora print");
  if (!file.finish()) {
    return fileFailed(result, file, folder,
                      "the pages could not be written to " + file.path() + " (" + file.reason() + ")");
  }
  result.pages = pages->count();
  logPages(result.pages, PagesMadeBy::Layer);
  CupsJob job;
  {
    const ServerWatch::Guard guard;
    job = submitToCups(result.printer, file.path(), document.title, defaults->options);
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

}  // namespace

void startAhead(const ui::Font& font) { Ahead::start(font); }

Printed printDocument(const Document& document, const ConfirmPages& confirm) {
  Ahead::start(document.font);

  ServerWatch& watch = ServerWatch::instance();
  std::unique_ptr<Printers> printers = Ahead::printers();
  if (!printers) {
    const ServerWatch::Guard guard;
    printers = std::make_unique<Printers>();
  }
  if (watch.mute()) return serverMute();
  if (printers->names().empty()) return {Outcome::NoPrinter, {}, 0, 0, "no printer is set up"};
  if (!uiscript::scripted()) {
    // A person answers the dialog, which is Qt's; what they chose is printed
    // by the same steps as the answer seam's answer, when they print it as
    // Qt would.
    const PrintAnswered answered = [&](const PelPrintQtAnswer& chosen) -> std::optional<Printed> {
      if (!chosen.printer) return std::nullopt;
      return printPlain(document, confirm, *printers, chosen.printer, &chosen, false);
    };
    return printWithQtPart(document, confirm, std::nullopt, answered);
  }
  const std::optional<std::string> answer = scriptedAnswer(printers->names());
  if (!answer) {
    logDialog(programName(), printers->names(), "");
    return {Outcome::Cancelled, {}, 0, 0, {}};
  }
  if (answer->starts_with(ToFile)) return printWithQtPart(document, confirm, answer);
  if (std::optional<Printed> printed = printPlain(document, confirm, *printers, *answer, nullptr, true)) {
    return *printed;
  }
  return printWithQtPart(document, confirm, answer);
}

}  // namespace pel::print
