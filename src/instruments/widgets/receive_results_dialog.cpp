/*
 * Receives live results from one chosen serial tool, lists them and stores them in the Tests
 * table. OnOK starts the stream through the manager, whose answers come back as events that
 * OnReply sorts by letter; a result record becomes a RESULT and a list row. The row shows text,
 * while the numbers to be saved stay in Values under a key held as the row's item data, so the two
 * must be added and removed together. A disabled ToolList doubles as the mark that a stream is
 * running or waiting to restart. SaveResults stops the stream, inserts the rows and tells the main
 * window which work ids gained results.
 */
#include "instruments/widgets/receive_results_dialog.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimerEvent>
#include <cmath>

#include "database/bulk_reads.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/arrays.h"
#include "foundation/dates.h"
#include "foundation/log.h"
#include "foundation/string_table.h"
#include "foundation/torque_units.h"
#include "foundation/wformat.h"
#include "foundation/widgets/control_id.h"
#include "instruments/serialtool_download.h"
#include "instruments/serialtool_manager.h"
#include "instruments/serialtool_records.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/combo_box.h"
#include "ui/lists/test_row_format.h"

namespace {

constexpr int IDS_DEPARTMENTS = 132;
constexpr int IDS_WAITING_FOR_RESULTS = 187;
constexpr int IDS_NO_WORK_ID = 189;
constexpr int IDS_SELECT_TO_DELETE = 198;
constexpr int IDS_WORK_ID = 316;
constexpr int IDS_NONE = 317;
constexpr int IDS_INIT_FAILED = 410;
constexpr int IDS_WORK_ID_LABEL = 411;
constexpr int IDS_NOT_SAVED = 413;
constexpr int IDS_CONNECTION_LOST = 432;
constexpr int IDS_COLUMNS = 440;
// OnResult reads single bytes up to offset 35, so a shorter record must not reach it; OnReply
// drops those.
constexpr int LIVE_RESULT_SIZE = 36;
constexpr int DELETE_TIMER_MS = 500;
constexpr int RESTART_TIMER_MS = 1000;

// The cast matters where char is signed: a byte of 200 would otherwise read as -56. The offset is
// not checked here, so the caller must know the record's length.
uint8_t ByteAt(const QByteArray &b, int offset) { return uint8_t(b[offset]); }

// The Wev edition's 14 cells, whatever edition formatted the row.
QStringList WevCells(const QStringList &cells) {
  // A row that does not have the full column count is taken as already in the short form and
  // passes unchanged. In a full row the cells before the cut keep their index, which the list's
  // use of TEST_COL_WORK_ID and TEST_COL_DIRECTION relies on; the four limits then move up behind
  // them.
  if (cells.size() != TEST_COLUMN_COUNT) return cells;
  QStringList wev = cells.mid(0, WEV_TEST_COL_LOWER_LIMIT);
  wev << cells[TEST_COL_LOWER_LIMIT] << cells[TEST_COL_UPPER_LIMIT] << cells[TEST_COL_ANGLE_LOWER_LIMIT]
      << cells[TEST_COL_ANGLE_UPPER_LIMIT];
  return wev;
}

QPushButton *Button(QWidget *parent, const QString &text, int id) {
  auto *b = new QPushButton(text, parent);
  SetControlId(b, id);
  // Push buttons in a QDialog are auto-default, so the focused one would take over the Enter key.
  // Turning this off leaves Enter to the one button made default, Start.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

void RECEIVE_RESULTS_LIST::OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const {
  // The base styles the cell first; after that only the font families of the direction column
  // change, so the size, weight and colours set by the base survive.
  GENERAL_LIST::OnCustomDraw(row, column, style);
  if (column != TEST_COL_DIRECTION) return;
  const QFont symbol = APP_UI::SymbolFont();
  QFont font = style.Font;
  font.setFamilies(symbol.families().isEmpty() ? QStringList{symbol.family()} : symbol.families());
  style.Font = font;
}

RECEIVE_RESULTS_DIALOG::RECEIVE_RESULTS_DIALOG(QWidget *parent, SERIALTOOL_MANAGER &manager,
                                               RECEIVE_RESULTS_SERVICES services)
    : SIZEABLE_DIALOG_WITH_LIST_CONTROL(IDD, parent, new RECEIVE_RESULTS_LIST),
      Manager(manager),
      Services(services) {
  // The list made in the initialiser above is handed to the base; this fetches it back under its
  // own type. It must precede BuildControls, which uses ResultList.
  ResultList = dynamic_cast<RECEIVE_RESULTS_LIST *>(List());
  setWindowTitle(QStringLiteral("Receive Results"));
  BuildControls();
  resize(800, 440);
  EnableSaveRestore(GetDialogName(), QStringLiteral("Window Size"), false, false);
}

RECEIVE_RESULTS_DIALOG::~RECEIVE_RESULTS_DIALOG() = default;

void RECEIVE_RESULTS_DIALOG::BuildControls() {
  auto *top = new QVBoxLayout(this);
  auto *toolRow = new QHBoxLayout;
  toolRow->addWidget(new QLabel(QStringLiteral("Receive from :"), this));
  ToolList = new COMBOBOX_WITH_COLUMNS(this);
  SetControlId(ToolList, IDC_TOOL_LIST);
  ToolList->setMinimumWidth(220);
  toolRow->addWidget(ToolList, 1);
  StartButton = Button(this, QStringLiteral("&Start"), 1);
  StartButton->setDefault(true);
  toolRow->addWidget(StartButton);
  top->addLayout(toolRow);

  auto *listRow = new QHBoxLayout;
  listRow->addWidget(new QLabel(QStringLiteral("Results :"), this));
  listRow->addStretch(1);
  DeleteButton = Button(this, QStringLiteral("&Delete"), IDC_DELETE);
  listRow->addWidget(DeleteButton);
  top->addLayout(listRow);
  ResultList->setParent(this);
  SetControlId(ResultList, IDC_LIST);
  ResultList->setMinimumSize(360, 120);
  top->addWidget(ResultList, 1);
  WorkIdLabel = new QLabel(this);
  SetControlId(WorkIdLabel, IDC_WORK_ID_LABEL);
  WorkIdLabel->hide();
  top->addWidget(WorkIdLabel);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Work Id :"), this));
  WorkIdEdit = new QLineEdit(this);
  SetControlId(WorkIdEdit, IDC_WORK_ID);
  WorkIdEdit->setMaxLength(20);
  bottom->addWidget(WorkIdEdit);
  SetButton = Button(this, QStringLiteral("Se&t"), IDC_SET_WORK_ID);
  bottom->addWidget(SetButton);
  bottom->addStretch(1);
  auto *centre = new QVBoxLayout;
  Status = new QLabel(this);
  SetControlId(Status, IDC_STATUS);
  Status->setAlignment(Qt::AlignCenter);
  centre->addWidget(Status);
  DoneButton = Button(this, QStringLiteral("D&one"), 2);
  centre->addWidget(DoneButton, 0, Qt::AlignHCenter);
  bottom->addLayout(centre);
  bottom->addStretch(1);
  SaveButton = Button(this, QStringLiteral("Sa&ve Results"), IDC_SAVE_RESULTS);
  bottom->addWidget(SaveButton, 0, Qt::AlignBottom);
  top->addLayout(bottom);

  connect(StartButton, &QPushButton::clicked, this, &RECEIVE_RESULTS_DIALOG::OnOK);
  connect(SetButton, &QPushButton::clicked, this, &RECEIVE_RESULTS_DIALOG::OnSetWorkId);
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveResults(); });
  connect(DeleteButton, &QPushButton::clicked, this, &RECEIVE_RESULTS_DIALOG::OnDelete);
  connect(DoneButton, &QPushButton::clicked, this, &RECEIVE_RESULTS_DIALOG::OnCancel);
  connect(WorkIdEdit, &QLineEdit::returnPressed, this, &RECEIVE_RESULTS_DIALOG::OnSetWorkId);
}

