// The setting graph of a certificate: rows written by python3's sqlite3, means equal to its
// statistics.fmean of each block, set points that cannot be read left out, the top axis by unit.
#include "views/setting_graph_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QWidget>
#include <memory>

#include "support/app_db_fixture.h"
#include "views_test_support.h"

namespace {

using namespace DB_TEST;

// The readings come from a generator with the fixed seed 113, so each run writes the same rows.
// All 50 readings are stored, but a percentage averages only its own block: blocks start 5 apart
// for up to 5 readings per percentage, else 10 apart. With 3 per percentage the second mean takes
// readings 5 to 7, counted from zero. The loop stops at the first zero percentage but only skips a
// point whose setting is missing, whose block runs past reading 50, or whose count is outside 1 to
// 10.
const char *const RowScript = R"PY(
import sys, json, sqlite3, statistics, random
job = json.load(sys.stdin)
con = sqlite3.connect(job['db'])
rng = random.Random(113)
result = []
for c in job['certificates']:
    readings = [round(rng.uniform(5, 120), 4) for _ in range(50)]
    cols = ['Certificate_Number', 'Test_Time', 'Tool_Serial_Number', 'Tool_Model_Number', 'Tool_Type', 'Torque',
            'Test_Units', 'Inspector', 'Lower_Percentage_Tolerance', 'Upper_Percentage_Tolerance', 'Test_Percentage1',
            'Readings_Per_PC', 'Setting_Units2']
    vals = [c['number'], '2026-02-10 08:30:00', 'SG-1', 'M', 'Other', 100, c['units'], 'I', 4, 4, 0, c['perPc'], 'turns']
    for i in range(10):
        cols += ['Test_Percentage%dF' % (i + 1), 'Setting_Value_S%d' % (i + 1)]
        vals += [c['pct'][i] if i < len(c['pct']) else 0, c['settings'][i] if i < len(c['settings']) else None]
    cols += ['Reading_%d' % (i + 1) for i in range(50)]
    vals += readings
    con.execute('insert into Certificate_Tests2 (%s) values (%s)' % (','.join(cols), ','.join('?' * len(vals))), vals)
    lines, r = [], c['perPc']
    for i, p in enumerate(c['pct'][:10]):
        if p == 0: break
        start = (5 if r <= 5 else 10) * i
        text = c['settings'][i] if i < len(c['settings']) else None
        if r < 1 or r > 10 or start + r > 50 or not text: continue
        lines.append('%f,%f\r\n' % (statistics.fmean(readings[start:start + r]), float(text.replace(',', '.'))))
    result.append(''.join(lines))
con.commit()
print(json.dumps(result))
)PY";

class SettingGraphTest : public AppDbTest {
 protected:
  // Returns null when OpenDocument refuses the number, so a caller can test the pointer itself.
  // Auto-delete is switched off because the unique_ptr owns the document.
  std::unique_ptr<SETTING_GRAPH_DOC> Open(int32_t number) {
    auto doc = std::make_unique<SETTING_GRAPH_DOC>();
    doc->SetAutoDelete(false);
    const SETTING_GRAPH_DOC::KEY key(number);
    if (!doc->OpenDocument(&key)) return nullptr;
    return doc;
  }
};

// The keys are the ones RowScript reads from its job. The two lists may differ in length: the
// script pads missing percentages with 0 and missing settings with NULL.
QJsonObject Certificate(int number, int perPc, QJsonArray pct, QJsonArray settings,
                        const QString &units = "N\u00B7m") {
  return {{"number", number}, {"perPc", perPc}, {"pct", pct}, {"settings", settings}, {"units", units}};
}

