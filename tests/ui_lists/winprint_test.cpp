// The printing engine on PDF printers, checked with poppler's tools: pages, headers, tabs, grid
// lines, extra margins, wrapped text and columns.
#include "ui/lists/winprint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/wformat.h"
#include "support/test_env.h"
#include "winprint_pdf.h"

using namespace WINPRINT_PDF;

namespace {

// Where the printer's printable area starts and ends, points from the paper's corner.
struct AREA {
  double Left, Top, Right, Bottom;
};
// The rectangle is in points from the paper's top left corner, the same scale as the word boxes
// read from the PDF, so the tests can compare the two directly.
AREA PrintableArea(QPrinter &printer) {
  const QRectF r = printer.pageRect(QPrinter::Point);
  return {r.left(), r.top(), r.right(), r.bottom()};
}
// An inch is 72 points or 25.4 mm, so 109 mm comes to about 309 points.
constexpr double MmToPt = 72.0 / 25.4;
// 0.3 mm is about 0.85 points, which leaves room for rounding to the printer's dots but not for a
// text placed a whole millimetre off.
constexpr double Tolerance = 0.3 * MmToPt;

class WinprintTest : public ::testing::Test {
 protected:
  // Extra margins are stored outside the test object, so values left by an earlier test would
  // shift every position measured in the next one.
  void SetUp() override { ClearMargins(); }
};

}  // namespace

TEST_F(WinprintTest, NumberedLinesFillPagesInOrderUnderTheirHeader) {
  const QString path = NewPdfPath(QStringLiteral("lines"));
  auto printer = PdfPrinter(path);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Lines"), true, 0));
  wp.SetHeader(QStringLiteral("Calibration report"), QStringLiteral("17/12/2026 09:30"), 12, 3, QString(), 1);
  wp.SetFont(10, 0);
  for (int i = 1; i <= 150; ++i) wp << WFormat("Line%03d", i) << EndLine;
  // The engine's own count is read while the job is still open and later compared with the pages
  // poppler finds in the finished file.
  const int pages = wp.GetPageNumber();
  wp.Close();

  EXPECT_GT(pages, 1);
  EXPECT_EQ(PageCount(path), pages);
  const auto pdf = Words(path);
  ASSERT_EQ(int(pdf.size()), pages);
  QStringList numbers;
  for (const PDF_PAGE &page : pdf) {
    const QStringList lines = page.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Calibration report")))
        << lines.front().toStdString();
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("17/12/2026 09:30"))) << lines.front().toStdString();
    // No header word begins with "Line", so only body lines are collected. They are gathered page
    // by page in printed order, which lets the check below catch a line that is lost, doubled or
    // moved at a page break.
    for (const PDF_WORD &w : page.Words)
      if (w.Text.startsWith(QStringLiteral("Line"))) numbers << w.Text;
  }
  ASSERT_EQ(numbers.size(), 150);
  for (int i = 1; i <= 150; ++i) EXPECT_EQ(numbers[i - 1], WFormat("Line%03d", i));
}

TEST_F(WinprintTest, ALastLineEndingAtThePageBottomAddsNoPage) {
  // The most lines one page holds, found by the engine's measure pass, print on exactly one page;
  // one more line makes a second.
  for (int extra : {0, 1}) {
    const QString path = NewPdfPath(QStringLiteral("bottom"));
    auto printer = PdfPrinter(path);
    WINPRINT wp;
    ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Bottom"), true, 0));
    wp.SetHeader(QStringLiteral("Title"), QString(), 12, 3, QString(), 1);
    // The same lambda feeds both the measure pass and the real print, so the two cannot differ in
    // content.
    auto print = [&wp](int n) {
      for (int i = 0; i < n; ++i) wp << QStringLiteral("Row") << EndLine;
    };
    // The loop tries one line more than is known to fit and stops at the first count that needs a
    // second page. If 50 lines fit and 51 do not, it ends with fit at 50, and the two rounds print
    // 50 and 51 lines.
    int fit = 1;
    while (wp.CountPages([&] { print(fit + 1); }) == 1) ++fit;
    print(fit + extra);
    // Measuring must leave no trace in the job: after many trial runs the real print still has to
    // start on page 1.
    EXPECT_EQ(wp.GetPageNumber(), 1 + extra);
    wp.Close();
    EXPECT_EQ(PageCount(path), 1 + extra);
    const auto pdf = Words(path);
    int rows = 0;
    for (const PDF_PAGE &page : pdf)
      for (const PDF_WORD &w : page.Words) rows += w.Text == QStringLiteral("Row");
    // The row count shows that the lines of the measure passes did not reach the PDF and that the
    // line carried to the second page is not lost.
    EXPECT_EQ(rows, fit + extra);
  }
}