bool RECEIVE_RESULTS_DIALOG::OnInitDialog() {
  const bool ok = SIZEABLE_DIALOG_WITH_LIST_CONTROL::OnInitDialog();
  STRING_ARRAY serials, models;
  Manager.GetTools(serials, models);
  // The close is queued so that it runs from the event loop after this method has returned.
  // Calling QDialog::done directly also bypasses this class's reject, which would go through
  // OnCancel.
  if (serials.IsEmpty()) {
    // Nothing to receive from: the dialog goes without a word.
    QMetaObject::invokeMethod(
        this, [this] { QDialog::done(QDialog::Rejected); }, Qt::QueuedConnection);
    return ok;
  }
  ToolList->SetColumns(2, 100, 'L', 100, 'L');
  ToolList->EnableAutoSizeColumns();
  const QString last = Services.LastToolSerial ? *Services.LastToolSerial : QString();
  // Index 0, the first tool, stays chosen when no tool was used before or the last one is no
  // longer listed.
  int chosen = 0;
  for (qsizetype i = 0; i < serials.GetSize(); ++i) {
    ToolList->addItem(WFormat("%s\t%s", serials[i], models.GetAt(i)));
    if (chosen == 0 && !last.isEmpty() && serials[i].compare(last, Qt::CaseInsensitive) == 0) chosen = int(i);
  }
  ToolList->setCurrentIndex(chosen);
  ResultList->InsertColumns(LoadString(IDS_COLUMNS));
  ResultList->DisableSortHighlight();
  ResultList->SetRedraw(true);
  SaveButton->setEnabled(false);
  DeleteButton->setEnabled(false);
  // The Delete button follows the selection by polling: timerEvent looks at the selected count
  // every 500 ms.
  DeleteTimer.start(DELETE_TIMER_MS, this);
  return ok;
}

