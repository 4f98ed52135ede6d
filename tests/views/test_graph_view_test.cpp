// The curve window over stored tests: Graph_Data blobs packed by python3 into the SQLite file,
// exports equal to python3's lines in every chart kind (also under a comma locale), blobs that
// disagree with their count, lists of ordinary tests, the menu states and a failed export.
#include "views/test_graph_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QWidget>

#include "database/connection_pool.h"
#include "foundation/locale_numbers.h"
#include "support/app_db_fixture.h"
#include "views_test_support.h"

namespace {

using namespace DB_TEST;

// Packs each test's points into a blob, inserts the row and prints the lines the export should
// have. A point takes 24 bytes: torque and angle as doubles, a 32-bit time and 4 bytes of padding.
// The stored count is clamped to the whole points in the blob and to zero. Torques that are all
// negative turn positive, and the time chart has an angle column only if the angle varies. Speed
// is degrees / 360 * 60 over the time step, or 0 for a zero step: 3.5 degrees in 500 units gives
// about 12.15. The raw string leaves the escapes to Python.
const char *const PackScript = R"PY(
import sys, json, sqlite3, struct
job = json.load(sys.stdin)
def expected(pts, kind, d):
    pts = [list(p) for p in pts]
    if pts and all(p[0] < 0 for p in pts):
        for p in pts: p[0] = abs(p[0])
    varies = any(p[1] != pts[0][1] for p in pts)
    out = []
    for i, (m, a, t) in enumerate(pts):
        if kind == 0:
            x = (t - pts[0][2]) / d
            out.append('%f,%f,%f\r\n' % (x, m, a) if varies else '%f,%f\r\n' % (x, m))
        elif kind == 1:
            out.append('%f,%f\r\n' % (a, m))
        else:
            s = 0.0
            if i > 0:
                dt = (t - pts[i - 1][2]) / d
                s = 0.0 if dt == 0 else ((a - pts[i - 1][1]) / 360.0 * 60.0) / dt
            out.append('%f,%f\r\n' % (s, m))
    return ''.join(out)
con = sqlite3.connect(job['db'])
result = []
for t in job['tests']:
    blob = b''.join(struct.pack('<ddi4x', *p) for p in t['points']) + bytes(t.get('extra', 0))
    if t.get('nullBlob'): blob = None
    cur = con.execute("insert into tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
        "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
        "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,Number_Of_Graph_Points,Graph_Data) "
        "values (?,?,?,?,'TR1','GRAPH','N',0,0,'Y',0,0,0,0,0,?,?)",
        (t['time'], t['serial'], t.get('comment'), t['units'], t['count'], blob))
    n = max(0, min(t['count'], len(blob or b'') // 24))
    read = [struct.unpack_from('<ddi', blob, 24 * i) for i in range(n)]
    result.append({'id': cur.lastrowid, 'points': n, 'kinds': [expected(read, k, 10416.66) for k in range(3)]})
con.commit()
print(json.dumps(result))
)PY";

// Inserts ordinary tests without a blob, each given as time, torque, angle. The ids are printed in
// the order of the input, while the expected lines are sorted by time and count seconds from the
// earliest row. The angle column is always written, so the input needs angles that vary.
const char *const ListScript = R"PY(
import sys, json, sqlite3, datetime
job = json.load(sys.stdin)
con = sqlite3.connect(job['db'])
ids = []
for t in job['tests']:
    cur = con.execute("insert into tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
        "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,"
        "Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target) "
        "values (?,'LIST-1','W9','N\u00b7m','TR1','TRACK','N',?,?,'Y',0,0,0,0,0)", (t[0], t[2], t[1]))
    ids.append(cur.lastrowid)
con.commit()
rows = sorted(job['tests'], key=lambda t: t[0])
parse = lambda s: datetime.datetime.strptime(s, '%Y-%m-%d %H:%M:%S')
t0 = parse(rows[0][0])
time = ''.join('%f,%f,%f\r\n' % ((parse(r[0]) - t0).total_seconds(), abs(r[1]) if all(x[1] < 0 for x in rows) else r[1], r[2]) for r in rows)
print(json.dumps({'ids': ids, 'time': time}))
)PY";

// Only packs the blob and never touches a database, so it serves both backends; hex carries the
// bytes through JSON. Its lines always have the angle column, so the points must vary in angle.
const char *const BlobScript = R"PY(
import sys, json, struct
pts = json.load(sys.stdin)
blob = b''.join(struct.pack('<ddi4x', *p) for p in pts)
t0 = pts[0][2]
print(json.dumps({'blob': blob.hex(), 'time': ''.join('%f,%f,%f\r\n' % ((t - t0) / 10416.66, m, a) for m, a, t in pts)}))
)PY";

