#include "print/text_pages.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pel::print {
namespace {

// The window's text box puts a tab stop every 80 pixels at 96 dots an inch.
constexpr double kTabStopPoints = 80.0 * 72.0 / 96.0;

// A line whose characters, measured one by one, take at most this part of
// the page's width is taken as it is; one that comes nearer the edge is
// wrapped by the text layout itself.
constexpr double kSureFit = 0.98;

// The characters measured one by one: those whose width does not depend on
// their neighbours in the window's font (Latin, and its marks aside).
constexpr char16_t kFirstUnsure = 0x0300;

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// The text without its line ends at the very end: empty lines there show
// nothing and are left out.
QString withoutTrailingBreaks(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && isBreak(text[end - 1])) --end;
  return text.left(end);
}

// The text layout scales a tab stop distance by the device's resolution
// against the screen's; the distance that puts the stops `pixels` of the
// device apart is found by measuring one.
double tabDistanceFor(double pixels, const QFont& font, QPaintDevice& device) {
  constexpr double kTry = 1000;
  QTextOption option;
  option.setTabStopDistance(kTry);
  QTextLayout layout(QStringLiteral("\tx"), font, &device);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e9);
  layout.endLayout();
  const double x = line.cursorToX(1);
  return x > 0 ? pixels * kTry / x : pixels;
}

}  // namespace

TextPages::TextPages(const QString& text, QString title, const QFont& font, QPagedPaintDevice& device)
    : m_text(withoutTrailingBreaks(text)),
      m_title(std::move(title)),
      m_font(font),
      m_metrics(m_font, &device),
      m_device(&device),
      m_advances(0x10000, std::numeric_limits<float>::quiet_NaN()) {
  const double dpi = device.logicalDpiY();
  const QRectF body = device.pageLayout().paintRectPixels(static_cast<int>(dpi));
  m_lineHeight = std::max(1.0, m_metrics.lineSpacing());
  m_width = body.width();
  m_height = body.height();
  m_tabStop = kTabStopPoints * dpi / 72.0;
  // The header (the caption and a blank line) and the footer (a blank line
  // and the page number) take two lines each.
  m_linesPerPage = std::max(1, static_cast<int>(std::floor(m_height / m_lineHeight)) - 4);
  m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  m_option.setTabStopDistance(tabDistanceFor(m_tabStop, m_font, device));

  // One pass over the text keeps where each page begins.
  Cursor at = cursorAt(0);
  m_pageStarts.push_back(at);
  for (int onPage = 0;;) {
    if (onPage == m_linesPerPage) {
      m_pageStarts.push_back(at);
      onPage = 0;
    }
    (void)nextLine(at);
    ++onPage;
    if (at.pos >= m_text.size()) break;
  }
}

qsizetype TextPages::lineEndFrom(qsizetype pos) const {
  qsizetype end = pos;
  while (end < m_text.size() && !isBreak(m_text[end])) ++end;
  return end;
}

TextPages::Cursor TextPages::cursorAt(qsizetype pos) const { return {pos, lineEndFrom(pos)}; }

double TextPages::advanceAt(qsizetype i) const {
  const char16_t c = m_text[i].unicode();
  if (c >= kFirstUnsure || c < 0x20 || (c >= 0x7f && c < 0xa0)) return -1;
  float& a = m_advances[c];
  if (std::isnan(a)) a = static_cast<float>(m_metrics.horizontalAdvance(QChar(c)));
  return a;
}

qsizetype TextPages::wrapWithLayout(qsizetype pos, qsizetype lineEnd, qsizetype guess) const {
  QTextOption option = m_option;
  for (qsizetype window = std::max<qsizetype>(2 * guess + 16, 64);; window *= 2) {
    const qsizetype n = std::min(window, lineEnd - pos);
    QTextLayout layout(m_text.mid(pos, n), m_font, m_device);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(m_width);
    layout.endLayout();
    const qsizetype length = first.textLength();
    // A window that fits on one line says nothing of where the line breaks,
    // unless it holds the rest of the line.
    if (length < n || n == lineEnd - pos) return std::max<qsizetype>(1, length);
  }
}

