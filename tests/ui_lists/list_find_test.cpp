// Finding a text in a list (with the flash of the cell found) and the tips of the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/app_services.h"
#include "foundation/widgets/control_id.h"
#include "list_control_test_support.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

using LIST_TEST::LOCALE_GUARD;

// Twelve rows; "serial" is in row 5 (twice: column 1 and column 2) and in row 7 (column 0).
void FillSerials(LIST_CONTROL &list) {
  list.InsertColumns(QStringLiteral("Tool\tSerial\tNote"));
  for (int row = 0; row < 12; ++row) {
    QString text = QStringLiteral("T%1\tS%1\tnote %1").arg(row);
    if (row == 5) text = QStringLiteral("T5\tSERIAL-7\tserial port");
    if (row == 7) text = QStringLiteral("Serial 9\tS7\tnote 7");
    list.AddRow(text);
  }
}

// Counts the pixels of a colour inside a rectangle of an image.
int CountColour(const QImage &image, const QRect &rect, QRgb colour) {
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixel(x, y) == colour) ++n;
  return n;
}

TEST(ListFind, FindsWithoutCaseThenContinuesAfterTheCellAndNeverWraps) {
  LIST_CONTROL list;
  FillSerials(list);
  list.resize(500, 400);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

  EXPECT_TRUE(list.FindText(QStringLiteral("serial")));
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{5});
  EXPECT_EQ(list.GetFocusedRow(), 5);
  EXPECT_EQ(list.GetFoundColumnPosition(), 1);
  EXPECT_TRUE(list.FindNext());  // the same row, after that cell
  EXPECT_EQ(list.GetFoundRow(), 5);
  EXPECT_EQ(list.GetFoundColumnPosition(), 2);
  EXPECT_TRUE(list.FindNext());  // then the following rows
  EXPECT_EQ(list.GetFoundRow(), 7);
  EXPECT_EQ(list.GetFoundColumnPosition(), 0);
  EXPECT_FALSE(list.FindNext());  // the end: no wrap, the last find stays
  EXPECT_EQ(list.GetFoundRow(), 7);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{7});

  // Another selected row: find next starts there, at its first display position.
  list.ClearSelection();
  list.SelectItem(6, true);
  EXPECT_TRUE(list.FindNext());
  EXPECT_EQ(list.GetFoundRow(), 7);
  // Nothing selected: from row 0.
  list.ClearSelection();
  EXPECT_TRUE(list.FindNext());
  EXPECT_EQ(list.GetFoundRow(), 5);

  EXPECT_FALSE(list.FindText(QStringLiteral("absent")));
  EXPECT_EQ(list.GetFoundRow(), 5);
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{5});
}

TEST(ListFind, SearchesInDisplayOrderFromTheTopVisibleRow) {
  LIST_CONTROL list;
  FillSerials(list);
  for (int row = 12; row < 40; ++row) list.AddRow(QStringLiteral("T%1\tS%1\tnote %1").arg(row));
  list.GetHeaderCtrl()->moveSection(2, 0);  // Note, Tool, Serial
  list.resize(500, 150);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_TRUE(list.FindText(QStringLiteral("Serial")));
  EXPECT_EQ(list.GetFoundRow(), 5);
  EXPECT_EQ(list.GetFoundColumnPosition(), 0);  // "serial port" comes first now

  // A new search starts at the first visible row.
  list.scrollTo(list.Model()->index(6, 0), QAbstractItemView::PositionAtTop);
  ASSERT_EQ(list.GetTopIndex(), 6);
  EXPECT_TRUE(list.FindText(QStringLiteral("SERIAL")));
  EXPECT_EQ(list.GetFoundRow(), 7);

  // ResetList forgets where the last find was.
  list.ResetList();
  EXPECT_EQ(list.GetFoundRow(), -1);
  EXPECT_FALSE(list.FindNext());
}

