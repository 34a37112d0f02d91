/*
 * Reads a picture into a QImage, from ready-made pixels in the resources where they exist and
 * otherwise through QImageReader. readPicture and pictureSize first ask decodedPixels, which
 * checks the header and length, and fall back to the reader when it gives nothing. decodePicture
 * goes straight to the reader. formatOf decides for both ways which endings are accepted.
 */
#include "ui/picture.h"

#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <cstring>
#include <optional>

#include "ui/qt_convert.h"

namespace pel::ui {
namespace {

QByteArray formatOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Lowercased, so "a.PNG" gives "png"; an ending other than png or bmp gives an empty array,
  // which the callers take as unsupported.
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

// The pixels the build decoded (resources/picture_pixels.py): "PELPIX", a
// version byte, an alpha byte, width and height, then 0xAARRGGBB a pixel, all
// little-endian.
struct Pixels {
  QByteArray bytes;
  bool alpha = false;
  int width = 0;
  int height = 0;
  const uchar* rows() const { return reinterpret_cast<const uchar*>(bytes.constData()) + HeaderSize; }
  static constexpr qsizetype HeaderSize = 16;
};

std::optional<Pixels> decodedPixels(std::string_view path) {
  if (!path.starts_with(":/") || formatOf(path).isEmpty()) return std::nullopt;
  const QResource resource(qt::str(path) + QStringLiteral(".pixels"));
  if (!resource.isValid()) return std::nullopt;
  Pixels p;
  // An uncompressed resource is wrapped without a copy: its data belongs to the registered
  // resource, not to the local QResource, so the bytes stay valid after the return.
  p.bytes = resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
                : resource.uncompressedData();
  const char* h = p.bytes.constData();
  if (p.bytes.size() < Pixels::HeaderSize || std::memcmp(h, "PELPIX\x01", 7) != 0) return std::nullopt;
  p.alpha = h[7] != 0;
  p.width = int(qFromLittleEndian<quint32>(h + 8));
  p.height = int(qFromLittleEndian<quint32>(h + 12));
  // A 16 x 16 picture must be exactly 16 + 16 * 16 * 4 = 1040 bytes, which keeps the row loop in
  // readPicture within them. A stored width or height too large for an int has turned negative and
  // is refused too.
  if (p.width <= 0 || p.height <= 0 || p.bytes.size() != Pixels::HeaderSize + qsizetype(p.width) * p.height * 4) {
    return std::nullopt;
  }
  return p;
}

}  // namespace

QImage decodePicture(std::string_view path) {
  QImageReader reader;
  return readAs(reader, path) ? reader.read() : QImage();
}

QImage readPicture(std::string_view path) {
  const std::optional<Pixels> pixels = decodedPixels(path);
  if (!pixels) return decodePicture(path);
  QImage image(pixels->width, pixels->height, pixels->alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return image;
  const uchar* from = pixels->rows();
  for (int y = 0; y < pixels->height; ++y, from += std::size_t(pixels->width) * 4) {
    // Converts one row to the machine's byte order, the form in which QImage keeps 32-bit pixels.
    qFromLittleEndian<quint32>(from, pixels->width, image.scanLine(y));
  }
  return image;
}

QSize pictureSize(std::string_view path) {
  if (const std::optional<Pixels> pixels = decodedPixels(path)) return {pixels->width, pixels->height};
  QImageReader reader;
  return readAs(reader, path) ? reader.size() : QSize();
}

}  // namespace pel::ui
