/*
 * Reads a TrueType file into memory and answers glyph and advance lookups straight from its bytes.
 * read() hands the bytes to parse(), which lets load() check the tables once and keep the heights,
 * the spans of hmtx and of one cmap subtable, and the PostScript name. The lookups lean on what
 * load() has established, so a FontFile exists for callers only after load() succeeded. Big-endian
 * helpers that give 0 out of bounds serve all of these steps.
 */
#include "print/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pel::print {
namespace {

// Big-endian reads, 0 past the end of `b`.
std::uint32_t u32(std::string_view b, std::size_t at) {
  // The first test keeps the subtraction from wrapping: in 10 bytes, a read at 8 leaves 2, fewer
  // than 4, and gives 0.
  if (at > b.size() || b.size() - at < 4) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t u16(std::string_view b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
int s16(std::string_view b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }

}  // namespace

std::optional<FontFile> FontFile::read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= MaxBytes) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // read() may return less than asked, so it is repeated until the size from fstat is reached,
    // the file ends or an error comes.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A file that came out shorter is cut to what was read; the bounds checks in load() then
    // decide.
    bytes.resize(got);
  }
  ::close(fd);
  if (bytes.empty()) return std::nullopt;
  return parse(std::move(bytes));
}

std::optional<FontFile> FontFile::parse(std::string bytes) {
  FontFile f;
  // The bytes move in before load(), which records offsets into m_bytes.
  f.m_bytes = std::move(bytes);
  if (!f.load()) return std::nullopt;
  return f;
}

std::optional<FontFile::Span> FontFile::find(std::string_view tag) const {
  const std::string_view b = m_bytes;
  const int tables = u16(b, 4);
  for (int i = 0; i < tables; ++i) {
    // Directory entries of 16 bytes follow a 12-byte header: the first is at 12, the second at 28.
    // Each holds tag, checksum, offset and length.
    const std::size_t entry = 12 + 16 * static_cast<std::size_t>(i);
    if (entry + 16 > b.size()) return std::nullopt;
    if (b.substr(entry, 4) != tag) continue;
    const std::size_t offset = u32(b, entry + 8);
    const std::size_t length = u32(b, entry + 12);
    // The length is compared with what remains after the offset, so no sum can overflow. Past
    // this, view() of the span stays inside the file.
    if (offset > b.size() || length > b.size() - offset) return std::nullopt;
    return Span{offset, length};
  }
  return std::nullopt;
}

std::string_view FontFile::table(std::string_view tag) const {
  const std::optional<Span> s = find(tag);
  return s ? view(*s) : std::string_view();
}

bool FontFile::load() {
  const std::string_view b = m_bytes;
  const std::uint32_t version = u32(b, 0);
  if (version != 0x00010000 && version != 0x74727565) return false;  // TrueType outlines ("true")
  const std::string_view head = table("head");
  const std::string_view hhea = table("hhea");
  const std::string_view maxp = table("maxp");
  const std::optional<Span> hmtx = find("hmtx");
  const std::string_view cmap = table("cmap");
  // The minimum sizes cover the fixed offsets read below, such as the metric count at 34 in hhea,
  // which needs 36 bytes.
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || !hmtx || cmap.size() < 4 || table("glyf").empty() ||
      table("loca").empty()) {
    return false;
  }
  m_unitsPerEm = u16(head, 18);
  if (m_unitsPerEm < 16 || m_unitsPerEm > 16384) return false;
  for (std::size_t i = 0; i < 4; ++i) m_box[i] = s16(head, 36 + 2 * i);
  m_ascender = s16(hhea, 4);
  m_descender = s16(hhea, 6);
  m_lineGap = s16(hhea, 8);
  m_longMetrics = u16(hhea, 34);
  m_glyphs = u16(maxp, 4);
  // At least one long metric must exist, because advance() falls back to the last one.
  if (m_longMetrics < 1 || m_longMetrics > m_glyphs) return false;
  // Long metrics, then a left side bearing for each glyph after them.
  const std::size_t needed = 4 * static_cast<std::size_t>(m_longMetrics) +
                             2 * static_cast<std::size_t>(m_glyphs - m_longMetrics);
  if (hmtx->size < needed) return false;
  m_hmtx = *hmtx;

  const std::string_view os2 = table("OS/2");
  if (os2.size() >= 64) m_typoMetrics = (u16(os2, 62) & 0x80) != 0;
  // A missing OS/2 table reads as version 0 and leaves the cap height 0.
  if (u16(os2, 0) >= 2 && os2.size() >= 90) m_capHeight = s16(os2, 88);
  m_fixedPitch = u32(table("post"), 12) != 0;

  // The Unicode subtable: the full repertoire (3,10 or 0,4+) in format 12,
  // else the basic plane (3,1 or 0,x) in format 4.
  const std::size_t cmapAt = find("cmap")->at;
  const int subtables = u16(cmap, 2);
  Span best;
  int bestRank = 0;
  for (int i = 0; i < subtables; ++i) {
    const std::size_t r = 4 + 8 * static_cast<std::size_t>(i);
    if (r + 8 > cmap.size()) break;
    const int platform = u16(cmap, r);
    const int encoding = u16(cmap, r + 2);
    const std::size_t offset = u32(cmap, r + 4);
    if (offset + 8 > cmap.size()) continue;
    const int format = u16(cmap, offset);
    std::size_t length = 0;
    if (format == 4) length = u16(cmap, offset + 2);
    else if (format == 12) length = u32(cmap, offset + 4);
    else continue;
    // The lower limit of 16 also keeps the size subtraction in glyphFormat12() from wrapping.
    if (length < 16 || length > cmap.size() - offset) continue;
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) continue;
    const int rank = format == 12 ? 2 : 1;
    // Strictly greater: among equals the first subtable wins, while a format 12 replaces a format
    // 4 found earlier.
    if (rank > bestRank) {
      bestRank = rank;
      // Subtable offsets count from the start of cmap, but a Span counts from the start of the
      // file.
      best = Span{cmapAt + offset, length};
      m_cmapFormat = format;
    }
  }
  if (bestRank == 0) return false;
  m_cmap = best;

  const std::string_view names = table("name");
  const int count = u16(names, 2);
  const std::size_t strings = u16(names, 4);
  // Stops at the first name ID 6 record that yields text; records that are out of bounds or of
  // another platform are passed over.
  for (int i = 0; i < count && m_postScriptName.empty(); ++i) {
    const std::size_t r = 6 + 12 * static_cast<std::size_t>(i);
    if (r + 12 > names.size()) break;
    const int platform = u16(names, r);
    if (u16(names, r + 6) != 6) continue;
    const std::size_t length = u16(names, r + 8);
    const std::size_t at = strings + u16(names, r + 10);
    if (at > names.size() || length > names.size() - at) continue;
    if (platform == 1) {
      m_postScriptName.assign(names.substr(at, length));
    } else if (platform == 3 || platform == 0) {
      // UTF-16: a PostScript name is printable ASCII.
      for (std::size_t k = 0; k + 1 < length; k += 2) {
        const std::uint16_t c = u16(names, at + k);
        m_postScriptName += c < 0x80 ? static_cast<char>(c) : '?';
      }
    }
  }
  return true;
}

