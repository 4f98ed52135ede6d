// The tree's dialogs driven as a user would, on SQLite and PostgreSQL, with the database
// checked by sqlite3 or psql and the settings read back from a fresh dialog.
#include "app/tree_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "foundation/edition.h"
#include "foundation/widgets/control_id.h"
#include "support/tool_fixture.h"
#include "tree_test_support.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"

using namespace DB_TEST;
using namespace TOOL_FIXTURE;

namespace {

// Shows each dialog without a modal loop, fills its controls by id and presses OK by calling OnOK
// directly. Public fields such as ToolId or DepartmentId are set before show, as they decide what
// the dialog loads and how it is titled. Message boxes and field errors both land in Messages, so
// a refusal can be checked without a window opening. After acceptance the tests compare the
// dialog's fields with what Oracle reads from the database.
class TreeDialogs : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // The handler answers 1, which is IDOK, and keeps the style so that a test can check the icon.
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t style, uint32_t) {
      Messages << text;
      Styles << style;
      return 1;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t id, const QString &text) {
      // The "field" prefix tells an error raised by a field's own validation from an ordinary
      // message box.
      Messages << QStringLiteral("field %1: ").arg(id) + text;
      return 0;
    });
  }
  void TearDown() override {
    // Both callbacks capture this, so they must be removed before the fixture is destroyed.
    APP_MESSAGE_BOX::InstallHandler(nullptr);
    DLGFIELD::SetErrorCallback(nullptr);
    // One test switches the product, and without the reset that choice would carry over into later
    // tests.
    EDITION::Reset();
    TreeDbTest::TearDown();
  }
  template <typename T = QLineEdit>
  static T *Control(QWidget *dialog, int id) {
    // Gives null both when the id is missing and when the control has another type, so a wrong T
    // looks like a missing control.
    return dynamic_cast<T *>(FindControl(dialog, id));
  }
  // Presses OK: true when the dialog closed accepted.
  static bool PressOk(DIALOG_WITH_CLEAR &dialog) {
    dialog.OnOK();
    // Both conditions matter: a refused dialog is still visible, and a cancelled one is hidden but
    // not accepted.
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
  }
  QStringList Messages;
  QList<uint32_t> Styles;
};
ZEP_BACKENDS(TreeDialogs);

