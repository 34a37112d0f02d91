#include "ui/picture.h"

#include <QImageReader>

#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

QByteArray formatOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  QByteArray ending = QByteArray(path.data() + dot + 1, static_cast<qsizetype>(path.size() - dot - 1)).toLower();
  return ending == "png" || ending == "bmp" ? ending : QByteArray();
}

// A reader of the file in its own format alone; false for another ending.
bool readAs(QImageReader& reader, std::string_view path) {
  const QByteArray format = formatOf(path);
  if (format.isEmpty()) return false;
  reader.setAutoDetectImageFormat(false);
  reader.setFormat(format);
  reader.setFileName(qt::str(path));
  return true;
}

}  // namespace

QImage readPicture(std::string_view path) {
  QImageReader reader;
  return readAs(reader, path) ? reader.read() : QImage();
}

QSize pictureSize(std::string_view path) {
  QImageReader reader;
  return readAs(reader, path) ? reader.size() : QSize();
}

}  // namespace pel::ui
