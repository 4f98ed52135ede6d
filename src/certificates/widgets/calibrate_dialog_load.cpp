// CALIBRATE_DIALOG: loading the controls, the tool, test device and transducer look-ups, the tool
// template's steps and the layout of the reading grid.
#include <QLabel>
#include <QLineEdit>

#include "certificates/cal_cert_form.h"
#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/calibrate_dialog_cell.h"
#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/schema_upgrade.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/cruntime.h"
#include "foundation/edition.h"
#include "foundation/field_split.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"

namespace {

enum : int {
  IDS_UNABLE_TO_OPEN_PORT = 273,
  IDS_NO_TOOLS = 274,
  IDS_SAVE = 285,
  IDS_TOOL_NOT_DEFINED = 307,
  IDS_CANCEL = 314,
};

REGKEY UserKey() { return REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()); }

// The result of ReadString is not passed on: text starts empty, and callers take an empty string
// as nothing remembered.
QString ReadUserString(const QString &name) {
  QString text;
  UserKey().ReadString(name, text);
  return text;
}

// The fallback is set again after a failed read, so the answer does not depend on what the call
// left in value.
double SystemDouble(const QString &name, double fallback) {
  double value = fallback;
  if (!GetSystemParameterDouble(name, value)) value = fallback;
  return value;
}

// Does nothing when the id is not found or belongs to a control that is not a line edit.
void SetEditText(QWidget *dialog, int id, const QString &text) {
  if (auto *edit = qobject_cast<QLineEdit *>(FindControl(dialog, id))) edit->setText(text);
}

}  // namespace

// Each exchange towards the controls runs the whole load, which in live mode also opens the port.
// It answers true even when Load ended the dialog; that outcome is kept in EndedOnLoad.
bool CALIBRATE_DIALOG::DoDataExchange(bool saving) {
  if (saving) return DIALOG_WITH_CLEAR::DoDataExchange(true);
  DIALOG_WITH_CLEAR::DoDataExchange(false);
  Load();
  return true;
}

// The order matters: lists are filled before the steps that select in them, and members are set
// before Fields writes them out. False means EndOnLoad has already run and the remaining steps
// were skipped.
bool CALIBRATE_DIALOG::Load() {
  RestrictModelList();
  if (!GetSystemParameter(QStringLiteral("Port"), Port) || Port.isEmpty()) Port = QStringLiteral("COM1");
  if (!GetSystemParameter(QStringLiteral("BaudRate"), BaudRate) || BaudRate.isEmpty())
    BaudRate = QStringLiteral("9600");
  // Stored readings need no tester, so only live mode opens the port. It comes before the lists,
  // so a port that can't be opened ends the load before they are read.
  if (!FromTests && !OpenPort()) return false;
  if (!LoadTools()) return false;
  LoadInspectors();
  auto *tester = ColumnCombo(IDC_TESTER_SERIAL);
  tester->SetColumns(2, 100, 'L', 100, 'L');
  tester->EnableAutoSizeColumns();
  FillTestDevices();
  {
    // Filled before LoadTestDevice, which selects the model in this list and also tests whether
    // the list is empty.
    STRING_ARRAY models;
    POOLED_CONNECTION db;
    QueryStringList(*db, QStringLiteral("select Name from Test_Device_Models order by Name"), models,
                    QStringLiteral("CALIBRATE-5A"));
    Combo(IDC_MODEL)->ResetContent();
    Combo(IDC_MODEL)->AddStrings(models);
  }
  LoadTestDevice();
  LoadTransducer();
  double temperature = 0;
  // A missing, zero or negative remembered temperature gives 20.
  Temperature =
      UserKey().ReadDouble(QStringLiteral("LastTemp"), temperature) && temperature > 0 ? temperature : 20;
  if (FromTests) {
    LoadStoredReadings();
  } else {
    ShowDlgItems(this, {IDC_SET_VALUES}, false);
  }
  DeviceAccuracy = SystemDouble(QStringLiteral("DevAc"), 0.5);
  TransducerUncertainty = SystemDouble(QStringLiteral("TranUn"), 0.7);
  DeviceUncertainty = SystemDouble(QStringLiteral("DevUn"), 0.13);
  CertificateNumber = 0;
  SetFieldDecimals(Table[1]);
  LoadCertificateTexts();
  Fields.WriteFieldsTo(this, Table, false);
  Fields.SubclassEdits();
  // Runs after the fields are written because it puts the model's accuracy figures straight into
  // the edits; done earlier, the general defaults read above would replace them.
  OnTestDeviceModelChanged();
  if (!ModelListRestricted) SelectionTimer.start();
  EnableDlgItems(this, {IDC_CANCEL_RUN, IDC_DELETE_LAST}, false);
  return true;
}

