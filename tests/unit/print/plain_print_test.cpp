// The layer's own layout and PDF of plain text against Qt's: the same
// metrics, the same page area, the same pieces at the same places, the same
// bytes; and the font file read as outside input.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRawFont>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "print/face_metrics.h"
#include "print/font_file.h"
#include "print/page_geometry.h"
#include "print/plain_pages.h"
#include "print/plain_pdf.h"
#include "print/text_pages.h"
#include "print/text_pdf.h"
#include "print/window_face.h"

namespace {

using namespace pel::print;

// QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these are
// static as well. The application is made on the first call, and later calls get the same one.
QGuiApplication& gui() {
  static int argc = 1;
  static char name[] = "plain_print_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// The default of 9.75 points must agree with the size written out in expectSame, where the layer's
// metrics and PDF are given it as a number.
QFont windowFont(double points = 9.75) {
  QFont f(QStringLiteral("Courier New"));
  f.setPointSizeF(points);
  return f;
}

class PlainPrint : public ::testing::Test {
 protected:
  // The application must exist before a font is looked up. Skipping here keeps the test bodies
  // from running, which file() relies on: it dereferences the face's file without a check.
  void SetUp() override {
    gui();
    face = std::make_unique<WindowFace>("Courier New", false);
    if (!face->file()) GTEST_SKIP() << "the window's font has no face the layer draws here";
    buffer.open(QIODevice::WriteOnly);
    writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                      QPageLayout::Point));
  }
  const FontFile& file() { return *face->file(); }

  std::unique_ptr<WindowFace> face;
  QBuffer buffer;
  // Declared after buffer and so destroyed before it, as the writer holds a pointer to that
  // device.
  std::unique_ptr<QPdfWriter> writer;
};

TEST_F(PlainPrint, TheFaceIsTheOneQtShowsTheWindowFontIn) {
  const QRawFont raw = QRawFont::fromFont(windowFont());
  const QByteArray head = raw.fontTable("head");
  ASSERT_FALSE(head.isEmpty());
  // The head table carries a checksum over the whole font, so equal tables mean in practice that
  // both sides opened the same font and not merely one of the same name.
  EXPECT_EQ(std::string(file().table("head")), head.toStdString());
  for (const char16_t c : std::u16string(u"Aaz09 ~é\u00ff\u0152\u02c6")) {
    EXPECT_EQ(file().glyph(c), raw.glyphIndexesForString(QString(QChar(c))).value(0)) << int(c);
  }
}

TEST_F(PlainPrint, MetricsAreQtsAtEverySize) {
  // A quarter is exact in binary, so the sum does not drift and the loop reaches 40 itself: 145
  // sizes.
  for (double points = 4; points <= 40; points += 0.25) {
    // The metrics are taken for the writer, not the screen, so that both sides measure at the same
    // resolution. The values are compared exactly, with no tolerance, since a small difference in
    // each line would add up down a page.
    const QFontMetricsF qt(windowFont(points), writer.get());
    const FaceMetrics ours(file(), points, writer->logicalDpiY());
    EXPECT_EQ(ours.ascent(), qt.ascent()) << points;
    EXPECT_EQ(ours.descent(), qt.descent()) << points;
    EXPECT_EQ(ours.lineSpacing(), qt.lineSpacing()) << points;
    for (const char16_t c : std::u16string(u"xW. é")) {
      EXPECT_EQ(ours.advance(file().glyph(c)), qt.horizontalAdvance(QChar(c))) << points << " " << int(c);
    }
  }
}

