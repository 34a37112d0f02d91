#pragma once
// The suite's pictures that the Start-menu mirror installs into the user's
// icon theme, compiled into the layer by the build from resources/*.png
// (platform/desktop/CMakeLists.txt), since the layer carries no Qt resources.

#include <cstddef>
#include <string_view>

namespace pel::start_menu {

struct IconPicture {
  std::string_view name;  // the icon name, "pelmora-window"
  const unsigned char* bytes;
  std::size_t size;
};

// Every picture, in no particular order.
extern const IconPicture kIconPictures[];
extern const std::size_t kIconPictureCount;

}  // namespace pel::start_menu
