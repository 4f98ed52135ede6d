// The department and tool tree filled from SQLite and PostgreSQL: its content, the repair of
// tools without a department, refills that keep expansion and selection, and tree.dat.
#include "app/tree_holder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTreeWidgetItemIterator>

#include "app/tree_control_with_drag.h"
#include "app/tree_state_file.h"
#include "database/system_parameters.h"
#include "foundation/edition.h"
#include "support/tool_fixture.h"
#include "tree_test_support.h"

using namespace DB_TEST;
using namespace TOOL_FIXTURE;

namespace {

class TreeHolder : public TreeDbTest {};
ZEP_BACKENDS(TreeHolder);

QStringList Expanded(const TREE_HOLDER &holder) {
  QStringList paths;
  holder.GetTree()->GetExpandedPaths(paths, true);
  return paths;
}

TEST_P(TreeHolder, EmptyDatabaseShowsTheRootExpanded) {
  TREE_HOLDER holder;
  EXPECT_EQ(Dump(holder.GetTree()), u"Departments [0]"_qs);
  EXPECT_EQ(Expanded(holder), QStringList{u"\\Departments"_qs});
  EXPECT_EQ(TREE_CONTROL::GetItemData(holder.GetTree()->topLevelItem(0)), -1);
  EXPECT_TRUE(TakeReports().empty());
}

// Every kind of item: a tool without a template, a scrapped one, work ids empty and NULL, a
// calibration over two days, certificates (extra rows left out), graph days, deleted tests,
// tools due for recalibration with and without uncertified calibration tests.
TEST_P(TreeHolder, ContentOfEveryLevel) {
  CLOCK::SetFakeNow(MakeLocalTime(2024, 6, 1, 12, 0, 0));
  ASSERT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, 12));
  const int32_t assembly = AddDepartment(D(), u"Assembly"_qs);
  const int32_t paint = AddDepartment(D(), u"Paint"_qs);
  const int32_t cw = AddTemplate(D(), u"CW-50"_qs);
  AddTool(D(), u"S1"_qs, 0, assembly);                                // never certified: due
  const int32_t t2 = AddTool(D(), u"T2"_qs, cw, assembly, -1, true);  // certified in March: not due
  AddTool(D(), u"A3"_qs, cw, paint);  // due, with uncertified calibration tests
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-01 10:00:00"_qs).EmptyWork());
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-01 11:00:00"_qs));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-01 11:00:00"_qs).Work(u"deleted"_qs).Deleted());
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-04 23:59:00"_qs).Iso().Calibration(5));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-05 00:01:00"_qs).Iso().Calibration(5));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-06 08:00:00"_qs).Iso().Calibration(6));
  AddCertificate(D(), 12, u"T2"_qs, u"2024-03-05 09:00:00"_qs);
  AddCertificate(D(), 12, u"T2"_qs, u"2024-03-05 09:00:00"_qs, 1);
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-02-01 08:00:00"_qs).Graph());
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-02-01 18:00:00"_qs).Graph());
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-02-03 08:00:00"_qs).Graph());
  AddTest(D(), TEST_ROW(u"a3"_qs, u"2024-05-02 08:00:00"_qs).Work(u"Line B"_qs));
  AddTest(D(), TEST_ROW(u"A3"_qs, u"2024-05-03 08:00:00"_qs).Iso().Calibration(9));

  TREE_HOLDER holder;
  const QString expected =
      QStringList{
          u"Departments [0]"_qs,
          u"  Assembly [1]"_qs,
          u"    S1 () [7]"_qs,
          u"    T2 (CW-50) [2] grey"_qs,
          u"      Work Id [3]"_qs,
          u"        <none> [4]"_qs,
          u"        <none> [4]"_qs,
          u"      Calibration Data [3]"_qs,
          u"        "_qs + DayText(2024, 3, 4) + u" #5 [4]"_qs,
          u"        "_qs + DayText(2024, 3, 6) + u" #6 [4]"_qs,
          u"      Certificates [5]"_qs,
          u"        Certificate 12, "_qs + DayText(2024, 3, 5) + u" [5]"_qs,
          u"      Graph Data [6]"_qs,
          u"        "_qs + DayText(2024, 2, 1) + u" [6]"_qs,
          u"        "_qs + DayText(2024, 2, 3) + u" [6]"_qs,
          u"  Paint [1]"_qs,
          u"    A3 (CW-50) [8]"_qs,
          u"      Work Id [3]"_qs,
          u"        Line B [4]"_qs,
          u"      Calibration Data [3]"_qs,
          u"        "_qs + DayText(2024, 5, 3) + u" #9 [4]"_qs,
      }
          .join(u'\n');
  EXPECT_EQ(Dump(holder.GetTree()), expected);

  // Item data: ids, group codes, calibration ids, and the graph day as a value.
  TREE_CONTROL_WITH_DRAG *tree = holder.GetTree();
  QTreeWidgetItem *toolItem = tree->FindPathItem(u"departments\\assembly\\t2 (cw-50)"_qs);
  ASSERT_TRUE(toolItem);
  EXPECT_EQ(TREE_CONTROL::GetItemData(toolItem), t2);
  EXPECT_EQ(TREE_CONTROL::GetItemData(toolItem->parent()), assembly);
  EXPECT_EQ(TREE_CONTROL::GetItemData(toolItem->child(1)), TREE_HOLDER::GROUP_CALIBRATION);
  EXPECT_EQ(TREE_CONTROL::GetItemData(toolItem->child(1)->child(0)), 5);
  EXPECT_EQ(TREE_CONTROL::GetItemData(toolItem->child(2)), TREE_HOLDER::GROUP_CERTIFICATE);
  EXPECT_EQ(TREE_HOLDER::GetGraphDay(toolItem->child(3)->child(1)), MakeLocalTime(2024, 2, 3, 12, 0, 0));
  EXPECT_EQ(TREE_CONTROL_WITH_DRAG::GetItemDepth(toolItem->child(3)->child(1)), 4);
  // A greyed tool stays selectable.
  EXPECT_TRUE(toolItem->flags() & Qt::ItemIsSelectable);
  EXPECT_TRUE(toolItem->flags() & Qt::ItemIsEnabled);
  tree->setCurrentItem(toolItem);
  EXPECT_EQ(tree->currentItem(), toolItem);
  EXPECT_TRUE(TakeReports().empty());
}

