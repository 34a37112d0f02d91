#include "print/text_pdf.h"

#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QIODevice>
#include <QRectF>
#include <cmath>
#include <cstdio>

namespace pel::print {
namespace {

// The characters drawn glyph by glyph: those whose glyphs a monospaced
// font places without shaping (controls aside), and the ellipsis.
bool plainCharacter(char16_t c) { return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x0300) || c == 0x2026; }

quint32 be32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return (quint32{p[0]} << 24) | (quint32{p[1]} << 16) | (quint32{p[2]} << 8) | p[3];
}

int be16s(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return static_cast<qint16>(static_cast<quint16>((p[0] << 8) | p[1]));
}

// The table `tag` of a TrueType file (not a collection), or nothing.
QByteArray tableOf(const QByteArray& file, const char tag[4]) {
  const quint32 version = be32(file, 0);
  if (version != 0x00010000 && version != 0x74727565) return {};  // TrueType outlines ("true")
  const int tables = static_cast<quint16>(be16s(file, 4));
  for (int i = 0; i < tables; ++i) {
    const qsizetype entry = 12 + 16 * i;
    if (entry + 16 > file.size()) return {};
    if (file.mid(entry, 4) != QByteArray(tag, 4)) continue;
    const quint32 offset = be32(file, entry + 8);
    const quint32 length = be32(file, entry + 12);
    if (offset + qsizetype{length} > file.size()) return {};
    return file.mid(offset, length);
  }
  return {};
}

// The file of the face `raw` comes from: a file of its family and style
// that the font configuration knows, whose header table is the face's.
QByteArray fileOf(const QRawFont& raw) {
  const QByteArray head = raw.fontTable("head");
  if (head.size() < 54) return {};
  const QByteArray family = raw.familyName().toUtf8();
  const QByteArray style = raw.styleName().toUtf8();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, wanted);
  QByteArray found;
  for (int i = 0; fonts && i < fonts->nfont && found.isEmpty(); ++i) {
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index != 0) continue;
    FcChar8* itsStyle = nullptr;
    if (!style.isEmpty() && FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &itsStyle) == FcResultMatch &&
        style != reinterpret_cast<const char*>(itsStyle)) {
      continue;
    }
    QFile file(QString::fromUtf8(reinterpret_cast<const char*>(path)));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (tableOf(bytes, "head") == head && !tableOf(bytes, "glyf").isEmpty()) found = bytes;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

// The face's PostScript name (the name table's sixth), else `otherwise`.
QString postScriptName(const QByteArray& file, const QString& otherwise) {
  const QByteArray names = tableOf(file, "name");
  const int count = static_cast<quint16>(be16s(names, 2));
  const int strings = static_cast<quint16>(be16s(names, 4));
  for (int i = 0; i < count; ++i) {
    const qsizetype r = 6 + 12 * i;
    if (r + 12 > names.size()) break;
    const int platform = be16s(names, r);
    if (be16s(names, r + 6) != 6) continue;
    const int length = static_cast<quint16>(be16s(names, r + 8));
    const qsizetype at = strings + static_cast<quint16>(be16s(names, r + 10));
    if (at + length > names.size()) continue;
    if (platform == 1) return QString::fromLatin1(names.constData() + at, length);
    if (platform == 3 || platform == 0) {
      QString s;
      for (int k = 0; k + 1 < length; k += 2) s += QChar(static_cast<char16_t>(static_cast<quint16>(be16s(names, at + k))));
      return s;
    }
  }
  return otherwise;
}

QByteArray num(double v) {
  char buffer[32];
  const double r = std::round(v * 1000) / 1000;
  std::snprintf(buffer, sizeof buffer, "%.3f", r == 0 ? 0.0 : r);
  QByteArray s(buffer);
  while (s.endsWith('0')) s.chop(1);
  if (s.endsWith('.')) s.chop(1);
  return s;
}

QByteArray hex4(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", v & 0xffffu);
  return QByteArray(buffer, 4);
}

// A string of the document's information: UTF-16 with its byte order mark.
QByteArray infoString(const QString& s) {
  QByteArray out("<FEFF");
  for (const QChar c : s) out += hex4(c.unicode());
  return out + '>';
}

}  // namespace