TEST_F(WinprintTest, RightTabsEndTogetherAndGridLinesSitOnTheBoundaries) {
  const QString path = NewPdfPath(QStringLiteral("tabs"));
  auto printer = PdfPrinter(path);
  const AREA area = PrintableArea(*printer);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Tabs"), true, 0));
  LONG_ARRAY boundaries;
  // Positions are in tenths of a millimetre from the left margin, so 600 is a line at 60 mm and
  // 1100 one at 110 mm.
  for (int b : {0, 600, 1100}) boundaries.Add(b);
  wp.SetGridColumns(boundaries);
  const char *values[] = {"1", "22.5", "333.75", "-4444.125", "55555"};
  // TabRight(1090) makes each value end at 109 mm, 1 mm short of the last grid line. The values
  // differ in width, so a shared right edge can only come from aligning their ends.
  for (const char *v : values)
    wp << TabLeft(10) << QStringLiteral("Item") << TabRight(1090) << QString::fromLatin1(v) << EndLine;
  wp.Close();

  const auto pdf = Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  const double expectedRight = area.Left + 109.0 * MmToPt;
  for (const char *v : values) {
    const PDF_WORD *w = pdf[0].Find(QString::fromLatin1(v));
    ASSERT_NE(w, nullptr) << v;
    EXPECT_NEAR(w->XMax, expectedRight, Tolerance) << v;
  }
  // Vertical lines at 0, 60 and 110 mm from the margin, between the first and the last row.
  const int dpi = 300;
  const QImage page = Render(path, 1, dpi);
  const PDF_WORD *first = pdf[0].Find(QStringLiteral("Item"));
  ASSERT_NE(first, nullptr);
  // The middle of the first row's word, converted from points to pixels: a word centred at 72
  // points lies at pixel row 300. A row through the text crosses the vertical lines while keeping
  // clear of horizontal ones.
  const int y = int((first->YMin + first->YMax) / 2 / 72.0 * dpi);
  // Takes a distance in mm from the printable area's left edge and looks for the darkest of five
  // pixels around it. At 300 dpi a pixel is about 0.085 mm, so two on either side absorb rounding
  // and the line's own thickness.
  auto dark = [&](double xMm) {
    const int x = int((area.Left / MmToPt + xMm) / 25.4 * dpi);
    int darkest = 255;
    for (int dx = -2; dx <= 2; ++dx) darkest = std::min(darkest, qGray(page.pixel(x + dx, y)));
    return darkest < 128;
  };
  for (double b : {0.0, 60.0, 110.0}) EXPECT_TRUE(dark(b)) << b;
  // These points lie between the boundaries, and 115 mm lies past the last one, so a stray line or
  // a grid running on to the right would show.
  for (double b : {3.0, 30.0, 80.0, 115.0}) EXPECT_FALSE(dark(b)) << b;
}

