#pragma once
// Internal to the layer: a document's text laid out in the pages of a paint
// device, as print_document.h describes them (lines broken as the window
// breaks them, wrapped at the page's width, the caption in the header and
// "Page N of M" in the footer of each page).
//
//   TextPages pages(text, caption, font, writer);
//   for (int n = 1; n <= pages.count(); ++n) pages.paint(painter, n);

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextLayout;

namespace pel::print {

class TextPages {
 public:
  TextPages(const QString& text, QString title, const QFont& font, QPagedPaintDevice& device);
  ~TextPages();
  TextPages(const TextPages&) = delete;
  TextPages& operator=(const TextPages&) = delete;

  // At least one: an empty document is a page with its header and footer.
  int count() const;
  // Paints page `number` (from 1) with a painter open on the device.
  void paint(QPainter& painter, int number) const;

 private:
  struct Line {
    int layout;
    int line;
  };
  QString m_title;
  QFont m_font;
  double m_width = 0;
  double m_height = 0;
  double m_lineHeight = 1;
  int m_linesPerPage = 1;
  std::vector<std::unique_ptr<QTextLayout>> m_layouts;
  std::vector<Line> m_lines;
};

}  // namespace pel::print
