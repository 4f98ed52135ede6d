/*
 * Keeps one cursor of the connection prepared with a parameterised statement and runs it with new
 * values. Prepare drops the former cursor and stores the new one only after the back end accepted
 * the text, so a non-null Cursor is what marks the object as ready to run. Both Run forms meet in
 * RunValues. Calls into the back end stand between Db.Lock and Db.Unlock; a failure is copied
 * inside the lock and reported after it.
 */
#include "database/prepared_statement.h"

#include "database/query_ostrstream.h"

PREPARED_STATEMENT::~PREPARED_STATEMENT() { Close(); }

bool PREPARED_STATEMENT::Prepare(const QUERY_OSTRSTREAM &statement, const QString &tag) {
  return Prepare(statement.str(), tag);
}

bool PREPARED_STATEMENT::Prepare(const QString &statement, const QString &tag) {
  Close();
  Statement = statement;
  Tag = tag;
  Db.LastStatement = statement;
  if (Db.RefuseComment(statement, tag)) return false;
  Db.Lock();
  std::unique_ptr<DB_CURSOR> cursor = Db.NewCursor();
  const bool ok = cursor && cursor->Prepare(statement);
  const DB_FAILURE failure = !cursor ? DATABASE::NotOpen() : ok ? DB_FAILURE() : cursor->Failure();
  Db.Unlock();
  if (!ok) {
    Db.ReportError(failure, tag);
    return false;
  }
  Cursor = std::move(cursor);
  return true;
}

bool PREPARED_STATEMENT::Run(std::vector<SQL_VALUE> values, int32_t *rowCount) {
  return RunValues(values, rowCount);
}

bool PREPARED_STATEMENT::Run(std::initializer_list<SQL_VALUE> values, int32_t *rowCount) {
  return RunValues(std::span<const SQL_VALUE>(values.begin(), values.size()), rowCount);
}

bool PREPARED_STATEMENT::RunValues(std::span<const SQL_VALUE> values, int32_t *rowCount) {
  if (rowCount) *rowCount = 0;
  // The same text, run after run: shared already, no copy to make.
  if (!Db.LastStatement.isSharedWith(Statement)) Db.LastStatement = Statement;
  if (!Cursor) {
    Db.ReportError(DB_FAILURE::Of(QStringLiteral("The statement was not prepared")), Tag);
    return false;
  }
  Db.Lock();
  const DB_STEP step = Cursor->Run(values);
  // ROW and END both count as success: a write that hands back no row has still run.
  const bool ok = step != DB_STEP::FAILED;
  if (ok && rowCount) *rowCount = int32_t(Cursor->ChangedRows());
  const DB_FAILURE failure = ok ? DB_FAILURE() : Cursor->Failure();
  Db.Unlock();
  return Db.Checked(ok, failure, Tag);
}

void PREPARED_STATEMENT::Close() {
  // Without a cursor the lock is not touched, so the destructor may follow an explicit Close.
  if (!Cursor) return;
  Db.Lock();
  Cursor->Close();
  Cursor.reset();
  Db.Unlock();
}
