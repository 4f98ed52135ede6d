// Printing a list: through the list printer (Print) and the table printer (PrintTable), to PDF
// files read back with poppler's pdftotext -bbox, pdffonts and pdfinfo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

#include "list_control_test_support.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/winprint.h"
#include "winprint_pdf.h"

namespace {

using namespace WINPRINT_PDF;

// Runs `print`, answering its print dialog with a PDF file at `path` on paper of `size` with
// margins of 10 mm; true when a dialog came up.
bool PrintThroughDialog(const QString &path, const std::function<void()> &print,
                        const QPageSize &size = QPageSize(QPageSize::A4)) {
  // The call to print() blocks while its modal dialog runs, so the answer has to come from a timer
  // firing inside the dialog's own event loop. If print() returns without opening a print dialog,
  // `shown` stays false.
  bool shown = false;
  QTimer answer;
  answer.setInterval(0);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
    // With an interval of 0 the timer fires on each pass of the event loop, so a tick that comes
    // before the dialog is up is ignored and the next one tries again.
    if (!dialog) return;
    // Stopped before the dialog is closed, so that no later tick answers it a second time.
    answer.stop();
    shown = true;
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(path);
    dialog->printer()->setPageSize(size);
    dialog->printer()->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    dialog->done(QDialog::Accepted);
  });
  answer.start();
  print();
  // Still running when no dialog came up.
  answer.stop();
  return shown;
}

// Width and height in points from pdfinfo's "Page size".
QSizeF PageSize(const QString &path) {
  // From "595.276 x 841.89 pts (A4)" this takes 595.276 and 841.89. Without a match the size is
  // the invalid -1 by -1, which fails the portrait check as well as the landscape one.
  static const QRegularExpression re(QStringLiteral("([0-9.]+) x ([0-9.]+)"));
  const auto m = re.match(InfoField(path, QStringLiteral("Page size")));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

void FillTorques(LIST_CONTROL &list) {
  // The mark before a title sets the column's alignment: \r right, \a centre, none left. The cells
  // of a column differ in length, since texts of equal width would line up under any alignment.
  list.InsertColumns(QStringLiteral("Serial\t\rTorque\t\aUnits"));
  LIST_TEST::AddRows(list, {"S-100\t12.50\tNm", "S-2\t1,250.00\tlbf.ft", "S-33\t7.25\tcNm"});
}

TEST(ListPrint, ReorderedColumnsPrintInHeaderOrderWithTheirAlignmentInPortrait) {
  LIST_CONTROL list;
  FillTorques(list);
  // Moves only the column's place in the header; the cells keep their column numbers in the model.
  list.GetHeaderCtrl()->moveSection(0, 2);  // Torque, Units, Serial
  const QString path = NewPdfPath(QStringLiteral("reordered"));
  ASSERT_TRUE(
      PrintThroughDialog(path, [&] { list.Print(QStringLiteral("Torques"), -1, -1, false, false, {}); }));
  ASSERT_EQ(PageCount(path), 1);
  const QSizeF size = PageSize(path);
  EXPECT_LT(size.width(), size.height());  // three narrow columns: portrait
  const std::vector<PDF_PAGE> pages = Words(path);
  ASSERT_EQ(pages.size(), 1u);
  const PDF_PAGE &page = pages[0];
  EXPECT_NE(page.Find(QStringLiteral("Torques")), nullptr);
  EXPECT_TRUE(page.Lines().join(u'|').contains(QStringLiteral("Page 1 of 1")));
  const PDF_WORD *torque = page.Find(QStringLiteral("Torque"));
  const PDF_WORD *units = page.Find(QStringLiteral("Units"));
  const PDF_WORD *serial = page.Find(QStringLiteral("Serial"));
  ASSERT_TRUE(torque && units && serial);
  // Each title must end before the next begins, which proves both the order and that the columns
  // don't overlap.
  EXPECT_LT(torque->XMax, units->XMin);
  EXPECT_LT(units->XMax, serial->XMin);
  // Right: the torques end together; centre: the units share their middle; left: the serials
  // start together.
  const auto word = [&page](const char *text) {
    // A missing word is recorded as a failure and replaced by an empty one, so the comparisons
    // below go on without a null pointer.
    const PDF_WORD *w = page.Find(QString::fromLatin1(text));
    EXPECT_NE(w, nullptr) << text;
    return w ? *w : PDF_WORD{};
  };
  // "12.50" and "1,250.00" differ in width, so their right edges meet only when the column is
  // aligned right. The tolerance is 0.6 of a point.
  EXPECT_NEAR(word("12.50").XMax, word("1,250.00").XMax, 0.6);
  // The title follows the alignment of its cells.
  EXPECT_NEAR(word("7.25").XMax, torque->XMax, 0.6);
  EXPECT_NEAR((word("Nm").XMin + word("Nm").XMax) / 2, (word("lbf.ft").XMin + word("lbf.ft").XMax) / 2, 0.6);
  EXPECT_NEAR(word("S-100").XMin, word("S-2").XMin, 0.6);
  EXPECT_NEAR(word("S-33").XMin, serial->XMin, 0.6);

  // The selection only, through the list's own menu command.
  list.SelectItem(1, true);
  const QString selection = NewPdfPath(QStringLiteral("selection"));
  ASSERT_TRUE(PrintThroughDialog(selection, [&] { list.OnListCommand(LIST_CONTROL::ID_PRINT_SELECTION); }));
  const std::vector<PDF_PAGE> selected = Words(selection);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_NE(selected[0].Find(QStringLiteral("S-2")), nullptr);
  EXPECT_EQ(selected[0].Find(QStringLiteral("S-100")), nullptr);
  EXPECT_NE(selected[0].Find(QStringLiteral("List")), nullptr);  // the default title "List Print"
}

TEST(ListPrint, AWideListStaysLandscapeAndATotalsRowIsBold) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Description\tNotes\t\rTorque"));
  // Two cells of sixty wide letters make the columns too broad for portrait.
  const QString wide = QString(60, u'w');
  list.AddRow(wide + QStringLiteral("\t") + wide + QStringLiteral("\t12.50"));
  const QString plainPath = NewPdfPath(QStringLiteral("plain"));
  ASSERT_TRUE(
      PrintThroughDialog(plainPath, [&] { list.Print(QStringLiteral("Wide"), -1, -1, false, false, {}); }));
  const QSizeF size = PageSize(plainPath);
  EXPECT_GT(size.width(), size.height());
  // The blank after "-Bold" keeps out names such as "-BoldItalic", which the page header's bold
  // italic can bring in. What is left is upright bold.
  static const QRegularExpression boldUpright(QStringLiteral("-Bold\\s"));
  // Without a totals row there is no upright bold, so a match in the second printing comes from
  // the totals row.
  EXPECT_FALSE(Fonts(plainPath).contains(boldUpright)) << Fonts(plainPath).toStdString();

  list.AddTotalsRow(QStringLiteral("Total\t\t12.50"));
  const QString totalsPath = NewPdfPath(QStringLiteral("totals"));
  ASSERT_TRUE(
      PrintThroughDialog(totalsPath, [&] { list.Print(QStringLiteral("Wide"), -1, -1, false, false, {}); }));
  EXPECT_TRUE(Fonts(totalsPath).contains(boldUpright)) << Fonts(totalsPath).toStdString();
  const std::vector<PDF_PAGE> pages = Words(totalsPath);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].Find(QStringLiteral("Total")), nullptr);
}