TEST_F(WinprintTest, RightAlignedTextEndsAtTheRightMarginWithAnExtraLeftMargin) {
  // The values go in the order left, right, top, bottom, in whole millimetres, so only the left
  // edge moves, by 20 mm.
  StoreMargins(true, 20, 0, 0, 0);
  const QString path = NewPdfPath(QStringLiteral("right"));
  auto printer = PdfPrinter(path);
  const AREA area = PrintableArea(*printer);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Right"), true, 0));
  wp.SetHeader(QStringLiteral("Heading"), QStringLiteral("RightHand"), 12, 3, QString(), 1);
  wp << QStringLiteral("Left") << RightMargin << QStringLiteral("Flush") << EndLine;
  wp.Close();

  const auto pdf = Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  for (const char *text : {"RightHand", "Flush"}) {
    const PDF_WORD *w = pdf[0].Find(QString::fromLatin1(text));
    ASSERT_NE(w, nullptr) << text;
    // The extra left margin must not push the right edge along: header and body text still end at
    // the printable area's own right side.
    EXPECT_NEAR(w->XMax, area.Right, Tolerance) << text;
  }
  for (const char *text : {"Heading", "Left"}) {
    const PDF_WORD *w = pdf[0].Find(QString::fromLatin1(text));
    ASSERT_NE(w, nullptr) << text;
    // Both the header and the body start 20 mm further in, with up to 1 mm allowed on this side.
    EXPECT_NEAR(w->XMin, area.Left + 20 * MmToPt, 1.0 * MmToPt) << text;
  }
}

// The user's left value decides the root. When it exists, all four margins come from the user and
// missing ones count as 0; when it does not, all four come from the machine, even if the user has
// the other three.
TEST_F(WinprintTest, ExtraMarginsComeWholeFromOneRoot) {
  struct CASE {
    const char *Name;
    std::vector<std::pair<const char *, int>> User, Machine;
    // In the order left, right, top, bottom, the same as the arguments of GetPrinterExtraMargins.
    int16_t Expected[4];
  };
  // Four different numbers, so that two margins swapped on the way would be noticed.
  const std::vector<std::pair<const char *, int>> all = {
      {"Extra X Left", 10}, {"Extra X Right", 20}, {"Extra Y Top", 30}, {"Extra Y Bottom", 40}};
  const CASE cases[] = {
      {"nothing stored", {}, {}, {0, 0, 0, 0}},
      {"machine only", {}, all, {10, 20, 30, 40}},
      {"user left alone takes all four from the user", {{"Extra X Left", 5}}, all, {5, 0, 0, 0}},
      {"user without left reads the machine",
       {{"Extra X Right", 7}, {"Extra Y Top", 8}, {"Extra Y Bottom", 9}},
       all,
       {10, 20, 30, 40}},
  };
  for (const CASE &c : cases) {
    // Values written for one case would otherwise still be there for the next, and "user without
    // left" would find the left value of the case before it.
    ClearMargins();
    REGKEY user(HKEY_CURRENT_USER, QStringLiteral("Software\\Pemberlyx\\Winprint"));
    REGKEY machine(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Pemberlyx\\Winprint"));
    for (const auto &[name, value] : c.User) user.WriteInt(QString::fromLatin1(name), value);
    for (const auto &[name, value] : c.Machine) machine.WriteInt(QString::fromLatin1(name), value);
    // Starting from -1 shows that an expected 0 was really written by the call and not just left
    // over.
    int16_t m[4] = {-1, -1, -1, -1};
    GetPrinterExtraMargins(&m[0], &m[1], &m[2], &m[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], c.Expected[i]) << c.Name << " " << i;
  }
}

TEST_F(WinprintTest, ExtraMarginsKeepInkInsideAndTheBottomGetsFiveMillimetresMore) {
  struct CASE {
    bool User;
    int Left, Top, Bottom;
  };
  // The cases cover both roots, and each leaves some margins at 0, so the fixed 5 mm at the bottom
  // is seen with an extra bottom margin and without one.
  for (const CASE &c : {CASE{true, 20, 0, 10}, CASE{false, 30, 15, 0}}) {
    ClearMargins();
    StoreMargins(c.User, c.Left, 0, c.Top, c.Bottom);
    const QString path = NewPdfPath(QStringLiteral("margins"));
    auto printer = PdfPrinter(path);
    const AREA area = PrintableArea(*printer);
    WINPRINT wp;
    ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Margins"), true, 0));
    // The height is in tenths of a millimetre. With a printable area 277 mm high and the first
    // case's 10 mm bottom margin, it is 2770 - 100 - 50 = 2620.
    EXPECT_NEAR(wp.GetPrintableHeight(),
                (area.Bottom - area.Top) / MmToPt * 10 - (c.Top + c.Bottom) * 10 - 50, 1);
    wp.SetHeader(QStringLiteral("Margins"), QStringLiteral("Date"), 12, 3, QString(), 1);
    LONG_ARRAY boundaries;
    boundaries.Add(0);
    boundaries.Add(500);
    wp.SetGridColumns(boundaries);
    // Eighty rows run over onto a second page, so the first page is filled to its end and its
    // lowest word shows where the engine stops.
    for (int i = 0; i < 80; ++i) wp << TabLeft(10) << QStringLiteral("Boxed") << EndLine;
    wp.Close();

    const QImage page = Render(path, 1, 150);
    // The strip to be kept white ends 0.3 mm before the margin, because the grid line at position
    // 0 has some thickness of its own. With the area starting at 10 mm and 20 mm extra, it ends at
    // 29.7 mm, pixel column 175.
    const int inkFrom = int((area.Left / MmToPt + c.Left - 0.3) / 25.4 * 150);
    int inkLeft = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < inkFrom; ++x) inkLeft += qGray(page.pixel(x, y)) < 200;
    EXPECT_EQ(inkLeft, 0) << c.Left;
    const auto pdf = Words(path);
    ASSERT_GE(pdf.size(), 2u);
    double top = 1e9, bottom = 0;
    for (const PDF_WORD &w : pdf[0].Words) {
      top = std::min(top, w.YMin);
      bottom = std::max(bottom, w.YMax);
    }
    EXPECT_GE(top, area.Top + c.Top * MmToPt - Tolerance);
    const double lowest = area.Bottom - (c.Bottom + 5) * MmToPt;
    EXPECT_LE(bottom, lowest + Tolerance);
    // The lower bound catches a page that breaks too early: the last row must come within 10 mm of
    // the lowest allowed position.
    EXPECT_GT(bottom, lowest - 10 * MmToPt);
  }
}