// ---- "&Start" ----

void RECEIVE_RESULTS_DIALOG::OnOK() {
  // Rows of the previous run are settled first: Yes saves them and goes on only if none is left,
  // No discards them, Cancel changes nothing. This must come before SerialNumber is overwritten
  // below, because InsertTest and PostPaths file the rows under it.
  if (ResultList->GetItemCount() > 0) {
    const int answer = APP_MESSAGE_BOX::Show(LoadString(IDS_NOT_SAVED), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    if (answer == IDYES && !SaveResults()) return;
    EmptyList();
  }
  if (ToolList->count() == 0 || ToolList->currentIndex() < 0) return;
  // An entry is the serial number, a tab and the model, as OnInitDialog built it; the part before
  // the tab is the serial number.
  SerialNumber = ToolList->currentText().section(u'\t', 0, 0);
  if (Services.LastToolSerial) *Services.LastToolSerial = SerialNumber;
  // On a refused start the method leaves here with the controls still enabled, so the user can try
  // again or pick another tool.
  if (!Manager.StartStreaming(SerialNumber, this)) return;
  // The previous tool's work id must not carry over. It stays empty without a connection, and
  // results then arrive with no id until one is set.
  WorkId.clear();
  {
    POOLED_CONNECTION connection;
    if (connection.Get() != nullptr) {
      QUERY_OSTRSTREAM q(connection->Dialect());
      q << "select last_work_id from tools where serial_number=" << Quote << SerialNumber;
      QueryRow(*connection, q, QStringLiteral("TESTS-25"), &WorkId);
    }
  }
  if (!WorkId.isEmpty()) {
    WorkIdEdit->setText(WorkId);
    OnSetWorkId();
  }
  // From here until an answer enables it again, the disabled list tells OnCancel that there is a
  // stream to stop.
  ToolList->setEnabled(false);
  StartButton->setEnabled(false);
  SaveButton->setEnabled(false);
  EmptyList();
  ResultList->setFocus();
  SetStatus(LoadString(IDS_WAITING_FOR_RESULTS));
}

// ---- "Se&t" ----

void RECEIVE_RESULTS_DIALOG::OnSetWorkId() {
  // The id applies backwards and forwards: rows already listed are rewritten here, and later rows
  // take WorkId in AddResultRow. With three rows listed, entering A12 marks all three and the
  // fourth as well. A blank entry clears the id from the rows and hides the label.
  WorkId = WorkIdEdit->text().trimmed();
  for (int row = 0; row < ResultList->GetItemCount(); ++row)
    ResultList->SetItemText(row, TEST_COL_WORK_ID, WorkId);
  WorkIdLabel->setText(WFormat(LoadString(IDS_WORK_ID_LABEL), WorkId));
  WorkIdLabel->setVisible(!WorkId.isEmpty());
  WorkIdEdit->clear();
  ResultList->setFocus();
}

// ---- replies ----

bool RECEIVE_RESULTS_DIALOG::event(QEvent *e) {
  // The cast relies on this event number being used for SERIALTOOL_REPLY_EVENT alone. Other events
  // must go on to the base, or the dialog would stop painting and taking input.
  if (e->type() == QEvent::Type(WM_SERIALTOOL_REPLY)) {
    OnReply(*static_cast<SERIALTOOL_REPLY_EVENT *>(e));
    return true;
  }
  return SIZEABLE_DIALOG_WITH_LIST_CONTROL::event(e);
}

void RECEIVE_RESULTS_DIALOG::OnReply(SERIALTOOL_REPLY_EVENT &reply) {
  const bool hasData = reply.Reply.has_value() && !reply.Reply->Data.isEmpty();
  switch (reply.Letter) {
    case 'J':
      // Data in the answer means the stream has started. Without it the dialog reports the failure
      // and closes; the tool list is enabled first so that OnCancel does not stop a stream that
      // never began.
      if (hasData) break;
      APP_MESSAGE_BOX::Show(LoadString(IDS_INIT_FAILED), MB_ICONEXCLAMATION);
      ToolList->setEnabled(true);
      OnCancel();
      break;
    case 'R':
      if (hasData && reply.Reply->Data.size() >= LIVE_RESULT_SIZE) OnResult(reply.Reply->Data);
      break;
    case 'K':
      // A closed port is treated as a passing loss: the rows stay, the tool list stays disabled
      // and a restart is tried after 1000 ms. Any other 'K' answer ends the run and gives the
      // controls back.
      if (reply.Reply.has_value() && reply.Reply->IsPortClosed()) {
        SetStatus(LoadString(IDS_CONNECTION_LOST));
        RestartTimer.start(RESTART_TIMER_MS, this);
        break;
      }
      ToolList->setEnabled(true);
      StartButton->setEnabled(true);
      ToolList->setFocus();
      SetStatus(QString());
      break;
    default:
      break;
  }
}

void RECEIVE_RESULTS_DIALOG::OnResult(const QByteArray &record) {
  // Two leading 0xFF bytes carry no result but withdraw the last one, so this test must come
  // before the record is parsed.
  if (record.startsWith("\xFF\xFF")) {
    TakeBackLatest();
    return;
  }
  SERIAL_RECORD::TEST_FIELDS fields;
  if (!record.startsWith("BB") || !SERIAL_RECORD::ReadTest(record, fields)) return;
  if (Services.MainLog)
    Services.MainLog->Write(
        WFormat("Data for result time = %s", TimeToShortDateString(fields.Time, true, true)));
  RESULT r;
  r.Time = fields.Time;
  r.Units = SERIAL_RECORD::UnitName(fields.UnitIndex);
  // Torque and target arrive in Nm and are converted once, here, so the list and the database both
  // hold them in r.Units.
  r.Torque = ConvertNmToUnit(double(fields.Torque), r.Units);
  r.Target = ConvertNmToUnit(double(fields.Target), r.Units);
  r.Angle = fields.Angle;
  r.AngleTarget = fields.AngleTarget;
  // The record gives each upper tolerance before its lower one, the reverse of the order used in
  // the list and in the insert statement.
  r.Upper = ByteAt(record, 32);
  r.Lower = ByteAt(record, 33);
  r.AngleUpper = ByteAt(record, 34);
  r.AngleLower = ByteAt(record, 35);
  // Direction is the sign of the torque: -12.5 gives 'N', and zero counts as clockwise. InsertTest
  // applies the same rule when saving.
  AddResultRow(r, fields.Torque >= 0);
}

void RECEIVE_RESULTS_DIALOG::AddResultRow(const RESULT &r, bool clockwise) {
  TEST_ROW_VALUES v;
  v.Angle = r.Angle;
  v.AngleTarget = r.AngleTarget;
  v.Target = r.Target;
  v.AngleUpper = r.AngleUpper;
  v.AngleLower = r.AngleLower;
  v.Units = r.Units;
  v.Torque = r.Torque;
  v.LowerTolerance = r.Lower;
  v.UpperTolerance = r.Upper;
  v.TestTime = r.Time;
  v.WorkId = WorkId;
  v.IsClockwise = QLatin1Char(clockwise ? 'Y' : 'N');
  v.ToolType = QStringLiteral("Other");
  TEST_ROW_FLAGS flags;
  const int row = ResultList->AddRow(JoinTestRowCells(WevCells(FormatTestRowCells(v, 0, flags))));
  if (row < 0) return;
  // Row numbers shift when a row above is deleted, so the values are found by a running key
  // instead. If the middle one of three rows goes, the last becomes row 1 but keeps its key and
  // thus its own RESULT.
  const int64_t key = NextKey++;
  Values[key] = r;
  ResultList->SetItemData(row, key);
  // Only the newest result stays selected, so a Delete straight after it arrives removes that row
  // and not an earlier selection as well.
  ResultList->ClearSelection();
  ResultList->SelectItem(row, true);
  ResultList->SetFocusedRow(row);
  ResultList->AutoSizeColumns(true, false, false);
  ResultList->EnsureVisible(row);
  ResultList->setFocus();
  SaveButton->setEnabled(true);
}

// The tool took back its latest result: the row with the latest time goes (the last in list
// order among equals).
void RECEIVE_RESULTS_DIALOG::TakeBackLatest() {
  int latest = -1;
  TIME64 latestTime;
  for (int row = 0; row < ResultList->GetItemCount(); ++row) {
    const RESULT *r = ResultOfRow(row);
    // The test for latest < 0 comes first so that the first row is taken before latestTime holds
    // anything to compare with.
    if (r != nullptr && (latest < 0 || r->Time >= latestTime)) {
      latest = row;
      latestTime = r->Time;
    }
  }
  if (latest >= 0) RemoveRow(latest);
}

void RECEIVE_RESULTS_DIALOG::RemoveRow(int row) {
  // The key is read from the row, so the value has to be erased before the row is deleted.
  Values.erase(ResultList->GetItemData(row));
  ResultList->DeleteItem(row);
}

void RECEIVE_RESULTS_DIALOG::EmptyList() {
  ResultList->ResetList();
  Values.clear();
}

const RECEIVE_RESULTS_DIALOG::RESULT *RECEIVE_RESULTS_DIALOG::ResultOfRow(int row) const {
  // Returns null when the row's key has no entry. The pointer leads into Values and must not be
  // used after RemoveRow or EmptyList.
  const auto it = Values.find(ResultList->GetItemData(row));
  return it == Values.end() ? nullptr : &it->second;
}

// ---- timers ----

void RECEIVE_RESULTS_DIALOG::timerEvent(QTimerEvent *e) {
  if (e->timerId() == DeleteTimer.timerId()) {
    DeleteButton->setEnabled(ResultList->GetSelectedCount() > 0);
  } else if (e->timerId() == RestartTimer.timerId()) {
    // The timer repeats by itself; stopping it makes each start a single attempt, which
    // RestartStreaming renews if it fails.
    RestartTimer.stop();
    RestartStreaming();
  } else {
    SIZEABLE_DIALOG_WITH_LIST_CONTROL::timerEvent(e);
  }
}

void RECEIVE_RESULTS_DIALOG::RestartStreaming() {
  // Retries every second until the manager accepts or OnCancel stops the timer. Unlike OnOK it
  // leaves the rows and the work id alone, so the run continues where it broke off.
  if (!Manager.StartStreaming(SerialNumber, this)) {
    RestartTimer.start(RESTART_TIMER_MS, this);
    return;
  }
  SetStatus(LoadString(IDS_WAITING_FOR_RESULTS));
}

// ---- "&Delete" ----

void RECEIVE_RESULTS_DIALOG::OnDelete() {
  const std::vector<int> rows = ResultList->GetSelectedRows();
  if (rows.empty()) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_SELECT_TO_DELETE), MB_OK);
    return;
  }
  // Removing from the back keeps the remaining row numbers valid, given that they come in
  // ascending order. With rows 1 and 3 selected, removing 1 first would turn 3 into 2 and the
  // wrong row would go.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) RemoveRow(*it);
  ResultList->setFocus();
}

