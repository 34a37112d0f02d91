// A font file is outside input (the font configuration names it; a user may
// install any file): whatever its bytes, reading it, looking up every
// character's glyph and advance, laying out a page of text with it and
// writing the PDF stay within the file, and the glyphs given are the face's.
//
// The input is the file's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "print/face_metrics.h"
#include "print/font_file.h"
#include "print/page_geometry.h"
#include "print/plain_pages.h"
#include "print/plain_pdf.h"

namespace {

using namespace pel::print;

struct Discard : PdfOut {
  void write(std::string_view bytes) override { size += bytes.size(); }
  std::size_t size = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<FontFile> face = FontFile::parse(std::string(reinterpret_cast<const char*>(data), size));
  if (!face) return 0;
  for (char32_t c = 0; c < 0x800; ++c) {
    const std::uint16_t g = face->glyph(c);
    (void)face->advance(g);
  }
  (void)face->glyph(0x10ffff);
  if (face->unitsPerEm() <= 0) std::abort();
  const FaceMetrics metrics(*face, 9.75, 1200);
  const PageGeometry a4{595, 842, 18, 18, 18, 18};
  std::optional<PlainPages> pages = PlainPages::make(u"Dear Sir,\r\n\tAbc xyz\r\n", u"C:\\A.TXT", *face, metrics,
                                                     a4.paintWidthPixels(1200), a4.paintHeightPixels(1200), 1200);
  if (pages) {
    Discard out;
    PlainPdf pdf(*face, "Face", 9.75, a4, 1200);
    for (int n = 1; n <= pages->count(); ++n) {
      pdf.beginPage();
      pages->pieces(n, [&pdf](double x, double y, std::u16string_view t) { pdf.draw(x, y, t); });
      pdf.endPage(out);
    }
    pdf.finish(out, u"C:\\A.TXT", u"fuzz");
    if (out.size < face->bytes().size()) std::abort();  // the face is embedded whole
  }
  return 0;
}
