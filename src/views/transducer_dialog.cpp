/*
 * Builds the transducer form in code, fills it from the database and writes it back as an insert
 * or an update. BuildTable ties each control to a member, so Load and Store deal only with members
 * while Fields moves the values to and from the controls. DoDataExchange runs both directions:
 * loading reads the record and then fills the controls, saving reads the controls, validates and
 * then stores. An Id of 0 or less means a new transducer throughout, and Store replaces it with
 * the Id of the inserted row.
 */
#include "views/transducer_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/torque_units.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/msgbox_styles.h"
#include "views/register_view_services.h"

namespace {

enum : int {
  IDS_MODIFY_TRANSDUCER = 261,
  IDS_SERIAL_EXISTS = 262,
  IDS_SENSITIVITY_RANGE = 344,
};

// Both limits, in mV/V, are themselves allowed.
constexpr double kLowestSensitivity = 0.5;
constexpr double kHighestSensitivity = 3.15;

// The focus is set after the message call returns, so the user lands in the field to correct. A
// null field gives the message alone.
void Refuse(int stringId, QWidget *field) {
  APP_MESSAGE_BOX::Show(RegisterDeptString(stringId), MB_OK | MB_ICONEXCLAMATION);
  if (field) field->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// The title is the one for a new transducer; Load replaces it once it has read an existing record.
// The layout comes before the table, whose rows refer to the controls by id and to this object's
// members by address.
TRANSDUCERS_DIALOG::TRANSDUCERS_DIALOG(QWidget *parent, int32_t id) : DIALOG_WITH_CLEAR(parent, IDD), Id(id) {
  setWindowTitle(QStringLiteral("Add Transducer"));
  BuildLayout();
  BuildTable();
}

TRANSDUCERS_DIALOG::~TRANSDUCERS_DIALOG() = default;

void TRANSDUCERS_DIALOG::BuildLayout() {
  auto *top = new QVBoxLayout(this);
  auto *grid = new QGridLayout;
  // The fourth column holds no control and takes up the spare width, so the fields do not stretch
  // with the dialog.
  grid->setColumnStretch(3, 1);
  top->addLayout(grid);
  int row = 0;
  // Puts a label, its field and an optional second control in the next grid row. Making the label
  // the field's buddy ties the two together for keyboard access.
  const auto addRow = [&](const QString &label, QWidget *field, QWidget *after = nullptr) {
    auto *text = new QLabel(label, this);
    text->setBuddy(field);
    grid->addWidget(text, row, 0);
    grid->addWidget(field, row, 1);
    if (after) grid->addWidget(after, row, 2);
    ++row;
  };
  Serial = WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_SERIAL);
  // Serial numbers are upper case as they are typed.
  connect(Serial, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (text == text.toUpper()) return;
    // setText moves the cursor to the end, so its place is kept for typing in the middle of the
    // text. setText does not emit textEdited, so this handler is not entered again.
    const int cursor = Serial->cursorPosition();
    Serial->setText(text.toUpper());
    Serial->setCursorPosition(cursor);
  });
  addRow(QStringLiteral("Serial Number :"), Serial);
  addRow(QStringLiteral("Model Number :"), WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_MODEL));
  UnitList = WithControlId(new COMBOBOX(this), IDC_UNITS);
  UnitList->SetEditable(true);
  addRow(QStringLiteral("Capacity :"), WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this), IDC_CAPACITY),
         UnitList);
  // The clockwise mark belongs to the positive sensitivity and the anticlockwise one to the
  // negative; the pairs keep each arrow beside its field.
  for (auto [mark, id] : {std::pair{int(IDC_CLOCKWISE_1), int(IDC_POSITIVE)},
                          std::pair{int(IDC_ANTICLOCKWISE_1), int(IDC_NEGATIVE)}}) {
    // The dialog base draws the direction arrows into the two marks.
    auto *arrow = WithControlId(new QLabel(this), mark);
    arrow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(arrow, row, 0);
    grid->addWidget(WithControlId(new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this), id), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("mV/V"), this), row++, 2);
  }
  Angle = WithControlId(new QCheckBox(QStringLiteral("Supports Angle Measurement"), this), IDC_ANGLE);
  grid->addWidget(Angle, row++, 1, 1, 2);
  addRow(QStringLiteral("Pulses per Revolution :"), WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_PULSES));
  addRow(QStringLiteral("Certificate Number :"),
         WithControlId(new EDIT_WITH_OVERTYPE(this), IDC_CERTIFICATE));
  // Switching angle measurement off only disables the pulses field; its text stays and is there
  // again when the box is ticked once more.
  connect(Angle, &QCheckBox::toggled, this,
          [this](bool on) { FindControl(this, IDC_PULSES)->setEnabled(on); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *ok = WithControlId(new QPushButton(QStringLiteral("OK"), this), 1);
  ok->setDefault(true);
  auto *cancel = WithControlId(new QPushButton(QStringLiteral("Cancel"), this), 2);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addStretch(1);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DIALOG_WITH_CLEAR::OnCancel);
}

