#pragma once
// PREPARED_STATEMENT: a statement with "?" parameters (an insert, update or delete) prepared once
// on a connection and run as often as needed with new values: the normal way to repeat a write,
// such as an import's per-record statements or a certificate's rows. Values are bound, never
// written into the text. Prepare refuses a statement holding an SQL comment; every failure is
// reported under the tag given to Prepare. Lives on the stack of the thread that holds the
// connection (for reads repeated with new values, RECORDSET::Prepare does the same).
#include "database/database.h"

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class QUERY_OSTRSTREAM;

class PREPARED_STATEMENT {
 public:
  explicit PREPARED_STATEMENT(DATABASE &db) : Db(db) {}
  PREPARED_STATEMENT(DATABASE &db, const QString &statement, const QString &tag) : Db(db) { Prepare(statement, tag); }
  ~PREPARED_STATEMENT();
  PREPARED_STATEMENT(const PREPARED_STATEMENT &) = delete;
  PREPARED_STATEMENT &operator=(const PREPARED_STATEMENT &) = delete;

  bool Prepare(const QString &statement, const QString &tag);
  bool Prepare(const QUERY_OSTRSTREAM &statement, const QString &tag);
  bool IsPrepared() const { return Cursor != nullptr; }
  // Runs the statement with the values bound in order; false when it failed (reported). The rows
  // it changed go to rowCount when given (0 on failure). A list written at the call ({a, b, c})
  // is bound where it stands: a run makes no list of its own.
  bool Run(std::vector<SQL_VALUE> values, int32_t *rowCount = nullptr);
  bool Run(std::initializer_list<SQL_VALUE> values, int32_t *rowCount = nullptr);
  // Ends the statement (the destructor does it too).
  void Close();

 private:
  DATABASE &Db;
  QString Statement;
  QString Tag;
  std::unique_ptr<DB_CURSOR> Cursor;

  bool RunValues(std::span<const SQL_VALUE> values, int32_t *rowCount);
};
