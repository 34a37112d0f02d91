#include "app/boxes.h"

#include "app/helper_boxes.h"

namespace pel::app {
namespace {

Boxes* g_installed = nullptr;

}  // namespace

Boxes& boxes() { return g_installed ? *g_installed : helperBoxes(); }

Boxes* installBoxes(Boxes* boxes) {
  Boxes* before = g_installed;
  g_installed = boxes;
  return before;
}

}  // namespace pel::app
