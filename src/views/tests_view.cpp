// TESTS_DOC and TESTS_VIEW: the key and title, the run check, the fill, and opening a window.
#include "views/tests_view.h"

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/test_row_format.h"
#include "views/tests_list.h"

namespace {

constexpr int IDS_TESTS_TITLE = 271;        // "Tests for %s for Work Id %s"
constexpr int IDS_CALIBRATION_TITLE = 324;  // "Calibration Data for %s #%ld"
constexpr int IDS_NONE = 317;               // "<none>"

const TESTS_KEY &EmptyKey() {
  static const TESTS_KEY key;
  return key;
}

TESTS_VIEW_OPENER &Opener() {
  static TESTS_VIEW_OPENER opener;
  return opener;
}

// One test row as the fill reads it.
struct FILL_ROW {
  int32_t Id = 0;
  int16_t WorkTestId = 0;
  TEST_ROW_VALUES Values;
  // The one-letter columns (Is_ISO_Test, Is_Clockwise, test_mode) as read: a text read into a
  // buffer of the row's own costs no allocation, a character read one each.
  QString Letters[3];
};

// A one-letter column's value: its first character, none when it is empty or null.
QChar FirstLetter(const QString &text) { return text.isEmpty() ? QChar() : text.front(); }

void WriteSelect(QUERY_OSTRSTREAM &q, const TESTS_KEY &key) {
  // Torque and angle are read exactly: the commands work on the unrounded values.
  const SQL_DIALECT d = q.Dialect();
  q << SqlText(
      QStringLiteral("select t.Id,t.Test_Time,t.Target_Name,t.Test_Units,t.Transducer_Serial_Number,"
                     "t.Mode,t.Is_ISO_Test,") +
      DIALECT::ExactDouble(d, QStringLiteral("t.Angle")) + QLatin1Char(',') +
      DIALECT::ExactDouble(d, QStringLiteral("t.Torque")) +
      QStringLiteral(",t.Is_Clockwise,t.Speed,t.ISO_Test_PercentageF,t.Lower_Percentage_Tolerance,"
                     "t.Upper_Percentage_Tolerance,t.Target,t.ZRig_Serial_Number,t.Certificate_Number,"
                     "t.Transducer_Model_Number,t.test_mode,t.Work_Test_Id,t.Target_Angle_Target,"
                     "t.Target_Angle_Upper,t.Target_Angle_Lower,t.Pulse_Count,t.Torque_Rate,"
                     "t.workpiece_comment,"));
  if (key.NoTemplate)
    q << "'Other' from tests t join tools l on t.tool_serial_number=l.serial_number";
  else
    q << "tt.tool_type from tests t join tools l on t.tool_serial_number=l.serial_number"
         " join tool_templates tt on l.tool_template_id=tt.id";
  q << " where l.id=" << key.ToolId << " and t.is_deleted is null ";
  if (key.CalibrationId > 0)
    q << "and t.Is_ISO_Test='Y' and t.Calibration_Id=" << key.CalibrationId << " ";
  else
    q << "and t.Workpiece_Comment" << EqualOrIs << key.WorkId << " and t.Is_ISO_Test='N' ";
  q << "and t.Mode<>'GRAPH' order by t.id";
}

// The texts of a row, as read and as kept.
constexpr QString TEST_ROW_VALUES::*ROW_TEXTS[] = {
    &TEST_ROW_VALUES::TargetName,       &TEST_ROW_VALUES::Units,           &TEST_ROW_VALUES::WorkId,
    &TEST_ROW_VALUES::TransducerSerial, &TEST_ROW_VALUES::TransducerModel, &TEST_ROW_VALUES::ModeText,
    &TEST_ROW_VALUES::ZRigSerial,       &TEST_ROW_VALUES::ToolType};

// Reads the next row into r. Every field starts over as a new row's; the texts keep their
// buffers, which serve row after row as long as nothing else shares them.
void ReadFillRow(RECORDSET &rs, FILL_ROW &r) {
  TEST_ROW_VALUES fresh;
  for (QString TEST_ROW_VALUES::*text : ROW_TEXTS) {
    (r.Values.*text).resize(0);
    (r.Values.*text).swap(fresh.*text);
  }
  TEST_ROW_VALUES &v = r.Values;
  v = std::move(fresh);
  r.Id = 0;
  r.WorkTestId = 0;
  for (QString &letter : r.Letters) letter.resize(0);
  rs.ReadRow(27, &r.Id, &v.TestTime, &v.TargetName, &v.Units, &v.TransducerSerial, &v.ModeText, &r.Letters[0],
             &v.Angle, &v.Torque, &r.Letters[1], &v.Speed, &v.SetPointPercentage, &v.LowerTolerance,
             &v.UpperTolerance, &v.Target, &v.ZRigSerial, &v.CertificateNumber, &v.TransducerModel,
             &r.Letters[2], &r.WorkTestId, &v.AngleTarget, &v.AngleUpper, &v.AngleLower, &v.PulseCount,
             &v.TorqueRate, &v.WorkId, &v.ToolType);
  v.IsIsoTest = FirstLetter(r.Letters[0]);
  v.IsClockwise = FirstLetter(r.Letters[1]);
  v.Mode = FirstLetter(r.Letters[2]);
}

// The values of a row read into the fill's buffers, with each text shared with the same text of
// the row before where they are equal (the rows of one list mostly repeat their units, serial
// numbers, work id and mode): one string per distinct run of a text, not one per row.
class SHARED_ROW_TEXTS {
 public:
  TEST_ROW_VALUES &Share(const TEST_ROW_VALUES &read) {
    m_Row = read;
    for (size_t i = 0; i < std::size(ROW_TEXTS); ++i) {
      const QString &text = read.*ROW_TEXTS[i];
      if (m_Last[i] != text || m_Last[i].isNull() != text.isNull())
        m_Last[i] = text.isNull() ? QString() : QString(text.constData(), text.size());
      m_Row.*ROW_TEXTS[i] = m_Last[i];
    }
    return m_Row;
  }

