/*
 * Checks how script text is cut into SQL statements and how those statements are run. Expected
 * lists test the splitter without a database, then the built-in scripts are loaded in both
 * dialects and split the same way. The last test runs short scripts on a temporary SQLite file,
 * gathers error texts through a callback into one shared list, and finally reads the stored rows
 * with the sqlite3 tool.
 */
#include "database/sql_script.h"

#include "database/database.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct SPLIT_CASE {
  const char *Name;
  QString Text;
  QStringList Statements;
};

TEST(SqlScript, SplitsByTheRunnersRules) {
  // Joined in separately so that the input holds a real backslash. In the escapes case the first
  // line is continued, so its backslash-n becomes a line feed; the last line is not, so there both
  // characters stay.
  const QString bs = QStringLiteral("\\");
  const SPLIT_CASE cases[] = {
      {"continuation keeps leading blanks, drops the backslash",
       QStringLiteral("create table A (") + bs + QStringLiteral("\r\n  x int)\r\n"),
       {QStringLiteral("create table A (  x int)")}},
      {"blanks after the backslash are ignored, blanks before it kept",
       QStringLiteral("select 1, ") + bs + QStringLiteral("   \r\n2\r\n"),
       {QStringLiteral("select 1, 2")}},
      {"unfinished last statement is dropped",
       QStringLiteral("select 1 ") + bs + QStringLiteral("\r\n# comment\r\n\r\n"), {}},
      {"comment lines do not end a continued statement",
       QStringLiteral("select ") + bs + QStringLiteral("\r\n   # note\r\n\t\r\n1\r\n"),
       {QStringLiteral("select 1")}},
      {"indented # is a comment, a later # is SQL",
       QStringLiteral("   # word\r\nselect '#'\r\n"), {QStringLiteral("select '#'")}},
      {"escapes become line ends only on continued lines",
       QStringLiteral("select 'a") + bs + QStringLiteral("nb") + bs + QStringLiteral("r' ") + bs +
           QStringLiteral("\r\n, 'c") + bs + QStringLiteral("nd'\r\n"),
       {QStringLiteral("select 'a\nb\r' , 'c") + bs + QStringLiteral("nd'")}},
      {"byte-order mark before a comment",
       QString(QChar(0xFEFF)) + QStringLiteral("# header\r\nselect 2\r\n"), {QStringLiteral("select 2")}},
      {"bare LF line ends and no end of line at the end",
       QStringLiteral("select 1\n\n\nselect 2"), {QStringLiteral("select 1"), QStringLiteral("select 2")}},
      {"trailing blanks of a final line are kept",
       QStringLiteral("select 3  \r\n"), {QStringLiteral("select 3  ")}},
      {"CR alone ends a line", QStringLiteral("select 1\rselect 2\r"),
       {QStringLiteral("select 1"), QStringLiteral("select 2")}},
  };
  for (const SPLIT_CASE &c : cases) {
    EXPECT_EQ(SQL_SCRIPT::SplitStatements(c.Text), c.Statements) << c.Name;
  }
}

TEST(SqlScript, BuiltInScriptsHoldNoSqlComment) {
  for (uint16_t id : {IDR_SQL_SCHEMA, IDR_SQL_SEED}) {
    for (SQL_DIALECT d : {SQL_DIALECT::SQLITE, SQL_DIALECT::POSTGRESQL}) {
      QString text;
      ASSERT_TRUE(SQL_SCRIPT::LoadResourceText(QStringLiteral("SQL"), id, d, text)) << id;
      EXPECT_TRUE(text.contains(QStringLiteral("\r\n")));
      const QStringList statements = SQL_SCRIPT::SplitStatements(text);
      EXPECT_FALSE(statements.isEmpty());
      // Checked after splitting, when the # lines are gone. The runner refuses a statement with a
      // comment, so one in a built-in script would never be executed.
      for (const QString &s : statements) {
        EXPECT_FALSE(DATABASE::ContainsSqlComment(s)) << s.toStdString();
      }
    }
  }
  QString text;
  EXPECT_FALSE(SQL_SCRIPT::LoadResourceText(QStringLiteral("SQL"), 1234, SQL_DIALECT::SQLITE, text));
  EXPECT_TRUE(SQL_SCRIPT::LoadResourceText(QStringLiteral("REG"), IDR_REG_DATASOURCE, SQL_DIALECT::SQLITE, text));
  EXPECT_TRUE(text.startsWith(QStringLiteral("REGEDIT4\r\n")));
}

// Failing statements are passed over silently; a statement with a comment is refused and
// reported whatever the report flag says.
QStringList Reports;
// A plain function has no object to write to, hence the list at namespace scope, which the test
// must clear between its steps.
void CollectReport(const QString &text) { Reports << text; }

TEST(SqlScript, RunPassesOverFailuresAndReportsOnlyWhenAsked) {
  const QString file = TEST_ENV::MakeTempDir(QStringLiteral("script")) + QStringLiteral("/s.sqlite");
  DATABASE db;
  db.SetErrorCallback(CollectReport);
  ASSERT_TRUE(db.OpenConnection(QStringLiteral("Driver={SQLite3};Database=") + file + QStringLiteral(";")));
  Reports.clear();
  // The second create fails, yet the insert of 1 after it still runs. The insert of 2 ends in a
  // backslash with no line to follow, so it is dropped as unfinished.
  SQL_SCRIPT::RunScriptText(db,
                            QStringLiteral("create table T (x int)\r\ncreate table T (x int)\r\n"
                                           "insert into T values (1)\r\ninsert into T values (2) \\\r\n"),
                            false);
  EXPECT_TRUE(Reports.isEmpty());
  // Table T exists already, so the create fails too, but silently: the single report is the
  // refused select's.
  SQL_SCRIPT::RunScriptText(db, QStringLiteral("select 1 -- note\r\ncreate table T (y int)\r\n"), false);
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].contains(QStringLiteral("Query appears to contain a comment")));
  EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("(DATABASE-3B)")));
  Reports.clear();
  SQL_SCRIPT::RunScriptText(db, QStringLiteral("create table T (x int)\r\n"), true);
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("(DATABASE-3B)")));
  // Closed before the tool opens the same file.
  db.Disconnect();

  // Just 1 shows both rules: stopping at the failed create would leave no row, and running the
  // unfinished insert would give 1,2.
  int rc = -1;
  EXPECT_EQ(TEST_ENV::RunTool(QStringLiteral("sqlite3"), {file, QStringLiteral("select group_concat(x) from T")}, &rc)
                .trimmed(),
            QByteArray("1"));
  EXPECT_EQ(rc, 0);
  Reports.clear();
}

}  // namespace
