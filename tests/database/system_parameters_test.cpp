// System parameters on SQLite and PostgreSQL, checked with sqlite3 or psql.
#include "database/system_parameters.h"

#include "support/app_db_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace DB_TEST;

namespace {

class SystemParameters : public AppDbTest {};
ZEP_BACKENDS(SystemParameters);

TEST_P(SystemParameters, ValuesRoundTripWhateverTheLocale) {
  // The locale is changed before the first write, so a double formatted through it would be stored
  // as 0,130000 and fail the check of DevAc below. The result is kept instead of asserted, so that
  // the values are still checked where no such locale is installed.
  const bool comma = TEST_ENV::SetCommaDecimalLocale();
  struct CASE {
    const char16_t *Name;
    const char16_t *Value;
    const char16_t *Stored;  // what the oracle shows
  };
  const CASE cases[] = {
      {u"CompanyName", u"O'Brien \u20AC N\u00B7m", u"O'Brien \u20AC N\u00B7m"},
      {u"Header1", u"", u""},
      {u"LabNumber", u"A|B", u"A|B"},
  };
  for (const CASE &c : cases) {
    EXPECT_TRUE(SetSystemParameter(QString::fromUtf16(c.Name), QString::fromUtf16(c.Value)));
    // Starting from "old" shows that the getter overwrites its output even for the empty Header1.
    QString back = u"old"_qs;
    EXPECT_TRUE(GetSystemParameter(QString::fromUtf16(c.Name), back));
    EXPECT_EQ(back, QString::fromUtf16(c.Value));
    // An empty value is stored as null, which the tool would print like an empty text. The
    // coalesce tells the two apart: Header1 must answer <null> here although it reads back as an
    // empty string.
    EXPECT_EQ(Oracle(u"select coalesce(Value, '<null>') from System_Parameters where Name='%1'"_qs.arg(
                  QString::fromUtf16(c.Name))),
              c.Value[0] ? QString::fromUtf16(c.Stored) : u"<null>"_qs);
  }
  EXPECT_TRUE(SetSystemParameterDouble(u"DevAc"_qs, 0.13));
  EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name='DevAc'"_qs), u"0.130000"_qs);
  double d = 0;
  EXPECT_TRUE(GetSystemParameterDouble(u"devac"_qs, d));  // names ignore case
  // An exact comparison holds because the stored text 0.130000 parses to the same double as the
  // literal 0.13.
  EXPECT_EQ(d, 0.13);
  int32_t version = 0;
  EXPECT_TRUE(GetSystemParameterLong(u"dbversion"_qs, version));
  // Nothing above writes this parameter: the 4 is in the database from the start, so this number
  // has to follow the fixture's schema version.
  EXPECT_EQ(version, 4);
  EXPECT_TRUE(SetSystemParameterLong(u"NextCert"_qs, -12));
  // The largest unsigned 16-bit value would come back as -1 if it passed through a signed short on
  // the way.
  EXPECT_TRUE(SetSystemParameterUShort(u"Port"_qs, 65535));
  EXPECT_TRUE(SetSystemParameterChar(u"AddSignature"_qs, true));
  // Sorted by name the rows are AddSignature, NextCert and Port, hence Y, -12, 65535. The flag
  // true is stored as Y.
  EXPECT_EQ(Oracle(u"select Value from System_Parameters where Name in ('NextCert','Port','AddSignature') order by Name"_qs),
            u"Y\n-12\n65535"_qs);
  uint16_t port = 0;
  int16_t shortValue = 0;
  EXPECT_TRUE(GetSystemParameterUShort(u"Port"_qs, port));
  EXPECT_EQ(port, 65535);
  EXPECT_TRUE(GetSystemParameterShort(u"NextCert"_qs, shortValue));
  EXPECT_EQ(shortValue, -12);
  if (comma) TEST_ENV::RestoreCLocale();
  EXPECT_TRUE(comma) << "no comma-decimal locale: the double was written under the C locale only";
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(SystemParameters, FlagsMissingNamesAndSecondWrites) {
  bool flag = false;
  EXPECT_TRUE(SetSystemParameter(u"AUTOMATIC_SYNC"_qs, u"y"_qs));
  EXPECT_TRUE(GetSystemParameterFlag(u"AUTOMATIC_SYNC"_qs, flag));
  EXPECT_FALSE(flag);  // only an upper-case Y counts
  // The value need not be exactly Y: "Yes" sets the flag, while the lower-case "y" above did not.
  EXPECT_TRUE(SetSystemParameter(u"AUTOMATIC_SYNC"_qs, u"Yes"_qs));
  EXPECT_TRUE(GetSystemParameterFlag(u"automatic_sync"_qs, flag));
  EXPECT_TRUE(flag);
  // Two writes to one name leave a single row, so the second one updated it.
  EXPECT_EQ(Oracle(u"select count(*) from System_Parameters where Name='AUTOMATIC_SYNC'"_qs), u"1"_qs);
  SetSystemParameter(u"Header2"_qs, QString());
  // Preset to true, so that the false below must have come from the getter and not from the
  // initial value.
  flag = true;
  EXPECT_TRUE(GetSystemParameterFlag(u"Header2"_qs, flag));
  EXPECT_FALSE(flag);

  // A missing name returns false without a report. The text output is cleared, but the number
  // keeps what the caller had in it, here 77, so a default can be set before the call.
  QString text = u"untouched"_qs;
  int32_t l = 77;
  EXPECT_FALSE(GetSystemParameter(u"NoSuchParameter"_qs, text));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(GetSystemParameterLong(u"NoSuchParameter"_qs, l));
  EXPECT_EQ(l, 77);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(SystemParameters, FailedWriteReturnsFalseAndMasksThePassword) {
  if (IsPostgres()) {
    // A server database that refuses writes to this table.
    Pg->Psql(u"create role zep_reader"_qs);  // roles belong to the server: it may exist already
    // Login is granted in a separate step because the create above fails when the role exists
    // already; this way the role can log in either way.
    Pg->Psql(u"alter role zep_reader login"_qs);
    // With select alone the role can read the table, but both the update and the insert of a write
    // are refused.
    Pg->Psql(u"grant select on System_Parameters to zep_reader"_qs);
    ASSERT_TRUE(OpenApp(Connect + u";Uid=zep_reader;Pwd=;"_qs));
  } else {
    ASSERT_TRUE(OpenApp(u"DRIVER=SQLite3;Database=file:"_qs + File + u"?mode=ro;"_qs));
  }
  // A pooled connection opened earlier with write access could otherwise serve the next call and
  // let the write succeed.
  CloseAllPooledConnections();
  QString lastStatement;
  EXPECT_FALSE(SetSystemParameter(u"PASSWORD"_qs, u"Tr0ub4dor"_qs));
  const std::vector<QString> reports = TakeReports();
  ASSERT_FALSE(reports.empty());
  for (const QString &r : reports) EXPECT_FALSE(r.contains(u"Tr0ub4dor"_qs)) << qPrintable(r);
  // A read-only file fails the update as a fault of the whole database: no insert is tried. A
  // server's refusal of this table is the statement's own, and the insert is tried as ever.
  EXPECT_TRUE(reports.back().startsWith(IsPostgres() ? u"(SYSPARAM-3) SQL Error"_qs : u"(SYSPARAM-2) SQL Error"_qs))
      << qPrintable(reports.back());
  {
    // This relies on the pool handing back the connection that ran the failed write: its
    // LastStatement must show '***' where the password stood.
    POOLED_CONNECTION db;
    EXPECT_FALSE(db->LastStatement.contains(u"Tr0ub4dor"_qs));
    EXPECT_TRUE(db->LastStatement.contains(u"'***'"_qs)) << qPrintable(db->LastStatement);
  }
  EXPECT_EQ(Oracle(u"select count(*) from System_Parameters where Name='PASSWORD'"_qs), u"0"_qs);
}

}  // namespace