// The tools' work ids and calibrations as the tree shows them, by tool id: "W label" and
// "C label =calibration id" lines, in the tree's order.
QMap<int32_t, QStringList> ToolEntries(const TREE_HOLDER &holder) {
  QMap<int32_t, QStringList> entries;
  for (QTreeWidgetItemIterator it(holder.GetTree()); *it; ++it) {
    if (TREE_CONTROL_WITH_DRAG::GetItemDepth(*it) != 2) continue;
    QStringList &lines = entries[TREE_CONTROL::GetItemData(*it)];
    for (int g = 0; g < (*it)->childCount(); ++g) {
      const QTreeWidgetItem *group = (*it)->child(g);
      const int32_t code = TREE_CONTROL::GetItemData(group);
      for (int e = 0; e < group->childCount(); ++e) {
        const QTreeWidgetItem *entry = group->child(e);
        if (code == TREE_HOLDER::GROUP_WORK_ID) lines << u"W "_qs + entry->text(0);
        if (code == TREE_HOLDER::GROUP_CALIBRATION)
          lines << u"C %1 =%2"_qs.arg(entry->text(0)).arg(TREE_CONTROL::GetItemData(entry));
      }
    }
  }
  return entries;
}

// The work ids, calibrations and recalibration marks of the tree against the statements the tree
// read them with before its own indexes (one row per test, distinct after the tools' join), run
// by sqlite3 or psql with the test indexes left out, on rows where the reading could differ: NULL
// and empty work ids, repeats, serial numbers in another case, deleted tests, a lower-case graph
// mode, an ISO graph test, a calibration over two days, one shared by two tools, ISO tests
// without a calibration id, tests of no tool, uncertified tests of scrapped, deleted and
// certified tools.
TEST_P(TreeHolder, EntriesAndMarksAsTheUnindexedStatementsGiveThem) {
  CLOCK::SetFakeNow(MakeLocalTime(2024, 6, 1, 12, 0, 0));
  ASSERT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, 12));
  const int32_t a = AddDepartment(D(), u"A"_qs), b = AddDepartment(D(), u"B"_qs);
  const int32_t cw = AddTemplate(D(), u"CW-50"_qs);
  AddTool(D(), u"T1"_qs, cw, a);
  AddTool(D(), u"T2"_qs, cw, a);
  AddTool(D(), u"K9"_qs, 0, b);
  AddTool(D(), u"SCR"_qs, cw, b, -1, true);
  AddTool(D(), u"CERT"_qs, cw, b);
  for (const QString &w : {u"W1"_qs, u"W1"_qs, u"W2"_qs}) AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-01-02 10:00:00"_qs).Work(w));
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-01-02 10:00:00"_qs));
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-01-02 11:00:00"_qs).EmptyWork());
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-01-03 10:00:00"_qs).Work(u"Gone"_qs).Deleted());
  AddTest(D(), TEST_ROW(u"t1"_qs, u"2024-01-04 10:00:00"_qs).Work(u"W3"_qs));
  TEST_ROW lowerGraph(u"T1"_qs, u"2024-01-05 10:00:00"_qs);
  lowerGraph.Mode = u"graph"_qs;
  AddTest(D(), lowerGraph.Work(u"G"_qs));
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-01-06 10:00:00"_qs).Graph().Iso().Calibration(4));
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-03-04 23:59:00"_qs).Iso().Calibration(5).Certified(12));
  AddTest(D(), TEST_ROW(u"t1"_qs, u"2024-03-05 00:01:00"_qs).Iso().Calibration(5).Certified(12));
  AddTest(D(), TEST_ROW(u"T1"_qs, u"2024-03-07 08:00:00"_qs).Iso().Calibration(6));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-08 08:00:00"_qs).Iso().Calibration(6));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-09 08:00:00"_qs).Iso().Calibration(7).Certified(13));
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-10 08:00:00"_qs).Iso());
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-11 08:00:00"_qs).Iso());
  AddTest(D(), TEST_ROW(u"NOTOOL"_qs, u"2024-03-12 08:00:00"_qs).Iso().Calibration(8).Work(u"X"_qs));
  AddTest(D(), TEST_ROW(u"K9"_qs, u"2024-03-13 08:00:00"_qs).Iso().Calibration(9).Deleted());
  AddTest(D(), TEST_ROW(u"SCR"_qs, u"2024-03-14 08:00:00"_qs).Iso().Calibration(10));
  AddTest(D(), TEST_ROW(u"CERT"_qs, u"2024-03-15 08:00:00"_qs).Iso().Calibration(11));
  AddCertificate(D(), 12, u"T1"_qs, u"2023-03-05 09:00:00"_qs);
  AddCertificate(D(), 13, u"CERT"_qs, u"2024-05-01 09:00:00"_qs);

  TREE_HOLDER holder;
  const QString tests = IsPostgres() ? u"tests t"_qs : u"tests t not indexed"_qs;
  const QString noIndex =
      IsPostgres() ? u"set enable_indexscan=off; set enable_indexonlyscan=off; set enable_bitmapscan=off; "_qs
                   : QString();
  const QString day = IsPostgres() ? u"to_char(t.test_time,'YYYY-MM-DD')"_qs : u"date(t.test_time)"_qs;
  QMap<int32_t, QStringList> expected;
  for (const QString &id : Oracle(u"select id from tools"_qs).split(u'\n')) expected[id.toInt()];
  const QString work = Oracle(noIndex + u"select distinct l.id,l.department_id,t.workpiece_comment from %1 join "
                                        u"tools l on t.tool_serial_number=l.serial_number where t.mode<>'GRAPH' and "
                                        u"t.Is_ISO_Test='N' and t.is_deleted is null order by l.id,t.workpiece_comment"_qs
                                            .arg(tests));
  for (const QString &row : work.split(u'\n')) {
    const QStringList f = row.split(u'|');
    expected[f[0].toInt()] << u"W "_qs + (f[2].isEmpty() ? u"<none>"_qs : f[2]);
  }
  const QString calibrations =
      Oracle(noIndex + u"select distinct l.id,l.department_id,%1,t.calibration_id from %2 join tools l on "
                       u"t.tool_serial_number=l.serial_number where t.mode<>'GRAPH' and t.Is_ISO_Test='Y' and "
                       u"t.is_deleted is null order by l.id,t.calibration_id,3"_qs.arg(day, tests));
  int previous = -1;
  for (const QString &row : calibrations.split(u'\n')) {
    const QStringList f = row.split(u'|');
    const int id = f[3].toInt();
    if (id == previous) continue;
    previous = id;
    const QDate d = QDate::fromString(f[2], Qt::ISODate);
    expected[f[0].toInt()] << u"C %1 #%2 =%2"_qs.arg(DayText(d.year(), d.month(), d.day())).arg(id);
  }
  EXPECT_EQ(ToolEntries(holder), expected);

  // Due: every tool but CERT (certified in May), scrapped SCR too; marked: those of them the
  // uncertified statement names.
  const QString uncertified =
      Oracle(noIndex + u"select "_qs +
             (IsPostgres() ? u"string_agg(distinct upper(ts.tool_serial_number), ',') from tests ts"_qs
                           : u"group_concat(distinct upper(ts.tool_serial_number)) from tests ts not indexed"_qs) +
             u" join tools t on ts.tool_serial_number=t.serial_number where ts.calibration_id is not null and "
             u"ts.calibration_id>0 and ts.certificate_number is null and t.Scrapped='N'"_qs);
  EXPECT_EQ(holder.DueToolsAtLastFill(), 4);
  for (QTreeWidgetItemIterator it(holder.GetTree()); *it; ++it) {
    if (TREE_CONTROL_WITH_DRAG::GetItemDepth(*it) != 2) continue;
    const QString serial = (*it)->text(0).section(u' ', 0, 0);
    const int image = serial == u"CERT"_qs                           ? TREE_HOLDER::IMAGE_TOOL
                      : uncertified.split(u',').contains(serial) ? TREE_HOLDER::IMAGE_TOOL_DUE_UNCERTIFIED
                                                                  : TREE_HOLDER::IMAGE_TOOL_DUE;
    EXPECT_EQ(TREE_CONTROL::GetItemImage(*it), image) << serial.toStdString();
  }
  // T1, T2, K9 (its test is deleted) and CERT (not due); not SCR (scrapped).
  EXPECT_EQ(uncertified.split(u',').size(), 4) << uncertified.toStdString();
  EXPECT_TRUE(TakeReports().empty());
}