// ---- saving ----

bool RECEIVE_RESULTS_DIALOG::SaveResults() {
  // The first row without a work id raises the question, once for the whole list. Yes goes back to
  // the entry field and Cancel gives up, both returning false so that a caller does not go on to
  // empty the list; No saves the rows without an id.
  for (int row = 0; row < ResultList->GetItemCount(); ++row) {
    if (!ResultList->GetItemText(row, TEST_COL_WORK_ID).isEmpty()) continue;
    const int answer = APP_MESSAGE_BOX::Show(LoadString(IDS_NO_WORK_ID), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) {
      WorkIdEdit->setFocus();
      return false;
    }
    break;
  }
  const HOURGLASS wait;
  // The stream is stopped only after the question is answered, so backing out above leaves
  // reception running.
  Manager.StopStreaming(SerialNumber, this);
  UNIQUE_STRING_ARRAY2 workIds;
  std::vector<int> saved;
  for (int row = 0; row < ResultList->GetItemCount(); ++row) {
    const RESULT *r = ResultOfRow(row);
    const QString workId = ResultList->GetItemText(row, TEST_COL_WORK_ID);
    if (r == nullptr || !InsertTest(*r, workId)) continue;
    saved.push_back(row);
    // Rows without an id are announced under the text for none, so the path sent to the main
    // window still has a last part.
    workIds.AddNoCase(workId.isEmpty() ? LoadString(IDS_NONE) : workId);
  }
  // Only what was stored leaves the list; a row that failed stays to be saved again.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) RemoveRow(*it);
  PostPaths(workIds.List());
  // True means that nothing is left in the list, which is what OnOK and OnCancel need before they
  // discard it. After a partial failure the Save button stays enabled for another attempt.
  const bool completed = ResultList->GetItemCount() == 0;
  SaveButton->setEnabled(!completed);
  return completed;
}