TEST_F(WinprintTest, ColumnsNarrowerThanACharacterEndAndPrintEveryCharacter) {
  const QString path = NewPdfPath(QStringLiteral("columns"));
  auto printer = PdfPrinter(path);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Columns"), true, 0));
  // 60 columns leave about 1.4 mm each, narrower than a letter; 100 leave none at all.
  wp.PrintColumns(QStringList(60, QStringLiteral("WM")));
  QStringList narrow;
  // Q and Z take turns, giving 50 of each, so a letter missing from the odd or the even columns
  // shows in its own count.
  for (int i = 0; i < 100; ++i) narrow << (i % 2 ? QStringLiteral("Z") : QStringLiteral("Q"));
  wp.PrintColumns(narrow);
  wp.PrintColumns({QStringLiteral("first column words that wrap in their column"), QStringLiteral("second")});
  wp.Close();
  const QString text =
      QString::fromUtf8(TEST_ENV::RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
  // Single characters are counted in the plain text because the split words no longer stand
  // together on one line.
  EXPECT_EQ(text.count(u'W'), 60);
  EXPECT_EQ(text.count(u'M'), 60);
  EXPECT_EQ(text.count(u'Q'), 50);
  EXPECT_EQ(text.count(u'Z'), 50);
  for (const char *word : {"first", "column", "words", "that", "wrap", "in", "their", "second"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(word))) << word;
}

TEST_F(WinprintTest, PrintfPrintsPendingTextFirstAndKeepsLongTexts) {
  const QString path = NewPdfPath(QStringLiteral("printf"));
  auto printer = PdfPrinter(path);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Printf"), true, 0));
  wp << QStringLiteral("PendingWords");
  // "PendingWords" was given no EndLine, so Printf has to print it as a line of its own before its
  // own text, which then starts on the second line.
  wp.Printf("Reading %d of %s", 3, QStringLiteral("five"));
  QString longText;
  // The words run from word0 to word399 and, with their spaces, make 3090 characters, well past
  // the 2047 checked below.
  for (int i = 0; i < 400; ++i) longText += QStringLiteral("word%1 ").arg(i);
  wp.Printf("%sEndMarker", longText);
  wp.Close();
  const auto pdf = Words(path);
  ASSERT_FALSE(pdf.empty());
  const QStringList lines = pdf[0].Lines();
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("PendingWords"));
  EXPECT_EQ(lines[1], QStringLiteral("Reading 3 of five"));
  QStringList words;
  for (const PDF_PAGE &page : pdf)
    for (const PDF_WORD &w : page.Words) words << w.Text;
  EXPECT_GT(longText.size(), 2047);
  EXPECT_EQ(words.last(), QStringLiteral("EndMarker"));
  // The filter is case sensitive, so "PendingWords" is not counted. Exactly 400 hits mean that
  // wrapping neither dropped nor cut a word.
  EXPECT_EQ(words.filter(QStringLiteral("word")).size(), 400);
}