// Tools whose department is gone go to "Unknown", made once; when it cannot be made no tool
// row changes.
TEST_P(TreeHolder, OrphansMoveToOneUnknownDepartment) {
  const int32_t stores = AddDepartment(D(), u"Stores"_qs);
  AddTool(D(), u"K1"_qs, 0, 998);
  AddTool(D(), u"K2"_qs, 0, 999);
  AddTool(D(), u"K3"_qs, 0, stores);
  {
    TREE_HOLDER holder;
    EXPECT_EQ(
        Dump(holder.GetTree()),
        u"Departments [0]\n  Stores [1]\n    K3 () [2]\n  Unknown [1]\n    K1 () [2]\n    K2 () [2]"_qs);
    holder.FillTree();  // a second fill finds nothing to move
  }
  EXPECT_EQ(Oracle(u"select count(*) from departments where department='Unknown'"_qs), u"1"_qs);
  const QString unknown = Oracle(u"select id from departments where department='Unknown'"_qs);
  EXPECT_EQ(Oracle(u"select serial_number, department_id from tools order by serial_number"_qs),
            u"K1|%1\nK2|%1\nK3|%2"_qs.arg(unknown).arg(stores));
  EXPECT_TRUE(TakeReports().empty());

  // The department cannot be added: the tools are shown under "Unknown" and stay as they were.
  Oracle(u"delete from departments where department='Unknown'"_qs);
  AddTool(D(), u"K4"_qs, 0, 997);
  if (IsPostgres()) {
    Oracle(
        u"create function refuse_department() returns trigger language plpgsql as $$ begin raise exception "
        u"'no departments today'; end $$; create trigger refuse before insert on departments for each row "
        u"execute function refuse_department()"_qs);
  } else {
    Oracle(
        u"create trigger refuse before insert on departments begin select raise(abort,'no departments today'); end"_qs);
  }
  const QString before = Oracle(u"select serial_number, department_id from tools order by serial_number"_qs);
  TREE_HOLDER holder;
  EXPECT_EQ(Dump(holder.GetTree()),
            u"Departments [0]\n  Stores [1]\n    K3 () [2]\n  Unknown [1]\n    K4 () [2]"_qs);
  EXPECT_EQ(TREE_CONTROL::GetItemData(holder.GetTree()->topLevelItem(0)->child(1)), 0);
  EXPECT_EQ(Oracle(u"select serial_number, department_id from tools order by serial_number"_qs), before);
  const auto reports = TakeReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.front().startsWith(u"(TOOLTREE-4)"_qs)) << reports.front().toStdString();
}