bool RECEIVE_RESULTS_DIALOG::InsertTest(const RESULT &r, const QString &workId) {
  POOLED_CONNECTION connection;
  if (connection.Get() == nullptr) return false;
  QUERY_OSTRSTREAM q(connection->Dialect());
  // The values follow the column list position by position, 19 of each, so a new column needs its
  // value at the same place. The work id goes into Workpiece_Comment, and the torque keeps its
  // sign beside the direction flag. Fields that a live result does not supply get fixed fillers
  // such as 'NA' and 0.
  q << "insert into Tests "
       "(Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,Transducer_Serial_Number,"
       "Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
       "Upper_Percentage_Tolerance,Target,Target_Angle_Target,ZRig_Id,Target_Angle_Upper,Target_Angle_Lower) "
       "values("
    << r.Time << "," << Quote << SerialNumber << "," << Quote << workId << "," << Quote << r.Units
    << ",'NA','MODE','N'," << r.Angle << "," << r.Torque << ","
    << SqlText(r.Torque >= 0 ? QStringLiteral("'Y'") : QStringLiteral("'N'")) << ",0,0," << r.Lower << ","
    << r.Upper << "," << r.Target << "," << r.AngleTarget << ",0," << r.AngleUpper << "," << r.AngleLower
    << ")";
  return connection->Execute(q, QStringLiteral("TESTS-27"));
}