TEST_F(WinprintTest, InverseTextShowsInsideAndOutsideTheGrid) {
  const QString path = NewPdfPath(QStringLiteral("inverse"));
  auto printer = PdfPrinter(path);
  const AREA area = PrintableArea(*printer);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Inverse"), true, 0));
  LONG_ARRAY boundaries;
  boundaries.Add(0);
  boundaries.Add(300);
  wp.SetGridColumns(boundaries);
  // The only cell reaches from 0 to 30 mm. "Inside" starts in it at 1 mm, while "Outside" starts
  // at 80 mm, where there is no cell to fill.
  wp << TabLeft(10) << Inverse << QStringLiteral("Inside") << TabLeft(800) << Inverse
     << QStringLiteral("Outside") << EndLine;
  wp.Close();
  const auto pdf = Words(path);
  ASSERT_EQ(pdf.size(), 1u);
  const QImage page = Render(path, 1, 300);
  for (const char *text : {"Inside", "Outside"}) {
    const PDF_WORD *w = pdf[0].Find(QString::fromLatin1(text));
    ASSERT_NE(w, nullptr) << text;
    // The red ground (grey about 76) fills the word's box, with white letters on it.
    int ground = 0, letters = 0, total = 0;
    // The box is taken a pixel or two smaller on each side so that its blurred edges and the paper
    // around it do not count.
    for (int y = int(w->YMin / 72 * 300) + 2; y < int(w->YMax / 72 * 300) - 2; ++y)
      for (int x = int(w->XMin / 72 * 300) + 1; x < int(w->XMax / 72 * 300) - 1; ++x, ++total) {
        const int g = qGray(page.pixel(x, y));
        // Greys between 120 and 220 are the blended edges of letters and count as neither ground
        // nor letter, which is why the checks ask for shares of the total and not for a full
        // split.
        ground += g > 40 && g < 120;
        letters += g > 220;
      }
    EXPECT_GT(ground, total / 3) << text;
    EXPECT_GT(letters, total / 20) << text;
  }
  // The grid cell is filled across its whole width, not only behind the word.
  const PDF_WORD *inside = pdf[0].Find(QStringLiteral("Inside"));
  const int y = int((inside->YMin + inside->YMax) / 2 / 72 * 300);
  // 28 mm is far to the right of the word but still 2 mm inside the cell's right boundary at 30
  // mm.
  const int x = int((area.Left / MmToPt + 28) / 25.4 * 300);
  EXPECT_LT(qGray(page.pixel(x, y)), 120);
}