// Margins such as 18.5, 0.5 and 0.49 points lie close to half a pixel at 72 dpi, where a different
// way of rounding would show. With 18 points all round, A4 at 72 dpi leaves 595 - 36 = 559 by 842
// - 36 = 806 pixels.
TEST(PageGeometry, ThePrintableAreaIsQtsInPixels) {
  struct Row {
    QPageSize::PageSizeId id;
    double left, top, right, bottom;
  };
  const std::vector<Row> rows = {{QPageSize::A4, 18, 18, 18, 18},        {QPageSize::Letter, 18, 36, 18, 36},
                                 {QPageSize::Legal, 12.2, 0, 7.7, 3.3},   {QPageSize::A5, 0, 0, 0, 0},
                                 {QPageSize::A3, 28.35, 28.35, 28.35, 28.35}, {QPageSize::A4, 18.5, 17.5, 0.5, 1.49},  {QPageSize::B5, 2.5, 3.5, 4.5, 0.49}};
  for (const Row& r : rows) {
    const QPageSize size(r.id);
    const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(r.left, r.top, r.right, r.bottom),
                             QPageLayout::Point);
    const PageGeometry ours{size.sizePoints().width(), size.sizePoints().height(), r.left, r.top, r.right, r.bottom};
    for (const int dpi : {72, 300, 1200}) {
      const QRect qt = layout.paintRectPixels(dpi);
      EXPECT_EQ(ours.paintWidthPixels(dpi), qt.width()) << size.key().toStdString() << " " << dpi;
      EXPECT_EQ(ours.paintHeightPixels(dpi), qt.height()) << size.key().toStdString() << " " << dpi;
    }
    // The PDF places the area in points as they are.
    const QRectF points = layout.paintRect(QPageLayout::Point);
    EXPECT_EQ(points.left(), ours.left) << size.key().toStdString();
    EXPECT_EQ(points.top(), ours.top) << size.key().toStdString();
  }
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Copies each piece, because the callback gets a view that need not outlast the call. The result
// has the same type as that of ourPieces, so two pages compare with one ==, covering order, place
// and text.
std::vector<std::tuple<double, double, std::u16string>> qtPieces(const TextPages& pages, int n) {
  std::vector<std::tuple<double, double, std::u16string>> out;
  pages.pieces(n, [&out](double x, double y, QStringView text) {
    out.emplace_back(x, y, std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
  });
  return out;
}

std::vector<std::tuple<double, double, std::u16string>> ourPieces(const PlainPages& pages, int n) {
  std::vector<std::tuple<double, double, std::u16string>> out;
  pages.pieces(n, [&out](double x, double y, std::u16string_view text) { out.emplace_back(x, y, std::u16string(text)); });
  return out;
}

std::u16string u16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// The same PDF from Qt's layout and the layer's own, for pages both lay out.
class SamePages : public PlainPrint {
 protected:
  // Compares from coarse to fine: whether the layer takes the text, the page count, the pieces of
  // each page, then the PDF bytes. A failed ASSERT leaves this call but not the caller's loop, so
  // the other rows still run.
  void expectSame(const std::string& name, const QString& text, const QString& title) {
    const TextPages qt(text, title, windowFont(), *writer);
    const FaceMetrics metrics(file(), 9.75, writer->logicalDpiY());
    const QRect body = writer->pageLayout().paintRectPixels(writer->logicalDpiY());
    // The body size comes from Qt's own page layout, so a difference found here lies in the text
    // layout and not in the page area.
    std::optional<PlainPages> ours =
        PlainPages::make(u16(text), u16(title), file(), metrics, body.width(), body.height(), writer->logicalDpiY());
    ASSERT_TRUE(ours) << name << ": laid out by the layer";
    ASSERT_EQ(ours->count(), qt.count()) << name;
    // Pages are numbered from 1.
    for (int n = 1; n <= qt.count(); ++n) EXPECT_EQ(ourPieces(*ours, n), qtPieces(qt, n)) << name << " page " << n;

    // The PDFs, byte for byte.
    QBuffer qtBytes;
    qtBytes.open(QIODevice::WriteOnly);
    std::unique_ptr<TextPdf> qtPdf = TextPdf::make(windowFont(), writer->pageLayout(), writer->logicalDpiY());
    ASSERT_TRUE(qtPdf);
    // Asked before drawing, as bytes from a writer that can't draw the text or the caption would
    // be nothing to compare with.
    ASSERT_TRUE(qtPdf->canDraw(qt.text()) && qtPdf->canDraw(qt.caption()));
    struct Bytes : PdfOut {
      void write(std::string_view b) override { bytes += b; }
      std::string bytes;
    } ourBytes;
    // A4 in points with the margins that SetUp gives the writer; change one and the other must
    // follow.
    const PageGeometry page{595, 842, 18, 18, 18, 18};
    PlainPdf pdf(file(), "Liberation Mono", 9.75, page, writer->logicalDpiY());
    // Both PDFs are built in step, with one begin and end for each page and one finish after the
    // last. Each is drawn from its own layout, so the bytes cover layout and writing together.
    for (int n = 1; n <= qt.count(); ++n) {
      qtPdf->beginPage();
      qt.pieces(n, [&qtPdf](double x, double y, QStringView t) { qtPdf->draw(x, y, t); });
      qtPdf->endPage(qtBytes);
      pdf.beginPage();
      ours->pieces(n, [&pdf](double x, double y, std::u16string_view t) { pdf.draw(x, y, t); });
      pdf.endPage(ourBytes);
    }
    qtPdf->finish(qtBytes, title, QStringLiteral("Pelmora print"));
    pdf.finish(ourBytes, u16(title), u"Pelmora print");
    EXPECT_EQ(ourBytes.bytes, qtBytes.data().toStdString()) << name;
  }
};

TEST_F(SamePages, PlainTextIsLaidOutAndWrittenAsQtDoes) {
  // A printed line holds 95 characters of the face on A4 within 18 points.
  struct Row {
    const char* name;
    std::string text;
  };
  // With 95 characters to a line, the 1000 letters need at least eleven lines, and the 92 letters
  // stay three short of the edge. The 300 numbered lines at 9.75 points need about 2925 points of
  // height, far more than the 806 of one page.
  const std::vector<Row> rows = {
      {"empty", ""},
      {"numbered lines over pages", [] {
         std::string t;
         for (int i = 1; i <= 300; ++i) t += "Line " + std::to_string(i) + "\r\n";
         return t;
       }()},
      {"the line ends the window breaks at", "a\rb\nc\r\n\r\nd\n\r\n\r\n\r\n"},
      {"tabs", "a\tb\tc\r\n\tindented\r\n1234567\t8\r\n\t\t\t\t\t\t\t\t\tx\r\n"},
      {"Latin-1 and beyond", "caf\xc3\xa9 na\xc3\xafve \xc3\xbf \xc5\x92uvre \xc4\x81 \xcb\x86 ( ) \\ E F y * '\r\n"},
      {"a word longer than the line", repeat("x", 1000) + "\r\n" + repeat("Ab1", 100) + "\r\n"},
      {"a line that surely fits", repeat("y", 92) + "\r\n"},
      {"blanks only", repeat(" ", 50) + "\r\n"},
  };
  for (const Row& r : rows) expectSame(r.name, QString::fromStdString(r.text), QStringLiteral("C:\\DOCS\\LETTER.TXT"));
}

// An empty result from make is the refusal checked here. The page and font size are those of the
// rows that are accepted above, so it is the text or caption that decides.
TEST_F(PlainPrint, TextOnlyQtCanLayOutIsLeftToQt) {
  const FaceMetrics metrics(file(), 9.75, 1200);
  const PageGeometry a4{595, 842, 18, 18, 18, 18};
  struct Row {
    const char* name;
    std::u16string text;
    std::u16string title;
  };
  // The first row runs past 95 characters and has blanks to break at, unlike the long words that
  // are laid out above. The second is 94 letters and a stop, just the full 95. In the last row the
  // text would fit, and its 200-character caption alone brings the refusal.
  const std::vector<Row> rows = {
      {"a long line with blanks", u"word word word word word word word word word word word word word word word word "
                                  u"word word word word word word word word",
       u"C:\\A.TXT"},
      {"a word that comes near the edge with a stop", std::u16string(94, u'x') + u".", u"C:\\A.TXT"},
      {"Cyrillic", u"\u041f\u0440\u0438\u0432\u0435\u0442", u"C:\\A.TXT"},
      {"a combining mark", u"e\u0301", u"C:\\A.TXT"},
      {"a control", u"a\u000cb", u"C:\\A.TXT"},
      {"a caption wider than the line", u"a", std::u16string(200, u'C')},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(PlainPages::make(r.text, r.title, file(), metrics, a4.paintWidthPixels(1200),
                                  a4.paintHeightPixels(1200), 1200))
        << r.name;
  }
}

TEST_F(PlainPrint, AFontFileIsReadWithinItsBounds) {
  const std::string bytes = file().bytes();
  // Every cut of the file, and the table directory with its numbers
  // changed: read or refused, never read past the end.
  for (std::size_t n = 0; n < bytes.size(); n += n < 4096 ? 1 : 997) {
    // Either outcome of parse is accepted. A file that does parse must also stand up to lookups,
    // which follow offsets that may point past the cut.
    if (std::optional<FontFile> f = FontFile::parse(bytes.substr(0, n))) {
      for (char32_t c = 0; c < 0x300; ++c) (void)f->advance(f->glyph(c));
    }
  }
  // Starts after the four-byte version tag and covers the rest of the 12-byte header and twenty
  // directory entries of 16 bytes, up to byte 331. One byte is changed at a time, in a fresh copy.
  for (std::size_t at = 4; at < 12 + 16 * 20 && at < bytes.size(); ++at) {
    // In the top byte of a big-endian offset or length, 0x7f gives a huge positive number, and
    // 0xff one that can wrap when added to: 0xff000000 + 0x01000000 is 0 in 32 bits.
    for (const unsigned char v : {0x00, 0x7f, 0xff}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(v);
      if (std::optional<FontFile> f = FontFile::parse(changed)) {
        // Steps by 7 to keep the time down: 110 characters for each changed file instead of 768.
        for (char32_t c = 0; c < 0x300; c += 7) (void)f->advance(f->glyph(c));
        (void)f->glyph(0x10ffff);
      }
    }
  }
  // Just the tag is replaced and the tables stay as they were, so the refusal rests on the tag
  // alone.
  EXPECT_FALSE(FontFile::parse("OTTO" + bytes.substr(4))) << "CFF outlines are not read";
  EXPECT_FALSE(FontFile::parse("ttcf" + bytes.substr(4))) << "nor a collection";
  EXPECT_FALSE(FontFile::read("/nonexistent/font.ttf"));
}

}  // namespace