void RECEIVE_RESULTS_DIALOG::PostPaths(const QStringList &workIds) {
  // With nothing stored there is nothing to announce, and without a main window there is nobody to
  // tell.
  if (workIds.isEmpty() || Services.MainWindow == nullptr) return;
  QString model, department;
  {
    POOLED_CONNECTION connection;
    if (connection.Get() != nullptr) {
      QUERY_OSTRSTREAM q(connection->Dialect());
      // The join yields no row for a tool without a matching department; the notice is still sent,
      // with those parts of the path blank.
      q << "select t.Model_Number,d.Department from tools t join departments d on t.Department_Id=d.Id where "
           "t.serial_number="
        << Quote << SerialNumber;
      QueryRow(*connection, q, QStringLiteral("TESTS-33"), &model, &department);
    }
  }
  QString plural;
  if (!GetSystemParameter(QStringLiteral("DEPT_PLURAL"), plural) || plural.isEmpty())
    plural = LoadString(IDS_DEPARTMENTS);
  // One notice goes out per work id, its path parts separated by backslashes. With plural P,
  // department D, serial S, model M, caption W and id A12 the path is P\D\S (M)\W\A12.
  for (const QString &workId : workIds)
    Services.MainWindow->Notify({WM_RESULTS_SAVED, 0, 0,
                                 WFormat("%s\\%s\\%s (%s)\\%s\\%s", plural, department, SerialNumber, model,
                                         LoadString(IDS_WORK_ID), workId)});
}

