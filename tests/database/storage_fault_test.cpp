// The database failing as a whole in the middle of a unit of work: a full disk, an I/O error or a
// read-only file. SQLite may roll the whole transaction back by itself on such a failure; the
// statements after it must then fail instead of committing one by one, and the end of the
// transaction must say that nothing was kept. What was stored is read with the sqlite3 tool.
#include "database/connection_pool.h"
#include "database/database.h"
#include "database/prepared_statement.h"
#include "database/transaction_scope.h"
#include "support/app_db_fixture.h"
#include "support/db_fixture.h"
#include "support/sqlite_faults.h"

#include <gtest/gtest.h>

#include <optional>

using namespace DB_TEST;

namespace {

class StorageFaultTest : public SqliteTest {
 protected:
  void SetUp() override {
    SqliteTest::SetUp();
    ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Name varchar(20))"_qs, u"T-0"_qs));
    Db.SetErrorCallback(Collect);
    Delivered.clear();
  }
  QString Ids() { return Sqlite3(File, u"select coalesce(group_concat(Id),'none') from T"_qs); }
  // Each report with whether the error display would show it (false: for the log only).
  struct DELIVERED {
    QString Text;
    bool Shown;
  };
  static inline std::vector<DELIVERED> Delivered;
  static inline DATABASE *Current = nullptr;
  static void Collect(const QString &text) { Delivered.push_back({text, !Current->IsReportForLogOnly()}); }
  int Shown() const {
    int n = 0;
    for (const DELIVERED &d : Delivered) n += d.Shown;
    return n;
  }
  void SetCurrent() { Current = &Db; }
};

// SQLite answered SQLITE_FULL (or an I/O error) and rolled the transaction back: every later
// write of the unit is refused, the commit fails, and nothing of the unit is in the file.
TEST_F(StorageFaultTest, WritesAfterARolledBackTransactionFailAndTheCommitSaysSo) {
  SetCurrent();
  struct CASE {
    int Code;
    bool ByStatements;  // the transaction scope's "begin immediate", else the autocommit switch
    DB_FAULT Fault;
  };
  const CASE cases[] = {{SQLITE_FULL, false, DB_FAULT::DISK_FULL},
                        {SQLITE_IOERR, true, DB_FAULT::IO_ERROR},
                        {SQLITE_IOERR_WRITE, false, DB_FAULT::IO_ERROR}};
  int id = 1;
  for (const CASE &c : cases) {
    Delivered.clear();
    const int first = id;
    {
      SQLITE_FAULT_INJECTION fault({c.Code, 2, false, true, false});
      DB_FAULT_SCOPE scope(Db, false);
      std::optional<TRANSACTION_SCOPE> transaction;
      if (c.ByStatements)
        transaction.emplace(Db, u"T-1"_qs);
      else
        ASSERT_TRUE(Db.BeginTransaction(u"T-1"_qs));
      EXPECT_TRUE(Db.Execute(QStringLiteral("insert into T values (%1,'a')").arg(id++), u"T-2"_qs));
      EXPECT_FALSE(Db.Execute(QStringLiteral("insert into T values (%1,'b')").arg(id++), u"T-3"_qs));
      EXPECT_TRUE(Db.IsTransactionLost());
      EXPECT_EQ(scope.Fault(), c.Fault);
      // Each of these would have committed on its own in autocommit mode.
      EXPECT_FALSE(Db.Execute(QStringLiteral("insert into T values (%1,'c')").arg(id++), u"T-4"_qs));
      PREPARED_STATEMENT insert(Db, u"insert into T values (?,?)"_qs, u"T-5"_qs);
      EXPECT_FALSE(insert.Run({id++, u"d"_qs}));
      EXPECT_FALSE(Db.Execute(u"savepoint s"_qs, u"T-6"_qs));
      if (c.ByStatements)
        EXPECT_FALSE(transaction->Commit());
      else
        EXPECT_FALSE(Db.CommitTransaction(u"T-7"_qs));
      EXPECT_FALSE(Db.IsTransactionLost());
      EXPECT_EQ(scope.Fault(), c.Fault);
    }
    EXPECT_EQ(Sqlite3(File, QStringLiteral("select count(*) from T where Id>=%1").arg(first)), u"0"_qs);
    // The fault is shown once; what followed from it goes to the log only.
    ASSERT_GE(Delivered.size(), 2u);
    EXPECT_TRUE(Delivered[0].Shown);
    EXPECT_EQ(Shown(), 1) << qPrintable(Delivered[1].Text);
  }
  // The connection goes on as before.
  EXPECT_TRUE(Db.Execute(u"insert into T values (100,'z')"_qs, u"T-8"_qs));
  EXPECT_EQ(Ids(), u"100"_qs);
  EXPECT_EQ(Sqlite3(File, u"pragma integrity_check"_qs), u"ok"_qs);
}

// Without the rollback (SQLite undid the statement only) the transaction goes on; the fault is
// noted all the same, so that the unit can end.
TEST_F(StorageFaultTest, AFaultThatLeavesTheTransactionOpenIsNotedForTheUnit) {
  SetCurrent();
  SQLITE_FAULT_INJECTION fault({SQLITE_READONLY, 1, false, false, false});
  DB_FAULT_SCOPE scope(Db);
  ASSERT_TRUE(Db.BeginTransaction(u"T-1"_qs));
  EXPECT_FALSE(Db.Execute(u"insert into T values (1,'a')"_qs, u"T-2"_qs));
  EXPECT_FALSE(Db.IsTransactionLost());
  EXPECT_TRUE(Db.InTransaction());
  EXPECT_EQ(scope.Fault(), DB_FAULT::READ_ONLY);
  EXPECT_TRUE(Db.RollbackTransaction(u"T-3"_qs));
  // Told by the unit itself: nothing is shown.
  ASSERT_EQ(Delivered.size(), 1u);
  EXPECT_FALSE(Delivered[0].Shown);
  EXPECT_TRUE(Delivered[0].Text.startsWith(u"(T-2) SQL Error -1, attempt to write a readonly database (8)"_qs))
      << qPrintable(Delivered[0].Text);
}