void CALIBRATE_DIALOG::RestrictModelList() {
  int16_t restrict = 0;
  // restrict stays 0 unless the parameter is read, so a missing parameter leaves the list open to
  // typed models.
  ModelListRestricted =
      GetSystemParameterShort(QStringLiteral("TestDeviceModelRestrictToList"), restrict) &&restrict != 0;
  COMBOBOX *model = Combo(IDC_MODEL);
  if (ModelListRestricted) {
    // Only listed models can be chosen: a sorted list without an edit.
    model->SetEditable(false);
    model->model()->sort(0);
    model->setInsertPolicy(QComboBox::InsertAlphabetically);
  } else if (model->lineEdit()) {
    model->lineEdit()->setMaxLength(30);
  }
}

// Calling done() before the dialog runs would not by itself stop a later exec(), so the flag
// records that loading ended it. Also reached with no port open: after a failed open and in
// stored-tests mode.
void CALIBRATE_DIALOG::EndOnLoad() {
  EndedOnLoad = true;
  Serial.Close();
  done(QDialog::Rejected);
}

bool CALIBRATE_DIALOG::OpenPort() {
  if (!OpenTesterPort(Serial, Port, BaudRate)) {
    APP_MESSAGE_BOX::Show(WFormat(LoadString(IDS_UNABLE_TO_OPEN_PORT), Port), MB_OK | MB_ICONEXCLAMATION);
    EndOnLoad();
    return false;
  }
  // Cleared before the caption is written, since ShowPortInCaption adds the failure note while
  // this is set.
  PortFailed = false;
  ShowPortInCaption();
  return true;
}

// For COM1 this gives "Calibrate (COM1)", and with PortFailed set "Calibrate (COM1) - port failed,
// waiting for the tester".
void CALIBRATE_DIALOG::ShowPortInCaption() {
  setWindowTitle(QStringLiteral("Calibrate (") + Port + u')' +
                 (PortFailed ? QStringLiteral(" - port failed, waiting for the tester") : QString()));
}

// Fills the tool and unit lists and settles which tool the dialog starts with. False when there is
// no tool to calibrate or the tool of the stored tests is not in the list.
bool CALIBRATE_DIALOG::LoadTools() {
  COMBOBOX *tools = Combo(IDC_TOOL);
  {
    // The block ends the connection's life before a message box can wait on the user or
    // OnToolChanged takes a connection of its own. The inner join leaves out tools without a
    // template, which could give no steps or limits.
    STRING_ARRAY serials;
    POOLED_CONNECTION db;
    QueryStringList(*db,
                    QStringLiteral("select t.serial_number from tools t join tool_templates tt on "
                                   "t.Tool_Template_Id=tt.id where t.Scrapped='N'order by t.serial_number"),
                    serials, QStringLiteral("CALIBRATE-4"));
    tools->ResetContent();
    tools->AddStrings(serials);
  }
  tools->FitDroppedWidth();
  if (tools->count() == 0) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_NO_TOOLS));
    EndOnLoad();
    return false;
  }
  tools->SetCurSel(0);
  COMBOBOX *units = Combo(IDC_UNITS);
  units->ResetContent();
  // The table ends with an entry whose Name is null.
  for (const TORQUE_UNIT *unit = TorqueUnitTable; unit->Name; ++unit)
    units->AddString(QString::fromUtf16(unit->Name));
  if (FromTests) {
    units->SelectByText(Units, -1);
  } else if (ToolSerial.isEmpty()) {
    ToolSerial = ReadUserString(QStringLiteral("LastCalibrateTool"));
  }
  // A remembered tool may be gone from the list, so live mode goes on with the tool the combo
  // shows. Stored readings belong to one tool and can't move to another, so there the load ends.
  if (tools->SelectByText(ToolSerial, -1) < 0) {
    if (FromTests) {
      APP_MESSAGE_BOX::Show(LoadString(IDS_TOOL_NOT_DEFINED));
      EndOnLoad();
      return false;
    }
    ToolSerial = tools->currentText();
  }
  // Reads the rated torque and units from the template. Skipped for stored tests, whose own values
  // were handed in and would be overwritten.
  if (!FromTests) OnToolChanged();
  return true;
}

