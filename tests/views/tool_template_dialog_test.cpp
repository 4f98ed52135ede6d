// The tool template dialog driven as a user would, on SQLite and PostgreSQL: the type rules
// against the type table, the set-point modes, the checks on OK and the stored row read back by
// sqlite3 or psql.
#include "views/tool_template_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "register_test_support.h"
#include "views/tool_types.h"

using namespace TOOL_FIXTURE;
using TT = TOOL_TEMPLATE_DIALOG;

namespace {

// The helpers work on the dialog's controls by id, so a test goes through the same change handlers
// as typing and clicking. The database is written and read with a separate client, which keeps the
// checks independent of the dialog's own code.
class TemplateDialog : public RegisterDbTest {
 protected:
  // An id of -1 opens an empty dialog for a new template. The dialog is shown and not executed, so
  // the call returns at once and the test can drive it. The caller owns it, and a plain pointer
  // taken from it is good only as long as the unique_ptr lives.
  std::unique_ptr<TT> Open(int32_t id = -1, bool editable = true) {
    auto dialog = std::make_unique<TT>(nullptr, id, editable);
    dialog->show();
    return dialog;
  }
  // Only empty fields at the end are dropped. A gap between two values stays in the result as an
  // empty string, so a comparison also checks which field holds which value.
  static QStringList SetPoints(QWidget *dialog) {
    QStringList out;
    for (int i = 0; i < TT::SET_POINTS; ++i) out << Text(dialog, TT::SetPointId(i));
    while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
    return out;
  }
  // All the fields are written, and those beyond the given texts are cleared, so nothing from the
  // type's defaults or an earlier entry is left over.
  static void SetPointTexts(QWidget *dialog, const QStringList &texts) {
    for (int i = 0; i < TT::SET_POINTS; ++i)
      Type(dialog, TT::SetPointId(i), i < texts.size() ? texts[i] : QString());
  }
  // The index is also the position in ToolTypeTable. Setting the index that is already current
  // sends no change signal, so the type is not applied a second time by this call.
  static void ChooseType(QWidget *dialog, int index) {
    Control<QComboBox>(dialog, TT::IDC_TOOL_TYPE)->setCurrentIndex(index);
  }
  static bool Enabled(QWidget *dialog, int id) { return FindControl(dialog, id)->isEnabled(); }
  // A new template with a model, a rated capacity and a type; OK not yet pressed.
  std::unique_ptr<TT> Filled(const QString &model, const QString &rated, int type) {
    auto dialog = Open();
    Type(dialog.get(), TT::IDC_MODEL, model);
    // The type is chosen while the rated capacity is still empty. Type 12, "Other", changes no
    // value, so the new dialog keeps what the first type gave it: 5 readings and the set points
    // 20, 60 and 100.
    ChooseType(dialog.get(), type);
    Type(dialog.get(), TT::IDC_RATED, rated);
    return dialog;
  }
  // The columns text is pasted into the query, so it may be a single column, a list or any SQL
  // expression such as count(*).
  QString Stored(const QString &model, const QString &columns) {
    return Oracle(
        QStringLiteral("select %1 from tool_templates where model_number='%2'").arg(columns, model));
  }
  // The setPoints text must hold exactly three SQL numbers, since it fills three columns. The
  // stored readings of 3 and limits of 1 and 2 differ from those of the ISO type used below, so a
  // test can tell whether the dialog shows the row's values or the type's.
  int32_t StoreTemplate(const QString &model, const QString &type, const QString &setPoints) {
    Oracle(QStringLiteral(
               "insert into tool_templates (Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
               "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
               "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
               "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
               "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,"
               "Target_Percentage1F,Target_Percentage2F,Target_Percentage3F) values('%1','%2',50,'N·m',"
               "'Y',3,1,2,'N','Y','N','Y','N','N','Y',%3)")
               .arg(model, type, setPoints));
    // The id is found by model number, so the model must be unique; an answer that is not a single
    // number would become 0.
    return Oracle(QStringLiteral("select id from tool_templates where model_number='%1'").arg(model)).toInt();
  }
};
// The TEST_P bodies below run only through an instantiation, which this line supplies for the
// backends.
ZEP_BACKENDS(TemplateDialog);

TEST_P(TemplateDialog, EveryToolTypeAppliesItsReadingsTolerancesAndSetPoints) {
  // A few rows written out, so that the table is not only checked against itself.
  EXPECT_EQ(ToolTypeStoredText(0), u"ISO 6789 Type I Class A"_qs);
  EXPECT_EQ(ToolTypeStoredText(7), u"ISO 6789 Type II Class C"_qs);
  EXPECT_EQ(ToolTypeStoredText(12), u"Other"_qs);
  // The lookup is case-sensitive and answers -1 for a text that is not in the table.
  EXPECT_EQ(FindToolType(u"iso 6789 type i class a"_qs), -1);

  auto dialog = Open();
  QWidget *w = dialog.get();
  EXPECT_EQ(w->windowTitle(), u"Add Tool Template"_qs);
  EXPECT_EQ(Control<QComboBox>(w, TT::IDC_TOOL_TYPE)->count(), TOOL_TYPE_COUNT);
  EXPECT_EQ(Control<QComboBox>(w, TT::IDC_TOOL_TYPE)->currentText(), u"ISO 6789 Type I Class A"_qs);
  // A new dialog has already applied its first type, so set points, readings and limits are filled
  // before anything is chosen.
  EXPECT_EQ(SetPoints(w), QStringList({u"20"_qs, u"60"_qs, u"100"_qs}));
  EXPECT_EQ(Text(w, TT::IDC_TESTS), u"5"_qs);
  EXPECT_EQ(Text(w, TT::IDC_UPPER), u"6"_qs);
  EXPECT_EQ(Text(w, TT::IDC_LOWER), u"6"_qs);
  EXPECT_EQ(Control<QComboBox>(w, TT::IDC_UNITS)->currentText(), u"N·m"_qs);
  for (int m = 0; m < TT::MODES; ++m) EXPECT_TRUE(Control<QCheckBox>(w, TT::IDC_MODE_FIRST + m)->isChecked());

  // The empty capacity counts as up to 10 N·m and 20 N·m as above it, so the two passes cover both
  // tolerance columns of the table.
  for (const QString &rated : {u""_qs, u"20"_qs}) {
    Type(w, TT::IDC_RATED, rated);
    for (int type = 0; type < TOOL_TYPE_COUNT; ++type) {
      SCOPED_TRACE(ToolTypeStoredText(type).toStdString() + " at " + rated.toStdString());
      ChooseType(w, type);
      const TOOL_TYPE &t = ToolTypeTable[type];
      const bool iso = type != TOOL_TYPE_OTHER;
      // An ISO type prescribes its readings and limits, so those fields are locked and only the
      // button for the defaults is open. With "Other" it is the reverse.
      EXPECT_EQ(Enabled(w, TT::IDC_TESTS), !iso);
      EXPECT_EQ(Enabled(w, TT::IDC_UPPER), !iso);
      EXPECT_EQ(Enabled(w, TT::IDC_SETTING_UNITS), !iso);
      EXPECT_EQ(Enabled(w, TT::IDC_DEFAULT), iso);
      // The second set point can be edited under an ISO type only if that type uses three; the
      // fourth and later ones are open for "Other" alone.
      EXPECT_EQ(Enabled(w, TT::SetPointId(1)), !iso || t.ThreeSetPoints);
      EXPECT_EQ(Enabled(w, TT::SetPointId(3)), !iso);
      EXPECT_EQ(Enabled(w, TT::SetPointId(9)), !iso);
      if (!iso) continue;  // "Other" changes no value
      EXPECT_EQ(Text(w, TT::IDC_TESTS), QString::number(t.Readings));
      // The tolerance is picked by the rated capacity, and the upper and lower limits get the same
      // number.
      const double tolerance = rated.isEmpty() ? t.ToleranceUpTo10 : t.ToleranceAbove10;
      EXPECT_EQ(Text(w, TT::IDC_UPPER), QString::number(tolerance));
      EXPECT_EQ(Text(w, TT::IDC_LOWER), QString::number(tolerance));
      EXPECT_EQ(SetPoints(w),
                t.ThreeSetPoints ? QStringList({u"20"_qs, u"60"_qs, u"100"_qs}) : QStringList(u"100"_qs));
    }
  }
}

// The limits depend on the capacity and must follow each change to it, while the set points belong
// to the choice of type. Type 7 starts with a limit of 6 for an empty capacity and drops to 4 at
// 20 N·m.
TEST_P(TemplateDialog, TypingTheRatedCapacityMovesTheLimitsAtOnceAndKeepsTheSetPoints) {
  auto dialog = Open();
  QWidget *w = dialog.get();
  ChooseType(w, 7);  // Type II Class C
  EXPECT_EQ(SetPoints(w), QStringList(u"100"_qs));
  EXPECT_EQ(Text(w, TT::IDC_TESTS), u"10"_qs);
  EXPECT_EQ(Text(w, TT::IDC_UPPER), u"6"_qs);
  // This edit differs from the type's 100, so it would be lost if typing a capacity applied the
  // whole type again.
  Type(w, TT::SetPointId(0), u"90"_qs);
  Type(w, TT::IDC_RATED, u"20"_qs);
  EXPECT_EQ(Text(w, TT::IDC_UPPER), u"4"_qs);
  EXPECT_EQ(Text(w, TT::IDC_LOWER), u"4"_qs);
  EXPECT_EQ(SetPoints(w), QStringList(u"90"_qs));  // the type was applied already
  // 20 lbf·in is about 2.3 N·m: up to 10 N·m again.
  Control<QComboBox>(w, TT::IDC_UNITS)->setCurrentText(u"lbf·in"_qs);
  EXPECT_EQ(Text(w, TT::IDC_UPPER), u"6"_qs);
}

// Absolute set points are torques worked out from the rated capacity, so the mode needs a capacity
// above zero. The fields change together with the mode.
TEST_P(TemplateDialog, AbsoluteModeConvertsDefaultsFromTheTypedCapacityAndRefusesAZeroOne) {
  auto dialog = Open();
  QWidget *w = dialog.get();
  // The switch at a rated capacity of 0 is refused and changes nothing.
  dialog->OnSwitchSetPointMode();
  EXPECT_EQ(Messages, QStringList(u"field 8623: This field must be greater than zero!"_qs));
  EXPECT_FALSE(dialog->IsAbsoluteMode());
  EXPECT_EQ(SetPoints(w), QStringList({u"20"_qs, u"60"_qs, u"100"_qs}));

  Type(w, TT::IDC_RATED, u"50"_qs);
  Control<QPushButton>(w, TT::IDC_SWITCH_MODE)->click();
  EXPECT_TRUE(dialog->IsAbsoluteMode());
  // With a capacity of 50 the percentages 20, 60 and 100 become 10, 30 and 50.
  EXPECT_EQ(SetPoints(w), QStringList({u"10"_qs, u"30"_qs, u"50"_qs}));
  // A single 1 replaces the three values, so the defaults that follow cannot be leftovers. They
  // use the capacity typed last: 20, 60 and 100 percent of 40 are 8, 24 and 40.
  SetPointTexts(w, {u"1"_qs});
  Type(w, TT::IDC_RATED, u"40"_qs);
  Control<QPushButton>(w, TT::IDC_DEFAULT)->click();
  EXPECT_EQ(SetPoints(w), QStringList({u"8"_qs, u"24"_qs, u"40"_qs}));
  dialog->OnSwitchSetPointMode();
  EXPECT_FALSE(dialog->IsAbsoluteMode());
  EXPECT_EQ(SetPoints(w), QStringList({u"20"_qs, u"60"_qs, u"100"_qs}));
}

// When a template is opened again its set points come from the row, but readings and limits come
// from its type. The row holds 3 readings and limits of 1 and 2, whereas the dialog shows 5 and 4.
TEST_P(TemplateDialog, ReopeningKeepsStoredSetPointsButShowsTheTypesReadingsAndLimits) {
  const int32_t id = StoreTemplate(u"CW-50"_qs, u"ISO 6789 Type I Class B"_qs, u"25,50,75"_qs);
  const int32_t absolute = StoreTemplate(u"AB-50"_qs, u"Torsion bar"_qs, u"-5,-10,0"_qs);
  // Passing false for editable locks the model number, although the dialog is still titled as a
  // modification.
  auto dialog = Open(id, false);
  QWidget *w = dialog.get();
  EXPECT_EQ(w->windowTitle(), u"Modify Tool Template"_qs);
  EXPECT_FALSE(Enabled(w, TT::IDC_MODEL));
  EXPECT_EQ(Control<QComboBox>(w, TT::IDC_TOOL_TYPE)->currentIndex(), 1);
  EXPECT_EQ(SetPoints(w), QStringList({u"25"_qs, u"50"_qs, u"75"_qs}));
  EXPECT_EQ(Text(w, TT::IDC_TESTS), u"5"_qs);
  EXPECT_EQ(Text(w, TT::IDC_UPPER), u"4"_qs);  // 50 N·m
  // The mode boxes have consecutive ids. The row stores N, Y, N for the first three modes, so the
  // second box is ticked and the third is not.
  EXPECT_TRUE(Control<QCheckBox>(w, TT::IDC_MODE_FIRST + 1)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(w, TT::IDC_MODE_FIRST + 2)->isChecked());

  // An unknown type selects the first one and applies it in full; negative set points mean
  // absolute mode, shown as torques.
  auto other = Open(absolute);
  EXPECT_TRUE(other->IsAbsoluteMode());
  // The stored torques 5 and 10 do not survive, because the first type is applied in full: 20, 60
  // and 100 percent of the capacity 50 are shown as 10, 30 and 50.
  EXPECT_EQ(SetPoints(other.get()), QStringList({u"10"_qs, u"30"_qs, u"50"_qs}));
}

// Set points are stored without gaps, so "20,,60" becomes 20, 60, 0, 0. Absolute ones are stored
// negative. The limit of 120 percent holds in both modes: at a capacity of 50 a torque of 60 is
// just accepted and 61 is refused. Calibrate_Across_Range is Y with several set points and N with
// a single one.
TEST_P(TemplateDialog, OkChecksTheSetPointsAndStoresThemPacked) {
  // Null and empty texts mean different things here: a null Tests leaves the field alone, an empty
  // SetPoints does the same for the set points, and a null Message means that the save must
  // succeed.
  struct CASE {
    const char16_t *Rated;
    int Type;
    bool Absolute;
    const char16_t *SetPoints;  // comma-separated; empty: as the type gives
    const char16_t *Tests;      // null: as the type gives
    const char16_t *Message;    // null: stored
    const char16_t *Stored;     // Target_Percentage1F-4F, Calibrate_Across_Range
  } cases[] = {
      {u"50", 12, false, u"20,60,60", nullptr,
       u"Set Point percentages must be in increasing order and may not be repeated.", nullptr},
      {u"50", 12, false, u"20,,60", nullptr, nullptr, u"20|60|0|0|Y"},
      {u"50", 12, false, u"130", nullptr, u"The Set Point may not exceed 120%.", nullptr},
      {u"50", 12, false, u"100", nullptr, nullptr, u"100|0|0|0|N"},
      {u"50", 12, true, u"10,60", nullptr, nullptr, u"-10|-60|0|0|Y"},
      {u"50", 12, true, u"61", nullptr, u"The Set Point may not exceed 120%.", nullptr},
      {u"50", 12, false, u"20", u"7", u"The Number of Readings may be 1-5 or 10 only.", nullptr},
      {u"50", 12, false, u"10,20,30,40,50,60", u"10",
       u"The number of Set Points is limited to 5 when the Number of Readings is 10.", nullptr},
      {u"50", 12, false, u"10,20,30,40,50,60", u"5", nullptr, u"10|20|30|40|Y"},
      {u"50", 0, false, u"", nullptr, nullptr, u"20|60|100|0|Y"},
  };
  int n = 0;
  for (const CASE &c : cases) {
    // Each case has a model number of its own, so none is refused as a duplicate and a count of 0
    // proves that nothing was stored for it.
    const QString model = QStringLiteral("M-%1").arg(++n);
    SCOPED_TRACE(model.toStdString());
    // Messages collects across dialogs, so it is emptied before each case.
    Messages.clear();
    auto dialog = Filled(model, QString::fromUtf16(c.Rated), c.Type);
    QWidget *w = dialog.get();
    // The switch comes after the capacity, because it is refused at zero, and before the set
    // points, because it rewrites their fields.
    if (c.Absolute) dialog->OnSwitchSetPointMode();
    // Splitting keeps empty parts, so "20,,60" leaves the second field blank and does not move 60
    // up.
    if (*c.SetPoints) SetPointTexts(w, QString::fromUtf16(c.SetPoints).split(u','));
    if (c.Tests) Type(w, TT::IDC_TESTS, QString::fromUtf16(c.Tests));
    const bool closed = PressOk(*dialog);
    if (c.Message) {
      EXPECT_FALSE(closed);
      EXPECT_EQ(Messages, QStringList(QString::fromUtf16(c.Message)));
      EXPECT_EQ(Stored(model, u"count(*)"_qs), u"0"_qs);
      continue;
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    // A backend may write a whole number as 20.0 and another as 20, so ".0" is removed before
    // comparing. This works because the set points in the table are whole numbers.
    EXPECT_EQ(Stored(model,
                     u"Target_Percentage1F||'|'||Target_Percentage2F||'|'||Target_Percentage3F||'|'||"
                     "Target_Percentage4F||'|'||Calibrate_Across_Range"_qs)
                  .remove(u".0"_qs),
              QString::fromUtf16(c.Stored));
    // After a save of a new template the dialog holds the id of the stored row, which its caller
    // can use to find it.
    EXPECT_EQ(Stored(model, u"id"_qs).toInt(), dialog->Id);
  }
  // Five of the ten cases are stored, and each save clears the templates once; a refused one does
  // not.
  EXPECT_EQ(TemplatesCleared, 5);
}

// The stored row is compared as one text after its spelling has been evened out: a true value may
// read t or 1, and a whole number may end in .0. The description loses its outer spaces, the empty
// lower limit becomes 0, and the setting texts come out empty because add-setting is not ticked.
TEST_P(TemplateDialog, OkStoresEveryFieldAndRefusesAnExistingModel) {
  Oracle(
      u"insert into test_devices (serial_number, model, received_templates) values('Z1','Z-Rig','2024-01-01 00:00:00')"_qs);
  auto dialog = Filled(u"CW-20"_qs, u"20.5"_qs, 12);
  QWidget *w = dialog.get();
  Type(w, TT::IDC_DESCRIPTION, u"  Click wrench  "_qs);
  Type(w, TT::IDC_TESTS, u"3"_qs);
  Type(w, TT::IDC_UPPER, u"4.5"_qs);
  Type(w, TT::IDC_LOWER, u""_qs);
  Control<QCheckBox>(w, TT::IDC_MODE_FIRST)->setChecked(false);
  // These two texts are typed so that the save has something to drop.
  Type(w, TT::IDC_SETTING_UNITS, u"turns"_qs);
  Type(w, TT::IDC_SETTING_FIRST, u"2"_qs);
  ASSERT_TRUE(PressOk(*dialog)) << Messages.join(u'\n').toStdString();
  // Without add-setting the settings are emptied.
  EXPECT_EQ(Stored(u"CW-20"_qs,
                   u"Description,Tool_Type,Rated_Torque,Rated_Torque_Units,Repeat_Count,"
                   "Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,"
                   "Allow_Graph_Measurement_Mode,Add_Setting_During_Calibrate,Setting_Units,"
                   "Default_Setting_Value1,Target_Percentage1,"
                   "Update_Date is not null"_qs)
                .replace(u"|t"_qs, u"|1"_qs)
                .replace(u".0|"_qs, u"|"_qs),
            u"Click wrench|Other|20.5|N·m|3|4.5|0|N|Y|N|||0|1"_qs);

  // Add setting ticked keeps them; an existing model in another case is refused.
  auto second = Filled(u"cw-20"_qs, u"10"_qs, 12);
  Control<QCheckBox>(second.get(), TT::IDC_ADD_SETTING)->setChecked(true);
  EXPECT_FALSE(PressOk(*second));
  EXPECT_EQ(Messages, QStringList(u"Tool template name already exists."_qs));
  // The refusal puts the focus back on the model number, the field that has to be corrected.
  EXPECT_EQ(Control<QWidget>(second.get(), TT::IDC_MODEL), second->focusWidget());
  // The refused dialog stays usable, so the same one is corrected and saved. This time the second
  // setting value is filled, which has to reach Default_Setting_Value2 and not the first column.
  Type(second.get(), TT::IDC_MODEL, u"CW-21"_qs);
  Type(second.get(), TT::IDC_SETTING_UNITS, u"turns"_qs);
  Type(second.get(), TT::IDC_SETTING_FIRST + 1, u"2"_qs);
  EXPECT_TRUE(PressOk(*second));
  EXPECT_EQ(Stored(u"CW-21"_qs, u"Add_Setting_During_Calibrate,Setting_Units,Default_Setting_Value2"_qs),
            u"Y|turns|2"_qs);
  // The two saves are counted and the refusal between them is not.
  EXPECT_EQ(TemplatesCleared, 2);
}

// A clash on renaming comes back as a database report, unlike the message box for a new template
// with a taken name. Both rows have to keep their names and the dialog has to stay open with the
// typed text.
TEST_P(TemplateDialog, ARenameToAnExistingModelIsReportedAndKeepsTheDialogOpen) {
  StoreTemplate(u"CW-50"_qs, u"Other"_qs, u"100,0,0"_qs);
  const int32_t id = StoreTemplate(u"CW-60"_qs, u"Other"_qs, u"100,0,0"_qs);
  // Takes away any report left from the setup, so that the later count of one belongs to the
  // failed save alone.
  TakeDbReports();
  auto dialog = Open(id);
  EXPECT_EQ(dialog->LoadedModelNumber, u"CW-60"_qs);
  Type(dialog.get(), TT::IDC_MODEL, u"CW-50"_qs);
  EXPECT_FALSE(PressOk(*dialog));
  const QStringList reports = TakeDbReports();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(u"TOOLTEMPLATES-14"_qs)) << reports[0].toStdString();
  EXPECT_EQ(Text(dialog.get(), TT::IDC_MODEL), u"CW-50"_qs);
  EXPECT_EQ(Oracle(u"select model_number from tool_templates order by id"_qs), u"CW-50\nCW-60"_qs);
  // The failed update must not clear the templates, since nothing in the database has changed.
  EXPECT_EQ(TemplatesCleared, 0);
  // A plain change goes through.
  Type(dialog.get(), TT::IDC_MODEL, u"CW-61"_qs);
  EXPECT_TRUE(PressOk(*dialog));
  // ModelNumber holds the new name after the save, while LoadedModelNumber was the name at
  // opening, so a caller can compare the two to notice a rename.
  EXPECT_EQ(dialog->ModelNumber, u"CW-61"_qs);
  EXPECT_EQ(Oracle(u"select model_number from tool_templates order by id"_qs), u"CW-50\nCW-61"_qs);
}

}  // namespace
