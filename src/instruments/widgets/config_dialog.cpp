/*
 * Shows the settings of a single tool for editing and sends it commands, one at a time. Load
 * copies the tool's details into members and controls, and Save reads them back and checks the
 * capacity. Command handlers go through Send, which locks the controls and queues the request; the
 * answer arrives later as an event, and OnReply reports it and unlocks them. CheckTool insists on
 * exactly one listed tool and refreshes m_SerialNumber, which the handlers that skip this check
 * use as it was last left.
 */
#include "instruments/widgets/config_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_tool_access.h"
#include "instruments/widgets/calibration_value_dialog.h"
#include "instruments/widgets/password_dialog.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"

namespace {

using C = CONFIG_DIALOG;

// EnableDlgItems gets only a pointer to these ids, so the closing 0 has to stay last. Load gives
// the focus to the first entry.
const std::vector<int> kFullList = {C::IDC_SERIAL,
                                    C::IDC_PART,
                                    C::IDC_VERSION,
                                    C::IDC_CAPACITY,
                                    C::IDC_UNITS,
                                    C::IDC_868,
                                    C::IDC_915,
                                    C::IDC_CALIBRATE_MODE,
                                    C::IDC_SELF_TEST,
                                    C::IDC_ADC_RANGE,
                                    C::IDC_POT_MODE,
                                    C::IDC_DEADBAND,
                                    C::IDC_FACTORY_RESET,
                                    C::IDC_TRACK_MODE,
                                    C::IDC_DRIFT,
                                    C::IDC_SCALE,
                                    1,
                                    2,
                                    C::IDC_CHANGE_PASSWORD,
                                    0};
// What stays usable without service access. Load disables the full list, which includes these ids,
// and then enables these; the other order would undo it.
const std::vector<int> kRestrictedList = {
    2, C::IDC_CALIBRATE_MODE, C::IDC_DRIFT, C::IDC_SCALE, C::IDC_CHANGE_PASSWORD, 0};

constexpr double kLargestCapacityNm = 60000;

// One entry function shared by all dialogs, empty until SetValueEntry is called; while it is
// empty, AskNumber uses the Qt input box.
C::ASK_VALUE &ValueEntry() {
  static C::ASK_VALUE ask;
  return ask;
}

void ErrorBox(int stringId) { APP_MESSAGE_BOX::Show(LoadString(stringId), MB_OK | MB_ICONEXCLAMATION); }

// Leading digits as a decimal number; text without digits reads as 0.
long LeadingNumber(const QString &text) {
  long value = 0;
  for (QChar c : text.trimmed()) {
    // "12ab" gives 12 and "-5" gives 0. Stopping above 1000000 keeps the result at 10000009 or
    // less, which fits a 32-bit long and is still beyond the upper limits AskNumber is given.
    if (!c.isDigit() || value > 1000000) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

}  // namespace

void CONFIG_DIALOG::SetValueEntry(ASK_VALUE ask) { ValueEntry() = std::move(ask); }

CONFIG_DIALOG::CONFIG_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools, bool serviceAccess)
    : DIALOG_WITH_CLEAR(parent, 518), m_Tools(tools), m_ServiceAccess(serviceAccess) {
  setWindowTitle(QStringLiteral("Set Configuration"));
  BuildLayout();
  // The rows hold pointers to the members, so Load must set the members before WriteFieldsTo, and
  // Save finds the typed values in them after ReadFieldsFrom.
  constexpr uint16_t text = DLGFIELD_TEXT | DLGFIELD_TRIM;
  m_Table[0] = {0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  m_Table[1] = MakeDlgFieldRow(IDC_SERIAL, 12, text, DLGFIELD_STRING, &m_SerialNumber);
  m_Table[2] = MakeDlgFieldRow(IDC_PART, 6, text, DLGFIELD_STRING, &m_ModelNumber);
  m_Table[3] = MakeDlgFieldRow(IDC_VERSION, 6, text, DLGFIELD_STRING, &m_VersionText);
  m_Table[4] =
      MakeDlgFieldRow(IDC_CAPACITY, 5, DLGFIELD_TEXT | DLGFIELD_ABOVE_ZERO, DLGFIELD_LONG, &m_CapacityField);
  m_Table[5] = DLGFIELD_ROW{};
}

void CONFIG_DIALOG::BuildLayout() {
  auto *grid = new QGridLayout;
  int row = 0;
  auto edit = [&](const char *label, int id) {
    auto *e = new QLineEdit(this);
    SetControlId(e, id);
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(e, row++, 1);
    return e;
  };
  edit("Serial Number :", IDC_SERIAL);
  edit("Part Number :", IDC_PART);
  edit("Version :", IDC_VERSION);
  edit("Capacity :", IDC_CAPACITY);
  m_Units = new COMBOBOX(this);
  SetControlId(m_Units, IDC_UNITS);
  // edit() has already moved on to the next row, so row - 1 puts the unit list beside the
  // capacity.
  grid->addWidget(m_Units, row - 1, 2);
  m_868 = new QRadioButton(QStringLiteral("868 MHz"), this);
  m_915 = new QRadioButton(QStringLiteral("915 MHz"), this);
  SetControlId(m_868, IDC_868);
  SetControlId(m_915, IDC_915);
  grid->addWidget(new QLabel(QStringLiteral("Radio Frequency :"), this), row, 0);
  grid->addWidget(m_868, row, 1);
  grid->addWidget(m_915, row++, 2);
  m_Highest = new QLabel(this);
  m_HighestUnits = new QLabel(QStringLiteral("N·m"), this);
  SetControlId(m_Highest, IDC_HIGHEST);
  SetControlId(m_HighestUnits, IDC_HIGHEST_UNITS);
  grid->addWidget(new QLabel(QStringLiteral("Highest ever Torque :"), this), row, 0);
  grid->addWidget(m_Highest, row, 1);
  grid->addWidget(m_HighestUnits, row++, 2);
  m_Status = new QLabel(this);
  SetControlId(m_Status, IDC_STATUS);
  grid->addWidget(m_Status, row++, 0, 1, 3);

  auto *group = new QGroupBox(QStringLiteral("Configuration Commands :"), this);
  auto *commands = new QGridLayout(group);
  const std::pair<int, const char *> buttons[] = {{IDC_CALIBRATE_MODE, "Set Calibrate Mode"},
                                                  {IDC_SELF_TEST, "&Request Self-Test"},
                                                  {IDC_ADC_RANGE, "Set ADC Range"},
                                                  {IDC_POT_MODE, "Set Digital POT Mode"},
                                                  {IDC_DEADBAND, "Set Deadband"},
                                                  {IDC_FACTORY_RESET, "Do Factory Reset"},
                                                  {IDC_TRACK_MODE, "Set Track Mode"},
                                                  {IDC_DRIFT, "Do Angle Drift Correction"},
                                                  {IDC_SCALE, "Do Angle Scale Calibration"}};
  // Paired with the buttons by position: a new command needs an entry at the same place in both
  // arrays and a higher loop count. The index also sets the cell, so 4, Set Deadband, lands in row
  // 1, column 1.
  void (CONFIG_DIALOG::*handlers[])() = {&C::OnCalibrateMode, &C::OnSelfTest, &C::OnAdcRange,
                                         &C::OnPotMode,       &C::OnDeadband, &C::OnFactoryReset,
                                         &C::OnTrackMode,     &C::OnDrift,    &C::OnScale};
  for (int i = 0; i < 9; ++i) {
    auto *b = new QPushButton(QString::fromLatin1(buttons[i].second), group);
    SetControlId(b, buttons[i].first);
    commands->addWidget(b, i / 3, i % 3);
    connect(b, &QPushButton::clicked, this, handlers[i]);
  }
  auto *set = new QPushButton(QStringLiteral("&Set Configuration"), this);
  auto *password = new QPushButton(QStringLiteral("Change &Password"), this);
  auto *done = new QPushButton(QStringLiteral("D&one"), this);
  SetControlId(set, 1);
  SetControlId(password, IDC_CHANGE_PASSWORD);
  SetControlId(done, 2);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(set);
  bottom->addWidget(password);
  bottom->addStretch(1);
  bottom->addWidget(done);
  auto *top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(group);
  top->addLayout(bottom);
  connect(set, &QPushButton::clicked, this, &C::OnOK);
  connect(password, &QPushButton::clicked, this, &C::OnChangePassword);
  connect(done, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

// Fails with its own message when no tool or more than one is listed, leaving m_SerialNumber
// unchanged; on success the serial is taken afresh, so a command goes to the tool listed now.
bool CONFIG_DIALOG::CheckTool() {
  STRING_ARRAY serials, models;
  m_Tools.GetTools(serials, models);
  if (serials.GetSize() != 1) {
    ErrorBox(serials.IsEmpty() ? 192 : 191);
    return false;
  }
  m_SerialNumber = serials[0];
  return true;
}

bool CONFIG_DIALOG::DoDataExchange(bool saving) {
  if (saving) return Save() && DIALOG_WITH_CLEAR::DoDataExchange(true);
  const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(false);
  // The dialog is still being filled at this point, so a failed Load closes it through a zero
  // timer, once control is back in the event loop.
  if (!Load()) QTimer::singleShot(0, this, [this] { reject(); });
  return ok;
}

bool CONFIG_DIALOG::Load() {
  if (!m_List) m_List = &kFullList;
  if (!CheckTool()) return false;
  m_Reload = false;
  SERIALTOOL_TOOL_DETAILS d;
  m_Tools.GetToolDetails(m_SerialNumber, d);
  m_Node = d.Node, m_ModelNumber = d.ModelNumber, m_VersionText = d.VersionText;
  m_RatedCapacity = d.RatedCapacity, m_UnitsIndex = d.Units, m_Capacity = d.Capacity;
  m_RadioChoice = (d.OptionFlags & 4) ? IDC_915 : IDC_868;
  (m_RadioChoice == IDC_915 ? m_915 : m_868)->setChecked(true);
  m_CapacityField = m_Capacity;
  m_Fields.WriteFieldsTo(this, m_Table, false);
  m_Fields.SubclassEdits();
  const QString unitName = GetTorqueUnitName(m_UnitsIndex);
  m_Highest->setText(FormatDecimalTrimmed(ConvertNmToUnit(d.MaximumTorque, unitName), 3, false, false));
  m_HighestUnits->setText(unitName);
  m_Units->ResetContent();
  for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) {
    // Units not meant for configuration are left out, so positions need not match unit indexes;
    // the item data carries the index, and Save reads it from there.
    if (!TorqueUnitTable[i].ConfigurationUnit) continue;
    const int at = m_Units->AddString(GetTorqueUnitName(i));
    m_Units->SetItemData(at, quintptr(i));
    if (i == m_UnitsIndex) m_Units->SetCurSel(at);
  }
  // A tool whose unit is not offered shows the first entry, which Save will then take as its unit.
  if (m_Units->GetCurSel() < 0) m_Units->SetCurSel(0);
  if (!m_ServiceAccess) {
    m_List = &kRestrictedList;
    EnableDlgItems(this, kFullList.data(), false);
    EnableDlgItems(this, kRestrictedList.data(), true);
  }
  if (QWidget *first = FindControl(this, m_List->front())) first->setFocus();
  return true;
}

bool CONFIG_DIALOG::Save() {
  if (!m_Fields.ReadFieldsFrom(this, m_Table, false, true, true, false)) return false;
  m_RadioChoice = m_915->isChecked() ? IDC_915 : IDC_868;
  const int sel = std::max(0, m_Units->GetCurSel());
  m_UnitsIndex = uint8_t(m_Units->GetItemData(sel));
  const QString unitName = GetTorqueUnitName(m_UnitsIndex);
  // The typed capacity is in the chosen unit, so it is converted to N·m to hold every unit to one
  // limit; the message converts that limit back. Exactly 60000 N·m still passes.
  const double x = ConvertUnitToNm(double(m_CapacityField), unitName);
  if (x > kLargestCapacityNm) {
    APP_MESSAGE_BOX::Show(WFormat(LoadString(431), ConvertNmToUnit(kLargestCapacityNm, unitName), unitName),
                          MB_OK | MB_ICONEXCLAMATION);
    if (QWidget *field = FindControl(this, IDC_CAPACITY)) field->setFocus();
    return false;
  }
  m_Capacity = uint16_t(m_CapacityField);
  m_RatedCapacity = RatedCapacityForNm(x);
  return true;
}

// Touches only the ids in m_List, so controls barred without service access stay disabled when a
// reply unlocks the rest. m_List must be set by then, which Load does first.
void CONFIG_DIALOG::EnableList(bool enable) { EnableDlgItems(this, m_List->data(), enable); }

// Locks the controls before queueing so that no second command can be started from them. On
// success they stay locked until OnReply; on failure they are freed here, and the status shows
// text 173, stays as it was with keepStatus, or is cleared.
void CONFIG_DIALOG::Send(int statusId, const std::function<bool()> &queue, int failText, bool keepStatus) {
  EnableList(false);
  m_Status->setText(LoadString(statusId));
  if (queue()) return;
  ErrorBox(failText);
  EnableList(true);
  if (failText == 173)
    m_Status->setText(LoadString(173));
  else if (!keepStatus)
    m_Status->clear();
}

void CONFIG_DIALOG::OnOK() {
  // Queueing the settings does not close the dialog; it stays open for the 'S' reply.
  if (!UpdateData(true)) return;
  Send(
      172,
      [this] {
        return m_Tools.SetConfiguration(m_Node, m_SerialNumber, m_ModelNumber, m_VersionText, m_RatedCapacity,
                                        m_RadioChoice == IDC_915, m_UnitsIndex, m_Capacity, this);
      },
      173);
}

void CONFIG_DIALOG::OnSelfTest() {
  if (!CheckTool()) return;
  Send(
      174, [this] { return m_Tools.RequestSelfTest(m_SerialNumber, this); }, 175, true);
}

void CONFIG_DIALOG::OnCalibrateMode() {
  if (!CheckTool()) return;
  CALIBRATION_VALUE_DIALOG value(this);
  // These are fallbacks: the value dialog replaces them with the last stored pair if there is one.
  value.Value = m_Capacity;
  value.UnitIndex = m_UnitsIndex;
  if (value.exec() != QDialog::Accepted) return;
  const double nm = ConvertUnitToNm(value.Value, GetTorqueUnitName(value.UnitIndex));
  const bool cwOnly = value.ClockwiseOnly != 0;
  Send(180, [&] { return m_Tools.SetCalibrateMode(m_SerialNumber, nm, cwOnly, this); });
  // Send can clear the status after a failed queueing, so empty text here means the command did
  // not go out.
  if (m_Status->text().isEmpty())
    if (QWidget *serial = FindControl(this, IDC_SERIAL)) serial->setFocus();
}

bool CONFIG_DIALOG::AskNumber(int captionId, int maxLength, long low, long high, int errorId, long &value) {
  QString &text = captionId == 415 ? m_AdcText : m_DeadbandText;
  const QString label = LoadString(416) + u" :"_qs;
  for (;;) {
    bool ok = false;
    if (ValueEntry()) {
      ok = ValueEntry()(this, LoadString(captionId), label, maxLength, text);
    } else {
      text = QInputDialog::getText(this, LoadString(captionId), label, QLineEdit::Normal, text, &ok)
                 .left(maxLength);
      ok = ok && !text.trimmed().isEmpty();
    }
    if (!ok) return false;
    // Entering 4000 for the ADC range of 5000 to 32767 shows the error and asks again with the
    // same text; an entry without leading digits reads as 0, below both lower limits, and is
    // refused the same way.
    value = LeadingNumber(text);
    if (value >= low && value <= high) return true;
    ErrorBox(errorId);
  }
}

void CONFIG_DIALOG::OnAdcRange() {
  long value = 0;
  if (!AskNumber(415, 5, 5000, 32767, 179, value)) return;
  // Send calls the lambda before it returns, so the local may be captured by reference; the range
  // check ensures that it fits 16 bits.
  Send(433, [&] { return m_Tools.SetAdcRange(m_SerialNumber, uint16_t(value), this); });
}

void CONFIG_DIALOG::OnDeadband() {
  long value = 0;
  if (!AskNumber(417, 2, 1, 50, 418, value)) return;
  Send(433, [&] { return m_Tools.SetDeadband(m_SerialNumber, uint16_t(value), this); });
}

void CONFIG_DIALOG::OnPotMode() {
  if (!CheckTool()) return;
  Send(181, [this] { return m_Tools.SetDigitalPotMode(m_SerialNumber, this); });
}

void CONFIG_DIALOG::OnFactoryReset() {
  // The second button, No, is the default, so pressing Enter at once does not start the reset;
  // Cancel also stops here.
  if (APP_MESSAGE_BOX::Show(LoadString(420), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  if (!CheckTool()) return;
  // Set before sending, so that OnReply knows to load the details again.
  m_Reload = true;
  Send(419, [this] { return m_Tools.FactoryReset(m_SerialNumber, this); });
}

void CONFIG_DIALOG::OnTrackMode() {
  Send(433, [this] { return m_Tools.SetTrackMode(m_SerialNumber, this); });
}
void CONFIG_DIALOG::OnDrift() {
  Send(433, [this] { return m_Tools.DoAngleDriftCorrection(m_SerialNumber, this); });
}
void CONFIG_DIALOG::OnScale() {
  Send(433, [this] { return m_Tools.DoAngleScaleCalibration(m_SerialNumber, this); });
}

void CONFIG_DIALOG::OnChangePassword() {
  PASSWORD_DIALOG password(this, false);
  if (password.exec() == QDialog::Accepted)
    APP_MESSAGE_BOX::Show(LoadString(185), MB_OK | MB_ICONINFORMATION);
}

void CONFIG_DIALOG::OnReply(char letter, bool accepted) {
  const int text = letter == 'S' ? (accepted ? 402 : 173) : (accepted ? 182 : 175);
  m_Status->setText(LoadString(text));
  EnableList(true);
  const uint32_t icon = accepted ? MB_ICONINFORMATION : MB_ICONEXCLAMATION;
  if (letter == 'S') {
    APP_MESSAGE_BOX::Show(LoadString(text), MB_OK | icon);
    return;
  }
  const bool reload = m_Reload;
  // After a factory reset the tools are identified anew and, once the message is dismissed, the
  // details are loaded again, whether or not the tool accepted; if that load fails, the dialog
  // closes.
  if (reload) m_Tools.ReidentifyAllTools();
  APP_MESSAGE_BOX::Show(LoadString(text), MB_OK | icon);
  if (reload && !Load()) reject();
  m_Reload = false;
}

bool CONFIG_DIALOG::event(QEvent *e) {
  // Checking the type first is what makes the cast below valid; replies with letters other than
  // 'S' and 'D' are taken and ignored.
  if (e->type() != QEvent::Type(WM_SERIALTOOL_REPLY)) return DIALOG_WITH_CLEAR::event(e);
  auto *reply = static_cast<SERIALTOOL_REPLY_EVENT *>(e);
  // Acceptance needs a reply whose first data byte is not 0; a null or empty reply counts as a
  // refusal, so the controls are unlocked in that case too.
  if (reply->Letter == 'S' || reply->Letter == 'D')
    OnReply(reply->Letter, reply->Reply && !reply->Reply->Data.isEmpty() && reply->Reply->Data[0] != 0);
  return true;
}
