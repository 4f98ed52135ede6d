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

// The values change under the connection's lock: another thread's statement on the connection
// may read this one's rows ahead, with its values, while it stands on a row.
bool PREPARED_STATEMENT::Run(std::vector<SQL_VALUE> values, int32_t *rowCount) {
  Db.Lock();
  Values = std::move(values);
  return RunValues(rowCount);
}

bool PREPARED_STATEMENT::Run(std::initializer_list<SQL_VALUE> values, int32_t *rowCount) {
  Db.Lock();
  Values.assign(values);
  return RunValues(rowCount);
}

bool PREPARED_STATEMENT::RunValues(int32_t *rowCount) {
  if (rowCount) *rowCount = 0;
  Db.LastStatement = Statement;
  if (!Cursor) {
    Db.Unlock();
    Db.ReportError(DB_FAILURE::Of(QStringLiteral("The statement was not prepared")), Tag);
    return false;
  }
  const DB_STEP step = Cursor->Run(Values);
  const bool ok = step != DB_STEP::FAILED;
  if (ok && rowCount) *rowCount = int32_t(Cursor->ChangedRows());
  const DB_FAILURE failure = ok ? DB_FAILURE() : Cursor->Failure();
  Db.Unlock();
  return Db.Checked(ok, failure, Tag);
}

void PREPARED_STATEMENT::Close() {
  Db.Lock();
  if (Cursor) Cursor->Close();
  Cursor.reset();
  Values.clear();
  Db.Unlock();
}
