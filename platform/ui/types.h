#pragma once
// Units, colours and fonts as the forms of the suite are designed in.

#include <cstdint>
#include <string>

namespace pel::ui {

// Positions and sizes are twips, 1440 to the inch (15 to a pixel at 96 dpi).
using Twips = int;

// A colour as the forms give it: &H00BBGGRR for a plain colour, &H800000nn for
// the system colour number nn.
using Color = std::uint32_t;
namespace color {
inline constexpr Color WindowBackground = 0x80000005;
inline constexpr Color WindowText = 0x80000008;
inline constexpr Color ButtonFace = 0x8000000F;
inline constexpr Color White = 0x00FFFFFF;
inline constexpr Color Black = 0x00000000;
}  // namespace color

struct Font {
  std::string name = "MS Sans Serif";
  double points = 8.25;
  bool bold = false;
};

struct Bounds {
  Twips left = 0;
  Twips top = 0;
  Twips width = 0;
  Twips height = 0;
};

}  // namespace pel::ui
