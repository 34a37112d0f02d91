#pragma once
// Internal to the layer: a page as a printer describes it, a size in whole
// points and the margins of its printable area, and that area in the pixels
// of a device, rounded as Qt's page layout rounds them (the margins to whole
// points first), so that pages laid out here break where Qt's would.
//
//   PageGeometry a4{595, 842, 18, 18, 18, 18};
//   a4.paintWidthPixels(1200)   // 9317

namespace pel::print {

struct PageGeometry {
  int width = 0;  // points
  int height = 0;
  double left = 0;  // margins, points
  double top = 0;
  double right = 0;
  double bottom = 0;

  double paintWidthPixels(double dpi) const;
  double paintHeightPixels(double dpi) const;
};

}  // namespace pel::print
