// The statistics page read back by python3's html.parser and recomputed with its statistics module:
// random readings with negatives, equal readings, no target, one reading, no angles, a comma
// locale and a serial number with markup in it.
#include "views/statistics_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QWidget>
#include <random>

#include "foundation/locale_numbers.h"
#include "views_test_support.h"

namespace {

// The parser keeps a stack of table borders and collects cells only while the innermost table has
// border 0, one box per such table. Character references are decoded, so cells compare as a reader
// sees them. F picks decimals by size and strips trailing zeros: 1234.5678 gets one decimal and
// reads 1,234.6. It swaps separators through a placeholder, so that a comma and a point can trade
// places. Statistics use absolute values. Torque limits are percentages of the target, angle
// limits plain offsets. The first box is cut to three rows, so later ones are not compared.
const char *const PageScript = R"PY(
import sys, json, statistics
from html.parser import HTMLParser
job = json.load(sys.stdin)
dec, thou = job['dec'], job['thou']
class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables, self.boxes, self.cell, self.title, self.in_title = [], [], None, '', False
    def inner(self): return self.tables and self.tables[-1] == '0'
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'table':
            self.tables.append(a.get('border'))
            if a.get('border') == '0': self.boxes.append([])
        elif tag == 'tr' and self.inner(): self.boxes[-1].append([])
        elif tag == 'td' and self.inner(): self.cell = ''
        elif tag == 'title': self.in_title = True
    def handle_endtag(self, tag):
        if tag == 'table' and self.tables: self.tables.pop()
        elif tag == 'td' and self.cell is not None: self.boxes[-1][-1].append(self.cell); self.cell = None
        elif tag == 'title': self.in_title = False
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
        elif self.in_title: self.title += data
def decimals(v):
    v = abs(v) + 1e-13
    return 5 if v < 1 else 4 if v < 10 else 3 if v < 100 else 2 if v < 1000 else 1 if v < 10000 else 0
def F(x):
    s = f"{x:,.{decimals(x)}f}"
    if '.' in s: s = s.rstrip('0').rstrip('.')
    return s.replace(',', '\0').replace('.', dec).replace('\0', thou)
def section(title, label, values, units, target, up, lo, percent):
    rows = [[title]]
    n, a = len(values), [abs(v) for v in values]
    if n: rows.append([label + ' :', ', '.join(F(v) for v in values) + ' ' + units])
    rows.append(['Number of Readings :', str(n)])
    if n == 0: return rows
    mean = statistics.fmean(a)
    s = statistics.stdev(a) if n > 1 else None
    rows += [['Mean :', F(mean)], ['Minimum :', F(min(a))], ['Maximum :', F(max(a))],
             ['Standard Deviation :', '' if s is None else F(s)]]
    if target == 0: return rows
    U = target * 0.01 * (100 + up) if percent else target + up
    L = target * 0.01 * (100 - lo) if percent else target - lo
    rows += [['Target :', F(target) + ' ' + units], ['Upper Limit :', F(U)], ['Lower Limit :', F(L)]]
    if s:
        rows += [['Cp (3 sigma) :', F((U - L) / (6 * s))], ['Cpk (3 sigma) :', F(min((U - mean) / (3 * s), (mean - L) / (3 * s)))],
                 ['Cp (6 sigma) :', F((U - L) / (12 * s))], ['Cpk (6 sigma) :', F(min((U - mean) / (6 * s), (mean - L) / (6 * s)))]]
    above, below = sum(x > U for x in a), sum(x < L for x in a)
    rows += [['Number of values above Upper Limit :', str(above)], ['Number of values below Lower Limit :', str(below)],
             ['Values out of range :', F((above + below) * 100.0 / n) + ' %']]
    return rows
k = job['key']
p = Page(); p.feed(job['html'])
want = [[['Statistics for'], ['Tool Serial Number :', k['serial']], ['Work Id :', k['work'] or '<none>']],
        section('Torque', 'Torque Values', k['torques'], k['units'], k['target'], k['upper'], k['lower'], True)]
if any(v != 0 for v in k['angles']):
    want.append(section('Angle', 'Angle Values', k['angles'], '', k['angleTarget'], k['angleUpper'], k['angleLower'], False))
got = [box for box in p.boxes]
if got: got[0] = got[0][:3]
print(json.dumps({'title': p.title, 'got': got, 'want': want}))
)PY";

QJsonArray ToJson(const DOUBLE_ARRAY &values) {
  QJsonArray out;
  for (double v : values) out.append(v);
  return out;
}

// HasAngles is the view's own answer and AngleHistogramEnabled the state it gives the menu
// command; both are kept beside the parsed page so that a test can check that they agree with it.
struct PAGE {
  QJsonObject Result;
  bool HasAngles = false;
  bool AngleHistogramEnabled = false;
};

