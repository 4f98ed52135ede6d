/*
 * Moves a tool's options between its record, the member variables and the controls. Filling the
 * dialog lists the tools and requests the options of the chosen one; the reply is converted into
 * the members and written out through the field table. Update takes the reverse path: the fields
 * are read, range-checked, packed into a record and sent, and the answer is reported in OnAnswer.
 * While a request is out the option controls stay disabled, so the selected tool and the values
 * cannot change under it. Restrict() then gives back the controls that the tool supports.
 */
#include "instruments/widgets/tool_options_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "foundation/last_tool_serial.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_tool_access.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"

namespace {

void Box(int stringId, uint32_t style = MB_OK | MB_ICONEXCLAMATION) {
  APP_MESSAGE_BOX::Show(LoadString(stringId), style);
}

// The seconds and the node number: blank or 0 is allowed (0 disables), a negative number is not.
// The field table's own check would say "greater than zero", which refuses what 0 passes.
bool ReadNotNegativeShort(QWidget *dialog, uint32_t controlId, const QString &text, void *variable,
                          bool showMessages) {
  // Parsing comes first because it stores the number that the sign test below reads.
  if (!ParseShortField(dialog, controlId, text, variable, showMessages)) return false;
  QWidget *control = FindControl(dialog, int(controlId));
  // A negative number is refused only in a field the user can reach; a missing or disabled control
  // passes, so a tool without wireless is not held up by its node number.
  if (*static_cast<const int16_t *>(variable) >= 0 || !control || !control->isEnabled()) return true;
  if (showMessages) ShowFieldError(dialog, controlId, QStringLiteral("This field must not be negative!"));
  return false;
}

// Millimetres per inch through the feet factor the tools' own firmware uses.
constexpr double kFeetPerMetre = 3.280839895016667;
// Used for the way back from inches to millimetres. It equals twelve times the feet factor to the
// digits given, so reading and sending cancel out.
constexpr double kInchesPerMetre = 39.3700787402;

}  // namespace

TOOL_OPTIONS_DIALOG::TOOL_OPTIONS_DIALOG(QWidget *parent, SERIALTOOL_TOOL_ACCESS &tools, bool serviceSwitch)
    : DIALOG_WITH_CLEAR(parent, 520), m_Tools(tools), m_ServiceSwitch(serviceSwitch) {
  setWindowTitle(QStringLiteral("Set Tool Options"));
  BuildLayout();
  BuildTable();
}

