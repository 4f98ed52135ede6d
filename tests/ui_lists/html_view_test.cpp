// Pages of the program's HTML windows: the page writer (read back by python3's html.parser), the
// row information window, and the HTML view base (keys, links, printing read by poppler).
#include "ui/lists/html_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "foundation/file_utils.h"
#include "html_oracle.h"
#include "support/test_env.h"
#include "ui/lists/html_browser.h"
#include "ui/lists/html_file.h"
#include "ui/lists/html_info_dialog.h"
#include "ui/lists/list_control.h"
#include "ui/lists/ui_document.h"
#include "winprint_pdf.h"

namespace {

// Checks HTML pages by writing them to disk and reading them back, as raw bytes for the exact
// markup and through HTML_ORACLE for the text a reader gets. The pages come from HTML_FILE
// directly, from a list row by way of the info dialog, and from a small view class that counts its
// own writes. The view tests share a fixture that has already written and loaded the page once.
// ReadAll gives an empty array when a file cannot be opened, so a missing page fails the checks
// that follow.
QByteArray ReadAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(HtmlFile, PageParsesWithEscapedTitleAndClosesOnce) {
  const QString path = TEST_ENV::MakeTempDir(QStringLiteral("html")) + QStringLiteral("/page.htm");
  {
    HTML_FILE page(path, QStringLiteral("A <b> & \"c\""), true);
    ASSERT_TRUE(page.IsOpen());
    // The number is the column's width and the letter its alignment: {150, 'r'} must come out as
    // width=150 ALIGN=right.
    page.BeginTable({{150, 'r'}, {200, 'l'}});
    // Unescaped, <script> would be taken as a tag and its cell would come back without that text.
    page.AddRow(QStringLiteral("<script>"), QStringLiteral("1 & 2"));
    page.Close();
    EXPECT_FALSE(page.IsOpen());
    page.Close();  // nothing more
  }
  const QByteArray bytes = ReadAll(path);
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<html><head><meta"));
  // The closing tags are expected at the very end, so a second Close that wrote anything more
  // would break this check.
  EXPECT_TRUE(bytes.endsWith("</tbody></table></td></tr></table></body></html>\r\n"));
  EXPECT_TRUE(bytes.contains("<COL width=150 ALIGN=right valign=top style=\"color:black\">\r\n"));
  EXPECT_TRUE(bytes.contains("<COL width=200 ALIGN=left valign=top style=\"color:darkblue\">\r\n"));
  const HTML_ORACLE::PAGE page = HTML_ORACLE::Parse(bytes);
  EXPECT_EQ(page.Title, QStringLiteral("A <b> & \"c\""));
  // ASSERT, because Rows[1] is read next and would be out of range on a shorter page.
  ASSERT_EQ(page.Rows.size(), 2u);  // the outer table's row, then ours
  EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[1]), (QStringList{"<script>", "1 & 2"}));
}

TEST(HtmlFile, UnclosedWriterLeavesThePageOpenAndBadPathFails) {
  const QString path = TEST_ENV::MakeTempDir(QStringLiteral("html")) + QStringLiteral("/page.htm");
  {
    HTML_FILE page(path, QStringLiteral("t"), false);
    // Here the same numbers are percentages: 30 becomes width=30%.
    page.BeginTablePercent({{30, 'l'}, {70, 'r'}});
  }
  const QByteArray bytes = ReadAll(path);
  EXPECT_TRUE(bytes.contains("<COL width=30% ALIGN=left valign=top style=\"color:black;font:8pt Tahoma\">"));
  // Going out of scope puts the written part on disk but adds no closing tags, so a complete page
  // needs an explicit Close.
  EXPECT_TRUE(bytes.endsWith("<tbody>\r\n"));
  HTML_FILE bad;
  EXPECT_FALSE(bad.Open(QStringLiteral("/nonexistent/dir/x.htm"), QStringLiteral("t"), false));
  EXPECT_FALSE(bad.IsOpen());
  // Close has to be accepted after a failed Open as well.
  bad.Close();
}

