#pragma once
// Internal to the layer's Qt part: the layer's own PDF writer (plain_pdf.h)
// for pages Qt's text layout has laid out (text_pages.h), in the face Qt
// shows the window's font in. Qt's PDF engine writes each glyph with a
// position of its own, most of a short job's time; here a printed line is
// one text operator.
//
//   std::unique_ptr<TextPdf> pdf = TextPdf::make(font, writer.pageLayout(), dpi);
//   if (pdf && pdf->canDraw(text)) {
//     pdf->beginPage(); pdf->draw(x, baseline, u"a line"); pdf->endPage(out);
//     ...
//     pdf->finish(out, title, creator);
//   }
//
// The face's file is the one the desktop's font configuration has for its
// family and style whose header table is the face's (a TrueType file only).
// Only characters whose glyphs need no shaping are drawn here (Latin and its
// neighbours up to the combining marks, and the ellipsis of a cut caption);
// for any other text the caller uses Qt's engine. Places are in the
// device's pixels from the top left of the page's printable area, as a
// painter on the PDF writer takes them.

#include <QFont>
#include <QPageLayout>
#include <QStringView>
#include <memory>
#include <optional>

#include "print/font_file.h"
#include "print/plain_pdf.h"

class QIODevice;

namespace pel::print {

class TextPdf {
 public:
  // None when the font's face cannot be embedded as it is (no file found
  // for it, not TrueType outlines, not the file the face came from).
  static std::unique_ptr<TextPdf> make(const QFont& font, const QPageLayout& layout, double dpi);

  // Whether every character of `text` can be drawn here (tabs and line
  // ends are the caller's: it draws the pieces between them).
  bool canDraw(QStringView text) const;

  void beginPage() { m_pdf->beginPage(); }
  // Draws `text` (no tab, canDraw) with its baseline's left end at (x, y).
  void draw(double x, double y, QStringView text);
  // Writes the page to `out`.
  void endPage(QIODevice& out);
  // Writes the font, the page tree, the document's information and the
  // trailer. What `out` returns is not looked at: the caller's device keeps
  // the first failure.
  void finish(QIODevice& out, const QString& title, const QString& creator);

 private:
  TextPdf() = default;

  std::optional<FontFile> m_face;
  std::optional<PlainPdf> m_pdf;
};

}  // namespace pel::print
