/*
 * Builds the calibration dialog, binds its fields to members, and handles its closing, keys and
 * opening. Controls get numeric ids while the layout is built, and the rest of the class finds
 * them by these ids, so building must come before the field table and the signal connections. The
 * readings grid is addressed through Plan, which maps steps to rows and tells which cells are in
 * use. What happens at the end of a run, the offer of extra results and the tree refresh go
 * through hooks shared by all instances. The two openers fill members first and then call DoModal,
 * which initialises the dialog before showing it.
 */
#include "certificates/widgets/calibrate_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "certificates/widgets/calibrate_dialog_cell.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/combo_box.h"

namespace {

// Shared by every CALIBRATE_DIALOG. An empty member is allowed: each use tests it first and has a
// fallback or does nothing.
struct HOOKS {
  CALIBRATE_DIALOG::COMPLETION_HOOK Completion;
  CALIBRATE_DIALOG::EXTRA_RESULTS_HOOK ExtraResults;
  std::function<void()> TreeRefresh;
  std::function<int(QDialog *)> Runner;
};

// A local static is created on first use, so a hook can be installed however early the setter is
// called.
HOOKS &Hooks() {
  static HOOKS hooks;
  return hooks;
}

// A label and its control on row `row`, columns `column` and `column` + 1.
template <typename CONTROL>
CONTROL *AddField(QGridLayout *grid, QWidget *dialog, int row, int column, const QString &label,
                  CONTROL *control, int id) {
  auto *text = new QLabel(label, dialog);
  text->setBuddy(control);
  // The id is what FindControl, the field table and the key handling look for; a control without
  // it cannot be reached by them.
  SetControlId(control, id);
  grid->addWidget(text, row, column);
  grid->addWidget(control, row, column + 1);
  return control;
}

}  // namespace

// Indexed by grid row. The ids do not run on from row to row, hence a table instead of a sum.
const int CALIBRATE_DIALOG::SetPointLabelIds[CAL_GRID_ROWS] = {8653, 8654, 8655, 8656, 8689,
                                                               8693, 8752, 8753, 8754, 8785};
// The id of the first cell in each row; the others follow on, so cell 2 of row 0 is 8659. Row 2
// starts at 8662, which leaves room for at most five cells in row 0 before ids would collide.
const int CALIBRATE_DIALOG::RowCellIds[CAL_GRID_ROWS] = {8657, 8673, 8662, 8678, 8667,
                                                         8683, 8770, 8760, 8775, 8765};
const int CALIBRATE_DIALOG::SettingLabelIds[CAL_GRID_ROWS] = {8694, 8699, 8701, 8702, 8703,
                                                              8704, 8788, 8789, 8790, 8791};

void CALIBRATE_DIALOG::SetCompletionHook(COMPLETION_HOOK hook) { Hooks().Completion = std::move(hook); }
void CALIBRATE_DIALOG::SetExtraResultsHook(EXTRA_RESULTS_HOOK hook) {
  Hooks().ExtraResults = std::move(hook);
}
void CALIBRATE_DIALOG::SetTreeRefreshHook(std::function<void()> hook) {
  Hooks().TreeRefresh = std::move(hook);
}
void CALIBRATE_DIALOG::SetDialogRunner(std::function<int(QDialog *)> runner) {
  Hooks().Runner = std::move(runner);
}

// The layout comes first because Combo and ColumnCombo find nothing until the controls exist and
// carry their ids.
CALIBRATE_DIALOG::CALIBRATE_DIALOG(QWidget *parent, bool fromTests)
    : DIALOG_WITH_CLEAR(parent, 2020), FromTests(fromTests) {
  setWindowTitle(QStringLiteral("Calibrate"));
  Readings.fill(0);
  BuildLayout();
  BuildFieldTable();
  // Only what the user does: selections made by the dialog itself load nothing.
  connect(Combo(IDC_TOOL), &QComboBox::activated, this, [this] { OnToolChanged(); });
  connect(ColumnCombo(IDC_TESTER_SERIAL), &QComboBox::activated, this, [this] { OnTestDeviceChanged(); });
  connect(ColumnCombo(IDC_TRANSDUCER_SERIAL), &QComboBox::activated, this, [this] { OnTransducerChanged(); });
  COMBOBOX *model = Combo(IDC_MODEL);
  connect(model, &QComboBox::activated, this, [this] { OnTestDeviceModelChanged(); });
  // A combo box has a line edit only while it is editable. Typing reports each change by the user,
  // and editingFinished reports once more on Enter or when the focus leaves.
  if (model->lineEdit()) {
    connect(model->lineEdit(), &QLineEdit::textEdited, this, [this] { OnTestDeviceModelChanged(); });
    connect(model->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnTestDeviceModelChanged(); });
  }
  // Both timers are only set up here, not started. OnTimer tells them apart by number: 1 ticks
  // every 500 ms, 2 every 50 ms.
  ReadTimer.setInterval(500);
  connect(&ReadTimer, &QTimer::timeout, this, [this] { OnTimer(1); });
  SelectionTimer.setInterval(50);
  connect(&SelectionTimer, &QTimer::timeout, this, [this] { OnTimer(2); });
}

