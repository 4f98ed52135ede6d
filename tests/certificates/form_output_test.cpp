// Forms printed into PDF files and read back with poppler: coordinates, texts, shapes, fonts and
// pictures as the page shows them (one pixel at 254 dpi is the templates' 0.1 mm).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "form_pdf_support.h"
#include "foundation/log.h"

namespace {

class FORM_PDF : public testing::Test {
 protected:
  void SetUp() override {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) are not installed";
  }
  QString Print(const QString &source) { return PrintTemplateToPdf(Form, source, Dir); }
  QTemporaryDir Dir;
  TEST_FORM Form;
};

// The centres of the dark edges crossed along a row and along a column.
void ExpectBoxEdges(const QImage &page, int left, int top, int right, int bottom) {
  SCOPED_TRACE(testing::Message() << "box " << left << "," << top << "," << right << "," << bottom);
  const QList<double> columns = Runs(page, (top + bottom) / 2, true, IsDark);
  const QList<double> rows = Runs(page, (left + right) / 2, false, IsDark);
  ASSERT_EQ(columns.size(), 2);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_NEAR(columns[0], left, 2);
  EXPECT_NEAR(columns[1], right, 2);
  EXPECT_NEAR(rows[0], top, 2);
  EXPECT_NEAR(rows[1], bottom, 2);
}

TEST_F(FORM_PDF, OriginsMarginsAndOffsetsPlaceABox) {
  const QString box = u"linewidth=3\nbox=100,100,600,400\n"_qs;
  ExpectBoxEdges(PdfPage(Print(u"origin=topleft\n"_qs + box)), 100, 100, 600, 400);
  // Bottom-left: y counts up from the bottom of the A4 page (2970).
  ExpectBoxEdges(PdfPage(Print(u"origin=bottomleft\n"_qs + box)), 100, 2970 - 400, 600, 2970 - 100);
  ExpectBoxEdges(PdfPage(Print(u"origin=topleft\nmargin=50,30\n"_qs + box)), 150, 130, 650, 430);
  // The owner's offsets, then a margin without y: offsets 150 and 0.
  Form.SetOffset(300, 200);
  ExpectBoxEdges(PdfPage(Print(u"origin=topleft\n"_qs + box)), 400, 300, 900, 600);
  ExpectBoxEdges(PdfPage(Print(u"origin=topleft\nmargin=150\n"_qs + box)), 250, 100, 750, 400);
}

TEST_F(FORM_PDF, TextsAreJustifiedLimitedAndWrapped) {
  const QString pdf = Print(
      u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\n"
      "pos=1000,200\njustify=C\ntext=Centred\njustify=L\ntext=Next\n"
      "pos=100,400\njustify=R\nlimittext=500,Right\n"
      "pos=100,600\nlimittext=500,Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel\n"
      "justify=L\npos=1000,800\nwordwraptext=400:2,one two three four five six seven eight nine ten eleven "
      "twelve\n"
      "pos=100,1200\nwordwraptext=400,Pneumonoultramicroscopicsilicovolcanoconiosis\n"_qs);
  const QList<PDF_WORD> words = PdfWords(pdf);
  const PDF_WORD centred = FindWord(words, u"Centred"_qs);
  EXPECT_NEAR(centred.CentreX(), 1000, 10);
  // The stored x moved left by half the width: the next text starts where the centred one did.
  EXPECT_NEAR(FindWord(words, u"Next"_qs).Left, centred.Left, 10);
  EXPECT_NEAR(FindWord(words, u"Right"_qs).Right, 600, 10);

  // Cut at a word with an ellipsis, and nothing drawn past the limit.
  QList<PDF_WORD> limited;
  for (const PDF_WORD &w : words)
    if (w.Top > 580 && w.Top < 680) limited << w;
  ASSERT_FALSE(limited.isEmpty());
  EXPECT_TRUE(limited.last().Text.endsWith(u"..."_qs)) << limited.last().Text.toStdString();
  EXPECT_LT(limited.size(), 8);
  const QImage page = PdfPage(pdf);
  for (int row = 600; row < 640; ++row)
    for (int column = 603; column < 1000; ++column)
      ASSERT_FALSE(IsDark(page.pixel(column, row))) << column << "," << row;

  // At most two lines of the paragraph.
  QSet<int> lines;
  for (const PDF_WORD &w : words)
    if (w.Left >= 990 && w.Top > 780 && w.Top < 1100) lines << qRound(w.Top / 10);
  EXPECT_EQ(lines.size(), 2);
  // The long word is cut inside by the line splitter: several lines, none wider than 400.
  QList<PDF_WORD> pieces;
  for (const PDF_WORD &w : words)
    if (w.Top > 1180) pieces << w;
  ASSERT_GE(pieces.size(), 2);
  QString joined;
  for (const PDF_WORD &w : pieces) {
    EXPECT_LE(w.Right - w.Left, 405);
    joined += w.Text;
  }
  EXPECT_EQ(joined, u"Pneumonoultramicroscopicsilicovolcanoconiosis"_qs);
}

