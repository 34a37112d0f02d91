#include "print/page_geometry.h"

#include <cmath>

namespace pel::print {
namespace {

int pixels(double points, double dpi) { return static_cast<int>(std::floor(points * dpi / 72.0 + 0.5)); }

}  // namespace

double PageGeometry::paintWidthPixels(double dpi) const {
  return pixels(width, dpi) - pixels(left, dpi) - pixels(right, dpi);
}

double PageGeometry::paintHeightPixels(double dpi) const {
  return pixels(height, dpi) - pixels(top, dpi) - pixels(bottom, dpi);
}

}  // namespace pel::print