// A commit (and a rollback) with no transaction open keeps nothing: never a success.
TEST_F(StorageFaultTest, EndingNoTransactionIsAnError) {
  SetCurrent();
  EXPECT_FALSE(Db.CommitTransaction(u"T-1"_qs));
  EXPECT_FALSE(Db.RollbackTransaction(u"T-2"_qs));
  ASSERT_EQ(Delivered.size(), 2u);
  EXPECT_TRUE(Delivered[0].Text.startsWith(u"(T-1) SQL Error -1, No transaction is open"_qs)) << qPrintable(Delivered[0].Text);
  // A statement with "commit" asked in autocommit mode is kept already: no report.
  Delivered.clear();
  EXPECT_TRUE(Db.Execute(u"insert into T values (1,'a')"_qs, u"T-3"_qs, true));
  EXPECT_TRUE(Delivered.empty());
  EXPECT_EQ(Ids(), u"1"_qs);
}

TEST(FaultClassification, SqliteCodesAndSqlStates) {
  const std::pair<int, DB_FAULT> codes[] = {
      {SQLITE_FULL, DB_FAULT::DISK_FULL},         {SQLITE_IOERR_WRITE, DB_FAULT::IO_ERROR},
      {SQLITE_IOERR, DB_FAULT::IO_ERROR},         {SQLITE_READONLY, DB_FAULT::READ_ONLY},
      {SQLITE_READONLY_DBMOVED, DB_FAULT::READ_ONLY}, {SQLITE_CANTOPEN, DB_FAULT::IO_ERROR},
      {SQLITE_NOMEM, DB_FAULT::NO_MEMORY},        {SQLITE_BUSY, DB_FAULT::LOCKED},
      {SQLITE_CORRUPT, DB_FAULT::CORRUPT},        {SQLITE_NOTADB, DB_FAULT::CORRUPT},
      {SQLITE_CONSTRAINT, DB_FAULT::NONE},        {SQLITE_CONSTRAINT_UNIQUE, DB_FAULT::NONE},
      {SQLITE_MISMATCH, DB_FAULT::NONE},          {SQLITE_TOOBIG, DB_FAULT::NONE},
      {SQLITE_RANGE, DB_FAULT::NONE},             {SQLITE_ERROR, DB_FAULT::NONE}};
  for (const auto &[code, fault] : codes) EXPECT_EQ(DB_BACKEND::FaultOfSqliteCode(code), fault) << code;
  const std::pair<const char *, DB_FAULT> states[] = {
      {"State:53100,Native:7,Origin:[x]\n", DB_FAULT::DISK_FULL},
      {"State:58030,Native:7,Origin:[x]\n", DB_FAULT::IO_ERROR},
      {"State:25006,Native:7,Origin:[x]\n", DB_FAULT::READ_ONLY},
      {"State:08S01,Native:7,Origin:[x]\n", DB_FAULT::CONNECTION},
      {"State:55P03,Native:7,Origin:[x]\n", DB_FAULT::LOCKED},
      {"State:25P02,Native:7,Origin:[x]\n", DB_FAULT::TRANSACTION_LOST},
      // The first record that names a fault counts.
      {"State:01000,Native:0,Origin:[x]\nState:53100,Native:7,Origin:[x]\n", DB_FAULT::DISK_FULL},
      {"State:23505,Native:7,Origin:[x]\n", DB_FAULT::NONE},
      {"State:22003,Native:7,Origin:[x]\n", DB_FAULT::NONE},
      {"", DB_FAULT::NONE}};
  for (const auto &[state, fault] : states)
    EXPECT_EQ(DB_BACKEND::FaultOfSqlState(QString::fromLatin1(state)), fault) << state;
}

// Both back ends: the end of a transaction that is not open fails, and a connection given back
// to the pool with a transaction left open ends it, keeping nothing.
class TransactionEndTest : public AppDbTest {};

TEST_P(TransactionEndTest, NoTransactionToEndAndNoneLeftInThePool) {
  {
    POOLED_CONNECTION connection;
    EXPECT_FALSE(connection->CommitTransaction(u"T-1"_qs));
    EXPECT_FALSE(connection->RollbackTransaction(u"T-2"_qs));
    EXPECT_EQ(TakeReports().size(), 2u);
    ASSERT_TRUE(connection->BeginTransaction(u"T-3"_qs));
    ASSERT_TRUE(connection->Execute(u"insert into Departments (Department) values ('Left open')"_qs, u"T-4"_qs));
  }
  {
    POOLED_CONNECTION connection;
    EXPECT_FALSE(connection->InTransaction());
    ASSERT_TRUE(connection->Execute(u"insert into Departments (Department) values ('Kept')"_qs, u"T-5"_qs));
  }
  EXPECT_TRUE(TakeReports().empty());
  EXPECT_EQ(Oracle(u"select count(*) from Departments where Department='Left open'"_qs), u"0"_qs);
  EXPECT_EQ(Oracle(u"select count(*) from Departments where Department='Kept'"_qs), u"1"_qs);
}

ZEP_BACKENDS(TransactionEndTest);

}  // namespace