TEST_F(FORM_PDF, FittextShrinksAndAlternateFontsSitSideBySide) {
  const QString pdf = Print(
      u"origin=topleft\nfont=Liberation Sans,1\nfont=DejaVu Sans Mono,2,b\nsetfont=1,10,2\n"
      "pos=100,100\nfittext=200,Shrinking Text\npos=100,300\ntext=Normal\n"
      "pos=100,500\nfittext=100,This text is far too wide for its limit\n"
      "pos=100,700\ntext=Label:\b1234\b\n"_qs);
  const QList<PDF_WORD> words = PdfWords(pdf);
  const PDF_WORD shrunk = FindWord(words, u"Shrinking"_qs);
  const PDF_WORD normal = FindWord(words, u"Normal"_qs);
  const double fullHeight = normal.Bottom - normal.Top;
  EXPECT_LT(shrunk.Bottom - shrunk.Top, fullHeight * 0.95);
  EXPECT_LE(FindWord(words, u"Text"_qs).Right - shrunk.Left, 205);
  EXPECT_GT(FindWord(words, u"Text"_qs).Right - shrunk.Left, 170);
  // At 6 points the text is drawn whole, wider than its limit.
  const PDF_WORD tiny = FindWord(words, u"This"_qs);
  EXPECT_NEAR((tiny.Bottom - tiny.Top) / fullHeight, 0.6, 0.06);
  EXPECT_FALSE(FindWord(words, u"limit"_qs).Text.isEmpty());
  // The number follows the label in the other font.
  const PDF_WORD label = FindWord(words, u"Label:"_qs);
  const PDF_WORD number = FindWord(words, u"1234"_qs);
  EXPECT_NEAR(number.Left, label.Right, 10);
  const QString fonts = QString::fromUtf8(RunTool(u"pdffonts"_qs, {pdf}));
  EXPECT_TRUE(fonts.contains(u"LiberationSans"_qs)) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(u"DejaVuSansMono-Bold"_qs)) << fonts.toStdString();
}

TEST_F(FORM_PDF, PensFillsEllipsesAndArcs) {
  const QImage page = PdfPage(
      Print(u"origin=topleft\nlinewidth=5\nlinecolour=FF0000\nbox=100,100,600,400\nline=100,600,600,600\n"
            "filledbox=100,700,300,800,00FF00\nfilledbox=400,700,800,1100,00FF00\nellipse=500,800,700,1000\n"
            "arc=100,1200,500,1600,500,1400,300,1200\n"_qs));
  QList<int> widths;
  const QList<double> edges = Runs(page, 250, true, IsDark, &widths);
  ASSERT_EQ(edges.size(), 2);
  EXPECT_NEAR(widths[0], 5, 1);
  EXPECT_NEAR(edges[0], 100, 2);
  widths.clear();
  const QList<double> line = Runs(page, 350, false, IsRed, &widths);
  ASSERT_GE(line.size(), 1);
  EXPECT_NEAR(line[0], 600, 2);
  EXPECT_NEAR(widths[0], 5, 1);
  // Filled without an outline: green up to the edge, white outside, nothing dark.
  EXPECT_TRUE(IsGreen(page.pixel(102, 750)));
  EXPECT_TRUE(IsWhite(page.pixel(97, 750)));
  for (int x = 90; x < 320; ++x) ASSERT_FALSE(IsDark(page.pixel(x, 750))) << x;
  // The ellipse is white inside on the green fill, red at its edge.
  EXPECT_TRUE(IsWhite(page.pixel(600, 900)));
  EXPECT_TRUE(IsGreen(page.pixel(450, 900)));
  EXPECT_TRUE(IsRed(page.pixel(500, 900)) || IsRed(page.pixel(501, 900)) || IsRed(page.pixel(502, 900)));
  // Counter-clockwise from the right (500,1400) to the top (300,1200): the upper right quarter.
  const auto redNear = [&page](int x, int y) {
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        if (IsRed(page.pixel(x + dx, y + dy))) return true;
    return false;
  };
  EXPECT_TRUE(redNear(441, 1259));
  EXPECT_FALSE(redNear(441, 1541));
  EXPECT_FALSE(redNear(159, 1259));
  EXPECT_FALSE(redNear(159, 1541));
}