void FillList(LIST_CONTROL &list) {
  // The carriage return before Torque is not part of the title, which reads back as plain
  // "Torque".
  list.InsertColumns(QStringLiteral("Serial\tModel\t\rTorque"));
  list.AddRow(QStringLiteral("S-1\tM <10>\t5 & 6"));
  list.AddRow(QStringLiteral("S-2\tM 20\t7"));
  list.AddRow(QStringLiteral("S-3\tM 30\t8"));
}

TEST(RowInfo, EveryColumnInDisplayOrderOfTheFirstSelectedRow) {
  LIST_CONTROL list;
  FillList(list);
  list.SetColumnWidth(1, 0);  // hidden, shown all the same
  // The numbers are column indexes in display order: Torque, Serial, Model.
  ASSERT_TRUE(list.SetColumnOrder({2, 0, 1}));
  list.SelectItem(0, false);
  list.SelectItem(2, true);
  // Row 2 was selected before row 1, yet the page must show S-2: the first selected row is the
  // topmost one, not the one picked first.
  list.SelectItem(1, true);
  // Declared outside the block so the name is still at hand once the dialog is gone and its page
  // file must have been deleted.
  QString pageFile;
  {
    GENERAL_LIST_INFO_DIALOG dialog(&list, nullptr);
    dialog.show();
    ASSERT_TRUE(dialog.UpdateData(false));
    pageFile = dialog.GetPageFileName();
    ASSERT_FALSE(pageFile.isEmpty());
    const HTML_ORACLE::PAGE page = HTML_ORACLE::Parse(ReadAll(pageFile));
    EXPECT_EQ(page.Title, "List Info");
    ASSERT_EQ(page.Rows.size(), 3u);
    EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[0]), (QStringList{"Torque :", "7"}));
    EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[1]), (QStringList{"Serial :", "S-2"}));
    EXPECT_EQ(HTML_ORACLE::Texts(page.Rows[2]), (QStringList{"Model :", "M 20"}));
    EXPECT_TRUE(dialog.GetBrowser()->toPlainText().contains(QStringLiteral("S-2")));
    EXPECT_EQ(dialog.GetDialogName(), "InfoWnd");
  }
  EXPECT_FALSE(QFile::exists(pageFile));
  // Markup in cells comes back as text.
  const QString path = TEST_ENV::MakeTempDir(QStringLiteral("row")) + QStringLiteral("/row.htm");
  ASSERT_TRUE(WriteListRowPage(path, list, 0));
  EXPECT_EQ(HTML_ORACLE::Texts(HTML_ORACLE::Parse(ReadAll(path)).Rows[2]),
            (QStringList{"Model :", "M <10>"}));
  // The list has rows 0 to 2, so row 5 is refused.
  EXPECT_FALSE(WriteListRowPage(path, list, 5));
}

// Puts its own write count on the page, so the text in the browser tells which write is on show.
// It claims a single link, app:mine, and leaves the response to a claimed link to the base class.
class TEST_HTML_VIEW : public GENERAL_HTML_VIEW {
 public:
  using GENERAL_HTML_VIEW::GENERAL_HTML_VIEW;
  void WritePage() override {
    ++Writes;
    HTML_FILE page(GetPageFileName(), QStringLiteral("Stats"), false);
    page.BeginTable({{100, 'l'}, {100, 'r'}});
    page.AddRow(QStringLiteral("Writes"), QString::number(Writes));
    // Written raw, because AddRow would escape the anchor and leave plain text instead of a link.
    page.Write(QStringLiteral("<tr><td><a href=\"app:mine\">mine</a></td></tr>\n"));
    page.Close();
  }
  bool HandleLink(const QString &url) override { return url == QLatin1String("app:mine"); }
  int Writes = 0;
};

// Members are destroyed in reverse order, so document outlives frame; the view was given pointers
// to both. The constructor calls WritePage once itself, so a test starts with Writes at 1 and that
// page loaded.
struct HTML_VIEW_FIXTURE : ::testing::Test {
  HTML_VIEW_FIXTURE() {
    frame.resize(500, 400);
    view = new TEST_HTML_VIEW(&document, &frame);
    view->resize(500, 400);
    view->OnInitialUpdate();
    view->WritePage();
    view->NavigateToFile();
    frame.show();
  }
  UI_DOCUMENT document;
  QWidget frame;
  TEST_HTML_VIEW *view = nullptr;
};