TEST_P(TreeDialogs, AddToolRefusesDuplicatesAndBackslashesThenAdds) {
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  const int32_t cw = AddTemplate(D(), u"CW-50"_qs, u"Click wrench"_qs);
  AddTemplate(D(), u"AB-10"_qs, u"Adjustable"_qs);
  AddTool(D(), u"ABC-1"_qs, cw, dept);
  // The tester starts with a date in received_tools, so the null found at the end can only come
  // from adding the tool.
  Oracle(
      u"insert into test_devices (serial_number, model, received_tools) values('Z1','Z-Rig','2024-01-01 00:00:00')"_qs);

  ADD_TOOL_DIALOG dialog;
  dialog.DepartmentId = dept;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Add Tool"_qs);
  auto *list = Control<COMBOBOX_WITH_COLUMNS>(&dialog, IDC_TEMPLATE_LIST);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), 2);
  // AB-10 was added second but comes first, so the list is ordered by model. The columns of a row
  // are joined by a tab.
  EXPECT_EQ(list->currentText(), u"AB-10\tAdjustable"_qs);
  QLineEdit *serial = Control(&dialog, IDC_SERIAL_OR_SINGULAR);
  EXPECT_EQ(serial->maxLength(), 60);

  // Blank text, a serial that differs from ABC-1 only in case, and a backslash. The same open
  // dialog is reused for all three, so each refusal must leave it usable.
  struct REFUSED {
    const char16_t *Serial;
    const char16_t *Message;  // null: refused without a message
  } refused[] = {{u"   ", nullptr},
                 {u"abc-1", u"A tool already exists with that serial number. Duplicates are not allowed."},
                 {u"X\\Y", u"The Serial Number may not contain the character \"\\\"."}};
  for (const REFUSED &r : refused) {
    Messages.clear();
    serial->setText(QString::fromUtf16(r.Serial));
    EXPECT_FALSE(PressOk(dialog)) << QString::fromUtf16(r.Serial).toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Messages, r.Message ? QStringList{QString::fromUtf16(r.Message)} : QStringList());
  }
  // Styles is not cleared in the loop and the blank serial raises no box, so the first entry
  // belongs to the duplicate. The mask 0xF0 isolates the icon bits.
  EXPECT_EQ(Styles.first() & 0xF0u, 0x30u);  // the duplicate is an exclamation
  EXPECT_EQ(Oracle(u"select count(*) from tools"_qs), u"1"_qs);

  // The surrounding spaces must be trimmed, as the queries below look for the bare NEW-7.
  serial->setText(u"  NEW-7 "_qs);
  // Index 1 is CW-50 because of the ordering checked above.
  list->setCurrentIndex(1);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(dialog.SerialNumber, u"NEW-7"_qs);
  EXPECT_EQ(dialog.Model, u"CW-50"_qs);
  EXPECT_EQ(QString::number(dialog.ToolId), Oracle(u"select id from tools where serial_number='NEW-7'"_qs));
  EXPECT_EQ(Oracle(u"select tool_template_id, department_id from tools where serial_number='NEW-7'"_qs),
            u"%1|%2"_qs.arg(cw).arg(dept));
  // The bench testers take the tool list again.
  EXPECT_EQ(Oracle(u"select coalesce(cast(received_tools as varchar),'<null>') from test_devices"_qs),
            u"<null>"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeDialogs, AddToolWithoutTemplatesSaysSoAndCloses) {
  ADD_TOOL_DIALOG dialog;
  dialog.show();
  // The message comes while the dialog is being shown, before any input.
  EXPECT_EQ(Messages,
            QStringList{
                u"No tool templates have been defined. Please create a tool type before adding a tool."_qs});
  // The dialog closes through a queued event, so it is only gone once the event loop has run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_P(TreeDialogs, ChangeToolTemplateKeepsTheSerialNumber) {
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  const int32_t cw = AddTemplate(D(), u"CW-50"_qs);
  const int32_t ab = AddTemplate(D(), u"AB-10"_qs);
  const int32_t tool = AddTool(D(), u"ABC-1"_qs, cw, dept);
  ADD_TOOL_DIALOG dialog;
  // Setting ToolId turns the same dialog from adding a tool into changing an existing one; no
  // department is needed then.
  dialog.ToolId = tool;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Change Tool Template"_qs);
  QLineEdit *serial = Control(&dialog, IDC_SERIAL_OR_SINGULAR);
  EXPECT_EQ(serial->text(), u"ABC-1"_qs);
  EXPECT_FALSE(serial->isEnabled());
  auto *list = Control<COMBOBOX_WITH_COLUMNS>(&dialog, IDC_TEMPLATE_LIST);
  // The template has no description, but the tab between the columns stays.
  EXPECT_EQ(list->currentText(), u"CW-50\t"_qs);
  list->setCurrentIndex(0);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(dialog.ToolId, tool);
  // The query has no filter, so a second tool row inserted by mistake would fail the comparison
  // too.
  EXPECT_EQ(Oracle(u"select serial_number, tool_template_id from tools"_qs), u"ABC-1|%1"_qs.arg(ab));
}

// In the Wev product the dialog renames the tool and sets its own model number.
TEST_P(TreeDialogs, WevRenamesToolAndModel) {
  // The product has to be set before the dialog is built, since title, fields and limits depend on
  // it: the serial is editable here and limited to 12 characters instead of 60.
  EDITION::Set(EDITION::BRAND::VORN, EDITION::PRODUCT::WEV);
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  const int32_t tool = AddTool(D(), u"ABC-1"_qs, 0, dept, -1, false, u"M1"_qs);
  AddTool(D(), u"OTHER"_qs, 0, dept);
  ADD_TOOL_DIALOG dialog;
  dialog.ToolId = tool;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Rename Tool"_qs);
  QLineEdit *serial = Control(&dialog, IDC_SERIAL_OR_SINGULAR);
  QLineEdit *model = Control(&dialog, IDC_TOOL_MODEL);
  ASSERT_TRUE(model);
  EXPECT_TRUE(serial->isEnabled());
  EXPECT_EQ(serial->maxLength(), 12);
  EXPECT_EQ(model->text(), u"M1"_qs);
  // Differs from OTHER only in case and is still refused, so renaming follows the same duplicate
  // rule as adding.
  serial->setText(u"other"_qs);
  EXPECT_FALSE(PressOk(dialog));
  serial->setText(u"ABC-2"_qs);
  model->setText(u" M2 "_qs);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(Oracle(u"select serial_number, model_number from tools where id=%1"_qs.arg(tool)),
            u"ABC-2|M2"_qs);
}