TEST_F(FORM_PDF, PicturesScaleAndOddFilesAreSkipped) {
  const QString picture = Dir.filePath(u"logo.png"_qs);
  QImage red(200, 100, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(picture));
  // A GIF whose logical screen is 0 x 0, and a FIFO nobody writes to.
  const QString empty = Dir.filePath(u"empty.gif"_qs);
  QFile gif(empty);
  ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
  gif.write(QByteArray("GIF89a\0\0\0\0\0\0\0;", 14));
  gif.close();
  const QString fifo = Dir.filePath(u"pipe.png"_qs);
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  Form.UseFormCache();
  const QString pdf =
      Print(u"origin=topleft\npos=100,100\npicture="_qs + picture +
            u",500,900\npos=100,1000\ntext=size %PictureWidth~ %PictureHeight~\npicture="_qs + empty +
            u",500\npicture="_qs + fifo + u",500\npos=100,1200\ntext=after %PictureWidth~\n"_qs);
  const QImage page = PdfPage(pdf);
  QList<int> widths;
  const QList<double> across = Runs(page, 200, true, IsRed, &widths);
  ASSERT_EQ(across.size(), 1);
  EXPECT_NEAR(across[0], 350, 2);
  EXPECT_NEAR(widths[0], 500, 3);
  widths.clear();
  const QList<double> down = Runs(page, 350, false, IsRed, &widths);
  ASSERT_EQ(down.size(), 1);
  EXPECT_NEAR(widths[0], 250, 3);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(u"size 500 250"_qs)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"after 500"_qs)) << text.toStdString();
}

// The image objects of a PDF in order of drawing (pdfimages -list: page, number, type, ...,
// object id in the eleventh column).
QStringList ImageObjects(const QString &pdf) {
  const QStringList rows = QString::fromUtf8(RunTool(u"pdfimages"_qs, {u"-list"_qs, pdf})).split(u'\n');
  QStringList objects;
  for (const QString &row : rows.mid(2)) {
    const QStringList cells = row.simplified().split(u' ');
    if (cells.size() > 11 && cells[2] == u"image"_qs) objects << cells[10];
  }
  return objects;
}

// A picture drawn again (a header's logo on each page) is drawn each time from one image, which
// the PDF holds once; another picture after it is drawn from its own file.
TEST_F(FORM_PDF, APictureDrawnAgainIsHeldOnceAndAnotherStillDraws) {
  const QString red = Dir.filePath(u"red.png"_qs), blue = Dir.filePath(u"blue.png"_qs);
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(red));
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(blue));
  const QString pdf = Print(u"origin=topleft\npos=100,100\npicture="_qs + red + u",500\npos=100,400\npicture="_qs +
                            red + u",500\npos=100,700\npicture="_qs + blue + u",500\n"_qs);
  const QImage page = PdfPage(pdf);
  ASSERT_FALSE(page.isNull());
  const auto isBlue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
  EXPECT_TRUE(IsRed(page.pixel(350, 225)));
  EXPECT_TRUE(IsRed(page.pixel(350, 525)));
  EXPECT_TRUE(isBlue(page.pixel(350, 825)));
  const QStringList objects = ImageObjects(pdf);
  ASSERT_EQ(objects.size(), 3);
  EXPECT_EQ(objects[0], objects[1]);
  EXPECT_NE(objects[0], objects[2]);
}

TEST_F(FORM_PDF, MissingFacesAreReportedAndTheFirstDefinitionWins) {
  LOG log;
  ASSERT_TRUE(log.Open(Dir.filePath(u"form.log"_qs), LOG_OPEN_QUIET));
  Form.SetLog(&log);
  const QString pdf = Print(
      u"origin=topleft\nfont=No Such Face,1\npos=100,100\ntext=status %FontStatus~\nfont=liberation "
      u"SANS,2,b\n"
      "font=Liberation Sans,2\npos=100,200\ntext=status %FontStatus~\nsetfont=2,10\npos=100,300\ntext=Bold\n"_qs);
  log.Close(false);
  EXPECT_EQ(Form.MissingFonts, QStringList{u"No Such Face"_qs});
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(u"status 0"_qs));
  EXPECT_TRUE(text.contains(u"status 1"_qs));
  QFile file(Dir.filePath(u"form.log"_qs));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString lines =
      QString::fromUtf16(reinterpret_cast<const char16_t *>(file.readAll().constData()), file.size() / 2);
  EXPECT_TRUE(lines.contains(u"Font=No Such Face is not available"_qs));
  EXPECT_TRUE(lines.contains(u"Font=liberation SANS is available"_qs));
  EXPECT_TRUE(QString::fromUtf8(RunTool(u"pdffonts"_qs, {pdf})).contains(u"LiberationSans-Bold"_qs));
}

}  // namespace