// Ends polling and closes the port whichever way the dialog ended, also when OnCancel was not the
// way out.
CALIBRATE_DIALOG::~CALIBRATE_DIALOG() {
  ReadTimer.stop();
  Serial.Close();
}

// Fields stand above the readings grid on the left, buttons in a column on the right. The stretch
// below the grid takes up spare height, so the rows stay together at the top.
void CALIBRATE_DIALOG::BuildLayout() {
  auto *top = new QHBoxLayout(this);
  auto *left = new QVBoxLayout;
  auto *setUp = new QGridLayout;
  setUp->setColumnStretch(1, 1);
  setUp->setColumnStretch(3, 1);
  BuildSetUpControls(setUp);
  left->addLayout(setUp);
  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  BuildReadingGrid(grid);
  left->addLayout(grid);
  left->addStretch(1);
  top->addLayout(left, 1);
  auto *buttons = new QVBoxLayout;
  BuildButtons(buttons);
  top->addLayout(buttons);
}

// Fields come in two pairs of columns, labels in 0 and 2 and controls in 1 and 3; BuildLayout lets
// only the control columns grow. The combo boxes made editable here also accept values that are
// not in their lists.
void CALIBRATE_DIALOG::BuildSetUpControls(QGridLayout *grid) {
  auto *tool =
      AddField(grid, this, 0, 0, QStringLiteral("Tool Serial Number :"), new COMBOBOX(this), IDC_TOOL);
  tool->setMinimumWidth(160);
  // Capacity and units share one grid cell, which AddField cannot do, so their ids and the label's
  // buddy are set by hand.
  auto *capacityRow = new QHBoxLayout;
  auto *capacity = new QLineEdit(this);
  SetControlId(capacity, IDC_RATED_CAPACITY);
  auto *units = new COMBOBOX(this);
  units->SetEditable(true);
  SetControlId(units, IDC_UNITS);
  capacityRow->addWidget(capacity, 1);
  capacityRow->addWidget(units);
  auto *capacityLabel = new QLabel(QStringLiteral("Rated Capacity :"), this);
  capacityLabel->setBuddy(capacity);
  grid->addWidget(capacityLabel, 0, 2);
  grid->addLayout(capacityRow, 0, 3);

  auto *inspector =
      AddField(grid, this, 1, 0, QStringLiteral("Inspector :"), new COMBOBOX(this), IDC_INSPECTOR);
  inspector->SetEditable(true);
  AddField(grid, this, 1, 2, QStringLiteral("Temperature (°C) :"), new QLineEdit(this), IDC_TEMPERATURE);
  auto *tester = AddField(grid, this, 2, 0, QStringLiteral("Test Device Serial Number :"),
                          new COMBOBOX_WITH_COLUMNS(this), IDC_TESTER_SERIAL);
  tester->SetEditable(true);
  auto *model =
      AddField(grid, this, 2, 2, QStringLiteral("Test Device Model :"), new COMBOBOX(this), IDC_MODEL);
  model->SetEditable(true);
  AddField(grid, this, 3, 0, QStringLiteral("Test Device Certificate :"), new QLineEdit(this),
           IDC_TESTER_CERT);
  AddField(grid, this, 3, 2, QStringLiteral("Device Accuracy (%) :"), new QLineEdit(this),
           IDC_DEVICE_ACCURACY);
  auto *transducer = AddField(grid, this, 4, 0, QStringLiteral("Transducer Serial Number :"),
                              new COMBOBOX_WITH_COLUMNS(this), IDC_TRANSDUCER_SERIAL);
  transducer->SetEditable(true);
  AddField(grid, this, 4, 2, QStringLiteral("Transducer Model Number :"), new QLineEdit(this),
           IDC_TRANSDUCER_MODEL);
  AddField(grid, this, 5, 0, QStringLiteral("Transducer Certificate :"), new QLineEdit(this),
           IDC_TRANSDUCER_CERT);
  AddField(grid, this, 5, 2, QStringLiteral("Transducer Uncertainty (%) :"), new QLineEdit(this),
           IDC_TRANSDUCER_UNCERTAINTY);
  auto *text =
      AddField(grid, this, 6, 0, QStringLiteral("Certificate Text :"), new COMBOBOX(this), IDC_CERT_TEXT);
  text->SetEditable(true);
  AddField(grid, this, 6, 2, QStringLiteral("Device Uncertainty (%) :"), new QLineEdit(this),
           IDC_DEVICE_UNCERTAINTY);
  AddField(grid, this, 7, 0, QStringLiteral("Certificate Number :"), new QLineEdit(this), IDC_CERT_NUMBER);

  // Radio buttons exclude each other among children of the same parent, so the group box must be
  // the parent of all three. None is checked here.
  auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
  auto *radios = new QHBoxLayout(direction);
  const std::pair<int, const char *> buttons[] = {{IDC_CLOCKWISE, "Clockwise"},
                                                  {IDC_COUNTER_CLOCKWISE, "Counter Clockwise"},
                                                  {IDC_NOT_SPECIFIED, "Not Specified"}};
  for (const auto &[id, label] : buttons) {
    auto *radio = new QRadioButton(QString::fromLatin1(label), direction);
    SetControlId(radio, id);
    radios->addWidget(radio);
  }
  grid->addWidget(direction, 7, 2, 1, 2);
}

