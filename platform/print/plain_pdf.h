#pragma once
// Internal to the layer: a PDF of pages of text in one TrueType face, written
// by the layer itself without Qt: one text operator a printed line, the
// face's file embedded whole once (Type0 over CIDFontType2, Identity-H), the
// widths of the glyphs drawn, and a ToUnicode map so that the text can be
// read back. Glyphs are placed without shaping: only characters that need
// none are drawn (plain_pages.h), each with its glyph in the face.
//
//   PlainPdf pdf(face, fontName, 9.75, page, 1200);
//   pdf.beginPage(); pdf.draw(x, baseline, u"a line"); pdf.endPage(out);
//   ...
//   pdf.finish(out, u"C:\\LETTER.TXT", u"Pelmora print");
//
// Places are in the device's pixels from the top left of the page's
// printable area. What `out` does with the bytes (and whether it fails) is
// its own: a PdfOut keeps the first failure (job_file.h).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "print/font_file.h"
#include "print/page_geometry.h"

namespace pel::print {

class PdfOut {
 public:
  virtual ~PdfOut() = default;
  virtual void write(std::string_view bytes) = 0;
};

class PlainPdf {
 public:
  PlainPdf(const FontFile& face, std::string_view fallbackName, double points, const PageGeometry& page,
           double dpi);

  void beginPage();
  void draw(double x, double y, std::u16string_view text);
  void endPage(PdfOut& out);
  void finish(PdfOut& out, std::u16string_view title, std::u16string_view creator);

 private:
  void start(PdfOut& out);
  int reserve();
  void object(PdfOut& out, int number);
  void write(PdfOut& out, std::string_view bytes);

  const FontFile* m_face;
  std::string m_fontName;
  double m_size;
  double m_scale;
  double m_left;
  double m_top;
  double m_pageWidth;
  double m_pageHeight;
  std::uint16_t glyphOf(char16_t c);

  std::vector<int> m_glyphs;    // by character below U+0300: -1 until looked up
  std::vector<bool> m_drawn;    // by character below U+0300: drawn already
  std::map<std::uint16_t, char16_t> m_used;
  std::string m_content;
  std::int64_t m_written = 0;
  std::vector<std::int64_t> m_offsets;
  std::vector<int> m_pages;
};

}  // namespace pel::print
