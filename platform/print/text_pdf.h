#pragma once
// Internal to the layer: a PDF of pages of text in one TrueType font, written
// by the layer itself. The pages of a document are lines of text in the
// window's one font at places the page layout has settled, and Qt's PDF
// engine writes each glyph of them with a position of its own, most of a
// short job's time; here a printed line is one text operator.
//
//   std::unique_ptr<TextPdf> pdf = TextPdf::make(font, writer.pageLayout(), dpi);
//   if (pdf && pdf->canDraw(text)) {
//     pdf->beginPage(); pdf->draw(x, baseline, u"a line"); pdf->endPage(out);
//     ...
//     pdf->finish(out, title, creator);
//   }
//
// The font's file is embedded whole, once (the face the window shows, as the
// desktop's font configuration finds it; a TrueType file only). Text is drawn
// glyph by glyph without shaping, so only characters whose glyphs need none
// are drawn here (Latin and its neighbours up to the combining marks, and
// the ellipsis of a cut caption); for any other text the caller uses Qt's
// engine. Places are in the device's pixels from the top left of the page's
// printable area, as a painter on the PDF writer takes them.

#include <QByteArray>
#include <QFont>
#include <QPageLayout>
#include <QRawFont>
#include <QStringView>
#include <map>
#include <memory>
#include <vector>

class QIODevice;

namespace pel::print {

class TextPdf {
 public:
  // None when the font's face cannot be embedded as it is (no file found
  // for it, not TrueType outlines, not the file the face came from).
  static std::unique_ptr<TextPdf> make(const QFont& font, const QPageLayout& layout, double dpi);

  // Whether every character of `text` can be drawn here (tabs and line
  // ends are the caller's: it draws the pieces between them).
  bool canDraw(QStringView text);

  void beginPage();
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
  // The file's header, once.
  void start(QIODevice& out);
  // The number of a new object, written later.
  int reserve();
  // Starts object `number` here.
  void object(QIODevice& out, int number);
  void write(QIODevice& out, const QByteArray& bytes);
  quint16 glyphOf(char16_t c);

  QRawFont m_raw;
  QByteArray m_fontFile;
  QByteArray m_fontName;
  double m_size = 10;        // points
  double m_scale = 1;        // points a pixel of the device
  double m_left = 0;         // the printable area's top left, in points from the page's bottom left
  double m_top = 0;
  double m_pageWidth = 0;    // points
  double m_pageHeight = 0;
  int m_unitsPerEm = 1000;
  int m_bbox[4] = {0, 0, 0, 0};  // in the font's units
  std::vector<int> m_glyphs;     // by UTF-16 code unit: -1 unknown, 0 none
  std::map<quint16, char16_t> m_used;
  QByteArray m_content;
  qint64 m_written = 0;
  std::vector<qint64> m_offsets;  // by object number - 1
  std::vector<int> m_pages;       // the page objects
};

}  // namespace pel::print