// Row 0 holds the headings, so grid row r of the arrays lies in layout row r + 1. Column 0 is the
// set point, then come CAL_ROW_CELLS cells, and the setting text stands after them.
void CALIBRATE_DIALOG::BuildReadingGrid(QGridLayout *grid) {
  auto *setPoint = new QLabel(QStringLiteral("Set Point"), this);
  grid->addWidget(setPoint, 0, 0);
  auto *readings = new QLabel(QStringLiteral("Readings"), this);
  grid->addWidget(readings, 0, 1, 1, CAL_ROW_CELLS, Qt::AlignHCenter);
  auto *settingUnits = new QLabel(QStringLiteral("Setting Units"), this);
  SetControlId(settingUnits, IDC_SETTING_UNITS);
  grid->addWidget(settingUnits, 0, 1 + CAL_ROW_CELLS);
  // The width is measured from a sample text in the dialog's font, so the columns follow the font
  // size.
  const int cellWidth = fontMetrics().horizontalAdvance(QStringLiteral("00,000.000 ")) + 8;
  for (int row = 0; row < CAL_GRID_ROWS; ++row) {
    auto *label = new QLabel(this);
    SetControlId(label, SetPointLabelIds[row]);
    label->setMinimumWidth(cellWidth + 40);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row + 1, 0);
    for (int i = 0; i < CAL_ROW_CELLS; ++i) {
      auto *cell = new READING_CELL(this);
      SetControlId(cell, RowCellIds[row] + i);
      cell->setMinimumWidth(cellWidth);
      cell->setMinimumHeight(fontMetrics().height() + 6);
      // Cells are numbered row by row, the same index CellAt takes. With five cells to a row, cell
      // 3 of row 2 is 2 * 5 + 3 = 13.
      Cells[size_t(row * CAL_ROW_CELLS + i)] = cell;
      grid->addWidget(cell, row + 1, 1 + i);
    }
    auto *setting = new QLabel(this);
    SetControlId(setting, SettingLabelIds[row]);
    setting->setMinimumWidth(cellWidth);
    grid->addWidget(setting, row + 1, 1 + CAL_ROW_CELLS);
  }
}

