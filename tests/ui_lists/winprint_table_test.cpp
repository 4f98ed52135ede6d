// The table printer on PDF printers, checked with poppler's tools: fitting by shrinking,
// wrapping and clipping, the portrait switch, page totals and column titles.
#include "ui/lists/winprint_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include "foundation/wformat.h"
#include "support/test_env.h"
#include "winprint_pdf.h"

using namespace WINPRINT_PDF;

namespace {

constexpr double MmToPt = 72.0 / 25.4;
// 0.3 mm is about 0.85 points, the slack allowed when comparing positions on the page.
constexpr double Tolerance = 0.3 * MmToPt;

class WinprintTableTest : public ::testing::Test {
 protected:
  // Margins stored by an earlier test would shift every position measured here, so each test
  // starts without them.
  void SetUp() override { ClearMargins(); }

  // Prints the table on a fresh A4 PDF; the file's path.
  QString Print(STRING_ARRAY &table, int mode, int minimum, int orientation, bool grid = true,
                bool printEmpty = false, int copies = 1) {
    const QString path = NewPdfPath(QStringLiteral("table"));
    auto printer = PdfPrinter(path, orientation);
    printer->setCopyCount(copies);
    // In points, like the word boxes, so the two can be compared directly.
    Right = printer->pageRect(QPrinter::Point).right();
    EXPECT_TRUE(wp.PrintTableOnPrepared(printer.get(), table, grid, printEmpty, QStringLiteral("Tools"),
                                        QStringLiteral("Tool list"), mode, true, QString(), minimum, true,
                                        orientation));
    PerPage = wp.LinesPerPage();
    // Read after printing, because the table printer may turn the page itself; a value taken
    // earlier would show only what was asked for.
    Orientation = printer->pageLayout().orientation();
    Copies = printer->copyCount();
    // Closed before the path is returned, since callers run the PDF tools on the file straight
    // away.
    wp.Close();
    return path;
  }

  // Every word of every page ends inside the right margin.
  void ExpectInsideRightMargin(const std::vector<PDF_PAGE> &pdf) {
    for (const PDF_PAGE &page : pdf)
      for (const PDF_WORD &w : page.Words) EXPECT_LE(w.XMax, Right + Tolerance) << w.Text.toStdString();
  }