TEST_P(TreeDialogs, RenameDepartmentWords) {
  RENAME_DIALOG dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Rename \"Departments\""_qs);
  QLineEdit *singular = Control(&dialog, IDC_SERIAL_OR_SINGULAR);
  QLineEdit *plural = Control(&dialog, IDC_PLURAL);
  EXPECT_EQ(singular->text(), u"Department"_qs);
  // Spaces alone count as empty. The singular is valid here, so the focus check below shows that
  // the cursor goes to the field at fault.
  plural->setText(u"  "_qs);
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_EQ(Messages, QStringList{u"Please enter a value."_qs});
  EXPECT_EQ(dialog.focusWidget(), plural);
  singular->setText(u" Shelf "_qs);
  plural->setText(u"Shelves"_qs);
  ASSERT_TRUE(PressOk(dialog));
  // The running program must see the new word at once, not only after the parameters are read
  // again.
  EXPECT_EQ(App->DeptPlural, u"Shelves"_qs);
  // Ordering by name puts DEPT_PLURAL first; rows are joined by a line break and columns by a bar.
  EXPECT_EQ(Oracle(u"select name, value from system_parameters where name like 'DEPT%' order by name"_qs),
            u"DEPT_PLURAL|Shelves\nDEPT_SINGULAR|Shelf"_qs);
}

TEST_P(TreeDialogs, NameAndAddressOfADepartment) {
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  Oracle(u"update departments set address='Old Street 1'"_qs);
  NAME_AND_ADDRESS_DIALOG dialog;
  dialog.DepartmentId = dept;
  // The label only supplies the title and the name proposed while none is stored.
  dialog.DepartmentLabel = u"Assembly"_qs;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), u"Set Name & Address for Assembly"_qs);
  QLineEdit *name = Control(&dialog, IDC_DEPARTMENT_NAME);
  QLineEdit *address = Control(&dialog, IDC_DEPARTMENT_ADDRESS);
  EXPECT_EQ(name->text(), u"Assembly"_qs);  // no name stored yet: the label
  EXPECT_EQ(address->text(), u"Old Street 1"_qs);
  name->clear();
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_EQ(Messages, QStringList{u"Please enter a value."_qs});
  // The apostrophe checks that the value reaches the SQL correctly quoted, and the trailing space
  // that it is trimmed.
  name->setText(u"O'Neill Works "_qs);
  // Unlike the name, the address may be blank, and it is then stored as null, not as an empty
  // string.
  address->setText(u"   "_qs);
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(Oracle(u"select name, coalesce(address,'<null>') from departments"_qs),
            u"O'Neill Works|<null>"_qs);
}

TEST_P(TreeDialogs, FindKeepsItsTextAndExactMatch) {
  {
    // The inner scope destroys this dialog before the second one is made, so the values found
    // there come from the saved settings.
    FIND_TOOL_DIALOG dialog;
    dialog.show();
    auto *exact = Control<QCheckBox>(&dialog, IDC_EXACT_MATCH);
    EXPECT_TRUE(exact->isChecked());
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ(Messages, QStringList{u"Please enter a value."_qs});
    Control(&dialog, IDC_FIND_TEXT)->setText(u" x12 "_qs);
    exact->setChecked(false);
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_EQ(dialog.FindText, u"x12"_qs);
    EXPECT_EQ(dialog.Exact, 0);
  }
  FIND_TOOL_DIALOG again;
  again.show();
  EXPECT_EQ(Control(&again, IDC_FIND_TEXT)->text(), u"x12"_qs);
  EXPECT_FALSE(Control<QCheckBox>(&again, IDC_EXACT_MATCH)->isChecked());
}

TEST_P(TreeDialogs, PeriodDialogEndsOnlyWithOk) {
  RECALIB_PERIOD_DIALOG dialog;
  dialog.Months = 6;
  dialog.show();
  QLineEdit *months = Control(&dialog, IDC_RECAL_MONTHS);
  ASSERT_TRUE(months);
  EXPECT_EQ(months->text(), u"6"_qs);
  // Three ways to leave without OK: the Escape key, closing the window and OnCancel. Events are
  // processed afterwards so that a queued close would have taken effect before the visibility
  // check.
  QTest::keyClick(months, Qt::Key_Escape);
  dialog.close();
  dialog.OnCancel();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  months->setText(u"abc"_qs);
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_EQ(Messages.size(), 1);
  months->setText(QString());
  // An empty field is valid and means 0, which replaces the 6 the dialog started with; "abc" above
  // was refused with one message.
  ASSERT_TRUE(PressOk(dialog));
  EXPECT_EQ(dialog.Months, 0);
}

}  // namespace
