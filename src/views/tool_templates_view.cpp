/*
 * Lists the tool templates from one query and runs the add, modify and delete commands on them.
 * Fill turns each record into one tab-separated row and keeps the template's Id as the row's item
 * data, which is how OnModify and OnDelete get from a selected row back to the database.
 * ColumnTitles and Fill both test the edition, so titles and cells have to change together. A
 * command that changed something calls Refresh, and a new model number or a deletion is also
 * passed on through RegisterViewServices.
 */
#include "views/tool_templates_view.h"

#include <QApplication>
#include <cmath>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/general_view_services.h"
#include "views/register_view_services.h"
#include "views/tool_template_dialog.h"
#include "views/tool_types.h"

namespace {

enum : int {
  // Formatted with the template's model number and then one tool's serial number, so the text must
  // take two strings in that order.
  IDS_TEMPLATE_IN_USE = 236,
  IDS_DELETE_TEMPLATES = 237,
  IDS_YES = 252,
  IDS_NO = 253,
  IDS_TOOL_TEMPLATES = 258,
  IDS_VEXA_TITLES = 235,
  IDS_TITLES = 263,
};

// The number of decimals comes from the value itself, so each cell is rounded on its own and not
// to a common width.
QString Trimmed(double value, bool withThousands) {
  return FormatDecimalTrimmed(value, GetDecimalsForValue(value), withThousands, true);
}

// "20%, 60%, 100%", or torques in the template's unit ("5, 10 N·m"); 0 is no set point.
QString SetPointsText(const double (&values)[10], double rated, const QString &units) {
  QStringList parts;
  bool absolute = false;
  for (double value : values) {
    // The sign tells the two kinds apart: a positive value is a percentage, a negative one a
    // torque stored with its sign turned. With units N·m, {50, -5, 0, ...} gives "50%, 5 N·m".
    if (value > 0) {
      parts << FormatDecimalTrimmed(value, 3, false, true) + u'%';
    } else if (value < 0) {
      // Torques take their decimals from the rated torque, so all those of one template are
      // rounded alike.
      parts << FormatDecimalTrimmed(std::fabs(value), GetDecimalsForValue(rated), true, true);
      absolute = true;
    }
  }
  QString text = parts.join(QStringLiteral(", "));
  // The unit follows the whole list once, and only when at least one torque is in it.
  if (absolute) text += u' ' + units;
  return text;
}

}  // namespace

bool TOOLTEMPLATES_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  SetTitle(LoadString(IDS_TOOL_TEMPLATES));
  return GENERAL_DOC::OnOpenDocument(key);
}

TOOLTEMPLATES_VIEW::TOOLTEMPLATES_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : REGISTER_VIEW(document, parent), List(new GENERAL_LIST(this)) {}

TOOLTEMPLATES_VIEW::~TOOLTEMPLATES_VIEW() = default;

QString TOOLTEMPLATES_VIEW::ColumnTitles() {
  return LoadString(EDITION::IsVexa() ? IDS_VEXA_TITLES : IDS_TITLES);
}

void TOOLTEMPLATES_VIEW::OnInitialUpdate() {
  const HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(ColumnTitles());
}

void TOOLTEMPLATES_VIEW::Fill() {
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  // Fields are read by position further down: 0 to 8 by ReadRow, 9 to 15 the measurement modes, 16
  // to 25 the set points, 26 the add-setting flag, 27 to 36 the default settings and 37 their
  // unit. A column put in the middle shifts every index after it.
  q << "select Id,Model_Number,Description,Tool_Type,Rated_Torque,Rated_Torque_Units,Repeat_Count,"
       "Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,"
       "Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,"
       "Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode,Target_Percentage1F,Target_Percentage2F,"
       "Target_Percentage3F,Target_Percentage4F,Target_Percentage5F,Target_Percentage6F,Target_Percentage7F,"
       "Target_Percentage8F,Target_Percentage9F,Target_Percentage10F,Add_Setting_During_Calibrate,"
       "Default_Setting_Value1,Default_Setting_Value2,Default_Setting_Value3,Default_Setting_Value4,"
       "Default_Setting_Value5,Default_Setting_Value6,Default_Setting_Value7,Default_Setting_Value8,"
       "Default_Setting_Value9,Default_Setting_Value10,Setting_Units from tool_templates order by "
       "Model_Number";
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TOOLTEMPLATES-1"))) return;
  const bool vexa = EDITION::IsVexa();
  const QString yes = LoadString(IDS_YES), no = LoadString(IDS_NO);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0, repeat = 0;
    QString model, description, type, units;
    double rated = 0, upper = 0, lower = 0;
    rs.ReadRow(9, &id, &model, &description, &type, &rated, &units, &repeat, &upper, &lower);
    const int index = FindToolType(type);
    // A stored type that the table does not know stays in the row as it was read.
    if (index >= 0) type = ToolTypeDisplayName(index);
    double setPoints[10] = {};
    for (int i = 0; i < 10; ++i) rs.GetFieldDouble(16 + i, setPoints[i]);
    // A first set point of 0 is listed as 100 %, so a template with no set points at all shows
    // "100%" and not an empty cell.
    if (setPoints[0] == 0) setPoints[0] = 100;
    QString row = WFormat("%s\t%s\t%s\t%s\t%s\t%s\t%ld\t%s\t%s", model, description, type,
                          Trimmed(rated, true), units, SetPointsText(setPoints, rated, units), long(repeat),
                          Trimmed(upper, true), Trimmed(lower, true));
    // Adds seven mode flags, the add-setting flag and the settings text to the nine common cells,
    // which makes the eighteen the longer title string needs.
    if (vexa) {
      const auto flag = [&](int column) {
        QString text;
        // The text starts empty, so a field that yields nothing counts as no.
        rs.GetFieldText(column, text);
        return text.trimmed() == u"Y" ? yes : no;
      };
      QStringList cells;
      for (int column = 9; column <= 15; ++column) cells << flag(column);
      const QString addSetting = flag(26);
      cells << addSetting;
      QString settings;
      // The flag is already display text here, hence the comparison with the loaded string.
      // Without the flag the cell stays empty, even if the record holds default settings.
      if (addSetting == yes) {
        QStringList values;
        for (int column = 27; column <= 36; ++column) {
          QString value;
          // Empty settings are left out, so values "10", "" and "30" are joined as "10, 30".
          if (rs.GetFieldText(column, value) && !value.isEmpty()) values << value;
        }
        settings = values.join(QStringLiteral(", "));
        QString settingUnits;
        rs.GetFieldText(37, settingUnits);
        if (!settings.isEmpty()) settings += u' ' + settingUnits;
      }
      cells << settings;
      row += u'\t' + cells.join(u'\t');
    }
    const int item = List->AddRow(row);
    List->SetItemData(item, id);
  }
}