TEST(ListPrint, ThePageTotalComesFromTheLayout) {
  // A paper on which exactly 40 rows fit under the page header and the column titles.
  QPrinter probe(QPrinter::HighResolution);
  probe.setOutputFormat(QPrinter::PdfFormat);
  // The heights are in tenths of a millimetre, as the division by 10 below shows.
  const int header = GetFontLineHeight(&probe, 14, WINPRINT::STYLE_BOLD | WINPRINT::STYLE_ITALIC, {}, true);
  const int body = GetFontLineHeight(&probe, 12, 0, {}, true);
  ASSERT_GT(body, 0);
  // Printable height = paper - 20 mm of margins - 5 mm the engine keeps at the bottom.
  const double paperMm = (3 * header + 40 * body + body / 2) / 10.0 + 25;
  const QPageSize paper(QSizeF(150, paperMm), QPageSize::Millimeter, QStringLiteral("forty"));

  // The two sides of the page break: 40 rows fill one page, and one more row needs a second.
  for (const int rows : {40, 41}) {
    LIST_CONTROL list;
    list.InsertColumns(QStringLiteral("Row\tTool"));
    for (int i = 0; i < rows; ++i) list.AddRow(QStringLiteral("%1\tT%1").arg(i + 1));
    const QString path = NewPdfPath(QStringLiteral("rows%1").arg(rows));
    ASSERT_TRUE(PrintThroughDialog(
        path, [&] { list.Print(QStringLiteral("Forty"), -1, -1, false, false, {}); }, paper));
    const int pages = rows == 40 ? 1 : 2;
    EXPECT_EQ(PageCount(path), pages);
    const std::vector<PDF_PAGE> pdf = Words(path);
    ASSERT_EQ(int(pdf.size()), pages);
    // Each page must show the final total. "Page 1 of 2" on the first page is possible only if the
    // pages were counted before it was printed.
    for (int p = 0; p < pages; ++p)
      EXPECT_TRUE(
          pdf[size_t(p)].Lines().join(u'|').contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)))
          << rows;
    // The last row, T40 or T41, must stand on the last page, so no row is lost at the break.
    EXPECT_NE(pdf.back().Find(QStringLiteral("T%1").arg(rows)), nullptr);
  }
}