void CALIBRATE_DIALOG::LoadInspectors() {
  Inspector = ReadUserString(QStringLiteral("LastInspector"));
  STRING_ARRAY names;
  {
    POOLED_CONNECTION db;
    QueryStringList(*db, QStringLiteral("select inspector from inspectors order by inspector"), names,
                    QStringLiteral("CALIBRATE-5"));
  }
  COMBOBOX *inspectors = Combo(IDC_INSPECTOR);
  inspectors->ResetContent();
  inspectors->AddStrings(names);
  inspectors->FitDroppedWidth();
}

// Stored tests that name a tester lock its serial; with no serial the field stays open and the
// remembered tester is not used. The certificate is the last one used in both modes.
void CALIBRATE_DIALOG::LoadTestDevice() {
  COMBOBOX *model = Combo(IDC_MODEL);
  if (FromTests) {
    if (!TesterSerial.isEmpty()) {
      ColumnCombo(IDC_TESTER_SERIAL)->setEnabled(false);
      if (CRT::EqualsNoCase(TesterModel, u"Z-Rig")) {
        // The handed-in model is added when the list lacks it, because the combo is locked next
        // and the user could not supply it.
        if (model->SelectByText(TesterModel, -1) < 0) model->SetCurSel(model->AddString(TesterModel));
        model->setEnabled(false);
      }
    }
  } else {
    TesterSerial = ReadUserString(QStringLiteral("LastTestDevSerial"));
    TesterModel = ReadUserString(QStringLiteral("LastTestDevModel"));
    if (EDITION::IsVexa() && TesterModel.isEmpty() && model->count() == 0)
      TesterModel = QStringLiteral("Z-Rig");
  }
  // A model missing from the list can only be shown as typed text, so on a restricted list the
  // selection is not set from it.
  if (!TesterModel.isEmpty() && model->SelectByText(TesterModel, -1) < 0 && model->isEditable())
    model->setCurrentText(TesterModel);
  model->FitDroppedWidth();
  TesterCertificate = ReadUserString(QStringLiteral("LastTestDevCert"));
}

// A handed-in serial of "custom", in any letter case, counts as none: the last used serial and
// model then replace both handed-in values, and the fields stay open. Otherwise the serial is
// locked, and the model only if one was given.
void CALIBRATE_DIALOG::LoadTransducer() {
  if (FromTests && !TransducerSerial.isEmpty() && !CRT::EqualsNoCase(TransducerSerial, u"custom")) {
    ColumnCombo(IDC_TRANSDUCER_SERIAL)->setEnabled(false);
    if (!TransducerModel.isEmpty()) EnableDlgItems(this, {IDC_TRANSDUCER_MODEL}, false);
  } else {
    TransducerSerial = ReadUserString(QStringLiteral("LastTrannySerial"));
    TransducerModel = ReadUserString(QStringLiteral("LastTrannyModel"));
  }
  TransducerCertificate = ReadUserString(QStringLiteral("LastTrannyCert"));
}