class TestGraphTest : public AppDbTest {
 protected:
  // A curve document opened on the key; null when it refused.
  std::unique_ptr<TEST_GRAPH_DOC> Open(const TEST_GRAPH_KEY &key) {
    // The unique_ptr owns the document, so automatic deletion is switched off to keep it from
    // being freed twice.
    auto doc = std::make_unique<TEST_GRAPH_DOC>();
    doc->SetAutoDelete(false);
    const TEST_GRAPH_DOC::KEY record(key);
    if (!doc->OpenDocument(&record)) return nullptr;
    return doc;
  }
  QByteArray Export(TEST_GRAPH_DOC &doc, int kind) {
    const QString path =
        QDir(TEST_ENV::MakeTempDir(QStringLiteral("export"))).filePath(QStringLiteral("curve.csv"));
    // The redirection has to be alive while Export runs, as that is when the target path is
    // wanted.
    VIEWS_TEST::EXPORT_TO to(path);
    doc.Export(kind, nullptr);
    QFile file(path);
    // A curve without points must still produce a file, if an empty one, or this check fails. The
    // file is opened without text translation, so the \r\n line ends are compared byte for byte.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
};

// The count is stored as given and need not agree with the points; extra appends that many zero
// bytes to the blob, and nullBlob stores null whatever the points are.
QJsonObject Curve(const char *serial, QJsonArray points, int count, int extra = 0, bool nullBlob = false) {
  return {{"time", "2026-03-02 09:15:00"},
          {"serial", serial},
          {"units", "N\u00B7m"},
          {"comment", "C1"},
          {"points", points},
          {"count", count},
          {"extra", extra},
          {"nullBlob", nullBlob}};
}

QJsonArray Points(std::initializer_list<std::array<double, 3>> list) {
  QJsonArray out;
  // The third value is cast to an integer because Python's struct refuses a float for the 'i'
  // field.
  for (const auto &p : list) out.append(QJsonArray{p[0], p[1], int(p[2])});
  return out;
}

TEST_P(TestGraphTest, ExportsEqualPythonsLinesForEveryBlobShape) {
  if (IsPostgres()) GTEST_SKIP() << "the blobs are packed into the SQLite file";
  // The third and fourth points share the time 1100, which makes a zero time step; the speed chart
  // must give 0 there and not divide by it.
  const QJsonArray varying = Points(
      {{1.5, 0, 100}, {2.25, 3.5, 600}, {4.125, 9, 1100}, {5, 12, 1100}, {6.75, 20.25, 1600}, {3, 21, 2100}});
  // All torques are negative, so they are exported as 1, 2.5 and 0.125. The angle stays at 7, so
  // the time chart's lines have two columns.
  const QJsonArray negative = Points({{-1, 7, 0}, {-2.5, 7, 50}, {-0.125, 7, 99}});
  const QJsonArray five = Points({{1, 1, 10}, {2, 2, 20}, {3, 3, 30}, {4, 4, 40}, {5, 5, 50}});
  // SHORT claims 10 points, but its blob has 5 * 24 + 5 = 125 bytes, which is 5 whole points with
  // the rest ignored. LONG holds 5 and claims 2, so 2 are read. ZERO, MINUS and NONE all end with
  // no points: by a count of 0, by one below 0 and by a null blob.
  const QJsonArray cases{Curve("VARY", varying, 6),
                         Curve("NEG", negative, 3),
                         Curve("SHORT", five, 10, 5),
                         Curve("LONG", five, 2),
                         Curve("ZERO", five, 0),
                         Curve("MINUS", five, -5),
                         Curve("NONE", QJsonArray(), 3, 0, true)};
  const QJsonArray expected =
      VIEWS_TEST::Python(PackScript, QJsonDocument(QJsonObject{{"db", File}, {"tests", cases}})).array();
  // Without this, an empty answer from Python would let the loop below pass with nothing checked.
  ASSERT_EQ(expected.size(), cases.size());
  // Exports must keep the point as decimal sign and group no digits, even when both the C locale
  // and the user's separators say otherwise.
  ASSERT_TRUE(TEST_ENV::SetCommaDecimalLocale());
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');
  for (const QJsonValue &value : expected) {
    const QJsonObject e = value.toObject();
    auto doc = Open({e["id"].toInt(), {}});
    ASSERT_TRUE(doc) << e["id"].toInt();
    EXPECT_EQ(int(doc->GetData().Points.size()), e["points"].toInt());
    for (int kind = 0; kind < 3; ++kind) {
      const QByteArray lines = Export(*doc, kind);
      EXPECT_EQ(lines, e["kinds"].toArray()[kind].toString().toLatin1())
          << "test " << e["id"].toInt() << " kind " << kind;
      EXPECT_FALSE(lines.contains("inf") || lines.contains("nan"));
    }
  }
  // The C locale belongs to the whole process, so it is put back for the tests that run next.
  TEST_ENV::RestoreCLocale();
}

TEST_P(TestGraphTest, AListOfTestsChartsSecondsSinceTheEarliest) {
  if (IsPostgres()) GTEST_SKIP() << "the rows are written by python3's sqlite3";
  // The earliest test comes second on purpose. Sorted by time, the rows start at 0, 30 and 300
  // seconds with torques 10.25, 12.5 and 11.
  const QJsonArray tests{QJsonArray{"2026-03-02 10:00:30", 12.5, 30},
                         QJsonArray{"2026-03-02 10:00:00", 10.25, 0},
                         QJsonArray{"2026-03-02 10:05:00", 11, 90}};
  const QJsonObject e =
      VIEWS_TEST::Python(ListScript, QJsonDocument(QJsonObject{{"db", File}, {"tests", tests}})).object();
  TEST_GRAPH_KEY key;
  // The ids go in as inserted, not by time, so the document has to do the ordering itself.
  for (const QJsonValue &id : e["ids"].toArray()) key.TestIds.Add(id.toInt());
  auto doc = Open(key);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->GetData().IsGraphTest);
  EXPECT_EQ(Export(*doc, TORQUE_ANGLE_V_TIME), e["time"].toString().toLatin1());
  EXPECT_EQ(doc->GetData().WorkpieceComment, "W9");
}

