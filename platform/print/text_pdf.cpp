/*
 * Joins Qt's font and page layout to the layer's own PDF writer. make() looks up the file behind
 * the font's face and builds the writer from it; when that fails it returns null, so the other
 * methods can count on both members being set. Text passes to the writer as views of Qt's UTF-16,
 * and the finished bytes come back through an adapter that lives for one call.
 */
#include "print/text_pdf.h"

#include <fontconfig/fontconfig.h>

#include <QIODevice>
#include <QRawFont>
#include <QRectF>

namespace pel::print {
namespace {

// The characters drawn glyph by glyph: those whose glyphs a monospaced
// font places without shaping (controls aside), and the ellipsis.
bool plainCharacter(char16_t c) { return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x0300) || c == 0x2026; }

// The file of the face `raw` comes from: a file of its family and style
// that the font configuration knows, whose header table is the face's.
std::optional<FontFile> fileOf(const QRawFont& raw) {
  const QByteArray head = raw.fontTable("head");
  // A TrueType head table takes 54 bytes; without a whole one there is nothing to tell the
  // candidate files apart by.
  if (head.size() < 54) return std::nullopt;
  const QByteArray family = raw.familyName().toUtf8();
  const QByteArray style = raw.styleName().toUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
  std::optional<FontFile> found;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    // Only a file's first face is taken: later faces of a collection have other indexes. An entry
    // that gives no index passes.
    if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index != 0) continue;
    FcChar8* itsStyle = nullptr;
    if (!style.isEmpty() && FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &itsStyle) == FcResultMatch &&
        style != reinterpret_cast<const char*>(itsStyle)) {
      continue;
    }
    std::optional<FontFile> file = FontFile::read(reinterpret_cast<const char*>(path));
    // Two releases of a font can share family and style, but head holds a checksum of the whole
    // file and its dates, so the bytes have to be equal.
    if (file && file->table("head") == std::string_view(head.constData(), static_cast<std::size_t>(head.size()))) {
      found = std::move(file);
    }
  }
  // `path` points into this set, so the set is freed only after the loop has read the file.
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

// The layer's writer writes to a device of Qt's.
class DeviceOut : public PdfOut {
 public:
  explicit DeviceOut(QIODevice& device) : m_device(device) {}
  void write(std::string_view bytes) override {
    m_device.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

 private:
  QIODevice& m_device;
};

std::u16string_view view(QStringView s) {
  return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

}  // namespace

std::unique_ptr<TextPdf> TextPdf::make(const QFont& font, const QPageLayout& layout, double dpi) {
  if (dpi <= 0) return nullptr;
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return nullptr;
  std::unique_ptr<TextPdf> pdf(new TextPdf);
  pdf->m_face = fileOf(raw);
  if (!pdf->m_face) return nullptr;
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  PageGeometry page;
  page.width = static_cast<int>(full.width());
  page.height = static_cast<int>(full.height());
  page.left = paint.left();
  page.top = paint.top();
  // A font sized in pixels has a point size of -1: 13 pixels at 96 dots an inch give 13 * 72 / 96
  // = 9.75 points.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dpi;
  pdf->m_pdf.emplace(*pdf->m_face, raw.familyName().toStdString(), points, page, dpi);
  return pdf;
}

bool TextPdf::canDraw(QStringView text) const {
  for (const QChar c : text) {
    if (c == u'\t' || c == u'\r' || c == u'\n') continue;
    // Glyph 0 is the face's missing-character glyph, so one character the face lacks refuses the
    // whole text.
    if (!plainCharacter(c.unicode()) || m_face->glyph(c.unicode()) == 0) return false;
  }
  return true;
}

void TextPdf::draw(double x, double y, QStringView text) { m_pdf->draw(x, y, view(text)); }

void TextPdf::endPage(QIODevice& out) {
  DeviceOut device(out);
  m_pdf->endPage(device);
}

void TextPdf::finish(QIODevice& out, const QString& title, const QString& creator) {
  DeviceOut device(out);
  m_pdf->finish(device, view(title), view(creator));
}

}  // namespace pel::print