void TRANSDUCERS_DIALOG::BuildTable() {
  constexpr uint16_t text = DLGFIELD_TEXT | DLGFIELD_TRIM;
  // Capacity uses these flags as well, so it too has three decimals and must be above zero.
  constexpr uint16_t sensitivity = text | DLGFIELD_DECIMALS_3 | DLGFIELD_ABOVE_ZERO;
  // Ten rows and the closing one take eleven of the twelve places in Table, so one more field fits
  // before the array must grow.
  int n = 0;
  Table[n++] = {0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  Table[n++] = MakeDlgFieldRow(IDC_SERIAL, 10, text | DLGFIELD_UPPER, DLGFIELD_STRING, &SerialNumber);
  Table[n++] = MakeDlgFieldRow(IDC_MODEL, 10, text | DLGFIELD_BLANK_OK, DLGFIELD_STRING, &ModelNumber);
  Table[n++] =
      MakeDlgFieldRow(IDC_CAPACITY, 0, sensitivity | DLGFIELD_ZERO_EMPTY, DLGFIELD_DOUBLE, &Capacity);
  Table[n++] = MakeDlgFieldRow(IDC_UNITS, 10, text, DLGFIELD_STRING, &CapacityUnits);
  Table[n++] = MakeDlgFieldRow(IDC_POSITIVE, 0, sensitivity, DLGFIELD_DOUBLE, &Positive);
  Table[n++] = MakeDlgFieldRow(IDC_NEGATIVE, 0, sensitivity, DLGFIELD_DOUBLE, &Negative);
  Table[n++] = MakeDlgFieldRow(IDC_ANGLE, 0, DLGFIELD_CHECK, DLGFIELD_NONE, &SupportsAngle);
  // Unlike the other text fields this one is not trimmed, and a count of 0 is shown as an empty
  // field.
  Table[n++] = MakeDlgFieldRow(IDC_PULSES, 6, DLGFIELD_TEXT | DLGFIELD_ZERO_EMPTY | DLGFIELD_ABOVE_ZERO,
                               DLGFIELD_LONG, &Pulses);
  Table[n++] =
      MakeDlgFieldRow(IDC_CERTIFICATE, 20, text | DLGFIELD_BLANK_OK, DLGFIELD_STRING, &CertificateNumber);
  // An empty row closes the table, so it must stay behind the last field.
  Table[n] = DLGFIELD_ROW{};
}

bool TRANSDUCERS_DIALOG::DoDataExchange(bool saving) {
  if (!saving) {
    // A new transducer keeps the member defaults here: 2.0 mV/V both ways, which lies inside the
    // accepted range, and angle measurement on.
    Load();
    // Without a stored unit the first torque unit is preselected.
    if (CapacityUnits.isEmpty()) CapacityUnits = GetTorqueUnitName(0);
    // The list is filled before WriteFieldsTo runs, so clearing it cannot disturb the unit written
    // into the box.
    UnitList->clear();
    for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) UnitList->addItem(GetTorqueUnitName(i));
    UnitList->AutoSizeDropWidth();
    Fields.WriteFieldsTo(this, Table, false);
    Fields.SubclassEdits();
    // The toggled signal comes only when the state changes. A box that starts unticked and is
    // loaded as unticked sends none, so the pulses field is set here directly.
    FindControl(this, IDC_PULSES)->setEnabled(Angle->isChecked());
    return DIALOG_WITH_CLEAR::DoDataExchange(false);
  }
  // A disabled pulses field keeps the count the transducer had.
  if (!Fields.ReadFields(false, true, true, false)) return false;
  // The order matters: nothing is stored before the sensitivities pass, and the base class
  // finishes the exchange only after the row has been written. A false from any step is the result
  // of the whole save.
  return Validate() && Store() && DIALOG_WITH_CLEAR::DoDataExchange(true);
}