// ---- "D&one" ----

void RECEIVE_RESULTS_DIALOG::OnCancel() {
  // Covers both a running stream and one waiting to restart, since the tool list is disabled in
  // both.
  if (!ToolList->isEnabled()) Manager.StopStreaming(SerialNumber, this);
  if (ResultList->GetItemCount() > 0) {
    const int answer = APP_MESSAGE_BOX::Show(LoadString(IDS_NOT_SAVED), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // If a row could not be stored the dialog stays open, so the result is not lost with the list.
    if (answer == IDYES && !SaveResults()) return;
  }
  EmptyList();
  RestartTimer.stop();
  DeleteTimer.stop();
  // The base version is named because this class's own reject calls OnCancel, and an unqualified
  // call would recurse without end.
  QDialog::reject();
}

// QDialog sends the Escape key and the window's close button here, so they get the same question
// about unsaved rows as the Done button.
void RECEIVE_RESULTS_DIALOG::reject() { OnCancel(); }

// ---- for tests and the status line ----

void RECEIVE_RESULTS_DIALOG::SetStatus(const QString &text) { Status->setText(text); }
QString RECEIVE_RESULTS_DIALOG::StatusText() const { return Status->text(); }
QString RECEIVE_RESULTS_DIALOG::WorkIdLabelText() const { return WorkIdLabel->text(); }
// Asks for the label's own hidden flag, because isVisible would also be false whenever the dialog
// itself is not on screen.
bool RECEIVE_RESULTS_DIALOG::IsWorkIdLabelShown() const { return !WorkIdLabel->isHidden(); }
