/*
 * Breaks a text into printed lines by adding up character widths and gathers the lines into pages.
 * make() turns down what it cannot measure, then walks the whole text with nextLine() and notes
 * where each page starts. pieces() walks again from such a start with the same nextLine(), so a
 * page is drawn with the breaks it was counted with. The face and its metrics are held by pointer
 * and must outlive the pages.
 */
#include "print/plain_pages.h"

#include <algorithm>
#include <cmath>

namespace pel::print {
namespace {

// As text_pages.cpp: a tab stop every 80 pixels of the window at 96 dots an
// inch, and a line measured at most this part of the width is taken whole.
constexpr double kTabStopPoints = 80.0 * 72.0 / 96.0;
constexpr double kSureFit = 0.98;

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

bool isAsciiWordCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

}  // namespace

bool PlainPages::plainCharacter(char16_t c) { return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x0300); }

PlainPages::PlainPages(std::u16string text, std::u16string title, const FontFile& face, const FaceMetrics& metrics)
    : m_text(std::move(text)), m_title(std::move(title)), m_face(&face), m_metrics(&metrics), m_advances(0x300) {
  for (char16_t c = 0; c < 0x300; ++c) m_advances[c] = plainCharacter(c) ? metrics.advance(face.glyph(c)) : 0;
}

std::optional<PlainPages> PlainPages::make(std::u16string text, std::u16string title, const FontFile& face,
                                           const FaceMetrics& metrics, double width, double height, double dpi) {
  // The empty lines at the very end show nothing and are left out.
  std::size_t end = text.size();
  while (end > 0 && isBreak(text[end - 1])) --end;
  text.resize(end);
  // Glyph 0 means the face lacks the character, and one such character gives up the whole
  // document.
  for (const char16_t c : text) {
    if (c == u'\t' || isBreak(c)) continue;
    if (!plainCharacter(c) || face.glyph(c) == 0) return std::nullopt;
  }
  for (const char16_t c : title) {
    if (!plainCharacter(c) || face.glyph(c) == 0) return std::nullopt;
  }
  PlainPages pages(std::move(text), std::move(title), face, metrics);
  pages.m_lineHeight = std::max(1.0, metrics.lineSpacing());
  pages.m_width = width;
  pages.m_height = height;
  pages.m_tabStop = kTabStopPoints * dpi / 72.0;
  // Four lines hold no body text: the caption, a blank one below it, a blank one above the footer,
  // and the footer. A height of 9000 with lines of 150 has room for 60, which leaves 56.
  pages.m_linesPerPage = std::max(1, static_cast<int>(std::floor(height / pages.m_lineHeight)) - 4);
  // A caption wider than the line is cut in its middle by Qt.
  if (pages.widthOf(pages.m_title) > width) return std::nullopt;

  Cursor at = pages.cursorAt(0);
  pages.m_pageStarts.push_back(at);
  // A page starts only when a line is left to put on it, so a text that just fills its last page
  // adds no empty one. An empty text still gets one page.
  for (int onPage = 0;;) {
    if (onPage == pages.m_linesPerPage) {
      pages.m_pageStarts.push_back(at);
      onPage = 0;
    }
    if (!pages.nextLine(at)) return std::nullopt;
    ++onPage;
    if (at.pos >= pages.m_text.size()) break;
  }
  return pages;
}

PlainPages::Cursor PlainPages::cursorAt(std::size_t pos) const {
  std::size_t end = pos;
  while (end < m_text.size() && !isBreak(m_text[end])) ++end;
  return {pos, end};
}

double PlainPages::advanceOf(char16_t c) const { return c < 0x300 ? m_advances[c] : m_metrics->advance(m_face->glyph(c)); }

double PlainPages::widthOf(std::u16string_view text) const {
  double w = 0;
  for (const char16_t c : text) w += advanceOf(c);
  return w;
}

std::optional<std::size_t> PlainPages::nextLine(Cursor& at) const {
  std::size_t length = 0;
  if (at.pos < at.lineEnd) {
    double x = 0;
    std::size_t i = at.pos;
    bool oneWord = true;
    for (; i < at.lineEnd; ++i) {
      const char16_t c = m_text[i];
      if (c == u'\t') {
        // At 1200 dpi the stops are 1000 pixels apart: 0 moves to 1000, and 1000 to 2000. The tiny
        // term treats an x that rounding left just short of a stop as being on it.
        x = (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop;
      } else {
        x += advanceOf(c);
      }
      oneWord = oneWord && isAsciiWordCharacter(c);
      if (x > m_width) break;
    }
    // A line ending between 98% and 100% of the width is left undecided, even a single word; so is
    // a longer one with anything but ASCII letters and digits.
    if (i == at.lineEnd && x <= m_width * kSureFit) {
      length = at.lineEnd - at.pos;
    } else if (i < at.lineEnd && oneWord) {
      // A word longer than the line is broken where the line is full.
      length = std::max<std::size_t>(1, i - at.pos);
    } else {
      return std::nullopt;
    }
    at.pos += length;
  }
  // A word broken above stays on its text line, with `lineEnd` unchanged. Otherwise the line end
  // is stepped over, CR LF counting as one.
  if (at.pos == at.lineEnd && at.lineEnd < m_text.size()) {
    std::size_t next = at.lineEnd + 1;
    if (m_text[at.lineEnd] == u'\r' && next < m_text.size() && m_text[next] == u'\n') ++next;
    at = cursorAt(next);
  }
  return length;
}

void PlainPages::pieces(int number, const Piece& piece) const {
  const double ascent = m_metrics->ascent();
  piece(0, ascent, m_title);
  Cursor at = m_pageStarts[static_cast<std::size_t>(number - 1)];
  double y = 2 * m_lineHeight;
  for (int i = 0; i < m_linesPerPage; ++i) {
    const std::size_t start = at.pos;
    const std::size_t length = nextLine(at).value_or(0);
    double x = 0;
    std::size_t from = start;
    // Runs one step past the line, so that the text after the last tab is drawn too: "a\tb" gives
    // "a" at 0 and "b" at the next stop.
    for (std::size_t k = start; k <= start + length; ++k) {
      if (k < start + length && m_text[k] != u'\t') continue;
      if (k > from) piece(x, y + ascent, std::u16string_view(m_text).substr(from, k - from));
      for (std::size_t j = from; j < k; ++j) x += advanceOf(m_text[j]);
      if (k < start + length) x = (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop;
      from = k + 1;
    }
    y += m_lineHeight;
    if (at.pos >= m_text.size()) break;
  }
  std::u16string footer = u"Page ";
  for (const char c : std::to_string(number)) footer += static_cast<char16_t>(c);
  footer += u" of ";
  for (const char c : std::to_string(count())) footer += static_cast<char16_t>(c);
  piece((m_width - widthOf(footer)) / 2, m_height - m_lineHeight + ascent, footer);
}

}  // namespace pel::print
