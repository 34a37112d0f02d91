#include "print/face_metrics.h"

#include <cmath>
#include <cstdlib>

namespace pel::print {
namespace {

// FreeType's fixed-point products: a * b / 65536 and a * b / c, rounded.
std::int64_t mulFix(std::int64_t a, std::int64_t b) {
  const std::int64_t p = std::llabs(a) * std::llabs(b);
  const std::int64_t r = (p + 0x8000) >> 16;
  return (a < 0) != (b < 0) ? -r : r;
}
std::int64_t mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  const std::int64_t p = std::llabs(a) * std::llabs(b);
  const std::int64_t r = (p + c / 2) / c;
  return (a < 0) != (b < 0) ? -r : r;
}

}  // namespace

FaceMetrics::FaceMetrics(const FontFile& face, double points, double dpi) : m_face(&face) {
  // Qt's pixel size of a point size (to a hundredth), the engine's whole
  // pixels an em.
  const double pixels = std::floor((points * dpi * 100 + 50) / 72) / 100;
  m_ppem = std::max(1, static_cast<int>(pixels + 0.5));
  const std::int64_t em = face.unitsPerEm();
  m_scale = ((std::int64_t{m_ppem} * 64 << 16) + em / 2) / em;
  const std::int64_t ascender = mulFix(face.ascender(), m_scale);
  const std::int64_t descender = mulFix(face.descender(), m_scale);
  m_ascent = ascender;
  m_descent = -descender;
  // The line gap scaled by itself, as Qt takes it from hhea.
  m_leading = mulFix(face.lineGap(), m_scale);
}

double FaceMetrics::advance(std::uint16_t glyph) const {
  // FreeType's linear advance (16.16 pixels), in 64ths of a pixel.
  const std::int64_t linear = mulDiv(m_face->advance(glyph), m_scale, 64);
  return static_cast<double>(linear >> 10) / 64.0;
}

}  // namespace pel::print