void TOOL_OPTIONS_DIALOG::BuildLayout() {
  auto *grid = new QGridLayout;
  m_SendTo = WithControlId(new COMBOBOX_WITH_COLUMNS(this), IDC_SEND_TO);
  m_SendTo->SetColumns(2, 100, 'L', 100, 'L');
  m_SendTo->EnableAutoSizeColumns();
  grid->addWidget(new QLabel(QStringLiteral("Send To :"), this), 0, 0);
  grid->addWidget(m_SendTo, 0, 1, 1, 3);

  auto *units = new QGridLayout;
  // k counts just the units that have a serial-tool code, so the control ids run without gaps and
  // box k belongs to m_UnitFlags[k]. BuildTable() and EnableOptionControls() count on 12 of them.
  int k = 0;
  for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) {
    if (!TorqueUnitTable[i].SerialToolUnit) continue;
    auto *box =
        WithControlId(new QCheckBox(QString::fromUtf16(TorqueUnitTable[i].Name), this), IDC_UNIT_FIRST + k);
    // Four boxes to a row: k = 5 lands in row 1, column 1.
    units->addWidget(box, k / 4, k % 4);
    ++k;
  }
  grid->addWidget(new QLabel(QStringLiteral("Units?"), this), 1, 0, Qt::AlignTop);
  grid->addLayout(units, 1, 1, 1, 3);

  const std::pair<int, const char *> flags[] = {
      {IDC_AUTO_ZERO, "Auto-Zero?"}, {IDC_AUTO_RESET, "Auto-Reset?"}, {IDC_VIBRATE, "Vibrate?"},
      {IDC_INVERSE, "Inverse?"},     {IDC_ANGLE, "Angle?"},           {IDC_LOCKED, "Locked"}};
  auto *flagRow = new QHBoxLayout;
  for (const auto &[id, text] : flags)
    flagRow->addWidget(WithControlId(new QCheckBox(QString::fromLatin1(text), this), id));
  grid->addLayout(flagRow, 2, 0, 1, 4);

  int row = 3;
  // Adds one line of label, edit and trailing text and moves row on, so the order of the calls is
  // the order on screen. afterLabel hands the trailing label back to a caller that must change its
  // text later, as the CRS unit does between millimetres and inches.
  auto addEdit = [&](const char *label, int id, const QString &after, QLabel **afterLabel = nullptr) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(WithControlId(new QLineEdit(this), id), row, 1);
    auto *tail = new QLabel(after, this);
    if (afterLabel) *afterLabel = tail;
    grid->addWidget(tail, row, 2, 1, 2);
    ++row;
  };
  addEdit("Sleep After :", IDC_SLEEP, QStringLiteral("seconds (zero = disable)"));
  addEdit("Active from threshold :", IDC_THRESHOLD, QStringLiteral("%"));
  addEdit("Hold Time :", IDC_HOLD, QStringLiteral("seconds"));
  m_DateFormat = WithControlId(new COMBOBOX(this), IDC_DATE_FORMAT);
  grid->addWidget(new QLabel(QStringLiteral("Date format :"), this), row, 0);
  grid->addWidget(m_DateFormat, row++, 1);
  grid->addWidget(WithControlId(new QCheckBox(QStringLiteral("Wireless?"), this), IDC_WIRELESS), row++, 0, 1,
                  2);
  addEdit("Wireless Node Number :", IDC_NODE, QStringLiteral("(1 to 254)"));
  m_WirelessNote = WithControlId(
      new QLabel(QStringLiteral("NB: changes to the node number only take effect after a tool reset"), this),
      IDC_WIRELESS_NOTE);
  grid->addWidget(m_WirelessNote, row++, 0, 1, 4);
  addEdit("Torque CRS :", IDC_CRS, QStringLiteral("mm"), &m_CrsUnits);
  SetControlId(m_CrsUnits, IDC_CRS_UNITS);
  m_VersionLabel = new QLabel(QStringLiteral("Tool Version :"), this);
  m_Version = WithControlId(new QLabel(this), IDC_VERSION);
  grid->addWidget(m_VersionLabel, row, 0);
  grid->addWidget(m_Version, row++, 1);
  // Both stay hidden until the options arrive, when the service switch decides whether they are
  // shown.
  m_VersionLabel->hide();
  m_Version->hide();
  m_Status = WithControlId(new QLabel(this), IDC_STATUS);
  grid->addWidget(m_Status, row++, 0, 1, 4);

  // Id 1 is in the list that EnableOptionControls() disables, while id 2 of the Done button is
  // not, so the user can still leave while the tool is being asked.
  auto *update = WithControlId(new QPushButton(QStringLiteral("Update"), this), 1);
  auto *track = WithControlId(new QPushButton(QStringLiteral("Set Track Mode"), this), IDC_TRACK_MODE);
  auto *done = WithControlId(new QPushButton(QStringLiteral("D&one"), this), 2);
  update->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(track);
  buttons->addStretch(1);
  buttons->addWidget(update);
  buttons->addWidget(done);
  auto *top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  connect(update, &QPushButton::clicked, this, &TOOL_OPTIONS_DIALOG::OnOK);
  connect(track, &QPushButton::clicked, this, &TOOL_OPTIONS_DIALOG::OnSetTrackMode);
  connect(done, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
  // activated comes from the user's choice, not from a selection made in code, which is why
  // DoDataExchange() calls OnToolSelected() itself.
  connect(m_SendTo, qOverload<int>(&QComboBox::activated), this, &TOOL_OPTIONS_DIALOG::OnToolSelected);
  // clicked is likewise not sent when code sets the check mark, so OnOptionsReply() applies the
  // hold rule by hand after writing the fields.
  for (QCheckBox *box : findChildren<QCheckBox *>())
    if (GetControlId(box) == IDC_AUTO_RESET)
      connect(box, &QCheckBox::clicked, this, [this] { ApplyHoldRule(); });
}