TEST_F(WinprintTest, NothingIsPrintedWhenTheJobCannotStart) {
  auto printer = PdfPrinter(QStringLiteral("/nonexistent-folder/x.pdf"));
  WINPRINT wp;
  EXPECT_FALSE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("None"), true, 0));
  EXPECT_FALSE(wp.IsStarted());
  // Writing to a job that never started must be harmless: the text is dropped and no page begins,
  // so the page number stays 0.
  wp << QStringLiteral("ignored") << EndLine;
  EXPECT_EQ(wp.GetPageNumber(), 0);
  EXPECT_FALSE(wp.OpenNamedPrinter(QStringLiteral("no such printer"), QStringLiteral("None"), true, 0));
  EXPECT_EQ(GetPrinterDevMode(QStringLiteral("no such printer"), 1), nullptr);

  // A file that cannot be written (here a folder) fails when the first page begins: the error
  // is kept and the rest prints nothing.
  const QString folder = TEST_ENV::MakeTempDir(QStringLiteral("folder-as-file"));
  auto blocked = PdfPrinter(folder);
  // The same WINPRINT is used again after its failed openings, and this time opening succeeds
  // because the file is not touched until the first page.
  ASSERT_TRUE(wp.OpenPreparedPrinter(blocked.get(), QStringLiteral("Blocked"), true, 0));
  wp.SetHeader(QStringLiteral("Title"), QStringLiteral("Right"), 12, 3, QString(), 1);
  // This goes through header, tabs, inverse text and line ends, and Printf follows, so each of
  // these paths meets the failed page.
  wp << QStringLiteral("first") << EndLine << TabRight(500) << Inverse << QStringLiteral("second") << EndLine;
  wp.Printf("third %d", 3);
  EXPECT_NE(wp.GetErrorCode(), 0u);
  EXPECT_FALSE(wp.IsStarted());
  wp.Close();
}

TEST_F(WinprintTest, TheDialogPrintsToTheChosenFileOrNothingWhenCancelled) {
  const QString path = NewPdfPath(QStringLiteral("dialog"));
  for (bool accept : {false, true}) {
    // The timer has to be set before the dialog opens, because OpenPrinterWithDialog does not
    // return until the dialog is closed. The timer then fires inside the dialog's own event loop
    // and answers it.
    QTimer::singleShot(0, [&] {
      auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (!accept) return dialog->reject();
      dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
      dialog->printer()->setOutputFileName(path);
      dialog->printer()->setCopyCount(2);
      dialog->done(QDialog::Accepted);
    });
    WINPRINT wp;
    EXPECT_EQ(wp.OpenPrinterWithDialog(nullptr, QStringLiteral("Dialog job"), true, 1), accept);
    if (!accept) continue;
    // The number of copies was set on the dialog's printer, so reading 2 here shows that the
    // engine took over the choices made there.
    EXPECT_EQ(wp.GetCopies(), 2);
    wp << QStringLiteral("Chosen") << EndLine;
    wp.Close();
    EXPECT_EQ(InfoField(path, QStringLiteral("Title")), QStringLiteral("Dialog job"));
    const auto pdf = Words(path);
    ASSERT_EQ(pdf.size(), 1u);
    // The last argument of the opening call was 1, and the page comes out wider than it is high.
    EXPECT_GT(pdf[0].Width, pdf[0].Height);
    EXPECT_NE(pdf[0].Find(QStringLiteral("Chosen")), nullptr);
  }
}

TEST_F(WinprintTest, ListCellsReadAsNumbersWithTheUsersSeparators) {
  QStandardItemModel model(1, 3);
  model.setItem(0, 0, new QStandardItem(QStringLiteral("1.234,5")));
  model.setItem(0, 1, new QStandardItem(QString()));
  model.setItem(0, 2, new QStandardItem(QStringLiteral("-7,25 Nm")));
  QTableView view;
  view.setModel(&model);
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');
  // The point is dropped as a thousands separator and the comma starts the decimals, so "1.234,5"
  // reads as 1234.5.
  EXPECT_DOUBLE_EQ(GetListItemDouble(&view, 0, 0), 1234.5);
  EXPECT_DOUBLE_EQ(GetListItemDouble(&view, 0, 1), 0.0);
  // Reading stops at the unit, and the sign is kept. An empty cell, or a row beyond the model's
  // single one, gives 0.
  EXPECT_DOUBLE_EQ(GetListItemDouble(&view, 0, 2), -7.25);
  EXPECT_DOUBLE_EQ(GetListItemDouble(&view, 5, 0), 0.0);
  // The separators are shared by the whole program, so they are set back for the tests that run
  // after this one.
  SetDecimalSeparator(u'.');
  SetThousandsSeparator(u',');
}