std::unique_ptr<TextPdf> TextPdf::make(const QFont& font, const QPageLayout& layout, double dpi) {
  if (dpi <= 0) return nullptr;
  std::unique_ptr<TextPdf> pdf(new TextPdf);
  pdf->m_raw = QRawFont::fromFont(font);
  if (!pdf->m_raw.isValid()) return nullptr;
  pdf->m_fontFile = fileOf(pdf->m_raw);
  if (pdf->m_fontFile.isEmpty()) return nullptr;
  const QByteArray head = tableOf(pdf->m_fontFile, "head");
  pdf->m_unitsPerEm = static_cast<quint16>(be16s(head, 18));
  if (pdf->m_unitsPerEm <= 0) return nullptr;
  for (int i = 0; i < 4; ++i) pdf->m_bbox[i] = be16s(head, 36 + 2 * i);
  for (const QChar c : postScriptName(pdf->m_fontFile, pdf->m_raw.familyName())) {
    if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QByteArray("()<>[]{}/%#").contains(static_cast<char>(c.unicode()))) {
      pdf->m_fontName += static_cast<char>(c.unicode());
    }
  }
  if (pdf->m_fontName.isEmpty()) pdf->m_fontName = "Font";
  pdf->m_size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dpi;
  pdf->m_scale = 72.0 / dpi;
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  pdf->m_pageWidth = full.width();
  pdf->m_pageHeight = full.height();
  pdf->m_left = paint.left();
  pdf->m_top = full.height() - paint.top();
  pdf->m_glyphs.assign(0x10000, -1);
  return pdf;
}

quint16 TextPdf::glyphOf(char16_t c) {
  int& g = m_glyphs[c];
  if (g < 0) {
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(QString(QChar(c)));
    g = glyphs.size() == 1 && glyphs[0] < 0x10000 ? static_cast<int>(glyphs[0]) : 0;
  }
  return static_cast<quint16>(g);
}

bool TextPdf::canDraw(QStringView text) {
  for (const QChar c : text) {
    if (c == u'\t' || c == u'\r' || c == u'\n') continue;
    if (!plainCharacter(c.unicode()) || glyphOf(c.unicode()) == 0) return false;
  }
  return true;
}

void TextPdf::beginPage() {
  m_content = "BT\n/F1 " + num(m_size) + " Tf\n";
}

void TextPdf::draw(double x, double y, QStringView text) {
  if (text.isEmpty()) return;
  m_content += "1 0 0 1 " + num(m_left + x * m_scale) + ' ' + num(m_top - y * m_scale) + " Tm\n(";
  // Two bytes a glyph, in a literal string: the bytes that end a string or
  // a line, or begin an escape, are escaped.
  const auto put = [this](unsigned char b) {
    switch (b) {
      case '(': case ')': case '\\': m_content += '\\'; m_content += static_cast<char>(b); break;
      case '\r': m_content += "\\r"; break;
      case '\n': m_content += "\\n"; break;
      default: m_content += static_cast<char>(b);
    }
  };
  for (const QChar c : text) {
    const quint16 g = glyphOf(c.unicode());
    m_used.emplace(g, c.unicode());
    put(static_cast<unsigned char>(g >> 8));
    put(static_cast<unsigned char>(g & 0xff));
  }
  m_content += ") Tj\n";
}

void TextPdf::write(QIODevice& out, const QByteArray& bytes) {
  out.write(bytes);
  m_written += bytes.size();
}