void TOOL_OPTIONS_DIALOG::BuildTable() {
  constexpr uint16_t text = DLGFIELD_TEXT;
  // Builds the row for a short that may be blank or zero, with ReadNotNegativeShort in place of
  // the table's own check.
  const auto notNegative = [](int id, int size, uint16_t flags, int16_t *variable) {
    DLGFIELD_ROW row =
        MakeDlgFieldRow(id, size, DLGFIELD_TEXT | DLGFIELD_BLANK_OK | flags, DLGFIELD_SHORT, variable);
    row.Validator = ReadNotNegativeShort;
    return row;
  };
  // The table binds each control to the address of a member, so one table serves both reading and
  // writing. The skipped first row, 24 field rows and the empty row that ends it take 26 of the 28
  // places; a new field needs a place before that end row.
  int n = 0;
  m_Table[size_t(n++)] = {0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  for (int k = 0; k < 12; ++k)
    m_Table[size_t(n++)] =
        MakeDlgFieldRow(IDC_UNIT_FIRST + k, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &m_UnitFlags[size_t(k)]);
  int16_t *flags[] = {&m_AutoZero, &m_AutoReset, &m_Vibrate, &m_Inverse, &m_Angle};
  // Relies on the ids from IDC_AUTO_ZERO to IDC_ANGLE being consecutive and in the same order as
  // the array above.
  for (int i = 0; i < 5; ++i)
    m_Table[size_t(n++)] = MakeDlgFieldRow(IDC_AUTO_ZERO + i, 0, DLGFIELD_CHECK, DLGFIELD_NONE, flags[i]);
  m_Table[size_t(n++)] = notNegative(IDC_SLEEP, 3, 0, &m_SleepTime);
  m_Table[size_t(n++)] = MakeDlgFieldRow(IDC_THRESHOLD, 4, text | DLGFIELD_ABOVE_ZERO | DLGFIELD_DECIMALS_1,
                                         DLGFIELD_DOUBLE, &m_Threshold);
  m_Table[size_t(n++)] = notNegative(IDC_HOLD, 2, 0, &m_HoldTime);
  m_Table[size_t(n++)] = MakeDlgFieldRow(IDC_LOCKED, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &m_Locked);
  m_Table[size_t(n++)] = MakeDlgFieldRow(IDC_WIRELESS, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &m_Wireless);
  m_Table[size_t(n++)] = notNegative(IDC_NODE, 3, DLGFIELD_ZERO_EMPTY, &m_NodeNumber);
  m_Table[size_t(n++)] =
      MakeDlgFieldRow(IDC_CRS, 10, text | DLGFIELD_ABOVE_ZERO | DLGFIELD_DECIMALS_5 | DLGFIELD_TRIM,
                      DLGFIELD_DOUBLE, &m_TorqueCrs);
  // n is not advanced here: this is the end row, not a field.
  m_Table[size_t(n)] = DLGFIELD_ROW{};
}

void TOOL_OPTIONS_DIALOG::ClearValues() {
  m_UnitFlags.fill(0);
  m_AutoZero = m_AutoReset = m_Vibrate = m_Inverse = m_Angle = m_Locked = m_Wireless = 0;
  m_SleepTime = m_ThresholdX10 = m_HoldTime = m_NodeNumber = m_TorqueCrsX10 = 0;
  m_Threshold = m_TorqueCrs = 0;
  m_DateFormatIndex = 0;
}

// The close is put off to the event loop, so the fill or reply handler that asked for it can
// return before the dialog is rejected.
void TOOL_OPTIONS_DIALOG::CloseLater() {
  QTimer::singleShot(0, this, [this] { reject(); });
}

// The list text is the serial number, a tab and the model, so the part before the first tab is the
// serial number.
QString TOOL_OPTIONS_DIALOG::SelectedSerialText() const {
  return m_SendTo->currentText().section(u'\t', 0, 0);
}

bool TOOL_OPTIONS_DIALOG::DoDataExchange(bool saving) {
  // Validate() also loads the members from the controls; when it fails, the base class's exchange
  // is not run.
  if (saving) return Validate() && DIALOG_WITH_CLEAR::DoDataExchange(true);
  const bool ok = DIALOG_WITH_CLEAR::DoDataExchange(false);
  ClearValues();
  STRING_ARRAY serials, models;
  m_Tools.GetTools(serials, models);
  // Without a tool there is nothing to set, so the dialog closes again before its lists are
  // filled.
  if (serials.IsEmpty()) {
    CloseLater();
    return ok;
  }
  m_SendTo->ResetContent();
  for (qsizetype i = 0; i < serials.GetSize(); ++i)
    m_SendTo->AddString(serials[i] + u'\t' + (i < models.GetSize() ? models[i] : QString()));
  // The first tool is taken unless the one used last is still in the list, compared without regard
  // to case.
  int chosen = 0;
  const QString last = GetLastToolSerial();
  for (qsizetype i = 0; !last.isEmpty() && i < serials.GetSize(); ++i)
    if (serials[i].compare(last, Qt::CaseInsensitive) == 0) {
      chosen = int(i);
      break;
    }
  m_SendTo->SetCurSel(chosen);
  m_DateFormat->ResetContent();
  // The order matters: the list index itself is the DateFormat value read from and sent to the
  // tool.
  for (int id : {398, 399, 400}) m_DateFormat->AddString(LoadString(id));
  m_DateFormat->SetCurSel(0);
  // Writes the cleared values, so the fields hold no stale options while the tool's answer is
  // awaited.
  m_Fields.WriteFieldsTo(this, m_Table.data(), false);
  m_Fields.SubclassEdits();
  OnToolSelected();
  return ok;
}

// Switches every option control together, with the tool list, Update and track mode among them.
// Locking the tool list keeps m_SelectedSerial and m_RequestedSerial on the same tool until the
// answer is in.
void TOOL_OPTIONS_DIALOG::EnableOptionControls(bool enable) {
  std::vector<int> ids;
  for (int k = 0; k < 12; ++k) ids.push_back(IDC_UNIT_FIRST + k);
  for (int id : {int(IDC_AUTO_ZERO), int(IDC_AUTO_RESET), int(IDC_VIBRATE), int(IDC_INVERSE), int(IDC_ANGLE),
                 int(IDC_SLEEP), int(IDC_THRESHOLD), int(IDC_DATE_FORMAT), int(IDC_HOLD), int(IDC_LOCKED),
                 int(IDC_SEND_TO), int(IDC_WIRELESS), int(IDC_NODE), int(IDC_CRS), int(IDC_TRACK_MODE), 1})
    ids.push_back(id);
  // A zero id ends the list.
  ids.push_back(0);
  EnableDlgItems(this, ids.data(), enable);
}

// Enables everything first and then takes away what the selected tool lacks, so the result does
// not depend on the state left by the tool before.
void TOOL_OPTIONS_DIALOG::Restrict() {
  EnableOptionControls(true);
  if (!m_Tools.ToolHasAngle(m_SelectedSerial)) EnableDlgItems(this, {IDC_ANGLE, 0}, false);
  if (!m_Tools.ToolHasWireless(m_SelectedSerial)) EnableDlgItems(this, {IDC_WIRELESS, IDC_NODE, 0}, false);
}

// Hold time can be edited only while Auto-Reset is ticked and enabled. Restrict() enables the hold
// field along with the rest, so where both are called this one comes second.
void TOOL_OPTIONS_DIALOG::ApplyHoldRule() {
  QWidget *reset = FindControl(this, IDC_AUTO_RESET);
  auto *box = qobject_cast<QCheckBox *>(reset);
  EnableDlgItems(this, {IDC_HOLD, 0}, box && box->isChecked() && box->isEnabled());
}

void TOOL_OPTIONS_DIALOG::OnToolSelected() {
  m_SelectedSerial = SelectedSerialText();
  SetLastToolSerial(m_SelectedSerial);
  // Picking the tool already asked sends nothing, which keeps the edits made so far.
  if (m_SelectedSerial == m_RequestedSerial) return;
  EnableOptionControls(false);
  if (!m_Tools.RequestToolOptions(m_SelectedSerial, this)) {
    Box(397);
    CloseLater();
    return;
  }
  // Set once the request has been taken; OnOptionsReply() and OnAnswer() use it to look up the
  // tool they are dealing with.
  m_RequestedSerial = m_SelectedSerial;
}

void TOOL_OPTIONS_DIALOG::OnOptionsReply(const QByteArray *record) {
  SERIALTOOL_TOOL_OPTIONS o;
  // A missing record and one that cannot be parsed end the same way as a request that could not be
  // sent: message, then close.
  if (!record || !ParseToolOptions(*record, o)) {
    Box(397);
    CloseLater();
    return;
  }
  for (int k = 0; k < 12; ++k) m_UnitFlags[size_t(k)] = int16_t(o.UnitFlags[size_t(k)]);
  m_AutoZero = int16_t(o.AutoZero), m_AutoReset = int16_t(o.AutoReset), m_Vibrate = int16_t(o.Vibrate);
  m_Inverse = int16_t(o.Inverse), m_Angle = int16_t(o.Angle), m_Locked = int16_t(o.Locked);
  m_Wireless = int16_t(o.Wireless);
  m_HoldTime = int16_t(o.HoldTime), m_SleepTime = int16_t(o.SleepTime), m_NodeNumber = int16_t(o.NodeNumber);
  m_ThresholdX10 = int16_t(o.ThresholdX10), m_TorqueCrsX10 = int16_t(o.TorqueCrsX10);
  m_DateFormatIndex = o.DateFormat;
  // The record holds tenths: 185 becomes 18.5 percent, and a CRS of 2500 becomes 250.0 mm.
  m_Threshold = o.ThresholdX10 / 10.0;
  m_TorqueCrs = o.TorqueCrsX10 / 10.0;

  SERIALTOOL_TOOL_DETAILS details;
  const bool known = m_Tools.GetToolDetails(m_RequestedSerial, details);
  // A tool whose details are not found is treated as metric.
  m_Inches = known && !IsMetricUnit(GetTorqueUnitName(details.Units));
  if (m_Inches) {
    m_CrsUnits->setText(LoadString(430));
    // Millimetres to metres to feet to inches: 250.0 mm gives about 9.8425.
    m_TorqueCrs = m_TorqueCrs / 1000.0 * kFeetPerMetre * 12.0;
    // The inches typed last come back exactly when the tool's millimetres still round to them.
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q;
    q << "select torque_crs from tools where serial_number=" << Quote << m_RequestedSerial;
    // For example, 9.85 inches is sent as 2501 tenths of a millimetre and comes back as about
    // 9.8465; the stored 9.85 is within 0.01 of that and is shown instead. Without a connection or
    // a close enough value the converted one stays.
    double stored = 0;
    if (db.Get() && db->QueryDouble(q, stored, QStringLiteral("CONFIG-1")) &&
        std::fabs(stored - m_TorqueCrs) < 0.01)
      m_TorqueCrs = stored;
  } else {
    m_CrsUnits->setText(QStringLiteral("mm"));
  }
  m_VersionLabel->setVisible(m_ServiceSwitch);
  m_Version->setVisible(m_ServiceSwitch);
  if (m_ServiceSwitch) m_Version->setText(details.VersionText);
  // Options the tool does not have are cleared here, before the fields are written, so that a
  // leftover flag is neither shown nor sent back.
  if (!m_Tools.ToolHasAngle(m_RequestedSerial)) m_Angle = 0;
  if (!m_Tools.ToolHasWireless(m_RequestedSerial)) {
    m_Wireless = 0;
    m_WirelessNote->setText(LoadString(414));
  } else {
    m_WirelessNote->setText(
        QStringLiteral("NB: changes to the node number only take effect after a tool reset"));
  }
  // Must follow all the conversions above, since it copies the members as they are now. The date
  // format has no row in the table and is set separately.
  m_Fields.WriteFieldsTo(this, m_Table.data(), false);
  m_DateFormat->SetCurSel(m_DateFormatIndex);
  Restrict();
  ApplyHoldRule();
  // The controls were disabled during the request and could not hold the focus, so it is placed
  // anew.
  if (QWidget *first = FindControl(this, IDC_UNIT_FIRST)) first->setFocus();
}

bool TOOL_OPTIONS_DIALOG::Validate() {
  if (!m_Fields.ReadFieldsFrom(this, m_Table.data(), false, true, true, false)) return false;
  // No selection is -1 and counts as the first format.
  m_DateFormatIndex = std::max(0, m_DateFormat->GetCurSel());
  // Converts to whole tenths by cutting off: 18.57 becomes 185. The added 0.001 keeps a product
  // such as 184.9999999 from dropping to 184.
  const int64_t threshold = int64_t(m_Threshold * 10 + 0.001);
  // The CRS limits are checked in millimetres whatever unit was typed: 9.85 inches becomes about
  // 250.19 mm and then 2501 tenths.
  const double mm = m_Inches ? 1000.0 * m_TorqueCrs / kInchesPerMetre : m_TorqueCrs;
  const int64_t crs = int64_t(mm * 10 + 0.001);
  // The first failing check in this order is the one reported. Hold time may be up to 10, sleep 0
  // or 20 to 300, the node up to 254, the threshold 1.8 to 100.0 percent and the CRS 0 to 999.9
  // mm; at least one unit must be ticked. A focus of 0 leaves the focus where it is.
  const struct {
    bool Fails;
    int StringId;
    int Focus;
  } checks[] = {
      {m_HoldTime > 10, 401, IDC_HOLD},
      {m_SleepTime > 300, 403, IDC_SLEEP},
      {m_SleepTime >= 1 && m_SleepTime <= 19, 427, IDC_SLEEP},
      {m_NodeNumber > 254, 190, IDC_NODE},
      {threshold < 18 || threshold > 1000, 425, IDC_THRESHOLD},
      {crs < 0 || crs > 9999, 426, IDC_CRS},
      {std::all_of(m_UnitFlags.begin(), m_UnitFlags.end(), [](int16_t f) { return f == 0; }), 197, 0},
      {SelectedSerialText().isEmpty(), 169, IDC_SEND_TO},
  };
  for (const auto &c : checks) {
    if (!c.Fails) continue;
    Box(c.StringId);
    if (QWidget *w = c.Focus ? FindControl(this, c.Focus) : nullptr) w->setFocus();
    return false;
  }
  // Stored after the checks because the limits make both values fit 16 bits.
  m_ThresholdX10 = int16_t(threshold);
  m_TorqueCrsX10 = int16_t(crs);
  return true;
}

void TOOL_OPTIONS_DIALOG::OnOK() {
  if (!UpdateData(true)) return;
  // Comes after the fields are read: ReadNotNegativeShort lets a disabled field pass, so disabling
  // first would skip its sign test.
  EnableOptionControls(false);
  m_Status->setText(LoadString(172));
  SERIALTOOL_TOOL_OPTIONS o;
  // Reduces any non-zero flag to 1, the form in which the record is sent.
  for (int k = 0; k < 12; ++k) o.UnitFlags[size_t(k)] = uint16_t(m_UnitFlags[size_t(k)] != 0);
  o.AutoZero = m_AutoZero != 0, o.AutoReset = m_AutoReset != 0, o.Vibrate = m_Vibrate != 0;
  o.Inverse = m_Inverse != 0, o.Angle = m_Angle != 0, o.Locked = m_Locked != 0, o.Wireless = m_Wireless != 0;
  o.HoldTime = uint8_t(m_HoldTime);
  o.SleepTime = uint16_t(m_SleepTime);
  o.ThresholdX10 = uint16_t(m_ThresholdX10);
  o.DateFormat = m_DateFormatIndex;
  // Node 0 (wireless off) goes to the tool as 1, the lowest address it takes.
  o.NodeNumber = uint8_t(m_NodeNumber >= 1 && m_NodeNumber <= 254 ? m_NodeNumber : 1);
  o.TorqueCrsX10 = uint16_t(m_TorqueCrsX10);
  // When the request is not taken no answer will follow, so the controls are given back here;
  // otherwise that is left to OnAnswer().
  if (!m_Tools.SetToolOptions(m_SelectedSerial, o, this)) {
    Box(173);
    m_Status->clear();
    Restrict();
    if (QWidget *first = FindControl(this, IDC_UNIT_FIRST)) first->setFocus();
  }
}

void TOOL_OPTIONS_DIALOG::OnSetTrackMode() {
  EnableOptionControls(false);
  m_Status->setText(LoadString(433));
  // Same pattern as in OnOK(): a request that was not taken has to undo the waiting state itself.
  if (!m_Tools.SetTrackMode(m_SelectedSerial, this)) {
    Box(175);
    m_Status->clear();
    Restrict();
  }
}

void TOOL_OPTIONS_DIALOG::OnAnswer(char letter, bool accepted) {
  if (letter == 'C' && accepted) {
    // Only a setting the tool took is remembered: a refused one would show wrong inches later.
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q;
    // Stores the value in the unit it was typed in, before rounding to tenths of a millimetre,
    // which is what lets OnOptionsReply() restore the inches exactly.
    q << "update tools set torque_crs=" << m_TorqueCrs << " where serial_number=" << Quote
      << m_RequestedSerial;
    if (db.Get()) db->Execute(q, QStringLiteral("CONFIG-5"));
  }
  const int text = letter == 'C' ? (accepted ? 402 : 173) : (accepted ? 182 : 175);
  m_Status->setText(LoadString(text));
  // The controls come back before the message box, which waits for the user, so the dialog is
  // ready for use once the box is closed.
  Restrict();
  if (letter == 'C') ApplyHoldRule();
  APP_MESSAGE_BOX::Show(LoadString(text), MB_OK | (accepted ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
  m_SendTo->setFocus();
}

bool TOOL_OPTIONS_DIALOG::event(QEvent *e) {
  if (e->type() != QEvent::Type(WM_SERIALTOOL_REPLY)) return DIALOG_WITH_CLEAR::event(e);
  auto *reply = static_cast<SERIALTOOL_REPLY_EVENT *>(e);
  // An answer to 'C' or 'D' counts as accepted when its first byte is not zero; no reply or an
  // empty one counts as refused.
  const bool hasData = reply->Reply && !reply->Reply->Data.isEmpty();
  switch (reply->Letter) {
    case 'G':
      // A null record tells OnOptionsReply() that the tool gave no answer.
      OnOptionsReply(reply->Reply ? &reply->Reply->Data : nullptr);
      break;
    case 'C':
    case 'D':
      OnAnswer(reply->Letter, hasData && reply->Reply->Data[0] != 0);
      break;
    default:
      break;
  }
  // Tool replies end here, including those with a letter this dialog does not use.
  return true;
}
