#pragma once
// Internal to the layer: a TrueType font file read by the layer itself, for
// what printing plain text needs of it: the glyph of a character (cmap), its
// advance (hmtx), the face's units and heights (head, hhea, OS/2), whether it
// is fixed pitch (post), its PostScript name (name), and the file's bytes to
// embed in a PDF.
//
//   std::optional<FontFile> face = FontFile::read("/usr/share/fonts/.../LiberationMono-Regular.ttf");
//   if (face) face->glyph(U'x'), face->advance(face->glyph(U'x')), face->unitsPerEm()
//
// The file is outside input: every table is looked up in the file's own
// directory and every read is checked against the file's and the table's
// bounds; a file that is not a TrueType font with outlines (no collection,
// no CFF), or is missing a table needed here, is not read. Qt is not used.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pel::print {

class FontFile {
 public:
  // Files larger than this are not read.
  static constexpr std::size_t MaxBytes = 64u << 20;

  static std::optional<FontFile> read(const std::string& path);
  static std::optional<FontFile> parse(std::string bytes);

  // The table `tag` ("head"), empty when the file has none.
  std::string_view table(std::string_view tag) const;

  // The glyph of `c`, 0 when the face has none.
  std::uint16_t glyph(char32_t c) const;
  // The advance of `glyph`, in font units.
  int advance(std::uint16_t glyph) const;

  int unitsPerEm() const { return m_unitsPerEm; }
  // xMin, yMin, xMax, yMax of every glyph, in font units.
  const std::array<int, 4>& box() const { return m_box; }
  // hhea's heights, in font units (descender below the baseline: negative).
  int ascender() const { return m_ascender; }
  int descender() const { return m_descender; }
  int lineGap() const { return m_lineGap; }
  // OS/2's cap height (version 2 and later), else 0.
  int capHeight() const { return m_capHeight; }
  // Whether OS/2 asks for its typographic heights instead of hhea's.
  bool usesTypoMetrics() const { return m_typoMetrics; }
  bool fixedPitch() const { return m_fixedPitch; }
  // The PostScript name (name ID 6), empty when none.
  const std::string& postScriptName() const { return m_postScriptName; }
  const std::string& bytes() const { return m_bytes; }

 private:
  FontFile() = default;
  bool load();
  std::uint16_t glyphFormat4(char32_t c) const;
  std::uint16_t glyphFormat12(char32_t c) const;

  std::string m_bytes;
  // A stretch of the file: offsets, so that a moved FontFile stays whole.
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  std::string_view view(Span s) const { return std::string_view(m_bytes).substr(s.at, s.size); }
  std::optional<Span> find(std::string_view tag) const;

  Span m_cmap;  // the Unicode subtable chosen
  int m_cmapFormat = 0;
  Span m_hmtx;
  int m_longMetrics = 0;
  int m_glyphs = 0;
  int m_unitsPerEm = 0;
  std::array<int, 4> m_box{};
  int m_ascender = 0;
  int m_descender = 0;
  int m_lineGap = 0;
  int m_capHeight = 0;
  bool m_typoMetrics = false;
  bool m_fixedPitch = false;
  std::string m_postScriptName;
};

}  // namespace pel::print