// Creates the buttons in the order of the table and connects each by its id.
void CALIBRATE_DIALOG::BuildButtons(QVBoxLayout *column) {
  const std::pair<int, const char *> buttons[] = {{IDC_START, "&Start"},
                                                  {IDC_CANCEL_RUN, "Cancel"},
                                                  {IDC_DELETE_LAST, "&Delete Last (DEL)"},
                                                  {IDC_SET_VALUES, "Set Values"},
                                                  {IDC_CLEAR_BUTTON, "Clear (F2)"},
                                                  {IDC_DONE, "Done"}};
  for (const auto &[id, text] : buttons) {
    // The stretch goes in just before Done and pushes it to the bottom, away from the buttons used
    // during a run.
    if (id == IDC_DONE) column->addStretch(1);
    auto *button = new QPushButton(QString::fromLatin1(text), this);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
    // the one with the focus. Start alone is made the default.
    button->setAutoDefault(false);
    SetControlId(button, id);
    column->addWidget(button);
    switch (id) {
      case IDC_START:
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::OnOK);
        break;
      case IDC_CANCEL_RUN:
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::CancelRun);
        break;
      case IDC_DELETE_LAST:
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::DeleteLastReading);
        break;
      case IDC_SET_VALUES:
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::OnSetValues);
        break;
      case IDC_CLEAR_BUTTON:
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::ClearFields);
        break;
      // Done arrives here, and so would any button added to the table without a case of its own:
      // it would close the dialog.
      default:
        connect(button, &QPushButton::clicked, this, &CALIBRATE_DIALOG::OnCancel);
        break;
    }
  }
}

// Ties control ids to the members that hold their values. The table keeps plain pointers into this
// object, so it is valid only as long as the dialog. The tool and test device model boxes have no
// row, so their values have to be moved separately, as ToolComboText does for the tool.
void CALIBRATE_DIALOG::BuildFieldTable() {
  using R = DLGFIELD_ROW;
  // Fills the columns that differ from field to field and leaves the other pointers null.
  auto row = [](int id, int16_t size, uint16_t flags, int32_t type, void *variable) {
    return R{uint32_t(id), size, flags, nullptr, type, variable, nullptr, nullptr};
  };
  int n = 0;
  // The table opens with a row marked to be skipped, so the first real field is at index 1.
  Table[n++] = R{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};
  Table[n++] = row(IDC_RATED_CAPACITY, 10, 0x0921, DLGFIELD_DOUBLE, &RatedTorque);
  Table[n++] = row(IDC_UNITS, 10, 0x0041, DLGFIELD_STRING, &Units);
  Table[n++] = row(IDC_INSPECTOR, 30, 0x0045, DLGFIELD_STRING, &Inspector);
  Table[n++] = row(IDC_TESTER_SERIAL, 20, 0x0041, DLGFIELD_STRING, &TesterSerial);
  Table[n++] = row(IDC_TESTER_CERT, 20, 0x0045, DLGFIELD_STRING, &TesterCertificate);
  Table[n++] = row(IDC_TRANSDUCER_SERIAL, 10, 0x0045, DLGFIELD_STRING, &TransducerSerial);
  Table[n++] = row(IDC_TRANSDUCER_MODEL, 10, 0x0045, DLGFIELD_STRING, &TransducerModel);
  Table[n++] = row(IDC_TRANSDUCER_CERT, 20, 0x0045, DLGFIELD_STRING, &TransducerCertificate);
  Table[n++] = row(IDC_TEMPERATURE, 10, 0x0121, DLGFIELD_DOUBLE, &Temperature);
  Table[n++] = row(IDC_DEVICE_ACCURACY, 8, 0x0005, DLGFIELD_DOUBLE, &DeviceAccuracy);
  Table[n++] = row(IDC_TRANSDUCER_UNCERTAINTY, 8, 0x0005, DLGFIELD_DOUBLE, &TransducerUncertainty);
  Table[n++] = row(IDC_DEVICE_UNCERTAINTY, 8, 0x0005, DLGFIELD_DOUBLE, &DeviceUncertainty);
  Table[n++] = row(IDC_CERT_TEXT, 40, 0x0045, DLGFIELD_STRING, &CertificateText);
  Table[n++] = row(IDC_CERT_NUMBER, 8, 0x0125, DLGFIELD_LONG, &CertificateNumber);
  // The three radio buttons share one variable, so Direction stands for the group and not for a
  // single button.
  for (int id : {IDC_CLOCKWISE, IDC_COUNTER_CLOCKWISE, IDC_NOT_SPECIFIED})
    Table[n++] = row(id, 0, 0x0080, DLGFIELD_NONE, &Direction);
  // A blank row closes the table.
  Table[n] = R{};
  // One opening row, 14 fields, 3 radio buttons and the blank row make 19, with n at 18. A row
  // added or removed above needs the array's declared size changed to match; the assertion checks
  // this in debug builds.
  Q_ASSERT(n + 1 == int(std::size(Table)));
}