TEST_F(HTML_VIEW_FIXTURE, EscClosesUnlessCtrlOrShiftIsHeld) {
  EXPECT_TRUE(view->GetPageFileName().contains(QStringLiteral("VEW")));
  EXPECT_FALSE(document.LoadTime == TIME64{0});
  QTest::keyClick(view->GetBrowser(), Qt::Key_Escape, Qt::ControlModifier);
  QTest::keyClick(view->GetBrowser(), Qt::Key_Escape, Qt::ShiftModifier);
  // Gives a close that was merely queued the time to happen; without the wait the window could
  // still be visible for the wrong reason.
  QTest::qWait(20);
  EXPECT_TRUE(frame.isVisible());
  QTest::keyClick(view->GetBrowser(), Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_FALSE(frame.isVisible());
}

TEST_F(HTML_VIEW_FIXTURE, HandledLinkRewritesAndReloadsThePage) {
  // The text may separate two table cells by a tab or by a line break, so either is accepted.
  EXPECT_TRUE(view->GetBrowser()->toPlainText().contains(QStringLiteral("Writes\t1")) ||
              view->GetBrowser()->toPlainText().contains(QStringLiteral("Writes\n1")));
  // A link nobody claims returns false and must not cause a new write, hence the count of 1 below.
  EXPECT_FALSE(view->OnBeforeNavigate(QStringLiteral("https://example.invalid/")));
  EXPECT_EQ(view->Writes, 1);
  EXPECT_TRUE(view->OnBeforeNavigate(QStringLiteral("app:mine")));
  EXPECT_EQ(view->Writes, 2);
  // Nothing else on the page contains a 2, so this proves the browser reloaded the second write.
  EXPECT_TRUE(view->GetBrowser()->toPlainText().contains(QStringLiteral("2")));
  // The application's hook takes its own links too.
  HTML_LINKS::SetAppUrlHook(
      [](const QString &url, QWidget *, bool *) { return url == QLatin1String("app:other"); });
  EXPECT_TRUE(view->OnBeforeNavigate(QStringLiteral("app:other")));
  // The hook is not tied to this view, so it is emptied again before it can answer for others. Its
  // link counts as handled, which brings the third write.
  HTML_LINKS::SetAppUrlHook({});
  EXPECT_EQ(view->Writes, 3);
}

TEST_F(HTML_VIEW_FIXTURE, PrintHasNoHeaderOrFooterAndStartsInsideTheMargins) {
  WINPRINT_PDF::StoreMargins(true, 10, 0, 5, 0);
  const QString pdf = WINPRINT_PDF::NewPdfPath(QStringLiteral("html"));
  auto printer = WINPRINT_PDF::PdfPrinter(pdf);
  ASSERT_TRUE(view->PrintTo(*printer));
  // The printer is released first so that the PDF is finished before it is read.
  printer.reset();
  const auto pages = WINPRINT_PDF::Words(pdf);
  ASSERT_EQ(pages.size(), 1u);
  QStringList words;
  for (const auto &word : pages[0].Words) words << word.Text;
  // Sorting makes the check independent of the order on the page; digits sort before capitals and
  // capitals before small letters.
  words.sort();
  EXPECT_EQ(words, (QStringList{"1", "Writes", "mine"}));  // no title, address, date or page number
  const QImage image = WINPRINT_PDF::Render(pdf, 1, 150);
  // Starting at the far edges means a blank page leaves both values large, and the upper limits
  // below fail.
  int left = image.width(), top = image.height();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
  // Pixels to millimetres at 150 dots per inch: pixel 172 is 172 * 25.4 / 150 = 29.1 mm.
  const double leftMm = left * 25.4 / 150, topMm = top * 25.4 / 150;
  // The stored margin of 10 and a further 19.05 put the left edge at 29.05 mm; from 28.55 up to
  // 32.05 is accepted.
  EXPECT_GE(leftMm, 10 + 19.05 - 0.5);
  EXPECT_LT(leftMm, 10 + 19.05 + 3);
  EXPECT_GE(topMm, 5 + 19.05 - 0.5);
  EXPECT_LT(topMm, 5 + 19.05 + 6);
  WINPRINT_PDF::ClearMargins();
}

}  // namespace