bool TRANSDUCERS_DIALOG::Load() {
  // A new transducer has no record to read, which counts as success.
  if (Id <= 0) return true;
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  QUERY_OSTRSTREAM q(db->Dialect());
  q << "select "
       "Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,Negative,Supports_Angle_Measurement,"
       "Pulses_Per_Revolution,Certificate_Number from transducers where id="
    << Id;
  RECORDSET rs(*db, false);
  if (!rs.OpenForwardOnly(q, QStringLiteral("TRANSDUCERS-5")) || rs.IsEOF()) return false;
  QString angle;
  // The nine targets follow the order of the select list, so the two must be changed together.
  rs.ReadRow(9, &SerialNumber, &ModelNumber, &Capacity, &CapacityUnits, &Positive, &Negative, &angle, &Pulses,
             &CertificateNumber);
  // Spaces and case are ignored, and anything other than Y, an empty field included, counts as no.
  SupportsAngle = angle.trimmed().toUpper() == u"Y" ? 1 : 0;
  setWindowTitle(RegisterDeptString(IDS_MODIFY_TRANSDUCER));
  return true;
}

// Checks the positive sensitivity first and stops at the first one out of range, so the user sees
// one message at a time. With three decimals, 0.5 and 3.15 pass while 0.499 and 3.151 are refused.
bool TRANSDUCERS_DIALOG::Validate() {
  const std::pair<double, int> checks[] = {{Positive, IDC_POSITIVE}, {Negative, IDC_NEGATIVE}};
  for (const auto &[value, id] : checks) {
    if (value < kLowestSensitivity || value > kHighestSensitivity) {
      Refuse(IDS_SENSITIVITY_RANGE, FindControl(this, id));
      return false;
    }
  }
  return true;
}

bool TRANSDUCERS_DIALOG::Store() {
  const HOURGLASS wait;
  POOLED_CONNECTION db;
  const SQL_DIALECT dialect = db->Dialect();
  // The literal brings its own quotes, so it is passed as SQL_TEXT and not as a string value. Only
  // the lowest bit of the check state counts.
  const SQL_TEXT angle(SupportsAngle & 1 ? QStringLiteral("'Y'") : QStringLiteral("'N'"));
  if (Id <= 0) {
    QUERY_OSTRSTREAM exists(dialect);
    // The query returns 1 when a transducer already has this serial number and no row otherwise,
    // which is why found starts at 0.
    exists << "select 1 where exists(select * from transducers where serial_number=" << SerialNumber << ")";
    int32_t found = 0;
    db->QueryLong(exists, found, QStringLiteral("TRANSDUCERS-7"));
    if (found != 0) {
      Refuse(IDS_SERIAL_EXISTS, Serial);
      return false;
    }
    QUERY_OSTRSTREAM insert(dialect);
    insert << "Insert into Transducers (Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,Negative,"
              "Supports_Angle_Measurement,Pulses_Per_Revolution,Certificate_Number) values("
           << SerialNumber << "," << ModelNumber << "," << Capacity << "," << CapacityUnits << "," << Positive
           << "," << Negative << "," << angle << "," << Pulses << "," << CertificateNumber << ")";
    // A row that was not written keeps the dialog open with what the user typed.
    if (!db->Execute(insert, QStringLiteral("TRANSDUCERS-8"))) return false;
    // The new Id has to be asked for on the connection that did the insert, before that goes back
    // to the pool. The caller reads it from the dialog afterwards.
    db->QueryLong(DIALECT::LastInsertId(dialect), Id, QStringLiteral("TRANSDUCERS-8A"));
  } else {
    QUERY_OSTRSTREAM update(dialect);
    update << "update Transducers set Serial_Number=" << SerialNumber << ",Model_Number=" << ModelNumber
           << ",Capacity=" << Capacity << ",Capacity_Units=" << CapacityUnits << ",Positive=" << Positive
           << ",Negative=" << Negative << ",Supports_Angle_Measurement=" << angle
           << ",Pulses_Per_Revolution=" << Pulses << ",Certificate_Number=" << CertificateNumber
           << " where Id=" << Id;
    if (!db->Execute(update, QStringLiteral("TRANSDUCERS-11"))) return false;
  }
  // Reached after a successful insert or update alike; each failure has returned before this.
  RegisterViewServices().ClearReceivedTransducers();
  return true;
}
