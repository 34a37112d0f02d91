#include "print/text_pages.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace pel::print {
namespace {

// The window's text box puts a tab stop every 80 pixels at 96 dots an inch.
constexpr double kTabStopPoints = 80.0 * 72.0 / 96.0;

// The lines as the window shows them: CR LF, a lone CR and a lone LF each end
// one. Empty lines at the very end show nothing and are left out.
std::vector<QString> windowLines(const QString& text) {
  std::vector<QString> lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  while (lines.size() > 1 && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

}  // namespace

TextPages::TextPages(const QString& text, QString title, const QFont& font, QPagedPaintDevice& device)
    : m_title(std::move(title)), m_font(font) {
  const double dpi = device.logicalDpiY();
  const QRectF body = device.pageLayout().paintRectPixels(static_cast<int>(dpi));
  const QFontMetricsF metrics(m_font, &device);
  m_lineHeight = std::max(1.0, metrics.lineSpacing());
  m_width = body.width();
  m_height = body.height();
  // The header (the caption and a blank line) and the footer (a blank line
  // and the page number) take two lines each.
  m_linesPerPage = std::max(1, static_cast<int>(std::floor(m_height / m_lineHeight)) - 4);

  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(kTabStopPoints * dpi / 72.0);
  for (const QString& line : windowLines(text)) {
    auto layout = std::make_unique<QTextLayout>(line, m_font, &device);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
      l.setLineWidth(m_width);
      l.setPosition({0, 0});
    }
    layout->endLayout();
    const int index = static_cast<int>(m_layouts.size());
    // An empty line still takes its line on the page.
    for (int i = 0; i < std::max(1, layout->lineCount()); ++i) m_lines.push_back({index, i});
    m_layouts.push_back(std::move(layout));
  }
}

TextPages::~TextPages() = default;

int TextPages::count() const {
  return std::max(1, static_cast<int>((m_lines.size() + m_linesPerPage - 1) / m_linesPerPage));
}

void TextPages::paint(QPainter& painter, int number) const {
  painter.save();
  painter.setFont(m_font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(m_font, painter.device());
  const double ascent = metrics.ascent();
  const QString caption = metrics.elidedText(m_title, Qt::ElideMiddle, m_width);
  painter.drawText(QPointF(0, ascent), caption);

  const std::size_t first = static_cast<std::size_t>(number - 1) * static_cast<std::size_t>(m_linesPerPage);
  const std::size_t last = std::min(m_lines.size(), first + static_cast<std::size_t>(m_linesPerPage));
  double y = 2 * m_lineHeight;
  for (std::size_t i = first; i < last; ++i) {
    const Line& l = m_lines[i];
    const QTextLayout& layout = *m_layouts[static_cast<std::size_t>(l.layout)];
    if (l.line < layout.lineCount()) layout.lineAt(l.line).draw(&painter, QPointF(0, y));
    y += m_lineHeight;
  }

  const QString footer = QStringLiteral("Page %1 of %2").arg(number).arg(count());
  const double footerWidth = metrics.horizontalAdvance(footer);
  painter.drawText(QPointF((m_width - footerWidth) / 2, m_height - m_lineHeight + ascent), footer);
  painter.restore();
}

}  // namespace pel::print
