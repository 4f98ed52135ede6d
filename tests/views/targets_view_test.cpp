/*
 * Opens the Targets window over rows written straight to the table and checks its cells, commands
 * and selection on the chosen backend. OpenWindow loads the list, so rows, edition and separators
 * that a test wants shown at once must be set before it; a later row shows only after a reload.
 * Commands go in through OnCommand, OnUpdateCommand and OnOpenItem, and WithDialog answers the
 * modal dialog while the command is still waiting in it. Results are read from the list, from the
 * table through Oracle, and from the fixture's Shown and Cleared, which add up over a whole test.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLineEdit>

#include "foundation/widgets/control_id.h"
#include "target_test_support.h"
#include "ui/controls/app_ui_services.h"

namespace {

using TARGET_TEST::TargetsTest;

class TargetsView : public TargetsTest {
 protected:
  static QStringList RowCells(const GENERAL_LIST &list, int row) {
    QStringList cells;
    for (int column = 0; column < list.GetColumnCount(); ++column) cells << list.GetItemText(row, column);
    return cells;
  }
  // Finds a row by an exact match on column 0, the name; the first match wins, and -1 means that
  // the list does not show it.
  static int RowOf(const GENERAL_LIST &list, const QString &name) {
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemText(row, 0) == name) return row;
    return -1;
  }
  // Replaces the selection instead of adding to it. Each name must be in the list, since RowOf's
  // -1 would go straight to SelectItem.
  static void Select(GENERAL_LIST &list, const QStringList &names) {
    list.ClearSelection();
    for (const QString &name : names) list.SelectItem(RowOf(list, name), true);
  }
  static QStringList SelectedNames(const GENERAL_LIST &list) {
    QStringList names;
    for (const int row : list.GetSelectedRows()) names << list.GetItemText(row, 0);
    return names;
  }
};

TEST_P(TargetsView, AnEmptyTableShowsAnEmptyWindowWithTheFullFormsColumns) {
  TARGETS_VIEW *view = OpenWindow();
  Settle();
  ASSERT_TRUE(Frame);
  EXPECT_TRUE(Frame->isVisible());
  EXPECT_EQ(Frame->windowTitle(), QStringLiteral("Targets"));
  EXPECT_EQ(view->GetList()->GetItemCount(), 0);
  EXPECT_EQ(view->GetList()->GetColumnCount(), 17);
  EXPECT_TRUE(Shown.empty());
  // The print title may differ from the one on screen: it is broken into four lines here.
  EXPECT_EQ(view->GetList()->GetPrintColumnTitle(9, view->GetList()->GetColumnTitle(9)),
            QStringLiteral("Internal\nSnug\nTorque\nTrigger"));
}

TEST_P(TargetsView, FullFormCellsFollowTheFlagsAndDirections) {
  AddTarget(QStringLiteral("A"), QStringLiteral("Direction=7, Next_Target='B'"));
  AddTarget(
      QStringLiteral("B"),
      QStringLiteral("Angle_Limits='N', Internal_Snug_Torque_Trigger='N', Results_Per_Test=0, Tool_Stop=0, "
                     "Upper_Percentage=0, Direction=2, Description=null"));
  TARGETS_VIEW *view = OpenWindow();
  GENERAL_LIST &list = *view->GetList();
  ASSERT_EQ(list.GetItemCount(), 2);
  // Direction 7 and Angle_Direction 0 both come out as the single clockwise arrow; Direction 2 in
  // the next row gives the pair.
  EXPECT_EQ(RowCells(list, 0), (QStringList{"A", "About A", "12.5", "N\u00B7m", "5", "4", "\u21BB", "3",
                                            "1.25", "Yes", "2.5", "\u21BB", "Yes", "90", "10", "8", "B"}));
  // Zeros are not treated alike: Upper_Percentage=0 and Tool_Stop=0 give empty cells, but
  // Results_Per_Test=0 gives "0". The 'N' flags hide values that are still stored: the snug torque
  // 2.5, and the angle direction, 90, 10 and 8. The null description reads as empty text.
  EXPECT_EQ(RowCells(list, 1), (QStringList{"B", "", "12.5", "N\u00B7m", "", "4", "\u21BB & \u21BA", "0", "",
                                            "No", "", "", "No", "", "", "", ""}));
  // The item data carries the database Id, which ties a row to its record whatever the cells show.
  EXPECT_EQ(list.GetItemData(0), IdOf(QStringLiteral("A")));
  EXPECT_EQ(list.GetItemData(1), IdOf(QStringLiteral("B")));

  // The two direction columns take the symbol font, the others the list's own.
  const QString symbolFamily = QFontInfo(APP_UI::SymbolFont()).family();
  for (int column = 0; column < 17; ++column) {
    const QFontInfo info(list.CellStyle(0, column).Font);
    const bool direction = column == 6 || column == 11;
    // Families are compared as resolved by QFontInfo. If the list's own font resolves to the
    // symbol family too, every column is expected to match it, so the check holds on machines
    // without a distinct symbol font.
    EXPECT_EQ(info.family() == symbolFamily, direction || QFontInfo(list.font()).family() == symbolFamily)
        << column;
    EXPECT_EQ(info.pixelSize(), QFontInfo(list.font()).pixelSize()) << column;
  }
}

TEST_P(TargetsView, NumbersCarryTheUsersSeparators) {
  AddTarget(QStringLiteral("A"), QStringLiteral("Target=1234.5, Tool_Stop=0.125"));
  struct CASE {
    const char *Locale;
    QString Target, ToolStop;
  };
  for (const CASE &c : {CASE{"en_GB", "1,234.5", "0.125"}, CASE{"de_DE", "1.234,5", "0,125"}}) {
    SCOPED_TRACE(c.Locale);
    const QLocale locale{QString::fromLatin1(c.Locale)};
    // Both separators must be in place before the window opens. The stored 1234.5 then reads
    // "1,234.5" under en_GB and "1.234,5" under de_DE.
    SetDecimalSeparator(0, locale);
    SetThousandsSeparator(0, locale);
    TARGETS_VIEW *view = OpenWindow();
    EXPECT_EQ(view->GetList()->GetItemText(0, 2), c.Target);
    EXPECT_EQ(view->GetList()->GetItemText(0, 8), c.ToolStop);
    // The frame deletes itself on close, but only once Settle has delivered the deferred delete;
    // the next round then starts without the old window.
    Frame->close();
    Settle();
  }
}

TEST_P(TargetsView, WevFormShowsThirteenCells) {
  // The edition decides the column set, so it is set before the window is built; TearDown resets
  // it for the tests that follow.
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  AddTarget(QStringLiteral("A"),
            QStringLiteral("Internal_Snug_Torque_Trigger='N', Results_Per_Test=0, Angle_Limits='N'"));
  TARGETS_VIEW *view = OpenWindow();
  GENERAL_LIST &list = *view->GetList();
  EXPECT_EQ(list.GetColumnCount(), 13);
  EXPECT_EQ(list.GetColumnTitle(6), QStringLiteral("Number of Readings"));
  // The rules differ from the full form: zero readings are blank here instead of "0", and the snug
  // torque 2.5 stays visible although the trigger flag is 'N'.
  EXPECT_EQ(RowCells(list, 0),
            (QStringList{"A", "About A", "12.5", "N\u00B7m", "5", "4", "", "2.5", "No", "", "", "", ""}));
}

TEST_P(TargetsView, AddAndCopySelectTheNewRowByNameModifyKeepsTheList) {
  AddTarget(QStringLiteral("M"));
  AddTarget(QStringLiteral("Z"));
  TARGETS_VIEW *view = OpenWindow();
  GENERAL_LIST &list = *view->GetList();
  // Starting on Z proves that the selection moves. "A new" sorts ahead of both rows, so keeping
  // the old row number would select the wrong one.
  Select(list, {QStringLiteral("Z")});
  // Returns a dialog action that fills in the name, torque, readings and snug torque and presses
  // OK. It leaves the description alone, which lets the copy below show where its own comes from.
  const auto fill = [](const QString &name) {
    return [name](TARGETS_DIALOG &d) {
      qobject_cast<QLineEdit *>(FindControl(&d, TARGETS_DIALOG::IDC_TARGET_NAME))->setText(name);
      qobject_cast<QLineEdit *>(FindControl(&d, TARGETS_DIALOG::IDC_TARGET_TORQUE))->setText("10");
      qobject_cast<QLineEdit *>(FindControl(&d, TARGETS_DIALOG::IDC_TARGET_READINGS))->setText("2");
      qobject_cast<QLineEdit *>(FindControl(&d, TARGETS_DIALOG::IDC_TARGET_SNUG_TORQUE))->setText("1");
      d.OnOK();
    };
  };
  ASSERT_TRUE(WithDialog(fill("A new"), [&] { EXPECT_TRUE(view->OnCommand(TARGETS_VIEW::ID_TARGET_ADD)); }));
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(SelectedNames(list), QStringList{QStringLiteral("A new")});

  Select(list, {QStringLiteral("M")});
  ASSERT_TRUE(WithDialog(fill("N copy"), [&] { view->OnCommand(TARGETS_VIEW::ID_TARGET_COPY); }));
  EXPECT_EQ(SelectedNames(list), QStringList{QStringLiteral("N copy")});
  // The action never typed a description, so "About M" can only have come from the copied row.
  EXPECT_EQ(Oracle(QStringLiteral("select Description from Targets where Name='N copy'")),
            QStringLiteral("About M"));

  // Modify (Enter, double-click) needs one row and no progress window; Copy only one row.
  Select(list, {QStringLiteral("M"), QStringLiteral("Z")});
  COMMAND_UI modify{TARGETS_VIEW::ID_TARGET_MODIFY};
  COMMAND_UI copy{TARGETS_VIEW::ID_TARGET_COPY};
  COMMAND_UI remove{TARGETS_VIEW::ID_TARGET_DELETE};
  for (COMMAND_UI *ui : {&modify, &copy, &remove}) view->OnUpdateCommand(*ui);
  EXPECT_FALSE(modify.Enabled);
  EXPECT_FALSE(copy.Enabled);
  EXPECT_TRUE(remove.Enabled);
  // With two rows selected no dialog may open, so the call returns without a modal loop and
  // WithDialog reports false.
  EXPECT_FALSE(WithDialog([](TARGETS_DIALOG &) {}, [&] { view->OnOpenItem(); }));
  Select(list, {QStringLiteral("M")});
  // The open progress window blocks Modify and Delete even with a single row selected, but not
  // Copy.
  Services.InfoWindowOpen = true;
  for (COMMAND_UI *ui : {&modify, &copy, &remove}) view->OnUpdateCommand(*ui);
  EXPECT_FALSE(modify.Enabled);
  EXPECT_TRUE(copy.Enabled);
  EXPECT_FALSE(remove.Enabled);
  Services.InfoWindowOpen = false;
  ASSERT_TRUE(WithDialog(
      [](TARGETS_DIALOG &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Modify Target"));
        qobject_cast<QLineEdit *>(FindControl(&d, TARGETS_DIALOG::IDC_TARGET_DESCRIPTION))
            ->setText("Changed");
        d.OnOK();
      },
      [&] { view->OnOpenItem(); }));
  EXPECT_EQ(list.GetItemText(RowOf(list, QStringLiteral("M")), 1), QStringLiteral("Changed"));
  // One clearing each for the add, the copy and the modify; the refused open in between added
  // none.
  EXPECT_EQ(Cleared, 3);
}

TEST_P(TargetsView, DeleteRunsOneStatementPerRowAndReloadsOnlyWhenOneSucceeded) {
  for (const char *name : {"A", "B", "C", "D"}) AddTarget(QString::fromLatin1(name));
  TARGETS_VIEW *view = OpenWindow();
  GENERAL_LIST &list = *view->GetList();
  // Every delete but B's is refused.
  if (IsPostgres()) {
    // The function has to return old: a before-row trigger that returned null would skip B's
    // delete without an error, and the row would stay.
    Sql(
        QStringLiteral("create function keep_targets() returns trigger as $$ begin "
                       "if old.Name <> 'B' then raise exception 'kept'; end if; return old; end $$ "
                       "language plpgsql; create trigger Keep before delete on Targets for each row "
                       "execute function keep_targets()"));
  } else {
    Sql(
        QStringLiteral("create trigger Keep before delete on Targets when old.Name <> 'B' "
                       "begin select raise(abort, 'kept'); end"));
  }
  // Another program adds a row: it shows only when the list is reloaded.
  AddTarget(QStringLiteral("E"));

  // No: nothing happens.
  Answer = 7;
  Select(list, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")});
  view->OnCommand(TARGETS_VIEW::ID_TARGET_DELETE);
  ASSERT_EQ(ShownTexts(), QStringList{QStringLiteral("Are you sure you want to delete these Target(s)?")});
  EXPECT_TRUE(DB_TEST::TakeReports().empty());

  // Yes, and every delete fails: three reports, no reload, no received marks cleared.
  Answer = 6;
  // The selection of A, C and D survived the refused question, so the same three rows are tried
  // again.
  view->OnCommand(TARGETS_VIEW::ID_TARGET_DELETE);
  const std::vector<QString> reports = DB_TEST::TakeReports();
  ASSERT_EQ(reports.size(), 3u);
  for (const QString &report : reports) EXPECT_TRUE(report.startsWith(QStringLiteral("(TARGETS-5)")));
  // The table holds five rows by now, so a count of 4 shows that the list was not reloaded for E.
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(Cleared, 0);

  // One of three succeeds: the list is reloaded and the testers are to take the list again.
  Select(list, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  view->OnCommand(TARGETS_VIEW::ID_TARGET_DELETE);
  EXPECT_EQ(DB_TEST::TakeReports().size(), 2u);
  EXPECT_EQ(Oracle(QStringLiteral("select Name from Targets order by Name")), QStringLiteral("A\nC\nD\nE"));
  // The count is 4 again, as A to D less B plus E, and so proves nothing alone; E at row 3 is what
  // shows the reload.
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(RowOf(list, QStringLiteral("E")), 3);
  EXPECT_EQ(Cleared, 1);
}

ZEP_BACKENDS(TargetsView);

}  // namespace