 private:
  TEST_ROW_VALUES m_Row;
  QString m_Last[std::size(ROW_TEXTS)];
};

}  // namespace

bool StartsNewRun(int previous, int current) {
  return (previous == 0 && current > 0) || (previous > 0 && current <= previous);
}

// ---- TESTS_DOC ----

const TESTS_KEY &TESTS_DOC::Key() const {
  const TESTS_KEY *key = GetKeyValue<TESTS_KEY>();
  return key ? *key : EmptyKey();
}

bool TESTS_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  // A tests document cannot be made without its key.
  if (!key || !GetKeyValue<TESTS_KEY>()) return false;
  SetTitleFromKey();
  return true;
}

void TESTS_DOC::SetTitleFromKey() {
  const TESTS_KEY &key = Key();
  SerialNumber.clear();
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select serial_number from tools where id=" << key.ToolId;
    db->QueryText(q, SerialNumber, QStringLiteral("TESTS-1"));
  }
  if (key.CalibrationId > 0) {
    SetTitle(WFormat(LoadString(IDS_CALIBRATION_TITLE), SerialNumber, key.CalibrationId));
    return;
  }
  const QString workId = key.WorkId.isEmpty() ? LoadString(IDS_NONE) : key.WorkId;
  SetTitle(WFormat(LoadString(IDS_TESTS_TITLE), SerialNumber, workId));
}

// ---- TESTS_VIEW ----

TESTS_VIEW::TESTS_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : GENERAL_VIEW(document, parent), m_List(new TESTS_LIST(this)) {}

TESTS_VIEW::~TESTS_VIEW() = default;

TESTS_DOC *TESTS_VIEW::GetTestsDocument() const { return qobject_cast<TESTS_DOC *>(GetDocument()); }

const TESTS_KEY &TESTS_VIEW::GetKey() const {
  const TESTS_DOC *doc = GetTestsDocument();
  return doc ? doc->Key() : EmptyKey();
}

GENERAL_LIST *TESTS_VIEW::GetList() const { return m_List; }

QString TESTS_VIEW::GetViewName() const {
  return QString::fromLatin1(GetKey().CalibrationId >= 1 ? CALIBRATION_VIEW_NAME : VIEW_NAME);
}

int TESTS_VIEW::GetListStyle() const { return SeveralSequences ? GENERAL_LIST::STYLE_NO_SORT_HEADER : 0; }

void TESTS_VIEW::OnInitialUpdate() {
  HOURGLASS wait;
  m_List->SetView(this);
  CheckSequences();
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(LoadString(EDITION::IsWev() ? IDS_WEV_TEST_COLUMN_TITLES : IDS_TEST_COLUMN_TITLES));
}

