#pragma once
// The suite's pictures read from their files (":/splash.bmp", ":/window.png")
// with the format named by the name's ending and Qt's format detection off.
// Qt reads PNG and BMP itself, but asked for a picture without a format, or
// with one and detection on, it first loads every image plugin it has (svg,
// gif, ico, jpeg, ...) to ask each whether it reads that format: a few
// milliseconds of loading before a window's first frame, for nothing. A name
// with another ending gives an empty picture.

#include <QImage>
#include <QSize>
#include <string_view>

namespace pel::ui {

QImage readPicture(std::string_view path);
// The size in pixels without reading the pixels; empty when unreadable.
QSize pictureSize(std::string_view path);

}  // namespace pel::ui
