#pragma once
// Internal to the layer: a face's metrics at a size on a device, as Qt's
// font engine gives them to its text layout and painter (FreeType, the
// design metrics that slight or no hinting uses): the face scaled to a whole
// number of pixels an em, heights and advances in 64ths of a pixel, rounded
// as FreeType rounds them. The layer's own layout of plain text
// (plain_pages.h) takes them, so that its pages break where Qt's do.
//
//   FaceMetrics m(face, 9.75, 1200);      // the window's font on the PDF's 1200 dpi
//   m.ascent(), m.lineSpacing(), m.advance(face.glyph(U'x'))

#include <cstdint>

#include "print/font_file.h"

namespace pel::print {

class FaceMetrics {
 public:
  FaceMetrics(const FontFile& face, double points, double dpi);

  int pixelsPerEm() const { return m_ppem; }
  double ascent() const { return m_ascent / 64.0; }
  double descent() const { return m_descent / 64.0; }
  double lineSpacing() const { return (m_ascent + m_descent + m_leading) / 64.0; }
  // The advance of `glyph`, in pixels.
  double advance(std::uint16_t glyph) const;

 private:
  const FontFile* m_face;
  int m_ppem = 1;
  std::int64_t m_scale = 0;  // 16.16: 64ths of a pixel per font unit
  std::int64_t m_ascent = 0;
  std::int64_t m_descent = 0;
  std::int64_t m_leading = 0;
};

}  // namespace pel::print