void TESTS_VIEW::CheckSequences() {
  SeveralSequences = false;
  const TESTS_KEY &key = GetKey();
  if (key.CalibrationId == 0) {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "select t.Work_Test_Id from tests t join tools l on t.tool_serial_number=l.serial_number where l.id="
      << key.ToolId << " and t.Workpiece_Comment" << EqualOrIs << key.WorkId
      << " and t.Is_ISO_Test='N' and t.Mode<>'GRAPH' order by t.id";
    RECORDSET rs(*db, false);
    if (rs.OpenForwardOnly(q, QStringLiteral("TESTS-2"))) {
      int previous = -1;
      for (; !rs.IsEOF() && !SeveralSequences; rs.MoveNext()) {
        int16_t id = 0;
        rs.GetFieldShort(0, id);
        SeveralSequences = previous >= 0 && StartsNewRun(previous, id);
        previous = id;
      }
    }
  }
  // The list exists once the view does: its header follows the flag, and a grouped list shows no
  // sort mark.
  m_List->SetListStyle(GetListStyle());
  if (SeveralSequences) m_List->SetHeaderImage(m_List->GetSortColumn(), -1);
}

void TESTS_VIEW::Fill() {
  HOURGLASS wait;
  CheckSequences();
  HasAngle = HasSpeed = HasPower = HasTurns = HasAngleTarget = false;
  const TESTS_KEY key = GetKey();
  const bool wev = EDITION::IsWev();
  bool negativeSetPoint = false;
  {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    WriteSelect(q, key);
    RECORDSET rs(*db, false);
    if (rs.OpenForwardOnly(q, QStringLiteral("TESTS-3"))) {
      TEST_ROW_FLAGS flags;
      TEST_ROW_TEXTS texts;
      SHARED_ROW_TEXTS shared;
      FILL_ROW row;
      int previous = -1;
      m_List->BeginAddingRows();
      for (; !rs.IsEOF(); rs.MoveNext()) {
        ReadFillRow(rs, row);
        TEST_ROW_VALUES &values = shared.Share(row.Values);
        if (values.SetPointPercentage < 0) negativeSetPoint = true;
        QStringList cells = FormatTestRowCells(values, key.CalibrationId, flags, &texts);
        // The Wev list leaves a zero torque empty.
        if (wev && values.Torque == 0) cells[TEST_COL_TORQUE].clear();
        if (SeveralSequences) {
          if (previous >= 0 && StartsNewRun(previous, row.WorkTestId)) m_List->AddSeparatorRow();
          previous = row.WorkTestId;
        }
        m_List->AddTestRow(std::move(cells), row.Id, {values.Torque, values.Angle});
      }
      m_List->EndAddingRows();
      HasAngle = flags.HasAngle;
      HasSpeed = flags.HasSpeed;
      HasPower = flags.HasPower;
      HasTurns = flags.HasTurns;
      HasAngleTarget = flags.HasAngleTarget;
    }
  }
  // The renamed header stays so when later fills find no negative set point.
  SetPointsInPercent = !negativeSetPoint;
  if (negativeSetPoint) SetSetPointTitle();
}

void TESTS_VIEW::SetSetPointTitle() {
  const int title = m_List->FindColumn(QStringLiteral("Set Point %"));
  if (title >= 0) m_List->SetTitleText(title, QStringLiteral("Set Point"));
}

// ---- opening ----

void SetTestsViewOpener(TESTS_VIEW_OPENER opener) { Opener() = std::move(opener); }

bool OpenTestsView(const TESTS_KEY &key) {
  const TESTS_VIEW_OPENER &opener = Opener();
  if (opener.Documents) {
    for (UI_DOCUMENT *document : opener.Documents()) {
      auto *tests = qobject_cast<TESTS_DOC *>(document);
      if (!tests || !(tests->Key() == key)) continue;
      UI_VIEW *view = tests->GetFirstView();
      if (!view) continue;
      view->Refresh();
      if (QWidget *frame = view->GetParentFrame()) GENERAL_VIEW_SERVICES::Get().ActivateChildFrame(frame);
      return true;
    }
  }
  if (!opener.OpenNew) return false;
  const KEY_RECORD<TESTS_KEY> record(key);
  return opener.OpenNew(record) != nullptr;
}
