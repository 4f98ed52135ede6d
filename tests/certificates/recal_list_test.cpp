// The recalibration list on SQLite and PostgreSQL under a fixed "today", and its date rule
// against SQLite's own date function.
#include "certificates/recal_list.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "database/connection_pool.h"
#include "database/system_parameters.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "support/app_db_fixture.h"
#include "support/test_env.h"
#include "support/tool_fixture.h"

using namespace DB_TEST;
using namespace TOOL_FIXTURE;

namespace {

// The due date of every (date, months, weeks) of a table, by the program and by sqlite3, which
// the original rule ran on: month ends, 29 February, negative warning weeks.
TEST(RecalDueDate, EqualsSqliteDateArithmetic) {
  const QStringList dates = {u"2023-01-31"_qs, u"2024-01-31"_qs, u"2024-02-29"_qs, u"2023-02-28"_qs,
                             u"2023-12-31"_qs, u"2024-03-31"_qs, u"2024-08-31"_qs, u"2024-03-01"_qs,
                             u"2023-05-31"_qs, u"1999-12-15"_qs};
  const int months[] = {0, 1, 6, 11, 12, 13, 18, 24, 120};
  const int weeks[] = {0, 2, -1, 10};
  QStringList rows, expected;
  for (const QString &d : dates) {
    for (int m : months) {
      for (int w : weeks) {
        rows << u"select '%1',%2,%3"_qs.arg(d).arg(m).arg(w);
        const QDate due = RECAL_LIST::DueDate(QDate::fromString(d, Qt::ISODate), m, w);
        expected << u"%1|%2|%3|%4"_qs.arg(d).arg(m).arg(w).arg(due.toString(Qt::ISODate));
      }
    }
  }
  // The modifiers exactly as the original statement wrote them.
  const QString sql =
      u"with c(d,m,w) as (%1) select d,m,w,date(d,'+'||m||' months',(-7*w)||' days') from c;"_qs.arg(
          rows.join(u" union all "_qs));
  int rc = -1;
  const QByteArray out = TEST_ENV::RunTool(u"sqlite3"_qs, {u":memory:"_qs, sql}, &rc);
  ASSERT_EQ(rc, 0);
  QStringList got = QString::fromUtf8(out).trimmed().split(u'\n');
  got.sort();
  expected.sort();
  EXPECT_EQ(got, expected);
}

class RecalList : public AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Db = std::make_unique<POOLED_CONNECTION>();
    Dept = AddDepartment(**Db, u"Line 1"_qs);
    Template = AddTemplate(**Db, u"CW-50"_qs);
  }
  void TearDown() override {
    Db.reset();
    CLOCK::ClearFake();
    AppDbTest::TearDown();
  }
  // Local noon of a day (the clock seam's now).
  static void SetToday(int y, int m, int d, int hour = 12) {
    CLOCK::SetFakeNow(MakeLocalTime(y, m, d, hour, 0, 0));
  }
  // "serial" or "serial*" (uncertified tests) of each entry, in order.
  static QStringList Due(int32_t months, int32_t weeks) {
    EXPECT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, months));
    EXPECT_TRUE(SetSystemParameterLong(u"RecalWarningWeeks"_qs, weeks));
    RECAL_LIST list;
    EXPECT_EQ(list.RecalMonths, months);
    std::vector<RECAL_DATA> entries;
    list.GetDueTools(entries);
    QStringList out;
    for (const RECAL_DATA &e : entries) out << e.Serial + (e.HasUncertifiedTests ? u"*"_qs : QString());
    return out;
  }
  std::unique_ptr<POOLED_CONNECTION> Db;
  int32_t Dept = 0;
  int32_t Template = 0;
};
ZEP_BACKENDS(RecalList);

// Twelve months less two weeks after 1 March of last year: due from 15 February, local date.
TEST_P(RecalList, DueFromTheWarningDayOfTheLocalDate) {
  TEST_ENV::TIME_ZONE_GUARD zone("Pacific/Auckland");  // 13 hours ahead of UTC in February
  AddTool(**Db, u"S1"_qs, Template, Dept);
  AddCertificate(**Db, 1, u"S1"_qs, u"2024-03-01 09:00:00"_qs);
  SetToday(2025, 2, 14, 23);
  EXPECT_EQ(Due(12, 2), QStringList());
  // Half past midnight on the 15th here is still the 14th in UTC.
  CLOCK::SetFakeNow(MakeLocalTime(2025, 2, 15, 0, 30, 0));
  EXPECT_EQ(Due(12, 2), QStringList{u"S1"_qs});
  RECAL_LIST list;
  std::vector<RECAL_DATA> entries;
  list.GetDueTools(entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].LastCertified, MakeLocalTime(2024, 3, 1, 9, 0, 0));
  EXPECT_EQ(entries[0].Model, u"CW-50"_qs);
  EXPECT_EQ(entries[0].Department, u"Line 1"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// Own periods, the system-wide period, never certified, scrapped, no department, and the flag
// for calibration tests without a certificate.
TEST_P(RecalList, WhichToolsAreListed) {
  SetToday(2025, 6, 10);
  DATABASE &db = **Db;
  AddTool(db, u"A-own6"_qs, Template, Dept, 6);  // certified 7 months ago: due
  AddCertificate(db, 1, u"A-own6"_qs, u"2024-11-05 10:00:00"_qs);
  AddTool(db, u"B-own6-recent"_qs, Template, Dept, 6);  // certified 2 months ago
  AddCertificate(db, 2, u"B-own6-recent"_qs, u"2025-04-01 10:00:00"_qs);
  AddTool(db, u"C-never"_qs, Template, Dept);  // follows the system-wide period, never certified
  AddTool(db, u"D-scrapped-system"_qs, Template, Dept, -1, true);
  AddTool(db, u"E-scrapped-own"_qs, Template, Dept, 3, true);
  AddTool(db, u"F-own-never"_qs, 0, Dept, 12);  // no template, never certified
  AddTool(db, u"G-no-department"_qs, Template, 999);
  AddTool(db, u"H-system-old"_qs, Template, Dept, 0);  // 0 follows the system-wide period
  AddCertificate(db, 3, u"H-system-old"_qs, u"2023-01-01 10:00:00"_qs);
  AddCertificate(db, 4, u"H-system-old"_qs, u"2024-06-20 10:00:00"_qs);  // the latest one counts
  // Calibration tests without a certificate on a due tool and on a tool that is not due.
  AddTest(db, TEST_ROW(u"A-own6"_qs, u"2025-06-01 08:00:00"_qs).Iso().Calibration(7));
  AddTest(db, TEST_ROW(u"B-own6-recent"_qs, u"2025-06-01 08:00:00"_qs).Iso().Calibration(8));
  AddTest(db, TEST_ROW(u"C-never"_qs, u"2025-06-01 08:00:00"_qs).Iso().Calibration(9).Certified(5));

  EXPECT_EQ(Due(12, 0),
            (QStringList{u"C-never"_qs, u"D-scrapped-system"_qs, u"A-own6*"_qs, u"F-own-never"_qs}));
  // Three weeks' warning brings H (due 20 June) in.
  EXPECT_EQ(Due(12, 3), (QStringList{u"C-never"_qs, u"D-scrapped-system"_qs, u"H-system-old"_qs,
                                     u"A-own6*"_qs, u"F-own-never"_qs}));
  // No system-wide period: only tools with their own are checked.
  EXPECT_EQ(Due(0, 0), (QStringList{u"A-own6*"_qs, u"F-own-never"_qs}));
  EXPECT_EQ(Oracle(u"select count(*) from tools"_qs), u"8"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

}  // namespace