TEST_P(TestGraphTest, ABlobStoredThroughTheDatabaseReadsBackOnEitherBackend) {
  // Times count from the first point's 7, so the three lines start with 0.000000, 0.100032 and
  // 0.199968.
  const QJsonArray points = Points({{0.5, 1, 7}, {1.75, 2.5, 1049}, {3.125, 6, 2090}});
  const QJsonObject e = VIEWS_TEST::Python(BlobScript, QJsonDocument(points)).object();
  const QByteArray blob = QByteArray::fromHex(e["blob"].toString().toLatin1());
  // Three points of 24 bytes each; a different size would mean that the script failed or the
  // layout changed.
  ASSERT_EQ(blob.size(), 72);
  POOLED_CONNECTION db;
  // The blob is bound as a parameter, so the statement needs no backend's own notation for binary
  // text.
  ASSERT_TRUE(db->ExecuteWithParameters(
      QStringLiteral(
          "insert into tests (Test_Time,Tool_Serial_Number,Test_Units,Transducer_Serial_Number,Mode,"
          "Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
          "Upper_Percentage_Tolerance,Target,Number_Of_Graph_Points,Graph_Data) values "
          "('2026-03-02 10:00:00','B-1','N.m','TR1','GRAPH','N',0,0,'Y',0,0,0,0,0,3,?)"),
      QStringLiteral("T-1"), {SQL_PARAMETER(blob)}, true));
  // The row was just inserted, so the highest id is taken to be its own.
  int32_t id = 0;
  ASSERT_TRUE(db->QueryLong(QStringLiteral("select max(id) from tests"), id, QStringLiteral("T-2")));
  auto doc = Open({id, {}});
  ASSERT_TRUE(doc);
  EXPECT_EQ(Export(*doc, TORQUE_ANGLE_V_TIME), e["time"].toString().toLatin1());
}

