#pragma once
// The suite's pictures read from their files (":/splash.bmp", ":/window.png").
//
// A picture of the suite's own resources is taken from its pixels, which the
// build decoded and put beside it (":/window.png.pixels", resources/
// picture_pixels.py): no decoder is set up before a window's first frame. Any
// other picture is read with the format named by the name's ending and Qt's
// format detection off. Qt reads PNG and BMP itself, but asked for a picture
// without a format, or with one and detection on, it first loads every image
// plugin it has (svg, gif, ico, jpeg, ...) to ask each whether it reads that
// format: a few milliseconds of loading, for nothing. A name with another
// ending gives an empty picture.

#include <QImage>
#include <QSize>
#include <string_view>

namespace pel::ui {

QImage readPicture(std::string_view path);
// The size in pixels without reading the pixels; empty when unreadable.
QSize pictureSize(std::string_view path);

// For tests: the picture decoded from its file, never from pixels the build
// decoded.
QImage decodePicture(std::string_view path);

}  // namespace pel::ui