// ---- small helpers ----

COMBOBOX *CALIBRATE_DIALOG::Combo(int id) const { return dynamic_cast<COMBOBOX *>(FindControl(this, id)); }

// Null when no control has the id or when it is of another class; ids of plain combo boxes belong
// with Combo.
COMBOBOX_WITH_COLUMNS *CALIBRATE_DIALOG::ColumnCombo(int id) const {
  return dynamic_cast<COMBOBOX_WITH_COLUMNS *>(FindControl(this, id));
}

// An out-of-range row gives null, so callers can pass on -1 for a step without a label. The array
// given must have CAL_GRID_ROWS entries.
QLabel *CALIBRATE_DIALOG::LabelAt(const int *ids, int row) const {
  if (row < 0 || row >= CAL_GRID_ROWS) return nullptr;
  return qobject_cast<QLabel *>(FindControl(this, ids[row]));
}

READING_CELL *CALIBRATE_DIALOG::CellAt(int cell) const {
  return cell >= 0 && cell < CAL_CELL_COUNT ? Cells[size_t(cell)] : nullptr;
}

// A cell outside the plan gives -1, which keeps it apart from a used cell still at the 0 set by
// the constructor. The test also stands before the array access, so Plan decides which indexes are
// reached.
double CALIBRATE_DIALOG::ReadingAt(int cell) const {
  if (!Plan.IsCellUsed(cell)) return -1;
  return Readings[size_t(cell)];
}

QString CALIBRATE_DIALOG::SettingText(int step) const {
  const QLabel *label = LabelAt(SettingLabelIds, Plan.LabelRow(step));
  return label ? label->text() : QString();
}

// Gives exactly CAL_MAX_STEPS entries, with empty text where a step has no label, so an entry's
// index is its step.
QStringList CALIBRATE_DIALOG::GetSettingTexts() const {
  QStringList texts;
  for (int i = 0; i < CAL_MAX_STEPS; ++i) {
    // When a step fills one row, step i has row i. Otherwise a step takes two rows and its label
    // is on the first: step 3 reads row 6, and steps from CAL_MAX_STEPS / 2 on get -1 and so an
    // empty text.
    const int row = Plan.Width() == CAL_ROW_CELLS ? i : (i < CAL_MAX_STEPS / 2 ? 2 * i : -1);
    const QLabel *label = LabelAt(SettingLabelIds, row);
    // Hidden labels are left out only in the one-row arrangement. isVisibleTo asks whether the
    // label would show along with the dialog, so the answer holds even while the dialog itself is
    // not on screen.
    texts << (label && (Plan.Width() != CAL_ROW_CELLS || label->isVisibleTo(this)) ? label->text()
                                                                                   : QString());
  }
  return texts;
}

// Does nothing for a step that has no label.
void CALIBRATE_DIALOG::SetSettingText(int step, const QString &text) {
  if (QLabel *label = LabelAt(SettingLabelIds, Plan.LabelRow(step))) label->setText(text);
}

QString CALIBRATE_DIALOG::ToolComboText() const {
  const COMBOBOX *c = Combo(IDC_TOOL);
  return c ? c->currentText() : QString();
}

QString CALIBRATE_DIALOG::InspectorComboText() const {
  const COMBOBOX *c = Combo(IDC_INSPECTOR);
  return c ? c->currentText() : QString();
}

// An installed runner takes the place of exec() and its return value is passed on as the dialog's
// result.
int CALIBRATE_DIALOG::RunDialog(QDialog *dialog) {
  if (Hooks().Runner) return Hooks().Runner(dialog);
  return dialog->exec();
}

// ---- ending ----

int CALIBRATE_DIALOG::DoModal() {
  // Initialising comes first because loading can already end the dialog; exec() would then show
  // one that is finished, so Rejected is returned instead.
  EnsureInitialised();
  if (EndedOnLoad) return QDialog::Rejected;
  return exec();
}