// A refill keeps what was open and selected, falls back to the nearest surviving ancestor, and
// starts afresh under a new plural word.
TEST_P(TreeHolder, RefillKeepsExpansionAndSelection) {
  const int32_t assembly = AddDepartment(D(), u"Assembly"_qs);
  AddDepartment(D(), u"Paint"_qs);
  AddTool(D(), u"T2"_qs, 0, assembly);
  AddTool(D(), u"T3"_qs, 0, assembly);
  AddTest(D(), TEST_ROW(u"T2"_qs, u"2024-03-01 10:00:00"_qs).Work(u"W-7"_qs));
  TREE_HOLDER holder;
  TREE_CONTROL_WITH_DRAG *tree = holder.GetTree();
  tree->FindPathItem(u"Departments\\Assembly"_qs)->setExpanded(true);
  tree->FindPathItem(u"Departments\\Assembly\\T2 ()"_qs)->setExpanded(true);
  tree->FindPathItem(u"Departments\\Assembly\\T2 ()\\Work Id"_qs)->setExpanded(true);
  tree->setCurrentItem(tree->FindPathItem(u"Departments\\Assembly\\T2 ()\\Work Id\\W-7"_qs));
  const QStringList open = Expanded(holder);
  holder.FillTree();
  EXPECT_EQ(Expanded(holder), open);
  EXPECT_EQ(TREE_CONTROL::GetItemPath(tree->currentItem()), u"Departments\\Assembly\\T2 ()\\Work Id\\W-7"_qs);

  Oracle(u"delete from tools where serial_number='T2'"_qs);
  holder.FillTree();
  EXPECT_EQ(TREE_CONTROL::GetItemPath(tree->currentItem()), u"Departments\\Assembly"_qs);
  EXPECT_EQ(Dump(tree), u"Departments [0]\n  Assembly [1]\n    T3 () [2]\n  Paint [1]"_qs);

  App->DeptPlural = u"Shelves"_qs;
  holder.FillTree();
  EXPECT_EQ(Expanded(holder), QStringList{u"\\Shelves"_qs});
  EXPECT_TRUE(TakeReports().empty());
}