// Opens a document on the key, lets the view write its page, and hands that page to the script
// together with the same key. The script then works out the wanted rows from the raw inputs, not
// from anything the view calculated.
PAGE WriteAndRead(const STATS_KEY &key) {
  STATS_DOC doc;
  doc.SetAutoDelete(false);
  const STATS_DOC::KEY record(key);
  EXPECT_TRUE(doc.OpenDocument(&record));
  // Declared after the document, so the frame is destroyed first and takes the view, its child,
  // with it while the document still exists.
  QWidget frame;
  auto *view = new STATS_VIEW(&doc, &frame);
  // The page is written during this call, so it has to come before the file is opened.
  view->OnInitialUpdate();
  QFile file(view->GetPageFileName());
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject k{{"serial", key.ToolSerial},
                      {"work", key.WorkId},
                      {"units", key.Units},
                      {"torques", ToJson(key.Torques)},
                      {"target", key.Target},
                      {"upper", key.UpperLimit},
                      {"lower", key.LowerLimit},
                      {"angles", ToJson(key.Angles)},
                      {"angleTarget", key.AngleTarget},
                      {"angleUpper", key.AngleUpperLimit},
                      {"angleLower", key.AngleLowerLimit}};
  // The separators are read at the time of the call, so the script formats its figures in the same
  // locale the page was written in.
  const QJsonObject job{{"html", QString::fromUtf8(file.readAll())},
                         {"dec", QString(QChar(GetDecimalSeparator()))},
                         {"thou", QString(QChar(GetThousandsSeparator()))},
                         {"key", k}};
  PAGE page;
  page.Result = VIEWS_TEST::Python(PageScript, QJsonDocument(job)).object();
  page.HasAngles = view->HasAngles();
  COMMAND_UI ui(ID_VIEW_HISTOGRAM_ANGLE);
  view->OnUpdateCommand(ui);
  page.AngleHistogramEnabled = ui.Enabled;
  return page;
}

// The limits 4 and 6 differ so that swapping upper and lower would show: a target of 100 gives 104
// and 94.
STATS_KEY Key(std::initializer_list<double> torques, double target) {
  STATS_KEY key;
  key.ToolSerial = QStringLiteral("T-100");
  key.Units = QStringLiteral("N\u00B7m");
  key.Date = TIME64(1767258000);
  key.Target = target;
  key.UpperLimit = 4;
  key.LowerLimit = 6;
  // Each torque gets a zero angle, which keeps the two arrays the same length. Angles that are all
  // zero count as no angles, so these keys give no angle box.
  for (double t : torques) key.Torques.Add(t), key.Angles.Add(0);
  return key;
}

void ExpectSameRows(const PAGE &page) {
  EXPECT_EQ(page.Result["got"], page.Result["want"])
      << QJsonDocument(page.Result["got"].toArray()).toJson().constData() << "\nwanted\n"
      << QJsonDocument(page.Result["want"].toArray()).toJson().constData();
}

TEST(StatisticsPage, RandomReadingsWithNegativesEqualPythonsFigures) {
  std::mt19937 random(39);
  std::uniform_real_distribution<double> torque(80, 120), angle(20, 40);
  for (int set = 0; set < 6; ++set) {
    // The last set has target 0, so its torque box must end at the standard deviation, with no
    // limits or capability rows.
    STATS_KEY key = Key({}, set == 5 ? 0 : 100);
    key.WorkId = set % 2 ? QStringLiteral("W-%1").arg(set) : QString();
    // From 2 readings in the first set to 37 in the last.
    const int n = 2 + set * 7;
    for (int i = 0; i < n; ++i) {
      // Every third reading, beginning with the first, is negative, so each set has at least one.
      // The value is listed with its sign but enters the mean and limits without it.
      key.Torques.Add((i % 3 == 0 ? -1 : 1) * torque(random));
      key.Angles.Add(set >= 3 ? angle(random) : 0);
    }
    // Offsets, not percentages: the angle limits are 35 and 25. They are set for all sets, so
    // angle limits alone must not bring up the angle box.
    key.AngleTarget = 30, key.AngleUpperLimit = 5, key.AngleLowerLimit = 5;
    const PAGE page = WriteAndRead(key);
    ExpectSameRows(page);
    EXPECT_EQ(page.HasAngles, set >= 3);
    EXPECT_EQ(page.AngleHistogramEnabled, set >= 3);
    // The heading box and the torque box, plus the angle box from set 3 on.
    EXPECT_EQ(page.Result["got"].toArray().size(), set >= 3 ? 3 : 2);
  }
}

TEST(StatisticsPage, EqualReadingsOneReadingAndNoReadingStayFinite) {
  // Three equal readings have a deviation of 0, so the Cp and Cpk rows are left out instead of
  // dividing by it. One reading has no deviation and its cell is blank; 42.125 lies above the
  // limit 41.6, so 100 % is out of range. No readings leave just the title and the count. The last
  // key has neither torque nor target.
  for (const STATS_KEY &key : {Key({50, 50, 50}, 50), Key({-42.125}, 40), Key({}, 10), Key({0, 0}, 0)}) {
    const PAGE page = WriteAndRead(key);
    ExpectSameRows(page);
    const QByteArray text = QJsonDocument(page.Result["got"].toArray()).toJson();
    EXPECT_FALSE(text.contains("nan") || text.contains("inf"));
    EXPECT_FALSE(page.HasAngles);
  }
}

// With target 1200 the limits are 1248 and 1128, so one reading is above and two are below, 75 %
// in all. 1234.5678 has to read 1.234,6 here.
TEST(StatisticsPage, CommaLocaleAndMarkupInTheSerialShowLiterally) {
  // The separators are global, so they are set before the page is written and put back at the end.
  // The checks in between are EXPECTs, which do not leave the test early.
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');
  STATS_KEY key = Key({1234.5678, -1500.25, 999.5, 0.5}, 1200);
  key.ToolSerial = QStringLiteral("A<b>1&");
  key.WorkId = QStringLiteral("x<y");
  const PAGE page = WriteAndRead(key);
  ExpectSameRows(page);
  // The parser decodes the title, so it equals the serial only if the markup characters were
  // escaped in the page.
  EXPECT_EQ(page.Result["title"].toString(), "A<b>1&");
  SetDecimalSeparator(u'.');
  SetThousandsSeparator(u',');
}

}  // namespace