TEST_P(SettingGraphTest, MeansOfEachBlockAndSetPointsThatCannotBeRead) {
  if (IsPostgres()) GTEST_SKIP() << "the rows are written by python3's sqlite3";
  // "30,5" is written with a decimal comma on purpose: the script turns it into 30.5, and the
  // export must give the same number.
  const QJsonArray three{20, 60, 100}, settings{"10", "30,5", "55.25"};
  QJsonArray seven, sevenSettings;
  // Percentages 10 to 70 with settings 7 to 49. At 10 readings each they would need 70 readings,
  // more than a row has.
  for (int i = 1; i <= 7; ++i) seven.append(i * 10), sevenSettings.append(QString::number(i * 7));
  const QJsonArray certificates{
      Certificate(1, 5, three, settings),
      Certificate(2, 10, three, settings),
      Certificate(3, 3, three, settings),
      Certificate(4, 0, three, settings),
      Certificate(5, 12, three, settings),
      Certificate(6, 10, seven, sevenSettings),
      Certificate(7, 5, QJsonArray{20, 40, 0, 80}, QJsonArray{"1", "", "3", "4"}),
  };
  const QJsonArray expected =
      VIEWS_TEST::Python(RowScript, QJsonDocument(QJsonObject{{"db", File}, {"certificates", certificates}}))
          .array();
  ASSERT_EQ(expected.size(), certificates.size());
  // One count per certificate. Numbers 4 and 5 have 0 and 12 readings per percentage, outside 1 to
  // 10, so they give no points. Number 6 has room for five blocks of 10 in 50 readings. Number 7
  // keeps its first point, loses the second to a blank setting and ends at the zero percentage, so
  // the setting "4" is not reached.
  const std::vector<size_t> points = {3, 3, 3, 0, 0, 5, 1};
  for (int number = 1; number <= 7; ++number) {
    auto doc = Open(number);
    ASSERT_TRUE(doc) << number;
    EXPECT_EQ(doc->GetData().MeanReadings.size(), points[size_t(number - 1)]) << number;
    const QString path = QDir(TEST_ENV::MakeTempDir("sg")).filePath("setting.txt");
    {
      // The inner block ends the EXPORT_TO before the file is opened for reading.
      VIEWS_TEST::EXPORT_TO to(path);
      doc->Export(nullptr);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A byte comparison: six decimals for both numbers, a comma between them and CRLF after each
    // line. A certificate without points must export an empty file.
    EXPECT_EQ(file.readAll(), expected[number - 1].toString().toLatin1()) << number;
  }
  EXPECT_EQ(Open(1)->GetData().ToolSerialNumber, "SG-1");
}

// Writes no rows through the script, so unlike the test above it needs no skip for PostgreSQL.
TEST_P(SettingGraphTest, MissingCertificatesOpenNothing) {
  EXPECT_FALSE(Open(0));
  EXPECT_FALSE(Open(-3));
  EXPECT_FALSE(Open(99));
}

ZEP_BACKENDS(SettingGraphTest);

TEST(SettingGraphAxis, TheTopAxisFollowsTheTestUnits) {
  const SETTING_GRAPH_TOP_AXIS metric = SettingGraphTopAxis("N\u00B7m", {55, 49.5});
  EXPECT_TRUE(metric.Shown);
  // Multiplies a bottom-axis value to get the top one: 100 N·m stands under 73.75621 lbf·ft.
  EXPECT_DOUBLE_EQ(metric.Factor, 0.7375621);
  EXPECT_EQ(metric.Title, "lbf\u00B7ft");
  EXPECT_EQ(metric.LabelDecimals, 1);
  EXPECT_EQ(SettingGraphTopAxis("cN\u00B7m", {50, 60}).LabelDecimals, 0);
  // This unit is spelled with a full stop instead of the middle dot, and it must be recognised all
  // the same.
  const SETTING_GRAPH_TOP_AXIS imperial = SettingGraphTopAxis("lbf.ft", {50});
  EXPECT_TRUE(imperial.Shown);
  EXPECT_EQ(imperial.Title, "N\u00B7m");
  // The tolerance leaves room for a reverse factor that is kept as its own rounded constant.
  EXPECT_NEAR(imperial.Factor, 1.0 / 0.7375621, 1e-5);
  EXPECT_FALSE(SettingGraphTopAxis("furlongs", {50}).Shown);

  SETTING_GRAPH_DATA data;
  data.ToolSerialNumber = "SG-1";
  data.TestUnits = "N\u00B7m";
  data.SettingUnits = "turns";
  data.MeanReadings = {20.5, 61, 99.75};
  data.SettingValues = {10, 30, 60};
  const CHART_DESCRIPTION d = DescribeSettingGraph(data, QSize(640, 480), nullptr);
  EXPECT_TRUE(d.XAxis2.Shown);
  EXPECT_DOUBLE_EQ(d.XAxis2.SyncFactor, 0.7375621);
  // With the 640 wide chart the plot is 550 wide from x = 60, which leaves 30 on the right. The
  // height is taken from the result itself, so only the left, top and width are pinned.
  EXPECT_EQ(d.PlotArea, QRect(60, d.TitleHeight + 50, 640 - 90, d.PlotArea.height()));
  ASSERT_EQ(d.Lines.size(), 1u);
  EXPECT_EQ(d.Lines[0].LineWidth, 3);
  EXPECT_EQ(d.Lines[0].SymbolSize, 9);
  EXPECT_EQ(d.Lines[0].TipYDecimals, 1);  // settings up to 60 show one decimal
  // Only the unit changes, so the missing top axis can come from nothing else.
  data.TestUnits = "furlongs";
  EXPECT_FALSE(DescribeSettingGraph(data, QSize(640, 480), nullptr).XAxis2.Shown);
}

}  // namespace