// The Wev product labels a tool with its own model number, the others with its template's.
TEST_P(TreeHolder, WevLabelsToolsWithTheirOwnModel) {
  const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
  AddTool(D(), u"W1"_qs, AddTemplate(D(), u"CW-50"_qs), dept, -1, false, u"ST-8"_qs);
  TREE_HOLDER holder;
  EXPECT_EQ(Dump(holder.GetTree()), u"Departments [0]\n  Assembly [1]\n    W1 (CW-50) [2]"_qs);
  EDITION::Set(EDITION::BRAND::VORN, EDITION::PRODUCT::WEV);
  holder.FillTree();
  EDITION::Reset();
  EXPECT_EQ(Dump(holder.GetTree()), u"Departments [0]\n  Assembly [1]\n    W1 (ST-8) [2]"_qs);
}

QByteArray Utf16Lines(const QStringList &lines) {
  QByteArray bytes("\xFF\xFE", 2);
  for (const QString &line : lines) {
    const QString l = line + u"\r\n"_qs;
    bytes.append(reinterpret_cast<const char *>(l.utf16()), l.size() * 2);
  }
  return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// tree.dat byte for byte, read back at the next start; letter case; an empty file.
TEST_P(TreeHolder, StateFileAcrossRuns) {
  const QString path = TREE_STATE_FILE::Path();
  EXPECT_EQ(path, qEnvironmentVariable("ZEP_DATA_DIR") + u"/Vorn/tree.dat"_qs);
  AddDepartment(D(), u"Assembly"_qs);
  AddDepartment(D(), u"Paint"_qs);
  const int32_t stores = AddDepartment(D(), u"Stores"_qs);
  AddTool(D(), u"X1"_qs, 0, stores);
  AddTest(D(), TEST_ROW(u"X1"_qs, u"2024-03-01 10:00:00"_qs).Work(u"W"_qs));
  const QStringList lines = {u"\\Departments"_qs, u"\\Departments\\Assembly"_qs, u"\\Departments\\Paint"_qs,
                             u"\\Departments\\Stores\\X1 ()"_qs};
  {
    TREE_HOLDER holder;
    TREE_CONTROL_WITH_DRAG *tree = holder.GetTree();
    for (const char16_t *p : {u"Departments\\Assembly", u"Departments\\Paint", u"Departments\\Stores",
                              u"Departments\\Stores\\X1 ()"})
      tree->FindPathItem(QString::fromUtf16(p))->setExpanded(true);
    tree->FindPathItem(u"Departments\\Stores"_qs)->setExpanded(false);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), Utf16Lines(lines));
  file.close();
  {
    TREE_HOLDER holder;
    EXPECT_EQ(Expanded(holder), lines);
    EXPECT_FALSE(holder.GetTree()->FindPathItem(u"Departments\\Stores"_qs)->isExpanded());
  }
  WriteFile(path, Utf16Lines({u"\\DEPARTMENTS\\paint"_qs}));
  {
    TREE_HOLDER holder;
    EXPECT_EQ(Expanded(holder), (QStringList{u"\\Departments"_qs, u"\\Departments\\Paint"_qs}));
  }
  for (const QByteArray &empty : {QByteArray(), QByteArray("\xFF\xFE\r\0\n\0\r\0\n\0", 10)}) {
    WriteFile(path, empty);
    TREE_HOLDER holder;
    EXPECT_EQ(Expanded(holder), QStringList{u"\\Departments"_qs});
  }
  EXPECT_TRUE(TakeReports().empty());
}

