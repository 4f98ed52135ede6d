/*
 * Drives the target entry dialog through its own controls and checks what it says and what it
 * stores, on SQLite and on PostgreSQL. A test opens the dialog for a new, existing or copied
 * target, types into fields found by control id, and presses OK without a modal loop. The outcome
 * is then read in two places: the messages recorded in Shown, and the Targets table queried
 * through Oracle. Refused saves must leave the table as it was. The last test reaches the same
 * dialog from the tool template dialog, through a replaced RunDialog service.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/widgets/control_id.h"
#include "target_test_support.h"
#include "views/register_view_services.h"
#include "views/tool_template_dialog.h"
#include "views/tool_types.h"

namespace {

using TARGET_TEST::TargetsTest;
using D = TARGETS_DIALOG;

// The helpers find controls by id and cast them without a null check, so an id must name a control
// of the type its helper expects.
class TargetDialog : public TargetsTest {
 protected:
  // The dialog opened (loaded) without running modally.
  std::unique_ptr<D> Open(int32_t id, bool copy = false) {
    auto dialog = std::make_unique<D>(nullptr, id, copy);
    dialog->show();
    return dialog;
  }
  static QLineEdit *Edit(D &d, int id) { return qobject_cast<QLineEdit *>(FindControl(&d, id)); }
  static QString Text(D &d, int id) { return Edit(d, id)->text(); }
  static void Type(D &d, int id, const QString &text) { Edit(d, id)->setText(text); }
  // Uses click() because setChecked() does not emit clicked(), so a handler tied to that signal
  // would not run. A click toggles the box, hence the test of its present state first.
  static void Tick(D &d, int id, bool on) {
    auto *box = qobject_cast<QCheckBox *>(FindControl(&d, id));
    if (box->isChecked() != on) box->click();
  }
  static QComboBox *Combo(D &d, int id) { return qobject_cast<QComboBox *>(FindControl(&d, id)); }
  static QStringList Items(QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  // OK pressed: true when the dialog closed with it.
  static bool PressOk(D &d) {
    // -1 is neither Accepted nor Rejected. It wipes the result of an earlier press, so Accepted
    // afterwards can come only from this OnOK.
    d.setResult(-1);
    d.OnOK();
    return d.result() == QDialog::Accepted;
  }
  // Fills what a new target needs outside Wev.
  static void FillMinimal(D &d, const QString &name) {
    Type(d, D::IDC_TARGET_NAME, name);
    Type(d, D::IDC_TARGET_TORQUE, QStringLiteral("20"));
    Type(d, D::IDC_TARGET_READINGS, QStringLiteral("5"));
    Type(d, D::IDC_TARGET_SNUG_TORQUE, QStringLiteral("2"));
  }
};

// Follows a new target from its blank form to the stored row, including which columns are left
// null.
TEST_P(TargetDialog, NewTargetStartsFromTheDefaultsAndIsInsertedWithNullsAndZeroIntegerAngles) {
  auto d = Open(-1);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Target"));
  EXPECT_EQ(Combo(*d, D::IDC_TARGET_UNITS)->currentText(), QStringLiteral("N\u00B7m"));
  // The Wev form offers one unit fewer, see the Wev test below.
  EXPECT_EQ(Combo(*d, D::IDC_TARGET_UNITS)->count(), 13);
  EXPECT_EQ(Text(*d, D::IDC_TARGET_TORQUE), QString());  // zero shows blank
  // Compared as a number, so the test does not depend on how many decimals the field shows.
  EXPECT_EQ(Text(*d, D::IDC_TARGET_UPPER).toDouble(), 5.0);
  for (const int id : {D::IDC_DIRECTION_BOTH, D::IDC_ANGLE_DIRECTION_BOTH, D::IDC_TARGET_SNUG_TRIGGER,
                       D::IDC_TARGET_ANGLE_LIMITS})
    EXPECT_TRUE(qobject_cast<QAbstractButton *>(FindControl(d.get(), id))->isChecked()) << id;
  // With no targets in the table, the list holds just its blank entry.
  EXPECT_EQ(Items(Combo(*d, D::IDC_TARGET_NEXT)), QStringList{QString()});

  FillMinimal(*d, QStringLiteral("Wheel nut"));
  // The angle is stored in Angle_TargetF as 45, while the integer columns Angle_Target,
  // Angle_Upper and Angle_Lower get 0.
  Type(*d, D::IDC_TARGET_ANGLE_TARGET, QStringLiteral("45"));
  qobject_cast<QRadioButton *>(FindControl(d.get(), D::IDC_DIRECTION_CCW))->click();
  ASSERT_TRUE(PressOk(*d)) << ShownTexts().join(u'\n').toStdString();
  // The dialog takes over the id of the row it inserted, so its caller can find the new target.
  EXPECT_EQ(d->Id, IdOf(QStringLiteral("Wheel nut")));
  EXPECT_GT(d->Id, 0);
  // A save that reaches the table raises this count by one; the refused saves below leave it at 0.
  EXPECT_EQ(Cleared, 1);
  // The two databases print the same values differently: a true condition is t or 1, and a real
  // number is 20 or 20.0. Direction is 1 after the click, whereas the untouched angle direction
  // keeps its default, stored as 2.
  EXPECT_EQ(
      Oracle(QStringLiteral(
          "select Description is null, Next_Target is null, Target, Rated_Torque_Units, Upper_Percentage, "
          "Lower_Percentage, Direction, Results_Per_Test, Internal_Snug_Torque_Trigger, Snug_Torque, "
          "Angle_Limits, Angle_Direction, Angle_Target, Angle_Upper, Angle_Lower, Angle_TargetF "
          "from Targets")),
      IsPostgres() ? QStringLiteral("t|t|20|N\u00B7m|5|5|1|5|Y|2|Y|2|0|0|0|45")
                   : QStringLiteral("1|1|20.0|N\u00B7m|5.0|5.0|1|5|Y|2.0|Y|2|0|0|0|45.0"));
}

// The save checks in their order, each keeping the dialog open with its field focused.
TEST_P(TargetDialog, SaveChecksRefuseWithTheirMessageAndLeaveTheTableAlone) {
  // Change spoils one thing in a form that FillMinimal has made valid, so the message can be
  // traced to that one check.
  struct CASE {
    const char *What;
    std::function<void(D &)> Change;
    QString Message;
    int Field;
  };
  const CASE cases[] = {
      {"target 0", [](D &d) { Type(d, D::IDC_TARGET_TORQUE, QStringLiteral("0")); },
       QStringLiteral("This field must be greater than zero!"), D::IDC_TARGET_TORQUE},
      {"negative upper", [](D &d) { Type(d, D::IDC_TARGET_UPPER, QStringLiteral("-1")); },
       QStringLiteral("Level percentages may not be below zero."), D::IDC_TARGET_UPPER},
      {"negative angle lower", [](D &d) { Type(d, D::IDC_TARGET_ANGLE_LOWER, QStringLiteral("-0.5")); },
       QStringLiteral("Level percentages may not be below zero."), D::IDC_TARGET_ANGLE_LOWER},
      {"angle target without snug",
       [](D &d) {
         // Both fields have to change: the snug torque is only required with an angle target, and
         // FillMinimal has already put 2 there.
         Type(d, D::IDC_TARGET_ANGLE_TARGET, QStringLiteral("30"));
         Type(d, D::IDC_TARGET_SNUG_TORQUE, QString());
       },
       QStringLiteral("Please enter a Snug Torque."), D::IDC_TARGET_SNUG_TORQUE},
      {"no readings", [](D &d) { Type(d, D::IDC_TARGET_READINGS, QStringLiteral("0")); },
       QStringLiteral("Please enter the number of readings."), D::IDC_TARGET_READINGS},
      {"blank name", [](D &d) { Type(d, D::IDC_TARGET_NAME, QStringLiteral("  ")); },
       QStringLiteral("This field may not be blank!"), D::IDC_TARGET_NAME},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.What);
    Shown.clear();
    // A fresh dialog for each case, so that one case's bad value cannot trigger the check in the
    // next.
    auto d = Open(-1);
    FillMinimal(*d, QStringLiteral("T1"));
    c.Change(*d);
    EXPECT_FALSE(PressOk(*d));
    // Exactly one message: the first failed check has to end the save, without going on to the
    // others.
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, c.Message);
    EXPECT_EQ(Shown[0].ControlId, uint32_t(c.Field));
    EXPECT_EQ(Count(), QStringLiteral("0"));
  }
  EXPECT_EQ(Cleared, 0);
}

// Covers the layout as well as the stored values, because unticking the box also moves the units
// list.
TEST_P(TargetDialog, AngleLimitsUntickedStoresZerosWhateverTheDisabledFieldsShow) {
  AddTarget(QStringLiteral("A"));
  auto d = Open(IdOf(QStringLiteral("A")));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Modify Target"));
  EXPECT_EQ(Text(*d, D::IDC_TARGET_ANGLE_TARGET).toDouble(), 90.0);
  QWidget *units = FindControl(d.get(), D::IDC_TARGET_UNITS);
  // A copy, not a reference to the widget's state, as the list is about to move.
  const QRect ticked = units->geometry();
  // The edit's position is mapped into dialog coordinates to make it comparable with the list's
  // geometry. While the limits are ticked, the list stands level with the snug torque.
  EXPECT_EQ(ticked.top(), Edit(*d, D::IDC_TARGET_SNUG_TORQUE)->mapTo(d.get(), QPoint()).y());
  EXPECT_EQ(ticked.height(), Edit(*d, D::IDC_TARGET_SNUG_TORQUE)->height());

  Tick(*d, D::IDC_TARGET_ANGLE_LIMITS, false);
  for (const int id : {D::IDC_TARGET_ANGLE_TARGET, D::IDC_TARGET_ANGLE_UPPER, D::IDC_TARGET_ANGLE_LOWER,
                       D::IDC_TARGET_SNUG_TORQUE, D::IDC_TARGET_SNUG_TRIGGER, D::IDC_ANGLE_DIRECTION_CW,
                       D::IDC_TARGET_ANGLE_LABEL})
    EXPECT_FALSE(FindControl(d.get(), id)->isEnabled()) << id;
  const QRect unticked = units->geometry();
  EXPECT_EQ(unticked.left(), ticked.left());
  EXPECT_EQ(unticked.width(), ticked.width());
  // Unticked, the list moves up or down to the torque field's row; its left edge and width stay as
  // they were.
  EXPECT_EQ(unticked.top(), Edit(*d, D::IDC_TARGET_TORQUE)->mapTo(d.get(), QPoint()).y());
  EXPECT_EQ(Text(*d, D::IDC_TARGET_ANGLE_TARGET).toDouble(), 90.0);  // still shown

  ASSERT_TRUE(PressOk(*d)) << ShownTexts().join(u'\n').toStdString();
  // The field still showed 90 when OK was pressed, so the zeros prove that the tick decides what
  // is stored and not the text. The description is untouched by this.
  EXPECT_EQ(
      Oracle(QStringLiteral("select Angle_Limits, Snug_Torque, Angle_TargetF, Angle_UpperF, Angle_LowerF, "
                            "Description from Targets")),
      IsPostgres() ? QStringLiteral("N|0|0|0|0|About A") : QStringLiteral("N|0.0|0.0|0.0|0.0|About A"));

  // Ticked again with the trigger off: the snug field stays off outside Wev.
  auto again = Open(IdOf(QStringLiteral("A")));
  // The row was saved with Angle_Limits N, so the box starts unticked and this really clicks it.
  Tick(*again, D::IDC_TARGET_ANGLE_LIMITS, true);
  Tick(*again, D::IDC_TARGET_SNUG_TRIGGER, false);
  EXPECT_FALSE(Edit(*again, D::IDC_TARGET_SNUG_TORQUE)->isEnabled());
  EXPECT_TRUE(Edit(*again, D::IDC_TARGET_ANGLE_TARGET)->isEnabled());
}

TEST_P(TargetDialog, CopyListsItsSourceAndRefusesItsNameModifyLeavesItselfOut) {
  AddTarget(QStringLiteral("A"));
  // The link is stored in lower case although the target is named A, to check that the list still
  // finds its entry.
  AddTarget(QStringLiteral("B"), QStringLiteral("Next_Target='a'"));
  auto modify = Open(IdOf(QStringLiteral("B")));
  EXPECT_EQ(Items(Combo(*modify, D::IDC_TARGET_NEXT)), (QStringList{QString(), QStringLiteral("A")}));
  EXPECT_EQ(Combo(*modify, D::IDC_TARGET_NEXT)->currentText(), QStringLiteral("A"));  // any case

  // A copy is loaded from its source but has Id -1 like a new target. So B is a possible next
  // target for it, whereas B being modified may not point to itself from the list.
  auto copy = Open(IdOf(QStringLiteral("B")), true);
  EXPECT_EQ(copy->Id, -1);
  EXPECT_EQ(Items(Combo(*copy, D::IDC_TARGET_NEXT)),
            (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(Text(*copy, D::IDC_TARGET_NAME), QStringLiteral("B"));
  // The copy starts with the name of its source, so pressing OK at once has to be refused.
  EXPECT_FALSE(PressOk(*copy));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, QStringLiteral("Target name already exists."));
  EXPECT_EQ(Shown[0].ControlId, uint32_t(D::IDC_TARGET_NAME));
  EXPECT_EQ(Count(), QStringLiteral("2"));

  // The same dialog goes on after the refusal. Choosing entry 0, the blank one, must store null in
  // Next_Target instead of the link to A that was copied from B.
  Type(*copy, D::IDC_TARGET_NAME, QStringLiteral("B2"));
  Combo(*copy, D::IDC_TARGET_NEXT)->setCurrentIndex(0);
  ASSERT_TRUE(PressOk(*copy));
  EXPECT_EQ(Oracle(QStringLiteral("select Name, Description, Next_Target is null from Targets where Id=%1")
                       .arg(copy->Id)),
            IsPostgres() ? QStringLiteral("B2|About B|t") : QStringLiteral("B2|About B|1"));
}

// Unlike the copy, this clash comes back as an SQL error from the database, not as the dialog's
// own message. The names differ only in case, so A and a must count as equal on both databases.
TEST_P(TargetDialog, RenameToAnExistingNameIsReportedAndKeepsTheDialogOpen) {
  AddTarget(QStringLiteral("A"));
  AddTarget(QStringLiteral("B"));
  // The whole table is kept as text, so that a change to any column of either row would show.
  const QString before = Oracle(QStringLiteral("select * from Targets order by Id"));
  auto d = Open(IdOf(QStringLiteral("B")));
  Type(*d, D::IDC_TARGET_NAME, QStringLiteral("a"));
  Type(*d, D::IDC_TARGET_DESCRIPTION, QStringLiteral("typed"));
  EXPECT_FALSE(PressOk(*d));
  const std::vector<QString> reports = DB_TEST::TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(QStringLiteral("(TARGETS-14) SQL Error"))) << reports[0].toStdString();
  // The typed text must survive the failed save so that the user can correct the name and try
  // again.
  EXPECT_EQ(Text(*d, D::IDC_TARGET_DESCRIPTION), QStringLiteral("typed"));
  EXPECT_EQ(Oracle(QStringLiteral("select * from Targets order by Id")), before);
  EXPECT_EQ(Cleared, 0);
}

TEST_P(TargetDialog, WevFormTakesWholePercentagesAndItsOwnLimits) {
  // Set before the dialog is opened, since the units on offer and the way percentages are shown
  // depend on it.
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  // 4.9999 has to show as 5 and 3.2 as 3: the form rounds to the nearest whole number, where
  // cutting off would give 4.
  AddTarget(QStringLiteral("A"), QStringLiteral("Upper_Percentage=4.9999, Lower_Percentage=3.2"));
  auto d = Open(IdOf(QStringLiteral("A")));
  EXPECT_EQ(Text(*d, D::IDC_TARGET_UPPER), QStringLiteral("5"));
  EXPECT_EQ(Text(*d, D::IDC_TARGET_LOWER), QStringLiteral("3"));
  EXPECT_FALSE(Items(Combo(*d, D::IDC_TARGET_UNITS)).contains(QStringLiteral("gf\u00B7cm")));
  EXPECT_EQ(Combo(*d, D::IDC_TARGET_UNITS)->count(), 12);

  struct CASE {
    int Field;
    const char *Value;
    QString Message;
  };
  // 201 and 501 are the first whole numbers past their limits. The value 200 itself is accepted
  // further down.
  const CASE cases[] = {
      {D::IDC_TARGET_LOWER, "201", QStringLiteral("The percentage may not exceed 200%.")},
      {D::IDC_TARGET_ANGLE_UPPER, "250", QStringLiteral("The percentage may not exceed 200%.")},
      {D::IDC_TARGET_READINGS, "501", QStringLiteral("The number of readings may not exceed 500.")},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(c.Value);
    Shown.clear();
    // Opened beside d, which stays unchanged and is used for the accepted save after the loop.
    auto w = Open(IdOf(QStringLiteral("A")));
    Type(*w, c.Field, QString::fromLatin1(c.Value));
    EXPECT_FALSE(PressOk(*w));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, c.Message);
    EXPECT_EQ(Shown[0].ControlId, uint32_t(c.Field));
  }

  // No readings is fine without a next target, not with one; a blank target is allowed.
  Shown.clear();
  Type(*d, D::IDC_TARGET_READINGS, QString());
  // A blank torque is stored as 0, a value that the form outside Wev refuses.
  Type(*d, D::IDC_TARGET_TORQUE, QString());
  Type(*d, D::IDC_TARGET_UPPER, QStringLiteral("200"));
  Tick(*d, D::IDC_TARGET_SNUG_TRIGGER, false);
  EXPECT_TRUE(Edit(*d, D::IDC_TARGET_SNUG_TORQUE)->isEnabled());  // Wev: the trigger plays no part
  ASSERT_TRUE(PressOk(*d)) << ShownTexts().join(u'\n').toStdString();
  // The lower percentage was not edited, yet 3 is stored where the row held 3.2: the save writes
  // the rounded number that the form showed.
  EXPECT_EQ(Oracle(QStringLiteral("select Results_Per_Test, Target, Upper_Percentage, Lower_Percentage "
                                  "from Targets")),
            IsPostgres() ? QStringLiteral("0|0|200|3") : QStringLiteral("0|0.0|200.0|3.0"));
  AddTarget(QStringLiteral("B"));
  auto chained = Open(IdOf(QStringLiteral("A")));
  // Entry 0 is blank and A leaves itself out, so entry 1 is B. A was just saved with 0 readings,
  // and that is refused once a next target is chosen.
  Combo(*chained, D::IDC_TARGET_NEXT)->setCurrentIndex(1);
  EXPECT_FALSE(PressOk(*chained));
  EXPECT_EQ(ShownTexts().last(), QStringLiteral("Please enter the number of readings."));
}

// The tool template dialog's "new target" button (enabled for the "Other" type) opens the target
// dialog for a new target, which is in the table after OK.
TEST_P(TargetDialog, NewTargetButtonOfTheToolTemplateDialogAddsATarget) {
  int runs = 0;
  // Takes the place of the modal run: it fills in the dialog and presses OK directly, then returns
  // the result as the run would. Any dialog of another type is rejected, so the test cannot hang
  // on it.
  RegisterViewServices().RunDialog = [&runs](QDialog *dialog) {
    ++runs;
    auto *d = qobject_cast<D *>(dialog);
    if (!d) return int(QDialog::Rejected);
    d->show();
    // Id -1 shows that the button asks for a new target, not for an existing one.
    EXPECT_EQ(d->Id, -1);
    FillMinimal(*d, QStringLiteral("From template"));
    d->OnOK();
    return d->result();
  };
  TOOL_TEMPLATE_DIALOG templateDialog(nullptr, -1, true);
  templateDialog.show();
  auto *button =
      qobject_cast<QPushButton *>(FindControl(&templateDialog, TOOL_TEMPLATE_DIALOG::IDC_NEW_TARGET));
  ASSERT_NE(button, nullptr);
  // The type is chosen first, because the button is only enabled for it and a disabled button
  // ignores click().
  qobject_cast<QComboBox *>(FindControl(&templateDialog, TOOL_TEMPLATE_DIALOG::IDC_TOOL_TYPE))
      ->setCurrentIndex(TOOL_TYPE_OTHER);
  ASSERT_TRUE(button->isEnabled());
  button->click();
  ResetRegisterViewServices();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Oracle(QStringLiteral("select Target, Results_Per_Test from Targets where Name='From template'")),
            IsPostgres() ? QStringLiteral("20|5") : QStringLiteral("20.0|5"));
  EXPECT_EQ(Cleared, 1);
  // Adding a target must not close the dialog the button belongs to.
  EXPECT_TRUE(templateDialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, TargetDialog, ::testing::Values("sqlite", "postgresql"));

}  // namespace
