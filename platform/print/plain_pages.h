#pragma once
// Internal to the layer: a document of plain text laid out in pages by the
// layer itself, from the metrics of the font's file (face_metrics.h), as
// text_pages.h lays it out with Qt: the same printed lines, the same places.
// It stands in for Qt's layout only where that needs no text layout of Qt's:
// every character drawn one by one (Latin up to the combining marks, tabs,
// line ends), a line that surely fits or a single word longer than the line,
// the caption shorter than the line. For any other document make() gives
// none, and Qt lays it out.
//
//   std::optional<PlainPages> pages = PlainPages::make(text, caption, face, metrics, body);
//   for (int n = 1; n <= pages->count(); ++n) pages->pieces(n, draw);

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/face_metrics.h"
#include "print/font_file.h"

namespace pel::print {

class PlainPages {
 public:
  // `width` and `height`: the printable area in the metrics' pixels.
  static std::optional<PlainPages> make(std::u16string text, std::u16string title, const FontFile& face,
                                        const FaceMetrics& metrics, double width, double height, double dpi);

  int count() const { return static_cast<int>(m_pageStarts.size()); }
  // Page `number` (from 1): each piece of text without a tab, with its
  // baseline's left end (x, y) in pixels from the top left of the area.
  using Piece = std::function<void(double x, double y, std::u16string_view text)>;
  void pieces(int number, const Piece& piece) const;

  // The characters drawn one by one here (tabs and line ends aside).
  static bool plainCharacter(char16_t c);

 private:
  PlainPages(std::u16string text, std::u16string title, const FontFile& face, const FaceMetrics& metrics);
  struct Cursor {
    std::size_t pos = 0;
    std::size_t lineEnd = 0;
  };
  // The printed line at `at`: its length, `at` moved on; none when only a
  // text layout could say where it breaks.
  std::optional<std::size_t> nextLine(Cursor& at) const;
  Cursor cursorAt(std::size_t pos) const;
  double advanceOf(char16_t c) const;
  double widthOf(std::u16string_view text) const;

  std::u16string m_text;
  std::u16string m_title;
  const FontFile* m_face;
  const FaceMetrics* m_metrics;
  double m_width = 0;
  double m_height = 0;
  double m_lineHeight = 1;
  double m_tabStop = 1;
  int m_linesPerPage = 1;
  std::vector<Cursor> m_pageStarts;
  // The advance of each plain character (all below U+0300), measured once.
  std::vector<double> m_advances;
};

}  // namespace pel::print