// The walks of the tree control: depth, the wrapping depth-first walk, and finding by path.
TEST(TreeControlWithDrag, WalksAndPaths) {
  TREE_CONTROL_WITH_DRAG tree;
  auto *root = new QTreeWidgetItem(&tree, QStringList{u"Departments"_qs});
  auto *a = new QTreeWidgetItem(root, QStringList{u"A|x"_qs});
  auto *a1 = new QTreeWidgetItem(a, QStringList{u"T1 (M)"_qs});
  auto *b = new QTreeWidgetItem(root, QStringList{u"B"_qs});
  EXPECT_EQ(TREE_CONTROL_WITH_DRAG::GetItemDepth(nullptr), -1);
  EXPECT_EQ(TREE_CONTROL_WITH_DRAG::GetItemDepth(root), 0);
  EXPECT_EQ(TREE_CONTROL_WITH_DRAG::GetItemDepth(a1), 2);
  EXPECT_EQ(tree.GetNextItemInOrder(root), a);
  EXPECT_EQ(tree.GetNextItemInOrder(a), a1);
  EXPECT_EQ(tree.GetNextItemInOrder(a1), b);
  EXPECT_EQ(tree.GetNextItemInOrder(b), root);
  EXPECT_EQ(tree.FindPathItem(u"Departments"_qs), root);
  EXPECT_EQ(tree.FindPathItem(u"departments"_qs), nullptr);  // the root's label matches exactly
  EXPECT_EQ(tree.FindPathItem(u"DEPARTMENTS\\a|X\\t1 (m)"_qs), a1);
  EXPECT_EQ(tree.FindPathItem(u"Departments\\A\\T1 (M)"_qs), nullptr);
  EXPECT_EQ(tree.FindPathItem(u"Departments\\A\\T1 (M)"_qs, u'|'), a1);
  TREE_CONTROL_WITH_DRAG::SetItemDisabled(b);
  EXPECT_TRUE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(b));
  TREE_CONTROL_WITH_DRAG::SetItemEnabled(b);
  EXPECT_FALSE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(b));
}

}  // namespace
