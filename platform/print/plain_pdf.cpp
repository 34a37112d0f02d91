/*
 * Writes a PDF piece by piece, so that only the current page's content is held in memory.
 * beginPage(), draw() and endPage() build one page and send it out; finish() comes once, after the
 * last page, and writes the font, the page tree and the cross-reference table. Everything sent
 * goes through write(), whose running count gives the offsets that table needs. draw() also notes
 * the glyphs it uses, from which finish() makes the widths and the map back to text.
 */
#include "print/plain_pdf.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace pel::print {
namespace {

std::string num(double v) {
  char buffer[32];
  const double r = std::round(v * 1000) / 1000;
  std::snprintf(buffer, sizeof buffer, "%.3f", r == 0 ? 0.0 : r);
  std::string s(buffer);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string hex4(unsigned v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", v & 0xffffu);
  return std::string(buffer, 4);
}

// A string of the document's information: UTF-16 with its byte order mark.
std::string infoString(std::u16string_view s) {
  std::string out("<FEFF");
  for (const char16_t c : s) out += hex4(c);
  return out + '>';
}

std::string str(long long v) { return std::to_string(v); }

}  // namespace

// The face is kept by pointer and must outlive this object. PDF measures y upwards from the foot
// of the page, so the top is kept as a height: a page of 842 points with a margin of 18 gives 824.
// At 1200 dpi a pixel is 0.06 points.
PlainPdf::PlainPdf(const FontFile& face, std::string_view fallbackName, double points, const PageGeometry& page,
                   double dpi)
    : m_face(&face),
      m_size(points),
      m_scale(72.0 / dpi),
      m_left(page.left),
      m_top(page.height - page.top),
      m_pageWidth(page.width),
      m_pageHeight(page.height),
      m_glyphs(0x300, -1),
      m_drawn(0x300, false) {
  // A name object: printable characters other than the delimiters.
  const std::string& name = face.postScriptName().empty() ? std::string(fallbackName) : face.postScriptName();
  for (const char c : name) {
    if (c > 0x20 && c < 0x7f && std::strchr("()<>[]{}/%#", c) == nullptr) m_fontName += c;
  }
  if (m_fontName.empty()) m_fontName = "Font";
}

std::uint16_t PlainPdf::glyphOf(char16_t c) {
  if (c >= m_glyphs.size()) return m_face->glyph(c);
  int& g = m_glyphs[c];
  if (g < 0) g = m_face->glyph(c);
  return static_cast<std::uint16_t>(g);
}

void PlainPdf::beginPage() { m_content = "BT\n/F1 " + num(m_size) + " Tf\n"; }

void PlainPdf::draw(double x, double y, std::u16string_view text) {
  if (text.empty()) return;
  // Tm sets the place outright, so no piece depends on the one before. At 1200 dpi with a left
  // margin of 18, an x of 1000 becomes 78 points.
  m_content += "1 0 0 1 " + num(m_left + x * m_scale) + ' ' + num(m_top - y * m_scale) + " Tm\n(";
  // Two bytes a glyph, in a literal string: the bytes that end a string or
  // a line, or begin an escape, are escaped.
  const auto put = [this](unsigned char b) {
    // A bare carriage return in a literal string is read as a line feed, which would select
    // another glyph.
    switch (b) {
      case '(': case ')': case '\\': m_content += '\\'; m_content += static_cast<char>(b); break;
      case '\r': m_content += "\\r"; break;
      case '\n': m_content += "\\n"; break;
      default: m_content += static_cast<char>(b);
    }
  };
  for (const char16_t c : text) {
    const std::uint16_t g = glyphOf(c);
    // The first character drawn with a glyph is the one it stands for.
    if (c >= m_glyphs.size() || !m_drawn[c]) {
      if (c < m_glyphs.size()) m_drawn[c] = true;
      // When two characters share a glyph, the one drawn first stays in the map. m_drawn only
      // spares the lookup for characters already seen.
      m_used.try_emplace(g, c);
    }
    put(static_cast<unsigned char>(g >> 8));
    put(static_cast<unsigned char>(g & 0xff));
  }
  m_content += ") Tj\n";
}

// Bytes sent to `out` by any other way would shift every later offset in the cross-reference
// table.
void PlainPdf::write(PdfOut& out, std::string_view bytes) {
  out.write(bytes);
  m_written += static_cast<std::int64_t>(bytes.size());
}

void PlainPdf::start(PdfOut& out) {
  if (!m_offsets.empty()) return;
  // The catalog, the page tree and the font are numbered first and written
  // last.
  m_offsets.assign(3, 0);
  write(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// An object's number is its place in m_offsets plus one, so the first one reserved is 4. Each
// number reserved must later go through object(), or its offset stays 0.
int PlainPdf::reserve() {
  m_offsets.push_back(0);
  return static_cast<int>(m_offsets.size());
}

void PlainPdf::object(PdfOut& out, int number) {
  m_offsets[static_cast<std::size_t>(number - 1)] = m_written;
  write(out, str(number) + " 0 obj\n");
}

void PlainPdf::endPage(PdfOut& out) {
  m_content += "ET\n";
  start(out);
  // Both numbers are taken before either object is written, because the page names its content
  // ahead of it. The first page gets 4 and 5, the second 6 and 7.
  const int page = reserve();
  const int content = reserve();
  m_pages.push_back(page);
  object(out, page);
  write(out, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(m_pageWidth) + ' ' + num(m_pageHeight) +
                 "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + str(content) + " 0 R >>\nendobj\n");
  object(out, content);
  // The length leaves out the line feed before "endstream", which is not part of the content.
  write(out, "<< /Length " + str(static_cast<long long>(m_content.size())) + " >>\nstream\n" + m_content +
                 "\nendstream\nendobj\n");
  m_content.clear();
}

void PlainPdf::finish(PdfOut& out, std::u16string_view title, std::u16string_view creator) {
  const int em = m_face->unitsPerEm();
  // Font files measure in units of their own em, PDF in thousandths: 1229 units of an em of 2048
  // give 600.098.
  const auto inFontUnits = [em](double v) { return num(v * 1000.0 / em); };
  start(out);
  const int cidFont = reserve();
  const int descriptor = reserve();
  const int fontFile = reserve();
  const int toUnicode = reserve();
  const int info = reserve();

  // Number 3 is the one every page has already named as its font F1.
  object(out, 3);
  write(out, "<< /Type /Font /Subtype /Type0 /BaseFont /" + m_fontName + " /Encoding /Identity-H /DescendantFonts [" +
                 str(cidFont) + " 0 R] /ToUnicode " + str(toUnicode) + " 0 R >>\nendobj\n");

  // The widths of the glyphs drawn, in thousandths of the font's size.
  std::string widths;
  for (const auto& [glyph, c] : m_used) {
    (void)c;
    widths += str(glyph) + " [" + inFontUnits(m_face->advance(glyph)) + "] ";
  }
  // The codes drawn are glyph numbers of the face, and the identity mappings pass them through
  // unchanged. That holds because the file is embedded whole: a subset with renumbered glyphs
  // would need a map here.
  object(out, cidFont);
  write(out, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + m_fontName +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                 str(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths + "] >>\nendobj\n");

  object(out, descriptor);
  const std::array<int, 4>& box = m_face->box();
  // Fixed pitch (1) and the standard Latin characters (32).
  const int flags = (m_face->fixedPitch() ? 1 : 0) | 32;
  write(out, "<< /Type /FontDescriptor /FontName /" + m_fontName + " /Flags " + str(flags) + " /FontBBox [" +
                 inFontUnits(box[0]) + ' ' + inFontUnits(box[1]) + ' ' + inFontUnits(box[2]) + ' ' +
                 inFontUnits(box[3]) + "] /ItalicAngle 0 /Ascent " + inFontUnits(m_face->ascender()) +
                 " /Descent " + inFontUnits(m_face->descender()) + " /CapHeight " +
                 inFontUnits(m_face->capHeight()) + " /StemV 80 /FontFile2 " + str(fontFile) + " 0 R >>\nendobj\n");

  object(out, fontFile);
  const std::string size = str(static_cast<long long>(m_face->bytes().size()));
  write(out, "<< /Length " + size + " /Length1 " + size + " >>\nstream\n");
  write(out, m_face->bytes());
  write(out, "\nendstream\nendobj\n");

  // What each glyph drawn stands for, so that the text can be read back.
  std::string cmap(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
  auto next = m_used.begin();
  // A bfchar block may hold at most 100 entries, and its count comes first, so each block is
  // gathered before it is added: 250 glyphs give 100, 100 and 50.
  while (next != m_used.end()) {
    std::string block;
    int n = 0;
    for (; next != m_used.end() && n < 100; ++next, ++n) block += '<' + hex4(next->first) + "> <" + hex4(next->second) + ">\n";
    cmap += str(n) + " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  object(out, toUnicode);
  write(out, "<< /Length " + str(static_cast<long long>(cmap.size())) + " >>\nstream\n" + cmap + "\nendstream\nendobj\n");

  object(out, info);
  write(out, "<< /Title " + infoString(title) + " /Creator " + infoString(creator) + " /Producer " +
                 infoString(u"Pelmora print") + " >>\nendobj\n");

  object(out, 2);
  std::string kids;
  for (const int page : m_pages) kids += str(page) + " 0 R ";
  write(out, "<< /Type /Pages /Kids [" + kids + "] /Count " + str(static_cast<long long>(m_pages.size())) +
                 " >>\nendobj\n");
  object(out, 1);
  write(out, "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

  // Taken before the table is written, since startxref must point at its first byte.
  const std::int64_t xref = m_written;
  std::string table = "xref\n0 " + str(static_cast<long long>(m_offsets.size() + 1)) + "\n0000000000 65535 f \n";
  for (const std::int64_t offset : m_offsets) {
    char line[24];
    // Each entry must be exactly 20 bytes, the space before the line feed included, because
    // readers find an entry by multiplying its number.
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    table += line;
  }
  write(out, table + "trailer\n<< /Size " + str(static_cast<long long>(m_offsets.size() + 1)) + " /Root 1 0 R /Info " +
                 str(info) + " 0 R >>\nstartxref\n" + str(xref) + "\n%%EOF\n");
}

}  // namespace pel::print