void TOOLTEMPLATES_VIEW::OnAdd() {
  TOOL_TEMPLATE_DIALOG dialog(this, -1, true);
  if (RunRegisterDialog(&dialog) != QDialog::Accepted) return;
  Refresh();
  // The model number is the first cell of a row, so it finds the new template after Refresh has
  // rebuilt the list.
  SelectRowByFirstCell(dialog.ModelNumber);
}

void TOOLTEMPLATES_VIEW::OnModify() {
  const int row = List->GetFirstSelected();
  if (row < 0) return;
  TOOL_TEMPLATE_DIALOG dialog(this, int32_t(List->GetItemData(row)), true);
  if (RunRegisterDialog(&dialog) != QDialog::Accepted) return;
  Refresh();
  // Tools show their template's model number in the tree.
  if (dialog.ModelNumber != dialog.LoadedModelNumber) RegisterViewServices().RefreshTree();
}

void TOOLTEMPLATES_VIEW::OnDelete() {
  // The command does nothing while the keyboard focus is outside the list.
  if (!List->hasFocus()) return;
  if (APP_MESSAGE_BOX::Show(LoadString(IDS_DELETE_TEMPLATES), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  const HOURGLASS wait;
  // Nothing between here and the call that turns redraw on again may return early; the loop
  // therefore leaves a template with continue.
  List->SetRedraw(false);
  bool deleted = false;
  // The list is refreshed only after the loop, so the row numbers and their item data stay valid
  // while templates are being deleted.
  for (const int row : List->GetSelectedRows()) {
    const int32_t id = int32_t(List->GetItemData(row));
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select serial_number from tools where tool_template_id=" << id;
    RECORDSET tools(*db, false);
    // A check that could not run deletes nothing: the template may be in use.
    if (!tools.OpenForwardOnly(q, QStringLiteral("TOOLTEMPLATES-3"))) continue;
    QString serial;
    // One row is enough to keep the template; its serial number is the example named in the
    // message.
    const bool used = !tools.IsEOF();
    if (used) tools.GetFieldText(0, serial);
    tools.Close();
    if (!used) {
      QUERY_OSTRSTREAM del(db->Dialect());
      del << "delete from tool_templates where id=" << id;
      if (db->Execute(del, QStringLiteral("TOOLTEMPLATES-5"))) deleted = true;
      continue;
    }
    QUERY_OSTRSTREAM model(db->Dialect());
    model << "select model_number from tool_templates where id=" << id;
    QString modelNumber;
    db->QueryText(model, modelNumber, QStringLiteral("TOOLTEMPLATES-4"));
    // The wait cursor gives way while the box is up.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // Qt keeps override cursors on a stack. One is popped here and one pushed after the box, so
    // the depth is the same when the hourglass ends.
    if (waiting) QApplication::restoreOverrideCursor();
    APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_TEMPLATE_IN_USE), modelNumber, serial), MB_OK | MB_ICONSTOP);
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // One successful delete is enough to refresh, even when other selected templates were in use or
  // failed.
  if (deleted) {
    Refresh();
    RegisterViewServices().ClearReceivedTemplates();
  }
  List->SetRedraw(true);
}