// Three ways to find nothing: no test id and an empty list, an id without a row, and a list whose
// only id has no row. Each must make OpenDocument refuse, which Open turns into null.
TEST_P(TestGraphTest, KeysWithoutTestsOrRowsOpenNothing) {
  EXPECT_FALSE(Open({0, {}}));
  EXPECT_FALSE(Open({4711, {}}));
  TEST_GRAPH_KEY missing;
  missing.TestIds.Add(4711);
  EXPECT_FALSE(Open(missing));
}

TEST_P(TestGraphTest, AConstantAngleLeavesOnlyTheTimeChartAndAFailedExportSaysSo) {
  ASSERT_TRUE(GetAppDatabase().Execute(
      QStringLiteral(
          "insert into tests (Test_Time,Tool_Serial_Number,Test_Units,Transducer_Serial_Number,Mode,"
          "Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
          "Upper_Percentage_Tolerance,Target) values ('2026-03-02 10:00:00','S','N\u00B7m','TR1','TRACK',"
          "'N',5,10,'Y',0,0,0,0,0)"),
      QStringLiteral("T-1")));
  TEST_GRAPH_KEY key;
  // Counts on the table being empty before the insert, so that the first row gets id 1.
  key.TestIds.Add(1);
  auto doc = Open(key);
  ASSERT_TRUE(doc);
  // The frame owns the view, which works on the document through a plain pointer. Being declared
  // after doc, the frame is destroyed first and takes the view with it while the document still
  // exists.
  QWidget frame;
  auto *view = new TEST_GRAPH_VIEW(doc.get(), &frame);
  view->resize(500, 400);
  view->OnInitialUpdate();
  // A single test has a single angle, so there is nothing to plot against angle or speed; time and
  // export stay available.
  for (const auto &[id, enabled] :
       {std::pair{ID_VIEW_TORQUE_ANGLE_V_TIME, true}, std::pair{ID_VIEW_TORQUE_V_ANGLE, false},
        std::pair{ID_VIEW_TORQUE_V_SPEED, false}, std::pair{ID_EXPORT_DATA, true}}) {
    COMMAND_UI ui(id);
    ASSERT_TRUE(view->OnUpdateCommand(ui));
    EXPECT_EQ(ui.Enabled, enabled) << id;
  }
  // Sent directly, past the disabled menu entry: the handler itself must refuse, leaving the chart
  // kind as it was.
  view->OnCommand(ID_VIEW_TORQUE_V_SPEED);
  EXPECT_EQ(view->GetChartKind(), TORQUE_ANGLE_V_TIME);
  const QString folder = TEST_ENV::MakeTempDir(QStringLiteral("ro"));
  // The folder "missing" is never created, so opening the file fails whatever rights the test runs
  // with.
  const QString target = QDir(folder).filePath(QStringLiteral("missing/curve.csv"));
  VIEWS_TEST::MESSAGE_SPY spy;
  VIEWS_TEST::EXPORT_TO to(target);
  view->OnCommand(ID_EXPORT_DATA);
  EXPECT_EQ(spy.Texts, QStringList{"The file has NOT been saved."});
  // The failed export must not leave the missing folder or part of a file behind.
  EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

ZEP_BACKENDS(TestGraphTest);

}  // namespace