TEST(ListFind, TheCellFlashesFourTimesWithoutBlockingAndScrollsSideways) {
  LIST_CONTROL list;
  FillSerials(list);
  for (int c = 0; c < 3; ++c) list.SetColumnWidth(c, c == 2 ? 600 : 300);
  list.resize(320, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  ASSERT_GT(list.GetHeaderCtrl()->sectionViewportPosition(2), list.viewport()->width());
  ASSERT_TRUE(list.FindText(QStringLiteral("port")));
  // The find has returned while the flash is still on its first frame.
  EXPECT_EQ(list.GetFlashStep(), 1);
  // The column's left edge was out of view: it is now at the list's left.
  EXPECT_EQ(list.GetHeaderCtrl()->sectionViewportPosition(2), 0);

  const QRect cell = list.visualRect(list.Model()->index(5, 2));
  const auto frame = [&list, &cell] {
    return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0);
  QImage first = frame();
  EXPECT_GT(CountColour(first, cell, red), CountColour(first, cell, yellow));  // yellow on red
  QTRY_COMPARE_WITH_TIMEOUT(list.GetFlashStep(), 2, 5000);
  QImage second = frame();
  EXPECT_GT(CountColour(second, cell, yellow), CountColour(second, cell, red));  // red on yellow
  QTRY_COMPARE_WITH_TIMEOUT(list.GetFlashStep(), 0, 5000);
  QImage after = frame();
  EXPECT_EQ(CountColour(after, cell, red) + CountColour(after, cell, yellow), 0);
}

class FIND_DIALOG_HOST : public SIZEABLE_DIALOG_WITH_LIST_CONTROL {
 public:
  explicit FIND_DIALOG_HOST(LIST_CONTROL *list) : SIZEABLE_DIALOG_WITH_LIST_CONTROL(4102, nullptr, list) {
    list->setParent(this);
    (new QVBoxLayout(this))->addWidget(list);
  }
  QString GetDialogName() const override { return QStringLiteral("SerialSearch"); }
};

TEST(ListFind, TheDialogsFindDialogAndF3ReachTheList) {
  APP_SERVICES::SetApplicationRegistryKey(QStringLiteral("Software\\Vorn\\ZEP"));
  auto *list = new LIST_CONTROL;
  FIND_DIALOG_HOST dialog(list);
  FillSerials(*list);
  dialog.resize(500, 400);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  list->SetRedraw(true);
  list->setFocus();
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    auto *find = qobject_cast<FIND_DIALOG *>(QApplication::activeModalWidget());
    ASSERT_NE(find, nullptr);
    shown = true;
    qobject_cast<QLineEdit *>(FindControl(find, IDC_FIND_TEXT))->setText(QStringLiteral("serial"));
    find->OnOK();
  });
  QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(shown);
  EXPECT_EQ(list->GetFoundRow(), 5);
  EXPECT_EQ(list->GetFoundColumnPosition(), 1);
  QApplication::setActiveWindow(&dialog);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_F3);
  EXPECT_EQ(list->GetFoundColumnPosition(), 2);
}

// Tips: the text of a point in the list, through a real help event too.
QString TipAt(LIST_CONTROL &list, int row, int column) {
  QString text;
  int maxWidth = 0;
  const QPoint at = list.visualRect(list.Model()->index(row, column)).center();
  return list.GetCellTipText(at, text, maxWidth) ? text : QStringLiteral("<none>");
}

TEST(ListTips, TotalsAndCountsOfTheSelectedRowsFollowTheLocale) {
  struct CASE {
    const char *Locale;
    const char *Rows[3];
    const char *Total, *Count, *Whole;
  };
  const CASE cases[] = {
      {"en_GB",
       {"A\t1.50\t1,000", "B\t2.25\t2,500", "C\t9.00\t7"},
       "Total: 3.75",
       "Count: 2",
       "Total: 3,500"},
      {"de_DE",
       {"A\t1,50\t1.000", "B\t2,25\t2.500", "C\t9,00\t7"},
       "Total: 3,75",
       "Count: 2",
       "Total: 3.500"},
  };
  for (const CASE &c : cases) {
    LOCALE_GUARD locale(c.Locale);
    LIST_CONTROL list;
    list.InsertColumns(QStringLiteral("Tool\t\rTorque\t\rCount"));
    for (const char *row : c.Rows) list.AddRow(QString::fromUtf8(row));
    ASSERT_EQ(list.GetColumnSort(1), SORT_DECIMAL) << c.Locale;
    ASSERT_EQ(list.GetColumnSort(2), SORT_INTEGER) << c.Locale;
    list.resize(500, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.SelectItem(0, true);
    list.SelectItem(1, true);
    EXPECT_EQ(TipAt(list, 0, 1), QString::fromUtf8(c.Total));
    EXPECT_EQ(TipAt(list, 1, 0), QString::fromUtf8(c.Count));
    EXPECT_EQ(TipAt(list, 1, 2), QString::fromUtf8(c.Whole));
    EXPECT_EQ(TipAt(list, 2, 1), QStringLiteral("<none>"));  // a row outside the selection

    const QPoint at = list.visualRect(list.Model()->index(1, 1)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8(c.Total)));
    QToolTip::hideText();
  }
}

TEST(ListTips, AClippedCellShowsItsWholeTextAndAFittingOneNone) {
  LIST_CONTROL list;
  list.InsertColumns(QStringLiteral("Tool\tDescription"));
  const QString longText = QStringLiteral("A torque wrench with a very long description & <b>markup</b>");
  list.AddRow(QStringLiteral("T1\t") + longText);
  list.AddRow(QStringLiteral("T2\tshort"));
  list.SetColumnWidth(1, 80);
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_EQ(TipAt(list, 0, 1), longText);
  EXPECT_EQ(TipAt(list, 1, 1), QStringLiteral("<none>"));
  QString text;
  int maxWidth = 0;
  list.GetCellTipText(list.visualRect(list.Model()->index(0, 1)).center(), text, maxWidth);
  EXPECT_GT(maxWidth, 0);

  // Shown as text, not as markup.
  const QPoint at = list.visualRect(list.Model()->index(0, 1)).center();
  QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &help);
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;markup")));
  QToolTip::hideText();

  // A column with no kind entry gives no tip.
  std::vector<int> kinds{SORT_TEXT};
  list.SetColumnSorts(&kinds);
  EXPECT_EQ(TipAt(list, 0, 1), QStringLiteral("<none>"));
}

}  // namespace