void CALIBRATE_DIALOG::LoadStoredReadings() {
  // The template gives the grid's shape; then each step's setting label shows the first setting
  // handed in for it (the tool's own setting where none was).
  ReadToolTemplate(false);
  // Only the first non-empty setting of a step is used. With ten-cell steps, step 2 starts at cell
  // 20, so a setting in cell 21 is shown if cell 20 has none. The bound keeps the index inside the
  // arrays.
  for (int step = 0; step < Steps(); ++step) {
    for (int j = 0; j < ReadingsPerStep(); ++j) {
      const int cell = Plan.CellOf(step, j);
      if (cell < CAL_CELL_COUNT && !ReadingSettings[size_t(cell)].isEmpty()) {
        SetSettingText(step, ReadingSettings[size_t(cell)]);
        break;
      }
    }
  }
  LayoutReadingGrid();
  // Unused cells get text too, but LayoutReadingGrid has hidden them. Each used cell counts as
  // taken, even when its reading is 0.
  for (int cell = 0; cell < CAL_CELL_COUNT; ++cell) {
    Cells[size_t(cell)]->setText(FormatForCapacity(Readings[size_t(cell)], true) + u' ');
    ReadingTaken[size_t(cell)] = Plan.IsCellUsed(cell);
  }
  for (int step = 0; step < Steps(); ++step) {
    // The percentages are those handed in with the tests, since ReadToolTemplate leaves them alone
    // in this mode; later template changes therefore do not alter the colours.
    const CAL_LIMITS limits = Plan.Limits(step, RatedTorque, UpperPercent, LowerPercent, ToolType);
    for (int j = 0; j < ReadingsPerStep(); ++j) {
      const int cell = Plan.CellOf(step, j);
      if (cell >= CAL_CELL_COUNT) break;
      // The reading is classified at full precision, not as the rounded text in the cell, so a
      // cell can appear to show exactly the limit and still be coloured as outside it.
      switch (CALIBRATION_PLAN::Classify(Readings[size_t(cell)], limits)) {
        case CAL_READING_STATE::ABOVE:
          Cells[size_t(cell)]->SetColours(Qt::white, Qt::red);
          break;
        case CAL_READING_STATE::BELOW:
          Cells[size_t(cell)]->SetColours(Qt::black, Qt::yellow);
          break;
        default:
          Cells[size_t(cell)]->SetColours(Qt::black, Qt::green);
          break;
      }
    }
  }
  EnableDlgItems(this, {IDC_TOOL, IDC_RATED_CAPACITY, IDC_UNITS}, false);
  // Start leads straight to the completion here, so the buttons read as save and cancel, and the
  // buttons that act on a live run are hidden.
  if (auto *start = qobject_cast<QAbstractButton *>(FindControl(this, IDC_START)))
    start->setText(LoadString(IDS_SAVE));
  if (auto *done = qobject_cast<QAbstractButton *>(FindControl(this, IDC_DONE)))
    done->setText(LoadString(IDS_CANCEL));
  ShowDlgItems(this, {IDC_CANCEL_RUN, IDC_DELETE_LAST}, false);
  // ReadToolTemplate has emptied SettingUnits unless the template asks for settings, so this one
  // test covers both conditions.
  ShowDlgItems(this, {IDC_SET_VALUES}, !SettingUnits.isEmpty());
}

void CALIBRATE_DIALOG::LoadCertificateTexts() {
  QString asFound, asLeft;
  GetCertificateTexts(CAL_CERT_FORM::GetLanguage(), asFound, asLeft);
  COMBOBOX *texts = Combo(IDC_CERT_TEXT);
  texts->ResetContent();
  texts->AddString(asFound);
  texts->AddString(asLeft);
}

// The decimals follow the rated torque and not the value itself, so targets and readings of one
// tool share the same precision. RatedTorque must therefore be set before anything is formatted.
QString CALIBRATE_DIALOG::FormatForCapacity(double value, bool trimmed) const {
  const int decimals = GetDecimalsForValue(RatedTorque);
  return trimmed ? FormatDecimalTrimmed(value, decimals, true, true)
                 : FormatDecimalWithThousands(value, decimals, true);
}