// Without a hook the run counts as not saved.
int CALIBRATE_DIALOG::OnRunComplete() {
  if (Hooks().Completion) return Hooks().Completion(*this);
  return COMPLETE_NOT_SAVED;
}

void CALIBRATE_DIALOG::OfferExtraResults() {
  if (Hooks().ExtraResults) Hooks().ExtraResults(*this);
}

// Saved is set by the completion after a successful save, so a dialog closed without one leaves
// the tree alone.
void CALIBRATE_DIALOG::RefreshTreeIfSaved() {
  if (Saved && Hooks().TreeRefresh) Hooks().TreeRefresh();
}

// Polling stops before the port closes, so no tick finds it closed. The result is Rejected even
// after a save; the refresh goes by Saved instead, and runs once the dialog has ended.
void CALIBRATE_DIALOG::OnCancel() {
  ReadTimer.stop();
  Serial.Close();
  done(QDialog::Rejected);
  RefreshTreeIfSaved();
}

// QDialog sends both Esc and the close box here. OnCancel ends through done(), not reject(), so
// the call does not come round again.
void CALIBRATE_DIALOG::reject() {
  // The window's close box during a run ends the run, as Esc does; the next one closes.
  if (IsRunning())
    CancelRun();
  else
    OnCancel();
}

// Sees the keys before the focused control does, so Esc and Delete act on the run wherever the
// focus is.
bool CALIBRATE_DIALOG::eventFilter(QObject *watched, QEvent *e) {
  if (e->type() == QEvent::KeyPress) {
    auto *w = qobject_cast<QWidget *>(watched);
    auto *k = static_cast<QKeyEvent *>(e);
    // With Ctrl or Shift held the key goes on as usual, so Shift+Delete still cuts text in a
    // field.
    const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    // Widgets of other windows, such as a dialog opened on top of this one, keep their keys.
    if (w && (w == this || w->window() == this) && isActiveWindow() && plain) {
      QWidget *cancel = FindControl(this, IDC_CANCEL_RUN);
      QWidget *remove = FindControl(this, IDC_DELETE_LAST);
      // The button's enabled state decides. While Cancel is disabled Esc falls through to the
      // usual handling, and while Delete Last is disabled Delete edits text in the fields.
      if (k->key() == Qt::Key_Escape && cancel && cancel->isEnabled()) {
        CancelRun();
        return true;
      }
      if (k->key() == Qt::Key_Delete && remove && remove->isEnabled()) {
        DeleteLastReading();
        return true;
      }
    }
  }
  return DIALOG_WITH_CLEAR::eventFilter(watched, e);
}

// ---- the openers ----

bool RunStoredTestsCalibration(QWidget *parent, const CALIBRATE_STORED_TESTS &set,
                               int32_t &certificateNumber) {
  // The members must be filled between construction and DoModal, which initialises the dialog.
  CALIBRATE_DIALOG dialog(parent, true);
  dialog.RatedTorque = set.RatedTorque;
  dialog.Readings = set.Readings;
  dialog.ReadingSettings = set.Settings;
  dialog.ToolSerial = set.ToolSerial;
  dialog.Units = set.Units;
  dialog.TesterSerial = set.TesterSerial;
  dialog.TesterModel = set.TesterModel;
  dialog.TransducerSerial = set.TransducerSerial;
  dialog.TransducerModel = set.TransducerModel;
  dialog.TestTime = set.TestTime;
  dialog.Direction = set.Direction;
  dialog.UpperPercent = set.UpperPercent;
  dialog.LowerPercent = set.LowerPercent;
  // Handed on to the search for extra results as the calibration to exclude.
  dialog.ExcludeCalibrationId = set.CalibrationId;
  dialog.Target = set.Target;
  dialog.StoredTestIds = set.TestIds;
  // On any other result certificateNumber is left as the caller had it.
  if (dialog.DoModal() != QDialog::Accepted) return false;
  certificateNumber = dialog.SavedCertificateNumber;
  return true;
}

// Starts with the tool only and returns nothing: the completion tells the user the certificate
// number, and the tree refresh hook brings the view up to date.
void RunLiveCalibration(QWidget *parent, const QString &toolSerial) {
  CALIBRATE_DIALOG dialog(parent, false);
  dialog.ToolSerial = toolSerial;
  dialog.DoModal();
}
