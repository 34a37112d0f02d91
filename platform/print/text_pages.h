#pragma once
// Internal to the layer: a document's text laid out in the pages of a paint
// device, as print_document.h describes them (lines broken as the window
// breaks them, wrapped at the page's width, the caption in the header and
// "Page N of M" in the footer of each page).
//
//   TextPages pages(text, caption, font, writer);
//   for (int n = 1; n <= pages.count(); ++n) pages.paint(painter, n);
//
// Only where each page begins is kept: a page is laid out when it is
// painted, so memory follows a page, not the document. Wrapping looks at a
// stretch of text about twice a printed line long at a time, so its time
// follows the text's length however long a line is.
//
// A page is painted on a painter (Qt's PDF engine), or handed out as pieces
// of text at their places (text_pdf.h writes those).

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringView>
#include <QTextOption>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace pel::print {

class TextPages {
 public:
  TextPages(const QString& text, QString title, const QFont& font, QPagedPaintDevice& device);
  TextPages(const TextPages&) = delete;
  TextPages& operator=(const TextPages&) = delete;

  // At least one: an empty document is a page with its header and footer.
  int count() const { return static_cast<int>(m_pageStarts.size()); }
  // Paints page `number` (from 1) with a painter open on the device.
  void paint(QPainter& painter, int number) const;
  // Hands out page `number` as the painter would draw it: each piece of
  // text without a tab, with its baseline's left end (x, y) in the device's
  // pixels from the top left of the printable area.
  using Piece = std::function<void(double x, double y, QStringView text)>;
  void pieces(int number, const Piece& piece) const;
  // The caption as the header shows it (cut in the middle when too wide).
  QString caption() const;
  // The text of the pages (its line ends at the very end left out).
  const QString& text() const { return m_text; }
  const QFont& font() const { return m_font; }

 private:
  // Where a printed line begins and how it goes on.
  struct Cursor {
    qsizetype pos = 0;      // the first character of the printed line
    qsizetype lineEnd = 0;  // the end of the window's line it belongs to
  };
  // The printed line at `at`: its length; `at` moves to the next one.
  qsizetype nextLine(Cursor& at) const;
  Cursor cursorAt(qsizetype pos) const;
  qsizetype lineEndFrom(qsizetype pos) const;
  // The advance of the character at `i`, or a negative value when the
  // character needs the text layout to be measured (a mark, a surrogate, a
  // control other than the tab).
  double advanceAt(qsizetype i) const;
  qsizetype wrapWithLayout(qsizetype pos, qsizetype lineEnd, qsizetype guess) const;

  QString m_text;
  QString m_title;
  QFont m_font;
  QFontMetricsF m_metrics;
  QPagedPaintDevice* m_device;
  QTextOption m_option;
  double m_width = 0;
  double m_height = 0;
  double m_lineHeight = 1;
  double m_tabStop = 1;
  int m_linesPerPage = 1;
  std::vector<Cursor> m_pageStarts;
  mutable std::vector<float> m_advances;  // by UTF-16 code unit, NaN until measured
};

}  // namespace pel::print