bool CALIBRATE_DIALOG::IsModelListRestricted() const { return ModelListRestricted; }

// ---- look-ups ----

void CALIBRATE_DIALOG::OnToolChanged() {
  // Takes the tool from the combo, not from ToolSerial, and leaves ToolSerial unchanged. An empty
  // combo keeps the present torque and units.
  const QString serial = ToolComboText();
  if (serial.isEmpty()) return;
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select tt.rated_torque,tt.Rated_Torque_Units from tools t join tool_templates tt on "
         "t.Tool_Template_Id=tt.id where t.serial_number="
      << Quote << serial;
    QueryRow(*db, q, QStringLiteral("CALIBRATE-9"), &RatedTorque, &Units);
  }
  // With a rated torque of 0 the edit keeps its text instead of showing a zero capacity.
  if (RatedTorque != 0)
    SetEditText(this, IDC_RATED_CAPACITY,
                FormatDecimalTrimmed(RatedTorque, GetDecimalsForValue(RatedTorque), false, false));
  COMBOBOX *units = Combo(IDC_UNITS);
  // Units that are not in the unit table are set as plain text.
  if (units->SelectByText(Units, -1) < 0) units->setCurrentText(Units);
}

void CALIBRATE_DIALOG::FillTestDevices() {
  COMBOBOX_WITH_COLUMNS *tester = ColumnCombo(IDC_TESTER_SERIAL);
  // Emptying the list can also lose the text in the edit, so it is kept and put back; the list can
  // be refilled without losing a serial the user typed.
  const QString typed = tester->currentText();
  tester->ResetContent();
  {
    POOLED_CONNECTION db;
    RECORDSET rs(*db, true);
    if (rs.OpenForwardOnly(
            QStringLiteral("select serial_number,model from test_devices order by serial_number"),
            QStringLiteral("CALIBRATE-7"))) {
      for (; !rs.IsEOF(); rs.MoveNext()) {
        QString serial, model;
        rs.ReadRow(2, &serial, &model);
        // Serial and model are parted by a tab, which makes the two columns and lets
        // OnTestDeviceChanged pick the model out as token 1.
        tester->AddString(WFormat("%s\t%s", serial, model));
      }
    }
  }
  tester->AutoSizeColumns();
  tester->setCurrentText(typed);
}

void CALIBRATE_DIALOG::OnTestDeviceChanged() {
  COMBOBOX_WITH_COLUMNS *tester = ColumnCombo(IDC_TESTER_SERIAL);
  const int index = tester->GetCurSel();
  // A serial that is typed and not chosen has no row, so the model already entered stays.
  if (index < 0) return;
  const QString model = GetNthToken(tester->itemText(index), u'\t', 1);
  COMBOBOX *models = Combo(IDC_MODEL);
  if (models->SelectByText(model, -1) < 0 && models->isEditable()) models->setCurrentText(model);
  // The accuracy figures and the transducer fields depend on the model, so they are brought in
  // line with the one just set.
  OnTestDeviceModelChanged();
}

// Copies model and certificate from tokens 1 and 2 of the chosen row. A typed serial without a row
// leaves both edits as they are.
void CALIBRATE_DIALOG::OnTransducerChanged() {
  COMBOBOX_WITH_COLUMNS *transducer = ColumnCombo(IDC_TRANSDUCER_SERIAL);
  const int index = transducer->GetCurSel();
  if (index < 0) return;
  const QString row = transducer->itemText(index);
  SetEditText(this, IDC_TRANSDUCER_MODEL, GetNthToken(row, u'\t', 1));
  SetEditText(this, IDC_TRANSDUCER_CERT, GetNthToken(row, u'\t', 2));
}

namespace {

// The name must match exactly, letter case included. The result points into the built-in table,
// and is null for unknown names, without a table, and in editions other than the two tested.
const TEST_DEVICE_MODEL *FindBuiltInModel(const QString &name) {
  if (!EDITION::IsVexa() && !EDITION::IsZep()) return nullptr;
  for (const TEST_DEVICE_MODEL *m = GetBuiltInTestDeviceModels(); m && m->Name; ++m)
    if (name == QStringView(m->Name)) return m;
  return nullptr;
}

}  // namespace

