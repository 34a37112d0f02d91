#include "print/page_geometry.h"

#include <cmath>

namespace pel::print {
namespace {

int pixels(double points, double dpi) { return static_cast<int>(std::floor(points * dpi / 72.0 + 0.5)); }

// A margin in whole points, as the page layout takes it for pixels.
int wholePoints(double points) { return static_cast<int>(std::floor(points + 0.5)); }

}  // namespace

double PageGeometry::paintWidthPixels(double dpi) const {
  return pixels(width, dpi) - pixels(wholePoints(left), dpi) - pixels(wholePoints(right), dpi);
}

double PageGeometry::paintHeightPixels(double dpi) const {
  return pixels(height, dpi) - pixels(wholePoints(top), dpi) - pixels(wholePoints(bottom), dpi);
}

}  // namespace pel::print