  // Shared by all prints of one test, so its font size, columns and totals describe the latest
  // Print only.
  WINPRINT_AUTOSIZE wp;
  double Right = 0;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  int Copies = 0;
  int PerPage = 0;
};

QString Words(int count, int seed) {
  static const char *const pool[] = {"torque",  "wrench", "calibrated", "against", "tester",
                                     "reading", "limits", "department", "serial",  "template"};
  QStringList words;
  // 7 and 10 have no common factor, so ten words in a row are all different. Seed 0 starts with
  // indices 0, 7, 4, 1: "torque department tester wrench". The same count and seed give the same
  // text again, which lets a test rebuild a cell it expects.
  for (int i = 0; i < count; ++i) words << QString::fromLatin1(pool[(i * 7 + seed) % 10]);
  return words.join(u' ');
}

// "Page 1 of N" on the first page: N.
int PrintedTotal(const QString &path) {
  const QString text =
      QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
  const auto m = QRegularExpression(QStringLiteral("Page 1 of (\\d+)")).match(text);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

TEST_F(WinprintTableTest, ShrinkingKeepsEveryWordInsideTheRightMargin) {
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tModel\tRemarks\tOperator\tPlace"));
  for (int i = 0; i < 40; ++i)
    table.Add(WFormat("SN%05d\tModel %d\t%s\t%s\t%s", i, i, Words(14, i), Words(2, i + 3), Words(3, i + 5)));
  const qsizetype rows = table.GetSize();
  const QString path = Print(table, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
  // The rows are too wide at 10 points, so the font has to shrink, but never below 6.
  EXPECT_LT(wp.GetTableFontSize(), 10);
  EXPECT_GE(wp.GetTableFontSize(), 6);
  EXPECT_EQ(table.GetSize(), rows);  // no wrapping without a minimum size
  const auto pdf = WINPRINT_PDF::Words(path);
  ExpectInsideRightMargin(pdf);
  int serials = 0;
  for (const PDF_PAGE &page : pdf)
    for (const PDF_WORD &w : page.Words) serials += w.Text.startsWith(QStringLiteral("SN"));
  // One serial for each of the 40 rows: a row lost or printed twice at a page break would change
  // the count. The match is case sensitive, so the title "Serial" and the word "serial" do not
  // count.
  EXPECT_EQ(serials, 40);
}

TEST_F(WinprintTableTest, ShrinkingStopsAtSixPointsWithoutAMinimum) {
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tRemarks"));
  // 120 words do not fit the page width even at 6 points, which forces the shrinking to its lower
  // limit.
  table.Add(QStringLiteral("SN1\t") + Words(120, 1));
  const qsizetype rows = table.GetSize();
  Print(table, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
  EXPECT_EQ(wp.GetTableFontSize(), 6);
  EXPECT_EQ(wp.GetWrappedColumn(), -1);
  // Wrapping adds rows to the caller's table, so an unchanged size confirms that nothing was
  // wrapped.
  EXPECT_EQ(table.GetSize(), rows);
}

TEST_F(WinprintTableTest, MinimumSizeWrapsOnlyTheWrappedColumnAndContinuationRowsStayBold) {
  // The bold row's remarks are 100 lines, each fitting the page alone but too wide for the room
  // the other columns leave at 8 points: the
  // continuation rows fill page 2 alone, where only they can use the plain bold face.
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tRemarks\tOperator"));
  QStringList lines;
  // The marks run from L00 to L99, always three characters, which is how the check of the columns
  // further down recognises them.
  for (int i = 0; i < 100; ++i) lines << WFormat("L%02d ", i) + Words(18, i);
  table.Add(QStringLiteral("SN1\tshort\tAnna"));
  // The leading \b marks the row as bold, and the line breaks inside the cell ask for 100 separate
  // lines.
  table.Add(QStringLiteral("\bSN2\t") + lines.join(u'\n') + QStringLiteral("\tBert"));
  table.Add(QStringLiteral("SN3\tshort\t") + Words(6, 9));
  const QString path = Print(table, WINPRINT_AUTOSIZE::SHRINK, 8, 0);
  EXPECT_EQ(wp.GetTableFontSize(), 8);
  EXPECT_EQ(wp.GetWrappedColumn(), 1);
  // Splitting at the line breaks alone would give 3 + 100 = 103 rows. More than 104 means that
  // lines were also wrapped to the column's width.
  ASSERT_GT(table.GetSize(), 4 + 100);
  // Continuation rows: the bold mark, one TAB for the serial's column, then the line.
  static const QRegularExpression continuation(QStringLiteral("^\\x08\\t[^\\t]+$"));
  // Row 0 is the titles, row 1 is SN1 and row 2 is the first part of SN2. The last row is SN3, so
  // everything between belongs to the wrapped cell.
  for (qsizetype r = 3; r < table.GetSize() - 1; ++r)
    EXPECT_TRUE(continuation.match(table.GetAt(r)).hasMatch()) << r << table.GetAt(r).toStdString();
  // The long operator text stays in one piece: only the Remarks column may be wrapped.
  EXPECT_EQ(table.GetAt(table.GetSize() - 1), QStringLiteral("SN3\tshort\t") + Words(6, 9));

  const auto pdf = WINPRINT_PDF::Words(path);
  ASSERT_GE(pdf.size(), 3u);
  ExpectInsideRightMargin(pdf);
  const PDF_WORD *remarksTitle = pdf[0].Find(QStringLiteral("Remarks"));
  const PDF_WORD *operatorTitle = pdf[0].Find(QStringLiteral("Operator"));
  ASSERT_TRUE(remarksTitle && operatorTitle);
  int serials = 0, operators = 0;
  for (const PDF_PAGE &page : pdf)
    for (const PDF_WORD &w : page.Words) {
      serials += w.Text.startsWith(QStringLiteral("SN"));
      operators += w.Text == QStringLiteral("Bert");
      // Picks the marks L00 to L99; the pool's words are lower case and cannot match. Each mark
      // must lie between the left edges of the Remarks and Operator titles, so wrapped text does
      // not run into the next column.
      if (w.Text.startsWith(u'L') && w.Text.size() == 3) {
        EXPECT_GE(w.XMin, remarksTitle->XMin - Tolerance);
        EXPECT_LT(w.XMax, operatorTitle->XMin);
      }
    }
  EXPECT_EQ(serials, 3);
  // The cells beside the wrapped one are printed once and not repeated on the continuation rows.
  EXPECT_EQ(operators, 1);
  // Page 2 holds continuation rows only, under the bold italic header and titles.
  const QString page2 = Fonts(path, 2, 2);
  // The white space after the name keeps Serif-BoldItalic from matching, so only the plain bold
  // face counts. The line break in front works because the font list begins with heading lines.
  EXPECT_TRUE(page2.contains(QRegularExpression(QStringLiteral("\\n\\S*Serif-Bold\\s"))))
      << page2.toStdString();
  // The regular face would show up here if continuation rows lost the bold mark of their row.
  EXPECT_FALSE(page2.contains(QRegularExpression(QStringLiteral("\\n\\S*Serif\\s")))) << page2.toStdString();
}

TEST_F(WinprintTableTest, ANarrowTableAskedForInLandscapePrintsPortraitWithItsCopiesAndTitle) {
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tModel"));
  for (int i = 0; i < 5; ++i) table.Add(WFormat("SN%d\tM%d", i, i));
  // Asks for landscape (1) and three copies, with the grid on and empty columns left out.
  const QString path = Print(table, WINPRINT_AUTOSIZE::SHRINK, 0, 1, true, false, 3);
  EXPECT_EQ(Orientation, QPageLayout::Portrait);
  // The copy count has to survive the switch to portrait. It stays a printer setting: the file
  // itself still has one page.
  EXPECT_EQ(Copies, 3);
  EXPECT_EQ(InfoField(path, QStringLiteral("Title")), QStringLiteral("Tool list"));
  const auto pdf = WINPRINT_PDF::Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  EXPECT_LT(pdf[0].Width, pdf[0].Height);
  ExpectInsideRightMargin(pdf);

  // A table too wide for portrait stays in landscape.
  STRING_ARRAY wide;
  wide.Add(QStringLiteral("Serial\tRemarks"));
  // 30 words are too wide for portrait but still fit on one landscape page.
  wide.Add(QStringLiteral("SN1\t") + Words(30, 2));
  const QString widePath = Print(wide, WINPRINT_AUTOSIZE::SHRINK, 0, 1);
  EXPECT_EQ(Orientation, QPageLayout::Landscape);
  const auto widePdf = WINPRINT_PDF::Words(widePath);
  ASSERT_EQ(widePdf.size(), 1u);
  EXPECT_GT(widePdf[0].Width, widePdf[0].Height);
}

TEST_F(WinprintTableTest, PageTotalsCountThePagesOfTheLayout) {
  auto table = [](int rows) {
    STRING_ARRAY t;
    t.Add(QStringLiteral("Serial\tModel"));
    for (int i = 0; i < rows; ++i) t.Add(WFormat("SN%d\tM%d", i, i));
    return t;
  };
  // A small table is printed first only to learn how many lines a page takes, so that the row
  // counts below follow the actual font and margins.
  STRING_ARRAY probe = table(3);
  Print(probe, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
  const int perPage = PerPage;
  ASSERT_GT(perPage, 10);
  // Just under, exactly at and just over one full page, where a total is easily off by one, and
  // then several full pages. With 50 lines a page this would be 49, 50, 51 and 150 rows.
  for (int rows : {perPage - 1, perPage, perPage + 1, 3 * perPage}) {
    STRING_ARRAY t = table(rows);
    const QString path = Print(t, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
    // The total in the page text, the printer's own total and the number of pages in the file must
    // all agree.
    EXPECT_EQ(PrintedTotal(path), PageCount(path)) << rows;
    EXPECT_EQ(wp.GetTotalPages(), PageCount(path)) << rows;
  }
}

TEST_F(WinprintTableTest, TitlesTooTallForOneBodyLineStillPrintAndEnd) {
  STRING_ARRAY probe;
  probe.Add(QStringLiteral("Serial"));
  probe.Add(QStringLiteral("SN0"));
  // With a title of one line, PerPage + 1 is the number of lines a page holds in all. The value
  // has to be used before the next Print overwrites PerPage.
  Print(probe, -1, 0, 0);
  // Title lines that leave less than one body line under them.
  const int body = PerPage + 1;
  STRING_ARRAY table;
  QStringList title;
  for (int i = 0; i < body; ++i) title << WFormat("T%d", i);
  table.Add(title.join(u'\n') + QStringLiteral("\tModel"));
  for (int i = 0; i < 3; ++i) table.Add(WFormat("SN%d\tM%d", i, i));
  const QString path = Print(table, -1, 0, 0);
  // The count is held at one line even though the titles leave less room than that. With zero
  // lines a page no row would ever be printed and the table would not end.
  EXPECT_EQ(PerPage, 1);
  EXPECT_EQ(PrintedTotal(path), PageCount(path));
  const QString text =
      QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
  // Each row appears exactly once, so the crowded pages neither drop nor repeat any.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(text.count(WFormat("SN%d", i)), 1) << i;
}

TEST_F(WinprintTableTest, ClippedColumnsEndInAnEllipsisOrAreLeftOut) {
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tRemarks\tOperator"));
  for (int i = 0; i < 4; ++i) table.Add(WFormat("SN%d\t%s\tOp%d", i, Words(60, i), i));
  const QString path = Print(table, WINPRINT_AUTOSIZE::CLIP_WIDEST, 0, 0);
  EXPECT_EQ(wp.GetClippedColumn(), 1);
  const auto pdf = WINPRINT_PDF::Words(path);
  ExpectInsideRightMargin(pdf);
  const QString text =
      QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
  // One ellipsis for each of the four body rows.
  EXPECT_EQ(text.count(QChar(0x2026)), 4);
  // Four cells Op0 to Op3 and the title "Operator": the column after the clipped one is still
  // printed in full.
  EXPECT_EQ(text.count(QStringLiteral("Op")), 5);

  // A column clipped to nothing is left out; a mode naming no column fits nothing.
  STRING_ARRAY narrow;
  narrow.Add(QStringLiteral("Serial\tRemarks"));
  narrow.Add(QStringLiteral("SN1\t") + Words(60, 1));
  // Mode 0 names column 0 as the one to clip. The 60 words in the other column leave it no room,
  // so it disappears.
  Print(narrow, 0, 0, 0);
  EXPECT_FALSE(wp.IsColumnShown(0));
  // The table has only columns 0 and 1, so mode 5 names none: nothing is clipped and both columns
  // stay.
  Print(narrow, 5, 0, 0);
  EXPECT_EQ(wp.GetClippedColumn(), -1);
  EXPECT_TRUE(wp.IsColumnShown(0) && wp.IsColumnShown(1));
}

TEST_F(WinprintTableTest, TitlesStackBottomAlignedAndEmptyColumnsAreLeftOut) {
  STRING_ARRAY table;
  // The third title stacks over three lines and uses both \n and \n\r as breaks; the second column
  // has a title but no values.
  table.Add(QStringLiteral("Serial\tUnused\tRated\ntorque\n\rNm"));
  for (const char *value : {"1.5", "22.25", "333.125"})
    table.Add(QStringLiteral("SN\t\t") + QString::fromLatin1(value));
  const QString path = Print(table, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
  EXPECT_FALSE(wp.IsColumnShown(1));
  auto pdf = WINPRINT_PDF::Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  EXPECT_EQ(pdf[0].Find(QStringLiteral("Unused")), nullptr);
  const PDF_WORD *rated = pdf[0].Find(QStringLiteral("Rated"));
  const PDF_WORD *torque = pdf[0].Find(QStringLiteral("torque"));
  const PDF_WORD *nm = pdf[0].Find(QStringLiteral("Nm"));
  const PDF_WORD *serial = pdf[0].Find(QStringLiteral("Serial"));
  ASSERT_TRUE(rated && torque && nm && serial);
  EXPECT_LT(rated->YMin, torque->YMin);
  EXPECT_LT(torque->YMin, nm->YMin);
  // A title of one line sits level with the last line of the stacked title, not with its first.
  EXPECT_NEAR(serial->YMin, nm->YMin, 0.5);
  for (const char *value : {"1.5", "22.25", "333.125"}) {
    const PDF_WORD *w = pdf[0].Find(QString::fromLatin1(value));
    ASSERT_NE(w, nullptr) << value;
    // The numbers differ in length but share their right edge with "Nm", so both the values and
    // the title are aligned to the right.
    EXPECT_NEAR(w->XMax, nm->XMax, Tolerance) << value;
  }

  STRING_ARRAY again = table;
  // The same table with empty columns allowed: the column without values is now shown.
  Print(again, WINPRINT_AUTOSIZE::SHRINK, 0, 0, true, true);
  EXPECT_TRUE(wp.IsColumnShown(1));
}

TEST_F(WinprintTableTest, FewerThanTwoRowsPrintNothing) {
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial"));
  // Calls the printer directly because Print expects success. A table with titles only is refused
  // before anything is written, so no file appears.
  const QString path = NewPdfPath(QStringLiteral("none"));
  auto printer = PdfPrinter(path);
  EXPECT_FALSE(wp.PrintTableOnPrepared(printer.get(), table, true, false, QString(), QString(), -1, false,
                                       QString(), 0, true, 0));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(WinprintTableTest, ThePageNumberEndsAtTheRightMarginWithAnExtraLeftMargin) {
  StoreMargins(true, 20, 0, 0, 0);
  STRING_ARRAY table;
  table.Add(QStringLiteral("Serial\tModel"));
  table.Add(QStringLiteral("SN1\tM1"));
  const QString path = Print(table, WINPRINT_AUTOSIZE::SHRINK, 0, 0);
  const auto pdf = WINPRINT_PDF::Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  const PDF_WORD *of = pdf[0].Find(QStringLiteral("of"));
  ASSERT_NE(of, nullptr);
  const PDF_WORD *total = nullptr;
  // "Page 1 of 1" contains two words "1". The total is the one to the right of "of" and within 1
  // point of its height.
  for (const PDF_WORD &w : pdf[0].Words)
    if (w.Text == QStringLiteral("1") && w.XMin > of->XMax && std::abs(w.YMin - of->YMin) < 1) total = &w;
  ASSERT_NE(total, nullptr);
  // The extra left margin must not push the page number past the right margin.
  EXPECT_NEAR(total->XMax, Right, Tolerance);
  const PDF_WORD *serial = pdf[0].Find(QStringLiteral("Serial"));
  ASSERT_NE(serial, nullptr);
  // A4 is 210 mm wide, so Right less 210 mm lies one right margin to the left of the paper's edge.
  // The titles must start more than 20 mm to the right of that point.
  EXPECT_GT(serial->XMin, Right - 210 * MmToPt + 20 * MmToPt);
}
