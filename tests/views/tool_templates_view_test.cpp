// The tool templates window on SQLite and PostgreSQL: the rows it shows, the Vexa columns, the
// commands' states, Add and Modify through the dialog and Delete of templates in use.
#include "views/tool_templates_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "register_test_support.h"
#include "views/tool_template_dialog.h"

using namespace TOOL_FIXTURE;
using TT = TOOL_TEMPLATE_DIALOG;
using WINDOW = LIST_WINDOW<TOOLTEMPLATES_DOC, TOOLTEMPLATES_VIEW>;

namespace {

// Rows are written straight to the database before a window opens, so the list is checked against
// known stored values. Store adds one template and IdOf finds its id by the model number, which
// therefore has to be unique within a test.
class TemplatesView : public RegisterDbTest {
 protected:
  // A template row: type, rated torque and unit, set points 1-4 as SQL numbers, add-setting,
  // setting units and the first two setting values.
  void Store(const QString &model, const QString &type, const QString &rated, const QString &setPoints,
             const QString &settings = u"'N',NULL,NULL,NULL"_qs) {
    // The rated torque, set points and settings go into the statement without quotes, so callers
    // pass SQL: four numbers for the set points, and four values for the settings with their own
    // quotes or NULL.
    Oracle(QStringLiteral(
               "insert into tool_templates (Model_Number,Description,Tool_Type,Rated_Torque,"
               "Rated_Torque_Units,Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
               "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
               "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
               "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,"
               "Target_Percentage1F,Target_Percentage2F,Target_Percentage3F,Target_Percentage4F,"
               "Add_Setting_During_Calibrate,Setting_Units,Default_Setting_Value1,Default_Setting_Value2) "
               "values('%1','Desc %1','%2',%3,'N·m','Y',5,4,3.5,'Y','N','Y','N','N','N','Y',%4,%5)")
               .arg(model, type, rated, setPoints, settings));
  }
  int32_t IdOf(const QString &model) {
    return Oracle(QStringLiteral("select id from tool_templates where model_number='%1'").arg(model)).toInt();
  }
};
ZEP_BACKENDS(TemplatesView);

// The three rows cover the ways set points are written. In A-1 the final 0 is left out; in B-2
// negative values are torques, shown without the sign and with the unit once at the end; in C-3 a
// first set point of 0 is shown as 100%. The rated torque 1250 gets a thousands separator.
TEST_P(TemplatesView, RowsShowSetPointsTypesAndNumbersAsStored) {
  Store(u"A-1"_qs, u"ISO 6789 Type I Class A"_qs, u"1250"_qs, u"20,60,100,0"_qs);
  Store(u"B-2"_qs, u"Other"_qs, u"10"_qs, u"-5,-10,0,0"_qs);
  Store(u"C-3"_qs, u"Torsion"_qs, u"0.5"_qs, u"0,120,0,0"_qs);
  WINDOW w(Area, nullptr);
  ASSERT_TRUE(w.View);
  EXPECT_EQ(w.Doc->GetTitle(), u"Tool Templates"_qs);
  EXPECT_EQ(w.List()->GetColumnCount(), 9);
  EXPECT_EQ(w.Rows(), QStringList({
                          u"A-1\tDesc A-1\tISO 6789 Type I Class A\t1,250\tN·m\t20%, 60%, 100%\t5\t4\t3.5"_qs,
                          u"B-2\tDesc B-2\tOther\t10\tN·m\t5, 10 N·m\t5\t4\t3.5"_qs,
                          u"C-3\tDesc C-3\tTorsion\t0.5\tN·m\t100%, 120%\t5\t4\t3.5"_qs,
                      }));
  // The item data of a row is the id of its template, which links the row to the database.
  EXPECT_EQ(w.List()->GetItemData(1), IdOf(u"B-2"_qs));
}

// The product is set before the window is built, because it decides the columns. A-1 has
// add-setting on and joins its first value and unit to "1 turns"; B-2 stores a unit and two values
// as well, but with add-setting off its last column stays empty.
TEST_P(TemplatesView, TheVexaProductShowsModesAndSettings) {
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  Store(u"A-1"_qs, u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs, u"'Y','turns','1',NULL"_qs);
  Store(u"B-2"_qs, u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs, u"'N','turns','1','2'"_qs);
  WINDOW w(Area, nullptr);
  ASSERT_EQ(w.List()->GetColumnCount(), 18);
  // The first nine columns are those of the other list, so the extra ones start at index 9.
  EXPECT_EQ(w.List()->GetTitles().mid(9),
            QString(u"Dial\tScrewdriver\tHydraulic\tClick\tStall\tPulse\tGraph\t"
                    u"Add Setting\tSetting Units"_qs)
                .split(u'\t'));
  const QStringList rows = w.Rows();
  ASSERT_EQ(rows.size(), 2);
  // Dial Y, clutch N, screwdriver Y: the "Screwdriver" column shows the clutch flag.
  EXPECT_EQ(rows[0].split(u'\t').mid(9),
            QString(u"Yes\tNo\tYes\tNo\tNo\tNo\tYes\tYes\t1 turns"_qs).split(u'\t'));
  // Splitting "No" and a tab gives two fields, the second empty, which are the last two of the
  // eighteen columns.
  EXPECT_EQ(rows[1].split(u'\t').mid(16), QString(u"No\t"_qs).split(u'\t'));
}

// Add needs no selection, Modify needs exactly one row and Delete at least one. While the progress
// window is open none of them is available, and opening a row directly is held back as well.
TEST_P(TemplatesView, CommandsFollowTheSelectionAndTheProgressWindow) {
  WINDOW empty(Area, nullptr);
  ASSERT_TRUE(empty.View);
  // Pending events run first, so a close that was put off until then would have happened before
  // the check.
  Settle();
  EXPECT_TRUE(empty.Frame) << "an empty list stays open";
  empty.Frame->close();
  Settle();

  Store(u"A-1"_qs, u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs);
  Store(u"B-2"_qs, u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs);
  WINDOW w(Area, nullptr);
  using V = TOOLTEMPLATES_VIEW;
  // Starts from a known state, whatever the window selected when it opened.
  w.List()->ClearSelection();
  EXPECT_TRUE(w.Enabled(V::ID_ADD));
  EXPECT_FALSE(w.Enabled(V::ID_MODIFY));
  EXPECT_FALSE(w.Enabled(V::ID_DELETE));
  w.List()->SelectItem(0, true);
  w.List()->SelectItem(1, true);
  EXPECT_FALSE(w.Enabled(V::ID_MODIFY));
  EXPECT_TRUE(w.Enabled(V::ID_DELETE));
  w.List()->SelectItem(1, false);
  EXPECT_TRUE(w.Enabled(V::ID_MODIFY));
  Services.InfoWindowOpen = true;
  for (int id : {V::ID_ADD, V::ID_MODIFY, V::ID_DELETE}) EXPECT_FALSE(w.Enabled(id));
  int dialogs = 0;
  // The dialog runner is replaced by a counter that answers as if the user had cancelled. It
  // refers to the local variable, so it must not be called once this test has ended.
  RegisterViewServices().RunDialog = [&dialogs](QDialog *) { return ++dialogs, int(QDialog::Rejected); };
  w.View->OnOpenItem();
  EXPECT_EQ(dialogs, 0);
  Services.InfoWindowOpen = false;
  w.View->OnOpenItem();
  EXPECT_EQ(dialogs, 1);
}

// The tree is refilled only when Modify changes a model number. The steps build on each other: Add
// leaves the new row selected, and both Modify commands act on that selection.
TEST_P(TemplatesView, AddSelectsTheNewRowAndARenameRefreshesTheTree) {
  Store(u"B-2"_qs, u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs);
  WINDOW w(Area, nullptr);
  // This runner takes the place of the modal loop: it shows the dialog, types as a user would,
  // presses OK and returns the result, so the command continues as after a real dialog.
  RegisterViewServices().RunDialog = [](QDialog *dialog) {
    dialog->show();
    auto *d = static_cast<TT *>(dialog);
    RegisterDbTest::Type(d, TT::IDC_MODEL, u"a-1"_qs);
    RegisterDbTest::Type(d, TT::IDC_RATED, u"25"_qs);
    d->OnOK();
    return d->result();
  };
  w.View->OnCommand(TOOLTEMPLATES_VIEW::ID_ADD);
  ASSERT_EQ(w.List()->GetItemCount(), 2);
  // The new row comes first because the order ignores case; by character codes the small letter of
  // a-1 would sort after B-2.
  EXPECT_EQ(w.List()->GetSelectedRows(), std::vector<int>({0}));
  EXPECT_EQ(w.List()->GetItemText(0, 0), u"a-1"_qs);
  EXPECT_EQ(TreeRefreshes, 0);

  // Modify without a new model number leaves the tree; a rename refills it.
  RegisterViewServices().RunDialog = [](QDialog *dialog) {
    dialog->show();
    static_cast<TT *>(dialog)->OnOK();
    return dialog->result();
  };
  w.View->OnCommand(TOOLTEMPLATES_VIEW::ID_MODIFY);
  EXPECT_EQ(TreeRefreshes, 0);
  RegisterViewServices().RunDialog = [](QDialog *dialog) {
    dialog->show();
    RegisterDbTest::Type(dialog, TT::IDC_MODEL, u"A-10"_qs);
    static_cast<TT *>(dialog)->OnOK();
    return dialog->result();
  };
  w.View->OnCommand(TOOLTEMPLATES_VIEW::ID_MODIFY);
  EXPECT_EQ(TreeRefreshes, 1);
  // The renamed template is still in row 0, since A-10 also sorts before B-2.
  EXPECT_EQ(w.List()->GetItemText(0, 0), u"A-10"_qs);
}

// One template in use must not stop the deletion of the others. B-2 is assigned to a tool and A-1
// and C-3 are free; D-4 is not selected and has to remain for that reason alone.
TEST_P(TemplatesView, DeleteSkipsTemplatesInUseWithOneBoxEach) {
  for (const char16_t *model : {u"A-1", u"B-2", u"C-3", u"D-4"})
    Store(QString::fromUtf16(model), u"Other"_qs, u"50"_qs, u"100,0,0,0"_qs);
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  AddTool(D(), u"SN-7"_qs, IdOf(u"B-2"_qs), dept);
  WINDOW w(Area, nullptr);
  for (int row : {0, 1, 2}) w.List()->SelectItem(row, true);
  // A widget has the keyboard focus only in an active window, so the window is activated before
  // the list is given the focus.
  QApplication::setActiveWindow(&Area);
  w.List()->setFocus();
  ASSERT_TRUE(w.List()->hasFocus());

  // Answering No ends the command after the one question, with all four rows still there.
  Answer = IDNO;
  w.View->OnCommand(TOOLTEMPLATES_VIEW::ID_DELETE);
  EXPECT_EQ(Messages, QStringList(u"Are you sure you want to delete these Template(s)?"_qs));
  EXPECT_EQ(w.List()->GetItemCount(), 4);

  Messages.clear();
  Answer = IDYES;
  w.View->OnCommand(TOOLTEMPLATES_VIEW::ID_DELETE);
  // The question is asked once for the whole selection, and then a box appears for the template
  // that is in use, naming the tool that holds it.
  EXPECT_EQ(Messages,
            QStringList({u"Are you sure you want to delete these Template(s)?"_qs,
                         u"Tool template B-2 may not be deleted because it is assigned to tool SN-7."_qs}));
  EXPECT_EQ(Oracle(u"select model_number from tool_templates order by model_number"_qs), u"B-2\nD-4"_qs);
  EXPECT_EQ(w.List()->GetItemCount(), 2);
  // Two templates were deleted but the clearing happened once, so it belongs to the command and
  // not to each row; the command answered with No added nothing.
  EXPECT_EQ(TemplatesCleared, 1);
}

}  // namespace