qsizetype TextPages::nextLine(Cursor& at) const {
  qsizetype length = 0;
  if (at.pos < at.lineEnd) {
    double x = 0;
    qsizetype i = at.pos;
    bool measured = true;  // every character so far measured one by one
    bool oneWord = true;   // and all of them letters or digits
    for (; i < at.lineEnd; ++i) {
      const QChar c = m_text[i];
      if (c == u'\t') {
        x = (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop;
      } else if (const double a = advanceAt(i); a >= 0) {
        x += a;
      } else {
        measured = false;
        break;
      }
      oneWord = oneWord && c.unicode() < 0x80 && c.isLetterOrNumber();
      if (x > m_width) break;
    }
    if (measured && i == at.lineEnd && x <= m_width * kSureFit) {
      length = at.lineEnd - at.pos;
    } else if (measured && i < at.lineEnd && oneWord) {
      // A word longer than the line is broken where the line is full.
      length = std::max<qsizetype>(1, i - at.pos);
    } else {
      length = wrapWithLayout(at.pos, at.lineEnd, i - at.pos);
    }
    at.pos += length;
  }
  if (at.pos == at.lineEnd && at.lineEnd < m_text.size()) {
    // The window's line ends here: CR LF, a lone CR or a lone LF.
    qsizetype next = at.lineEnd + 1;
    if (m_text[at.lineEnd] == u'\r' && next < m_text.size() && m_text[next] == u'\n') ++next;
    at = cursorAt(next);
  }
  return length;
}

QString TextPages::caption() const { return m_metrics.elidedText(m_title, Qt::ElideMiddle, m_width); }

void TextPages::pieces(int number, const Piece& piece) const {
  const double ascent = m_metrics.ascent();
  piece(0, ascent, caption());
  Cursor at = m_pageStarts[static_cast<std::size_t>(number - 1)];
  double y = 2 * m_lineHeight;
  for (int i = 0; i < m_linesPerPage; ++i) {
    const qsizetype start = at.pos;
    const qsizetype length = nextLine(at);
    // Pieces between tabs, each at its place; a tab moves to the next stop.
    double x = 0;
    qsizetype from = start;
    for (qsizetype k = start; k <= start + length; ++k) {
      if (k < start + length && m_text[k] != u'\t') continue;
      if (k > from) piece(x, y + ascent, QStringView(m_text).mid(from, k - from));
      for (qsizetype j = from; j < k; ++j) x += std::max(0.0, advanceAt(j));
      if (k < start + length) x = (std::floor(x / m_tabStop + 1e-9) + 1) * m_tabStop;
      from = k + 1;
    }
    y += m_lineHeight;
    if (at.pos >= m_text.size()) break;
  }
  const QString footer = QStringLiteral("Page %1 of %2").arg(number).arg(count());
  const double footerWidth = m_metrics.horizontalAdvance(footer);
  piece((m_width - footerWidth) / 2, m_height - m_lineHeight + ascent, footer);
}

void TextPages::paint(QPainter& painter, int number) const {
  painter.save();
  painter.setFont(m_font);
  painter.setPen(Qt::black);
  const double ascent = m_metrics.ascent();
  painter.drawText(QPointF(0, ascent), caption());

  // Each printed line is drawn whole: where it breaks was settled above.
  QTextOption drawn = m_option;
  drawn.setWrapMode(QTextOption::NoWrap);
  Cursor at = m_pageStarts[static_cast<std::size_t>(number - 1)];
  double y = 2 * m_lineHeight;
  for (int i = 0; i < m_linesPerPage; ++i) {
    const qsizetype start = at.pos;
    const qsizetype length = nextLine(at);
    const QString text = m_text.mid(start, length);
    if (length > 0 && !text.contains(u'\t')) {
      // The quicker way for a line without tabs, to the same glyphs.
      painter.drawText(QPointF(0, y + ascent), text);
    } else if (length > 0) {
      QTextLayout layout(text, m_font, m_device);
      layout.setTextOption(drawn);
      layout.beginLayout();
      QTextLine line = layout.createLine();
      line.setLineWidth(m_width);
      layout.endLayout();
      line.draw(&painter, QPointF(0, y));
    }
    y += m_lineHeight;
    if (at.pos >= m_text.size()) break;
  }

  const QString footer = QStringLiteral("Page %1 of %2").arg(number).arg(count());
  const double footerWidth = m_metrics.horizontalAdvance(footer);
  painter.drawText(QPointF((m_width - footerWidth) / 2, m_height - m_lineHeight + ascent), footer);
  painter.restore();
}

}  // namespace pel::print
