/*
 * Sends one target or a chain of them to a serial tool, in steps driven by the tool's replies.
 * CollectChain settles which ids go, and the dialog loads those rows with their torques converted
 * to N·m. OnOK validates the chosen tool and asks for its options; OnToolReply passes the answer
 * to OnOptions, which checks units and angle support and starts the first send. Each accepted
 * target advances m_Index until the last one closes the dialog. m_Waiting names the reply that is
 * due, so it has to be set before a request goes out.
 */
#include "views/target_send_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/system_parameters.h"
#include "foundation/last_tool_serial.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "foundation/widgets/window_tools.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/msgbox_styles.h"

namespace {

// Not owned: nothing here deletes it. It is null until SetTargetSendTools is called; OnRefresh and
// Validate test for that, and the later steps rely on Validate having done so.
TARGET_SEND_TOOLS *Installed = nullptr;

// Collecting goes past the sending limit so that the question can name the targets of a chain that
// is too long.
constexpr int kMostCollected = 10;
constexpr int kMostSent = 5;

// The bit of the tool's unit mask that stands for the unit, or -1 when no tool offers it.
int UnitMaskBit(const QString &unitName) {
  // The mask numbers only the units flagged SerialToolUnit, so the bit is the count of flagged
  // units before this one. If the first three entries are flagged yes, no, yes, the third has
  // index 2 but bit 1.
  const int index = FindTorqueUnit(unitName);
  if (index < 0 || !TorqueUnitTable[index].SerialToolUnit) return -1;
  int bit = 0;
  for (int i = 0; i < index; ++i)
    if (TorqueUnitTable[i].SerialToolUnit) ++bit;
  return bit;
}

}  // namespace

TARGET_SEND_TOOLS *TargetSendTools() { return Installed; }
void SetTargetSendTools(TARGET_SEND_TOOLS *tools) { Installed = tools; }

// Follows next_target from row to row, then asks the user. The caller must go by the return value,
// since ids can still hold the collected chain when the result is false.
bool TARGET_SEND_DIALOG::CollectChain(int32_t firstId, LONG_ARRAY &ids) {
  ids.RemoveAll();
  STRING_ARRAY names;
  int32_t id = firstId;
  QString nextName;
  POOLED_CONNECTION db;
  if (!db.Get()) return false;
  while (ids.GetSize() < kMostCollected) {
    QUERY_OSTRSTREAM q;
    q << "select id,name,next_target from targets where ";
    // The first row is found by id and the later ones by name, because next_target holds a name.
    if (id > 0)
      q << "id=" << id;
    else
      q << "name=" << Quote << nextName;
    RECORDSET rs(*db, true);
    // A link to a target that does not exist ends the chain; the rows found so far are kept.
    if (!rs.OpenForwardOnly(q, QStringLiteral("TARGETS-6")) || rs.IsEOF()) break;
    int32_t rowId = 0;
    QString name, next;
    rs.GetFieldLong(0, rowId);
    rs.GetFieldText(1, name);
    rs.GetFieldText(2, next, true);
    rs.Close();
    // For A, B, A this stops with A and B. Without it a loop would be collected again and again up
    // to the limit of ten.
    if (ids.Contains(rowId)) break;  // the chain loops back
    ids.Add(rowId);
    names.Add(name);
    if (next.isEmpty()) break;
    // Zero switches the next pass to the search by name.
    id = 0;
    nextName = next;
  }
  if (ids.IsEmpty()) return false;
  if (ids.GetSize() == 1) return true;
  const QString list = names.Join(u',', true);
  const bool fits = ids.GetSize() <= kMostSent;
  const int answer =
      APP_MESSAGE_BOX::Show(WFormat(LoadString(fits ? 434 : 436), list), MB_YESNOCANCEL | MB_ICONQUESTION);
  // The two questions give the buttons different meanings. With three targets Yes sends all, No
  // sends the first and Cancel sends nothing. With seven, Yes sends the first and both No and
  // Cancel send nothing.
  const bool firstOnly = fits ? answer == IDNO : answer == IDYES;
  if (firstOnly) {
    const int32_t first = ids[0];
    ids.RemoveAll();
    ids.Add(first);
    return true;
  }
  return fits && answer == IDYES;
}