bool CALIBRATE_DIALOG::IsBuiltInModel(const QString &model) { return FindBuiltInModel(model) != nullptr; }

// Works on the controls only; the members keep their values until the fields are read back. In
// editions without built-in models it changes nothing.
void CALIBRATE_DIALOG::OnTestDeviceModelChanged() {
  if (!EDITION::IsVexa() && !EDITION::IsZep()) return;
  COMBOBOX *models = Combo(IDC_MODEL);
  const QString text = models->currentText();
  const TEST_DEVICE_MODEL *found = FindBuiltInModel(text);
  auto show = [this](int id, double value) {
    // Formats with a point and two decimals, then puts in the user's separator: 0.13 becomes 0,13
    // where a comma is used.
    SetEditText(this, id, FormatDecimalPlain(value, 2).replace(u'.', GetDecimalSeparator()));
  };
  const std::initializer_list<int> transducerIds = {IDC_TRANSDUCER_SERIAL, IDC_TRANSDUCER_MODEL,
                                                    IDC_TRANSDUCER_CERT};
  if (found) {
    // A built-in tester brings its own transducer.
    ColumnCombo(IDC_TRANSDUCER_SERIAL)->setCurrentText(QString());
    SetEditText(this, IDC_TRANSDUCER_MODEL, QString());
    SetEditText(this, IDC_TRANSDUCER_CERT, QString());
    EnableDlgItems(this, transducerIds, false);
    show(IDC_DEVICE_ACCURACY, found->DeviceAccuracy);
    show(IDC_DEVICE_UNCERTAINTY, found->DeviceUncertainty);
    show(IDC_TRANSDUCER_UNCERTAINTY, found->TransducerUncertainty);
    return;
  }
  // Stored tests may have locked the transducer in LoadTransducer, so it is not opened again here.
  if (!FromTests) EnableDlgItems(this, transducerIds, true);
  // An emptied model leaves the figures standing; other unknown text brings back the system
  // defaults, replacing figures typed by hand.
  if (text.isEmpty()) return;
  show(IDC_DEVICE_ACCURACY, SystemDouble(QStringLiteral("DevAc"), 0.5));
  show(IDC_DEVICE_UNCERTAINTY, SystemDouble(QStringLiteral("DevUn"), 0.13));
  show(IDC_TRANSDUCER_UNCERTAINTY, SystemDouble(QStringLiteral("TranUn"), 0.7));
}

// ---- the template's steps and the grid ----