TEST(ListPrint, GroupHeadersPrintInBoldBeforeTheirRows) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Serial\t\rTorque"));
  const std::pair<const char *, int> groups[] = {{"Wrenches", 1}, {"Drivers", 2}, {"Spanners", 3}};
  for (const auto &[header, id] : groups) ASSERT_TRUE(list.InsertGroup(QString::fromLatin1(header), id));
  list.EnableGroupView(true);
  // Added out of group order, so the printed order can come only from the groups.
  const std::pair<const char *, int> rows[] = {{"D-1\t15", 2}, {"W-1\t10", 1}, {"S-1\t8", 3}, {"W-2\t20", 1}};
  for (const auto &[text, group] : rows) list.AddRow(QString::fromLatin1(text), false, group);
  const QString path = NewPdfPath(QStringLiteral("groups"));
  ASSERT_TRUE(PrintThroughDialog(path, [&] { list.OnListCommand(LIST_CONTROL::ID_PRINT_ALL); }));
  const std::vector<PDF_PAGE> pages = Words(path);
  ASSERT_EQ(pages.size(), 1u);
  const QStringList lines = pages[0].Lines();
  // Each line must stand further down than the one before. A missing line gives -1, which is never
  // greater than `at`, so it fails as well.
  qsizetype at = -1;
  for (const char *line : {"Wrenches", "W-1 10", "W-2 20", "Drivers", "D-1 15", "Spanners", "S-1 8"}) {
    const qsizetype next = lines.indexOf(QString::fromLatin1(line));
    EXPECT_GT(next, at) << line << ": " << lines.join(u'|').toStdString();
    at = next;
  }
  static const QRegularExpression boldUpright(QStringLiteral("-Bold\\s"));
  // There is no totals row here, so the upright bold belongs to the group headers.
  EXPECT_TRUE(Fonts(path).contains(boldUpright)) << Fonts(path).toStdString();
}

TEST(ListPrint, NothingToPrintStartsNoJob) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Serial\tModel"));
  // All the cases share this path, so one look for the file after them shows whether any of them
  // printed.
  const QString path = NewPdfPath(QStringLiteral("empty"));
  EXPECT_FALSE(
      PrintThroughDialog(path, [&] { list.Print(QStringLiteral("Empty"), -1, -1, false, false, {}); }));
  list.AddRow(QStringLiteral("S-1\tM-1"));
  // The list has a row now, but none has been selected.
  EXPECT_FALSE(
      PrintThroughDialog(path, [&] { list.Print(QStringLiteral("Empty"), -1, -1, true, false, {}); }));
  LIST_CONTROL noColumns;
  EXPECT_FALSE(
      PrintThroughDialog(path, [&] { noColumns.Print(QStringLiteral("Empty"), -1, -1, false, false, {}); }));
  EXPECT_FALSE(QFile::exists(path));

  // The table printer likewise.
  LIST_CONTROL rowless;
  rowless.InsertColumns(QStringLiteral("Serial"));
  // Starts as true, so the false checked below can come only from PrintTable's result.
  bool printed = true;
  EXPECT_FALSE(PrintThroughDialog(path, [&] {
    printed = rowless.PrintTable(QStringLiteral("Empty"), false, true, false, -999, false,
                                 QStringLiteral("Lucida Sans Unicode"), 0, true);
  }));
  EXPECT_FALSE(printed);
  EXPECT_FALSE(QFile::exists(path));
}

TEST(ListPrintTable, TitlesBreakAtBlanksAndHiddenColumnsStayOut) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Serial Number\t\rTorque\tSecret"));
  LIST_TEST::AddRows(list, {"S-100\t12.50\tx1", "S-2\t1,250.00\tx2"});
  list.AddTotalsRow(QStringLiteral("Total\t1,262.50\t"));
  // Hides the column; neither its title nor its cells may reach the paper.
  list.SetColumnWidth(2, 0);
  const QString path = NewPdfPath(QStringLiteral("table"));
  bool printed = false;
  ASSERT_TRUE(PrintThroughDialog(path, [&] {
    printed = list.PrintTable(QStringLiteral("Vorn - Tools"), false, true, false, -999, false,
                              QStringLiteral("Lucida Sans Unicode"), 0, true);
  }));
  EXPECT_TRUE(printed);
  const std::vector<PDF_PAGE> pages = Words(path);
  ASSERT_EQ(pages.size(), 1u);
  const PDF_WORD *serial = pages[0].Find(QStringLiteral("Serial"));
  const PDF_WORD *number = pages[0].Find(QStringLiteral("Number"));
  ASSERT_TRUE(serial && number);
  // Vertical positions grow down the page. The half point allows for boxes of neighbouring lines
  // that touch or slightly overlap.
  EXPECT_GT(number->YMin, serial->YMax - 0.5);  // a title line of its own, below
  // Both parts of the broken title start at the column's left edge.
  EXPECT_NEAR(number->XMin, serial->XMin, 0.6);
  EXPECT_NE(pages[0].Find(QStringLiteral("1,262.50")), nullptr);
  EXPECT_EQ(pages[0].Find(QStringLiteral("Secret")), nullptr);
  EXPECT_EQ(pages[0].Find(QStringLiteral("x1")), nullptr);
  EXPECT_TRUE(pages[0].Lines().join(u'|').contains(QStringLiteral("Page 1 of 1")));
  // The title is also stored in the PDF's document information, with its dash unchanged.
  EXPECT_EQ(InfoField(path, QStringLiteral("Title")), QStringLiteral("Vorn - Tools"));
}

}  // namespace
