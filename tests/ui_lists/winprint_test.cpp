// The printing engine on PDF printers, checked with poppler's tools: pages, headers, tabs, grid
// lines, extra margins, wrapped text and columns.
#include "ui/lists/winprint.h"

#include "foundation/wformat.h"
#include "winprint_pdf.h"

#include <gtest/gtest.h>

#include <QPrinter>

using namespace WINPRINT_PDF;

namespace {

// Where the printer's printable area starts and ends, points from the paper's corner.
struct AREA {
  double Left, Top, Right, Bottom;
};
AREA PrintableArea(QPrinter &printer) {
  const QRectF r = printer.pageRect(QPrinter::Point);
  return {r.left(), r.top(), r.right(), r.bottom()};
}
constexpr double MmToPt = 72.0 / 25.4;
constexpr double Tolerance = 0.3 * MmToPt;

}  // namespace

TEST(WinprintTest, NumberedLinesFillPagesInOrderUnderTheirHeader) {
  const QString path = NewPdfPath(QStringLiteral("lines"));
  auto printer = PdfPrinter(path);
  WINPRINT wp;
  ASSERT_TRUE(wp.OpenPreparedPrinter(printer.get(), QStringLiteral("Lines"), true, 0));
  wp.SetHeader(QStringLiteral("Calibration report"), QStringLiteral("17/12/2026 09:30"), 12, 3, QString(), 1);
  wp.SetFont(10, 0);
  for (int i = 1; i <= 150; ++i) wp << WFormat("Line%03d", i) << EndLine;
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
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("Calibration report"))) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("17/12/2026 09:30"))) << lines.front().toStdString();
    for (const PDF_WORD &w : page.Words)
      if (w.Text.startsWith(QStringLiteral("Line"))) numbers << w.Text;
  }
  ASSERT_EQ(numbers.size(), 150);
  for (int i = 1; i <= 150; ++i) EXPECT_EQ(numbers[i - 1], WFormat("Line%03d", i));
}