// Format 4 keeps four parallel arrays, one entry per segment, with two bytes of padding after the
// ends. With 2 segments the ends are at 14, starts at 20, deltas at 24 and range offsets at 28, so
// 32 bytes are needed. The binary search relies on ascending ends.
std::uint16_t FontFile::glyphFormat4(char32_t c) const {
  if (c > 0xffff) return 0;
  const std::string_view t = view(m_cmap);
  const std::size_t segments = u16(t, 6) / 2;
  const std::size_t ends = 14;
  const std::size_t starts = ends + 2 * segments + 2;
  const std::size_t deltas = starts + 2 * segments;
  const std::size_t offsets = deltas + 2 * segments;
  if (offsets + 2 * segments > t.size()) return 0;
  // The first segment whose end is at or past c.
  std::size_t lo = 0;
  std::size_t hi = segments;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (u16(t, ends + 2 * mid) < c) lo = mid + 1;
    else hi = mid;
  }
  if (lo == segments) return 0;
  const std::uint16_t start = u16(t, starts + 2 * lo);
  if (c < start) return 0;
  const std::uint16_t delta = u16(t, deltas + 2 * lo);
  const std::uint16_t rangeOffset = u16(t, offsets + 2 * lo);
  std::uint16_t g = 0;
  if (rangeOffset == 0) {
    // The sum wraps at 65536, which is how a negative delta works: 65 + 65507 gives 36.
    g = static_cast<std::uint16_t>(c + delta);
  } else {
    // The range offset counts from its own place in the array. With the offsets at 28, segment 0,
    // a range offset of 4 and c three past start, the glyph is at 28 + 4 + 6 = 38.
    const std::size_t at = offsets + 2 * lo + rangeOffset + 2 * (c - start);
    if (at + 2 > t.size()) return 0;
    g = u16(t, at);
    // A stored 0 means no glyph and must not have the delta added.
    if (g != 0) g = static_cast<std::uint16_t>(g + delta);
  }
  return g < m_glyphs ? g : 0;
}

std::uint16_t FontFile::glyphFormat12(char32_t c) const {
  const std::string_view t = view(m_cmap);
  const std::size_t groups = u32(t, 12);
  // Groups of 12 bytes follow a 16-byte header; a count that the subtable cannot hold is refused
  // before the search.
  if (groups > (t.size() - 16) / 12) return 0;
  std::size_t lo = 0;
  std::size_t hi = groups;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (u32(t, 16 + 12 * mid + 4) < c) lo = mid + 1;
    else hi = mid;
  }
  if (lo == groups) return 0;
  const std::size_t at = 16 + 12 * lo;
  const std::uint32_t start = u32(t, at);
  if (c < start) return 0;
  // Glyphs run on within a group: one starting at 0x1F600 with glyph 500 gives 503 for 0x1F603.
  const std::uint32_t g = u32(t, at + 8) + (c - start);
  return g < static_cast<std::uint32_t>(m_glyphs) ? static_cast<std::uint16_t>(g) : 0;
}

std::uint16_t FontFile::glyph(char32_t c) const {
  return m_cmapFormat == 12 ? glyphFormat12(c) : glyphFormat4(c);
}

int FontFile::advance(std::uint16_t glyph) const {
  if (glyph >= m_glyphs) return 0;
  // Glyphs past the long metrics share the last advance: with 3 long metrics, glyph 4 reads metric
  // 2, at byte 8.
  const int metric = glyph < m_longMetrics ? glyph : m_longMetrics - 1;
  return u16(view(m_hmtx), 4 * static_cast<std::size_t>(metric));
}

}  // namespace pel::print