TARGET_SEND_DIALOG::TARGET_SEND_DIALOG(QWidget *parent, const LONG_ARRAY &ids)
    : DIALOG_WITH_CLEAR(parent, 517), m_Ids(ids) {
  setWindowTitle(QStringLiteral("Send Target"));
  m_Group = new QGroupBox(this);
  SetControlId(m_Group, IDC_GROUP);
  m_Tools = new COMBOBOX_WITH_COLUMNS(m_Group);
  SetControlId(m_Tools, IDC_SEND_TO);
  m_WorkIdEdit = new QLineEdit(m_Group);
  m_WorkIdEdit->setMaxLength(8);
  SetControlId(m_WorkIdEdit, IDC_WORK_ID);
  m_Status = new QLabel(m_Group);
  SetControlId(m_Status, IDC_STATUS);
  auto *grid = new QGridLayout(m_Group);
  grid->addWidget(new QLabel(QStringLiteral("Send To :"), m_Group), 0, 0);
  grid->addWidget(m_Tools, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Work Id :"), m_Group), 1, 0);
  grid->addWidget(m_WorkIdEdit, 1, 1);
  grid->addWidget(m_Status, 2, 0, 1, 2);
  m_Send = new QPushButton(QStringLiteral("Send"), this);
  m_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto *refresh = new QPushButton(QStringLiteral("&Refresh"), this);
  SetControlId(m_Send, 1);
  SetControlId(m_Cancel, 2);
  SetControlId(refresh, IDC_REFRESH_BUTTON);
  m_Send->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(refresh);
  buttons->addStretch(1);
  buttons->addWidget(m_Send);
  buttons->addWidget(m_Cancel);
  auto *top = new QVBoxLayout(this);
  top->addWidget(m_Group);
  top->addLayout(buttons);
  connect(m_Send, &QPushButton::clicked, this, &TARGET_SEND_DIALOG::OnOK);
  connect(m_Cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
  connect(refresh, &QPushButton::clicked, this, &TARGET_SEND_DIALOG::OnRefresh);
}

// Adds one entry per id in the order of m_Ids, which is the sending order. An id whose row cannot
// be read still gets an entry, with default values.
void TARGET_SEND_DIALOG::LoadTargets() {
  m_Targets.clear();
  POOLED_CONNECTION db;
  for (qsizetype i = 0; i < m_Ids.GetSize(); ++i) {
    TARGET_DATA t;
    QUERY_OSTRSTREAM q;
    q << "select Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,Snug_Torque,"
         "Angle_Limits,Angle_Targetf,Angle_Upperf,Angle_Lowerf,Results_Per_Test from Targets where id="
      << m_Ids[i];
    RECORDSET rs(*db, true);
    if (db.Get() && rs.OpenForwardOnly(q, QStringLiteral("TARGETS-17")) && !rs.IsEOF()) {
      char16_t limits = u'N';
      rs.GetFieldText(0, t.Name);
      rs.GetFieldText(1, t.Description);
      rs.GetFieldDouble(2, t.Target);
      rs.GetFieldText(3, t.Units, true);
      rs.GetFieldDouble(4, t.UpperPercent);
      rs.GetFieldDouble(5, t.LowerPercent);
      rs.GetFieldDouble(6, t.SnugTorque);
      rs.GetFieldChar(7, limits);
      rs.GetFieldDouble(8, t.AngleTarget);
      rs.GetFieldDouble(9, t.AngleUpper);
      rs.GetFieldDouble(10, t.AngleLower);
      rs.GetFieldShort(11, t.ResultsPerTest);
      t.AngleLimits = limits == u'Y' ? 'Y' : 'N';
      // Clearing the angles here keeps OnOptions from asking about angle support for a target that
      // does not use it.
      if (t.AngleLimits != 'Y') t.AngleTarget = t.AngleUpper = t.AngleLower = 0;
      // Only the numbers are converted: 100 ft-lb becomes about 135.6. Units keeps the stored
      // name, because OnOptions compares it with what the tool offers.
      t.Target = ConvertUnitToNm(t.Target, t.Units);
      t.SnugTorque = ConvertUnitToNm(t.SnugTorque, t.Units);
    }
    m_Targets.push_back(t);
  }
}

// When saving, Validate runs first and a refusal skips the base class. When loading, the targets
// have to be read before the titles are built from them.
bool TARGET_SEND_DIALOG::DoDataExchange(bool saving) {
  if (saving) return Validate() && DIALOG_WITH_CLEAR::DoDataExchange(true);
  LoadTargets();
  STRING_ARRAY names;
  QString description;
  for (const TARGET_DATA &t : m_Targets) {
    names.Add(t.Name);
    // Keeps the last description found, which is unambiguous because it is shown only when there
    // is a single target.
    if (!t.Description.isEmpty()) description = t.Description;
  }
  setWindowTitle(WFormat(LoadString(438), names.Join(u',', true)));
  if (m_Targets.size() == 1 && !description.isEmpty())
    m_Group->setTitle(WFormat(LoadString(439), description));
  QString workId;
  GetSystemParameter(QStringLiteral("LAST_WORK_ID"), workId);
  m_WorkIdEdit->setText(workId.left(8));
  m_Tools->SetColumns(2, 100, 'L', 100, 'L');
  m_Tools->EnableAutoSizeColumns();
  OnRefresh();
  return DIALOG_WITH_CLEAR::DoDataExchange(false);
}

void TARGET_SEND_DIALOG::OnRefresh() {
  // The selection is remembered by serial number, not by row, since rows may move between
  // refreshes. Each row is the serial, a tab and the model, so the part before the tab is the
  // serial.
  QString remembered =
      m_Tools->GetCurSel() >= 0 ? m_Tools->currentText().section(u'\t', 0, 0) : GetLastToolSerial();
  m_Tools->ResetContent();
  STRING_ARRAY serials, models;
  if (Installed) Installed->GetTools(serials, models);
  // Row 0 is the fallback when the remembered tool is no longer listed.
  int chosen = 0;
  for (qsizetype i = 0; i < serials.GetSize(); ++i) {
    m_Tools->AddString(serials[i] + u'\t' + (i < models.GetSize() ? models[i] : QString()));
    if (!remembered.isEmpty() && serials[i] == remembered) chosen = int(i);
  }
  if (m_Tools->count() > 0) m_Tools->SetCurSel(chosen);
  m_Tools->AutoSizeColumns();
}

// Nothing is stored until all checks have passed, so a refused OK leaves m_Serial, m_WorkId and
// the remembered values unchanged.
bool TARGET_SEND_DIALOG::Validate() {
  const QString serial = m_Tools->currentText().section(u'\t', 0, 0);
  auto refuse = [this](int stringId) {
    APP_MESSAGE_BOX::Show(LoadString(stringId), MB_OK | MB_ICONEXCLAMATION);
    m_Tools->setFocus();
    return false;
  };
  if (serial.isEmpty()) return refuse(169);
  uint8_t units = 0;
  uint16_t capacity = 0;
  if (!Installed || !Installed->GetToolDetails(serial, units, capacity)) return refuse(175);
  // Allows 20 percent above capacity. A 100 N·m tool takes targets up to 120; the extra 0.001
  // keeps conversion rounding from refusing a target exactly at the limit.
  const double limit = ConvertUnitToNm(capacity, GetTorqueUnitName(units)) * 1.2;
  for (const TARGET_DATA &t : m_Targets)
    if (t.Target > limit + 0.001) return refuse(346);
  m_Serial = serial;
  SetLastToolSerial(serial);
  m_WorkId = m_WorkIdEdit->text().trimmed();
  SetSystemParameter(QStringLiteral("LAST_WORK_ID"), m_WorkId);
  return true;
}

// Cancel is included, so its button cannot close the dialog while an answer is due.
void TARGET_SEND_DIALOG::EnableControls(bool enable) {
  for (QWidget *w : {static_cast<QWidget *>(m_Tools), static_cast<QWidget *>(m_WorkIdEdit),
                     static_cast<QWidget *>(m_Send), static_cast<QWidget *>(m_Cancel)})
    w->setEnabled(enable);
}

void TARGET_SEND_DIALOG::OnOK() {
  // The order matters: a second OK during a transfer must not validate again and replace m_Serial
  // or m_WorkId.
  if (m_Waiting != WAITING::NOTHING || m_Targets.empty() || !UpdateData(true)) return;
  EnableControls(false);
  m_Status->setText(WFormat(LoadString(171), m_Targets.front().Name));
  // Set before the request, because OnToolReply would ignore an answer that arrived while the
  // state was still NOTHING.
  m_Waiting = WAITING::OPTIONS;
  if (Installed->RequestToolOptions(m_Serial, this, [this](char l, const auto &d) { OnToolReply(l, d); }))
    return;
  // The request never started, so the state is undone here; unlike Fail, this leaves the tool list
  // alone.
  m_Waiting = WAITING::NOTHING;
  m_Status->setText(LoadString(393));
  APP_MESSAGE_BOX::Show(LoadString(393), MB_OK | MB_ICONEXCLAMATION);
  EnableControls(true);
}

void TARGET_SEND_DIALOG::OnToolReply(char letter, const std::optional<QByteArray> &data) {
  // Only the answer being waited for counts: a late one after a failure changes nothing.
  if (letter == 'G' && m_Waiting == WAITING::OPTIONS) {
    // OnOptions reads two bytes without checking, so a shorter answer has to stop here.
    if (!data || data->size() < 2) return Fail();
    OnOptions(*data);
  } else if (letter == 'T' && m_Waiting == WAITING::TARGET) {
    // No answer, an empty one and a first byte of zero all count as a refusal.
    if (!data || data->isEmpty() || (*data)[0] == 0) return Fail();
    // With three targets the accepted replies move m_Index to 1, 2 and 3; the third ends the
    // transfer.
    if (++m_Index < int(m_Targets.size())) {
      m_Status->setText(WFormat(LoadString(171), m_Targets[size_t(m_Index)].Name));
      if (!SendCurrent()) Fail();
      return;
    }
    // Reset before the message box, which keeps processing events, so a stray reply meanwhile is
    // ignored.
    m_Waiting = WAITING::NOTHING;
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q;
    q << "update tools set last_work_id=" << Quote << m_WorkId << " where serial_number=" << Quote
      << m_Serial;
    // The result is not checked, since the tool has already accepted the targets.
    if (db.Get()) db->Execute(q, QStringLiteral("TARGETS-21"));
    m_Status->setText(LoadString(407));
    APP_MESSAGE_BOX::Show(LoadString(407), MB_OK | MB_ICONINFORMATION);
    EnableControls(true);
    accept();
  }
}

void TARGET_SEND_DIALOG::OnOptions(const QByteArray &data) {
  m_Waiting = WAITING::NOTHING;
  // Low byte first: bytes 0x05 and 0x01 give 0x0105, which is bits 0, 2 and 8. The casts prevent
  // sign extension where char is signed.
  const unsigned mask = uint8_t(data[0]) | (uint8_t(data[1]) << 8);
  for (const TARGET_DATA &t : m_Targets) {
    const int bit = UnitMaskBit(t.Units);
    // Every target is checked before the first is sent, so one unsupported unit stops the whole
    // chain with nothing transferred.
    if (bit >= 0 && (mask >> bit) & 1u) continue;
    const QString text = WFormat(LoadString(408), t.Units);
    m_Status->setText(text);
    APP_MESSAGE_BOX::Show(text, MB_OK | MB_ICONEXCLAMATION);
    EnableControls(true);
    return;
  }
  const bool angle =
      std::any_of(m_Targets.begin(), m_Targets.end(), [](const TARGET_DATA &t) { return t.AngleTarget > 0; });
  // Only a clear Yes continues without angle support; No, the default button, and Cancel return to
  // the tool choice.
  if (angle && !Installed->ToolHasAngle(m_Serial) &&
      APP_MESSAGE_BOX::Show(LoadString(195), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    m_Status->clear();
    EnableControls(true);
    m_Tools->setFocus();
    return;
  }
  m_Index = 0;
  if (!SendCurrent()) Fail();
}

// The tool interface gets a position counted from 1, so m_Index 0 of three targets goes out as 1
// of 3. False means the send did not start, and the callers then call Fail.
bool TARGET_SEND_DIALOG::SendCurrent() {
  m_Waiting = WAITING::TARGET;
  return Installed->SendTarget(m_Serial, m_WorkId, m_Targets[size_t(m_Index)], m_Index + 1,
                               int(m_Targets.size()), this,
                               [this](char l, const auto &d) { OnToolReply(l, d); });
}

// Ends the transfer but keeps the dialog open. Targets accepted earlier are not recalled, and a
// new OK starts again from the first, because OnOptions resets m_Index.
void TARGET_SEND_DIALOG::Fail() {
  m_Waiting = WAITING::NOTHING;
  m_Status->setText(LoadString(393));
  APP_MESSAGE_BOX::Show(LoadString(393), MB_OK | MB_ICONEXCLAMATION);
  EnableControls(true);
  OnRefresh();
}