void CALIBRATE_DIALOG::ReadToolTemplate(bool keepSettings) {
  // The zeros are what the plan receives when the tool is not found. In that case addSetting is
  // empty too, so settings are switched off below, while ToolType keeps its former value.
  double upper = 0, lower = 0;
  int32_t repeat = 0;
  double percents[CAL_MAX_STEPS] = {};
  QString addSetting, toolSettings[CAL_MAX_STEPS];
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select tt.Upper_Percentage,tt.Lower_Percentage,tt.Repeat_Count,tt.Target_Percentage1F,"
         "tt.Target_Percentage2F,tt.Target_Percentage3F,tt.Target_Percentage4F,tt.Target_Percentage5F,"
         "tt.Target_Percentage6F,tt.Target_Percentage7F,tt.Target_Percentage8F,tt.Target_Percentage9F,"
         "tt.Target_Percentage10F,tt.tool_type,tt.Add_Setting_During_Calibrate,tt.Setting_Units,"
         "t.Setting_Value1,t.Setting_Value2,t.Setting_Value3,t.Setting_Value4,t.Setting_Value5,"
         "t.Setting_Value6,t.Setting_Value7,t.Setting_Value8,t.Setting_Value9,t.Setting_Value10 from tools t "
         "join tool_templates tt on t.Tool_Template_Id=tt.id where t.serial_number="
      << Quote << ToolSerial;
    RECORDSET rs(*db, true);
    if (rs.OpenForwardOnly(q, QStringLiteral("CALIBRATE-14")) && !rs.IsEOF()) {
      rs.ReadRow(0, &upper, &lower, &repeat, &percents[0], &percents[1], &percents[2], &percents[3],
                 &percents[4], &percents[5], &percents[6], &percents[7], &percents[8], &percents[9],
                 &ToolType, &addSetting, &SettingUnits, &toolSettings[0], &toolSettings[1], &toolSettings[2],
                 &toolSettings[3], &toolSettings[4], &toolSettings[5], &toolSettings[6], &toolSettings[7],
                 &toolSettings[8], &toolSettings[9]);
    }
  }
  // The plan must be filled before the labels, because LabelRow depends on the width of its steps.
  Plan.SetReadingsPerStep(repeat);
  Plan.SetSetPoints(percents);
  AddSettingDuringCalibrate = addSetting.isEmpty() ? u'N' : addSetting[0].unicode();
  if (!keepSettings) {
    // By template slot, not by step: slot i goes to row i (row 2i for two-row steps).
    for (int slot = 0; slot < CAL_MAX_STEPS; ++slot) {
      QLabel *label = LabelAt(SettingLabelIds, Plan.LabelRow(slot));
      // A label that already has text keeps it, so another tool's settings appear only after the
      // labels were emptied. With two-row steps slot 7 would fall on row 14, beyond the ten rows,
      // hence the null test.
      if (label && label->text().isEmpty()) label->setText(toolSettings[slot]);
    }
  }
  // Picks the tolerances from the template's percentages and the present torque and units, so
  // those must be up to date. Stored tests keep the percentages they came with.
  if (!FromTests)
    CALIBRATION_PLAN::ChooseTolerances(ToolType, RatedTorque, Units, upper, lower, UpperPercent,
                                       LowerPercent);
  // The order of these two lines keeps a rule the rest relies on: SettingUnits is non-empty
  // exactly when AddSettingDuringCalibrate is 'Y'. A template with 'Y' but no units ends up as
  // 'N'.
  if (SettingUnits.isEmpty()) AddSettingDuringCalibrate = u'N';
  if (AddSettingDuringCalibrate != u'Y') SettingUnits.clear();
}

// Needs the plan, torque and units to be set first. It shows, hides and labels what is there but
// does not clear the reading cells or their colours.
void CALIBRATE_DIALOG::LayoutReadingGrid() {
  const bool settings = AddSettingDuringCalibrate == u'Y';
  const int width = Plan.Width();
  for (int row = 0; row < CAL_GRID_ROWS; ++row) {
    // A step takes one row of five cells or two rows. At width 10, row 2 gives 2 x 5 / 10 = step 1
    // and carries its labels; row 3 is also step 1, but as its second row it shows none. At width
    // 5, row 3 is step 3.
    const int step = row * CAL_ROW_CELLS / width;
    const bool first = width == CAL_ROW_CELLS || row % 2 == 0;
    const bool used = step < Steps() && Plan.GetReadingsPerStep() >= 1;
    QLabel *setPoint = LabelAt(SetPointLabelIds, row);
    QLabel *setting = LabelAt(SettingLabelIds, row);
    if (used && first)
      setPoint->setText(FormatForCapacity(Plan.Target(step, RatedTorque), true) + u' ' + Units + u' ');
    setPoint->setVisible(used && first);
    setting->setVisible(used && first && settings);
    for (int i = 0; i < CAL_ROW_CELLS; ++i) {
      const int cell = row * CAL_ROW_CELLS + i;
      // Cells are decided one by one, so a step with fewer readings than its width leaves the rest
      // of its row hidden.
      Cells[size_t(cell)]->setVisible(Plan.IsCellUsed(cell));
    }
  }
  if (QWidget *units = FindControl(this, IDC_SETTING_UNITS)) {
    // The cast is unchecked: this id must belong to a QLabel.
    static_cast<QLabel *>(units)->setText(SettingUnits);
    units->setVisible(settings);
  }
}
