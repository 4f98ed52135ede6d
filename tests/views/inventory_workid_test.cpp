// The department inventory and the work-id search on SQLite and PostgreSQL: which tools and
// tests they list, their titles, the window that closes when nothing is found, and where a
// work-id row leads (the tree path it selects, the tests it opens).
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/dates.h"
#include "foundation/string_table.h"
#include "register_test_support.h"
#include "views/inventory_view.h"
#include "views/workid_search.h"

using namespace TOOL_FIXTURE;
using INVENTORY = LIST_WINDOW<DEPT_INVENTORY_DOC, DEPT_INVENTORY_VIEW>;
using WORKIDS = LIST_WINDOW<FIND_WORKID_DOC, FIND_WORKID_VIEW>;

namespace {

// A key record for a window's opening; the window's document keeps its own copy.
template <typename T>
std::unique_ptr<DOCUMENT_KEY> Key(T value) {
  // Callers pass the raw pointer of this temporary, which lives until the end of the full
  // expression and so outlasts the window's constructor.
  return std::make_unique<KEY_RECORD<T>>(std::move(value));
}

// Used where a test does not fix the row order, so both databases can be held to the same expected
// list.
QStringList Sorted(QStringList rows) {
  rows.sort();
  return rows;
}

QString DayText(int y, int m, int d) {
  return TimeToShortDateString(MakeLocalTime(int16_t(y), int16_t(m), int16_t(d), 12, 0, 0), false, false);
}

class Inventory : public RegisterDbTest {};
ZEP_BACKENDS(Inventory);

TEST_P(Inventory, ListsToolsInServiceOfOneOrEveryDepartment) {
  const int32_t assembly = AddDepartment(D(), u"Assembly"_qs);
  const int32_t lab = AddDepartment(D(), u"Lab"_qs);
  const int32_t empty = AddDepartment(D(), u"Stores"_qs);
  // The name is changed directly in the table after the department was added, so the row and the
  // title below must come from the database.
  Oracle(QStringLiteral("update departments set name='Calibration Lab' where id=%1").arg(lab));
  const int32_t cw = AddTemplate(D(), u"CW-50"_qs, u"Click wrench"_qs);
  AddTool(D(), u"A-1"_qs, cw, assembly);
  AddTool(D(), u"A-2"_qs, cw, assembly, -1, true);  // scrapped
  AddTool(D(), u"A-3"_qs, cw + 100, assembly);      // its template is gone
  AddTool(D(), u"L-1"_qs, cw, lab);
  // The only tool in Stores is scrapped, so the department exists but its inventory is empty.
  AddTool(D(), u"S-1"_qs, cw, empty, -1, true);

  // The key -1 stands for every department. Of the five tools only A-1 and L-1 appear: A-2 and S-1
  // are scrapped, and A-3 has lost its template.
  INVENTORY all(Area, Key(DEPT_INVENTORY_KEY{-1}).get());
  ASSERT_TRUE(all.View);
  EXPECT_EQ(all.Doc->GetTitle(), u"Inventory of tools"_qs);
  EXPECT_EQ(all.List()->GetTitles(),
            QString(u"Department\tTool Serial Number\tModel #\tDescription"_qs).split(u'\t'));
  EXPECT_EQ(Sorted(all.Rows()), QStringList({u"Assembly\tA-1\tCW-50\tClick wrench"_qs,
                                             u"Calibration Lab\tL-1\tCW-50\tClick wrench"_qs}));

  // Set after the first window has opened, so only the later ones show the changed word. TearDown
  // resets the services.
  RegisterViewServices().LoadDeptString = [](int id) {
    return LoadString(id).replace(u"Department"_qs, u"Workshop"_qs);
  };
  INVENTORY one(Area, Key(DEPT_INVENTORY_KEY{assembly}).get());
  EXPECT_EQ(one.Doc->GetTitle(), u"Inventory of tools in 'Assembly'"_qs);
  EXPECT_EQ(one.List()->GetTitles().front(), u"Workshop"_qs);
  EXPECT_EQ(one.Rows(), QStringList(u"Assembly\tA-1\tCW-50\tClick wrench"_qs));
  INVENTORY named(Area, Key(DEPT_INVENTORY_KEY{lab}).get());
  EXPECT_EQ(named.Doc->GetTitle(), u"Inventory of tools in 'Calibration Lab'"_qs);

  INVENTORY none(Area, Key(DEPT_INVENTORY_KEY{empty}).get());
  // The empty window closes through queued events, and its frame is deleted later still. Only
  // after both have run is the guarded Frame pointer null.
  Settle();
  EXPECT_FALSE(none.Frame);
  EXPECT_EQ(Messages, QStringList(u"Sorry, cannot find any data to fit your selection."_qs));
  INVENTORY keyless(Area, nullptr);
  EXPECT_FALSE(keyless.View);
}

class WorkIds : public RegisterDbTest {
 protected:
  void SetUp() override {
    RegisterDbTest::SetUp();
    // When the base setup skipped or failed there may be no connection, and D() would dereference
    // a null pointer.
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t dept = AddDepartment(D(), u"Assembly"_qs);
    const int32_t cw = AddTemplate(D(), u"CW-50"_qs);
    Tool1 = AddTool(D(), u"S-1"_qs, cw, dept);
    Tool2 = AddTool(D(), u"S-2"_qs, cw, dept);
    // Three work ids hold "12" at the end, in the middle or near the start. After them come a test
    // without a work id and two with exactly "12", one ISO and one deleted, which the searches
    // must pass over.
    AddTest(D(), TEST_ROW(u"S-1"_qs, u"2024-03-01 10:00:00"_qs).Work(u"A120"_qs));
    AddTest(D(), TEST_ROW(u"S-1"_qs, u"2024-03-01 10:00:00"_qs).Work(u"x12y"_qs));
    AddTest(D(), TEST_ROW(u"S-2"_qs, u"2024-03-01 10:00:00"_qs).Work(u"Ab12"_qs));
    AddTest(D(), TEST_ROW(u"S-1"_qs, u"2024-03-02 10:00:00"_qs));
    AddTest(D(), TEST_ROW(u"S-1"_qs, u"2024-03-02 10:00:00"_qs).Work(u"12"_qs).Iso());
    AddTest(D(), TEST_ROW(u"S-1"_qs, u"2024-03-02 10:00:00"_qs).Work(u"12"_qs).Deleted());
    // Four graph tests fall on three days, since two of them share 3 March.
    for (const char16_t *time :
         {u"2024-03-03 09:00:00", u"2024-03-03 15:00:00", u"2024-03-05 09:00:00", u"2024-03-09 09:00:00"})
      AddTest(D(), TEST_ROW(u"S-1"_qs, QString::fromUtf16(time)).Work(u"G7"_qs).Graph());
    // The comma records the path and then returns true, telling the view that the tree entry was
    // found.
    RegisterViewServices().SelectTreePath = [this](const QString &path) { return Paths << path, true; };
    RegisterViewServices().OpenTests = [this](int32_t tool, const QString &workId, bool noTemplate) {
      Opened << QStringLiteral("tests %1 '%2' %3").arg(tool).arg(workId).arg(noTemplate);
    };
    RegisterViewServices().OpenGraphTests = [this](int32_t tool, const QDate &day) {
      Opened << QStringLiteral("graph %1 %2").arg(tool).arg(day.toString(Qt::ISODate));
    };
  }
  static std::unique_ptr<DOCUMENT_KEY> Filter(const QString &workId, bool exact) {
    return Key(FIND_WORKID_FILTER{workId, exact});
  }
  // Compares only the start of the row's text and returns the first match, or -1 when there is
  // none.
  int Row(const WORKIDS &w, const QString &firstCells) {
    for (int row = 0; row < w.List()->GetItemCount(); ++row)
      if (w.Rows()[row].startsWith(firstCells)) return row;
    return -1;
  }
  void Choose(const WORKIDS &w, int row) {
    // Cleared first so that the commands act on this row alone, whatever was selected before.
    w.List()->ClearSelection();
    w.List()->SelectItem(row, true);
  }
  int32_t Tool1 = 0, Tool2 = 0;
  QStringList Paths, Opened;
};
ZEP_BACKENDS(WorkIds);

TEST_P(WorkIds, PartAndExactSearchesFollowTheCollationAndSkipIsoAndDeletedTests) {
  WORKIDS part(Area, Filter(u"12"_qs, false).get());
  ASSERT_TRUE(part.View);
  EXPECT_EQ(part.Doc->GetTitle(), u"Work Ids matching \"12\""_qs);
  EXPECT_EQ(part.List()->GetTitles(),
            QString(u"Work Id\tTool Serial Number\tDepartment\tType"_qs).split(u'\t'));
  EXPECT_EQ(Sorted(part.Rows()),
            QStringList({u"A120\tS-1\tAssembly\tWork"_qs, u"Ab12\tS-2\tAssembly\tWork"_qs,
                         u"x12y\tS-1\tAssembly\tWork"_qs}));
  // "AB12" finds "Ab12", so even an exact search ignores case, and it must do so on both
  // databases.
  WORKIDS exact(Area, Filter(u"AB12"_qs, true).get());
  EXPECT_EQ(exact.Rows(), QStringList(u"Ab12\tS-2\tAssembly\tWork"_qs));
  WORKIDS none(Area, Filter(QString(), true).get());
  EXPECT_EQ(none.Rows(), QStringList(u"<none>\tS-1\tAssembly\tWork"_qs));
  // No message so far, so the one expected below can only come from the window that found nothing.
  EXPECT_TRUE(Messages.isEmpty());

  // Work id 12 has only an ISO test and a deleted one: nothing to show.
  WORKIDS iso(Area, Filter(u"12"_qs, true).get());
  Settle();
  EXPECT_FALSE(iso.Frame);
  EXPECT_EQ(Messages, QStringList(u"Sorry, cannot find any data to fit your selection."_qs));
  WORKIDS keyless(Area, nullptr);
  EXPECT_FALSE(keyless.View);
}

TEST_P(WorkIds, GraphDaysAreRowsOfTheirOwnAndLeadToTheirTestsAndTreeEntries) {
  WORKIDS w(Area, Filter(u"G7"_qs, true).get());
  ASSERT_TRUE(w.View);
  const QString day3 = DayText(2024, 3, 3), day5 = DayText(2024, 3, 5), day9 = DayText(2024, 3, 9);
  // The two tests of 3 March share one row. Both sides are sorted because the order of the day
  // texts depends on the date format.
  EXPECT_EQ(Sorted(w.Rows()),
            Sorted({u"G7\tS-1\tAssembly\tGraph - "_qs + day3, u"G7\tS-1\tAssembly\tGraph - "_qs + day5,
                    u"G7\tS-1\tAssembly\tGraph - "_qs + day9}));
  using V = FIND_WORKID_VIEW;
  w.List()->ClearSelection();
  // Without a selected row there is no tool or day to lead to, so both commands are off.
  EXPECT_FALSE(w.Enabled(V::ID_SELECT));
  EXPECT_FALSE(w.Enabled(V::ID_VIEW_TESTS));
  const int row = Row(w, u"G7\tS-1\tAssembly\tGraph - "_qs + day5);
  Choose(w, row);
  EXPECT_TRUE(w.Enabled(V::ID_SELECT));
  EXPECT_EQ(w.View->DayOf(row), QDate(2024, 3, 5));
  w.View->OnCommand(V::ID_VIEW_TESTS);
  w.View->OnCommand(V::ID_SELECT);
  // A graph row opens the tests of its tool and day through OpenGraphTests. OpenTests would have
  // added an entry beginning with "tests".
  EXPECT_EQ(Opened, QStringList(QStringLiteral("graph %1 2024-03-05").arg(Tool1)));
  EXPECT_EQ(Paths, QStringList(u"Departments\\Assembly\\S-1 (CW-50)\\Graph Data\\"_qs + day5));
}

TEST_P(WorkIds, WorkRowsOpenTheirTestsAndSelectTheirWorkIdEntry) {
  AddTest(D(), TEST_ROW(u"S-2"_qs, u"2024-03-04 10:00:00"_qs).Work(u"Ab12"_qs));
  // Now S-2 has two tests with the same work id but different modes, which the search lists
  // separately.
  Oracle(u"update tests set mode='DIAL' where test_time='2024-03-04 10:00:00'"_qs);
  // Without a template the tree entry has empty brackets, "S-2 ()", and OpenTests receives true
  // for noTemplate, recorded as 1.
  Oracle(u"update tools set tool_template_id=0 where serial_number='S-2'"_qs);
  RegisterViewServices().LoadDeptString = [](int id) {
    return LoadString(id).replace(u"Departments"_qs, u"Workshops"_qs);
  };
  WORKIDS w(Area, Filter(u"ab"_qs, false).get());
  // Two modes of one work id and tool: two rows alike.
  EXPECT_EQ(w.Rows(), QStringList({u"Ab12\tS-2\tAssembly\tWork"_qs, u"Ab12\tS-2\tAssembly\tWork"_qs}));
  Choose(w, 0);
  w.View->OnOpenItem();  // a double-click selects
  w.View->OnCommand(FIND_WORKID_VIEW::ID_VIEW_TESTS);
  EXPECT_EQ(Opened, QStringList(QStringLiteral("tests %1 'Ab12' 1").arg(Tool2)));
  EXPECT_EQ(Paths, QStringList(u"Workshops\\Assembly\\S-2 ()\\Work Id\\Ab12"_qs));

  Opened.clear();
  Paths.clear();
  WORKIDS none(Area, Filter(QString(), true).get());
  Choose(none, 0);
  none.View->OnCommand(FIND_WORKID_VIEW::ID_SELECT);
  none.View->OnCommand(FIND_WORKID_VIEW::ID_VIEW_TESTS);
  EXPECT_EQ(Paths, QStringList(u"Workshops\\Assembly\\S-1 (CW-50)\\Work Id\\<none>"_qs));
  EXPECT_EQ(Opened, QStringList(QStringLiteral("tests %1 '' 0").arg(Tool1)));
}

}  // namespace