void TextPdf::start(QIODevice& out) {
  if (!m_offsets.empty()) return;
  // The catalog, the page tree and the font are numbered first and written
  // last.
  m_offsets.assign(3, 0);
  write(out, QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
}

int TextPdf::reserve() {
  m_offsets.push_back(0);
  return static_cast<int>(m_offsets.size());
}

void TextPdf::object(QIODevice& out, int number) {
  m_offsets[static_cast<std::size_t>(number - 1)] = m_written;
  write(out, QByteArray::number(number) + " 0 obj\n");
}

void TextPdf::endPage(QIODevice& out) {
  m_content += "ET\n";
  start(out);
  const int page = reserve();
  const int content = reserve();
  m_pages.push_back(page);
  object(out, page);
  write(out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(m_pageWidth) +
                 ' ' + num(m_pageHeight) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                 QByteArray::number(content) + " 0 R >>\nendobj\n");
  object(out, content);
  write(out, "<< /Length " + QByteArray::number(m_content.size()) +
                 " >>\nstream\n" + m_content + "\nendstream\nendobj\n");
  m_content.clear();
}

void TextPdf::finish(QIODevice& out, const QString& title, const QString& creator) {
  const auto inFontUnits = [&](double v) { return num(v * 1000.0 / m_unitsPerEm); };
  start(out);
  const int cidFont = reserve();
  const int descriptor = reserve();
  const int fontFile = reserve();
  const int toUnicode = reserve();
  const int info = reserve();

  object(out, 3);
  write(out, "<< /Type /Font /Subtype /Type0 /BaseFont /" + m_fontName + " /Encoding /Identity-H /DescendantFonts [" +
                 QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) +
                 " 0 R >>\nendobj\n");

  // The widths of the glyphs drawn, in thousandths of the font's size.
  QRawFont design = m_raw;
  design.setPixelSize(m_unitsPerEm);
  QByteArray widths;
  for (const auto& [glyph, c] : m_used) {
    (void)c;
    const QList<QPointF> advances = design.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
    const double advance = advances.isEmpty() ? 0 : advances[0].x();
    widths += QByteArray::number(glyph) + " [" + inFontUnits(advance) + "] ";
  }
  object(out, cidFont);
  write(out, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + m_fontName +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                 QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths + "] >>\nendobj\n");

  object(out, descriptor);
  const double ascent = design.ascent();
  const double descent = design.descent();
  const double capHeight = design.capHeight();
  // Fixed pitch (1) and the standard Latin characters (32).
  const int flags = (be32(m_raw.fontTable("post"), 12) != 0 ? 1 : 0) | 32;
  write(out, "<< /Type /FontDescriptor /FontName /" + m_fontName + " /Flags " + QByteArray::number(flags) +
                 " /FontBBox [" + inFontUnits(m_bbox[0]) + ' ' + inFontUnits(m_bbox[1]) + ' ' + inFontUnits(m_bbox[2]) +
                 ' ' + inFontUnits(m_bbox[3]) + "] /ItalicAngle 0 /Ascent " + inFontUnits(ascent) + " /Descent " +
                 inFontUnits(-descent) + " /CapHeight " + inFontUnits(capHeight) + " /StemV 80 /FontFile2 " +
                 QByteArray::number(fontFile) + " 0 R >>\nendobj\n");

  object(out, fontFile);
  write(out, "<< /Length " + QByteArray::number(m_fontFile.size()) + " /Length1 " +
                 QByteArray::number(m_fontFile.size()) + " >>\nstream\n");
  write(out, m_fontFile);
  write(out, "\nendstream\nendobj\n");

  // What each glyph drawn stands for, so that the text can be read back.
  QByteArray cmap(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
  auto next = m_used.begin();
  while (next != m_used.end()) {
    QByteArray block;
    int n = 0;
    for (; next != m_used.end() && n < 100; ++next, ++n) block += '<' + hex4(next->first) + "> <" + hex4(next->second) + ">\n";
    cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  object(out, toUnicode);
  write(out, "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream\nendobj\n");

  object(out, info);
  write(out, "<< /Title " + infoString(title) + " /Creator " + infoString(creator) + " /Producer " +
                 infoString(QStringLiteral("Pelmora print")) + " >>\nendobj\n");

  object(out, 2);
  QByteArray kids;
  for (const int page : m_pages) kids += QByteArray::number(page) + " 0 R ";
  write(out, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(m_pages.size()) + " >>\nendobj\n");
  object(out, 1);
  write(out, QByteArray("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"));

  const qint64 xref = m_written;
  QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const qint64 offset : m_offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    table += line;
  }
  write(out, table + "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root 1 0 R /Info " +
                 QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
}

}  // namespace pel::print
