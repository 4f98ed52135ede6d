#pragma once
// RECORDSET: the read cursor every query result is read through. Opened on a DATABASE under the
// caller's error tag, it stands on the first row; typed readers fetch the current row's columns
// on demand (0-based index, or negative for the next column), MoveNext advances, Close ends.
// The rows come from the connection's back end one at a time (an SQLite statement steps; an ODBC
// statement fetches), each value read whole when asked for. Used by one thread at a time; opened
// with the lock flag it holds the connection's lock from open to close, so other threads'
// statements on that connection wait.
#include "database/database.h"
#include "foundation/win_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QUERY_OSTRSTREAM;

// A variable that RECORDSET::ReadRow fills; a null pointer ends the list.
struct FIELD_TARGET {
  enum KIND { END, SHORT, LONG, BIGINT, DOUBLE, TEXT, WCHAR, QCHAR, CHAR, BYTE, TIME, TIMESTAMP, BINARY };
  KIND Kind = END;
  void *Pointer = nullptr;
  FIELD_TARGET(std::nullptr_t) {}
  FIELD_TARGET(int16_t *p) : Kind(SHORT), Pointer(p) {}
  FIELD_TARGET(int32_t *p) : Kind(LONG), Pointer(p) {}
  FIELD_TARGET(int64_t *p) : Kind(BIGINT), Pointer(p) {}
  FIELD_TARGET(double *p) : Kind(DOUBLE), Pointer(p) {}
  FIELD_TARGET(QString *p) : Kind(TEXT), Pointer(p) {}
  FIELD_TARGET(char16_t *p) : Kind(WCHAR), Pointer(p) {}
  FIELD_TARGET(QChar *p) : Kind(QCHAR), Pointer(p) {}
  FIELD_TARGET(char *p) : Kind(CHAR), Pointer(p) {}
  FIELD_TARGET(uint8_t *p) : Kind(BYTE), Pointer(p) {}
  FIELD_TARGET(TIME64 *p) : Kind(TIME), Pointer(p) {}
  FIELD_TARGET(DATE_RECORD *p) : Kind(TIMESTAMP), Pointer(p) {}
  FIELD_TARGET(QByteArray *p) : Kind(BINARY), Pointer(p) {}
};

class RECORDSET {
 public:
  enum OPEN_TYPE { forwardOnly, snapshot };

  RECORDSET(DATABASE &database, bool lockWhileOpen);
  ~RECORDSET();
  RECORDSET(const RECORDSET &) = delete;
  RECORDSET &operator=(const RECORDSET &) = delete;

  // Runs the statement and stands on its first row (or at the end); false, reported under the
  // caller's tag, when it fails. Both open types read forward only.
  bool OpenSql(const QString &statement, const QString &tag, OPEN_TYPE type = forwardOnly);
  bool OpenSql(const QUERY_OSTRSTREAM &statement, const QString &tag, OPEN_TYPE type = forwardOnly);
  bool OpenForwardOnly(const QString &statement, const QString &tag) { return OpenSql(statement, tag); }
  bool OpenForwardOnly(const QUERY_OSTRSTREAM &statement, const QString &tag) { return OpenSql(statement, tag); }
  bool OpenSnapshot(const QString &statement, const QString &tag) { return OpenSql(statement, tag, snapshot); }
  bool OpenSnapshot(const QUERY_OSTRSTREAM &statement, const QString &tag) {
    return OpenSql(statement, tag, snapshot);
  }
  // A statement with "?" parameters, prepared once and then opened as often as needed with new
  // values: each OpenPrepared drops the previous result, binds the values in order, runs the
  // statement and stands on its first row. Close ends it. Lists and trees that read one row per
  // item use it instead of a statement text per item. With the lock flag the lock is held from
  // Prepare to Close. A failure is reported under the tag given to Prepare.
  bool Prepare(const QString &statement, const QString &tag);
  bool Prepare(const QUERY_OSTRSTREAM &statement, const QString &tag);
  bool OpenPrepared(std::vector<SQL_VALUE> values);
  bool IsPrepared() const { return Prepared; }
  // Ends the result (and a prepared statement) and releases the lock (in every case).
  bool Close();
  bool IsOpen() const { return Cursor != nullptr; }
  // True after the last row (at once for an empty result) and when closed.
  bool IsEOF() const { return AtEnd; }
  bool MoveNext();
  bool NextResultSet();

  int16_t GetODBCFieldCount() const;
  bool GetODBCFieldInfo(int index, RECORDSET_FIELD_INFO &info) const;
  int64_t GetFieldSize(int index) const;

  // Typed readers: true when a value was read; NULL or failure writes the NULL value (0, empty,
  // all-zero) and gives false. A failure is reported under "<caller tag>/<step tag>".
  bool GetFieldShort(int index, int16_t &value);
  bool GetFieldLong(int index, int32_t &value);
  bool GetFieldLongExact(int index, int32_t &value);
  bool GetFieldBigInt(int index, int64_t &value);
  bool GetFieldDouble(int index, double &value);
  bool GetFieldChar(int index, char16_t &value);
  bool GetFieldByte(int index, uint8_t &value);
  bool GetFieldTimestamp(int index, DATE_RECORD &value);
  bool GetFieldTime(int index, TIME64 &value);
  // The whole text; an empty text reads like NULL (false). Trailing white space removed on ask.
  bool GetFieldText(int index, QString &value, bool trim = false);
  // A binary column's whole value; any other column gives false.
  bool GetFieldBinary(int index, QByteArray &value);

  // Reads columns from the first (or from `first`; negative: the next column) into the
  // variables in order, each by its type; a NULL column leaves its NULL value and the read goes
  // on. Stops at a null pointer, after count columns (count <= 0: all), at the last column, and
  // at a binary column whose variable is not a QByteArray. False when any column gave no value.
  template <typename... T>
  bool ReadRow(int count, T... targets) {
    return ReadFields(0, count, {FIELD_TARGET(targets)...});
  }
  template <typename... T>
  bool ReadRowFrom(int first, int count, T... targets) {
    return ReadFields(first, count, {FIELD_TARGET(targets)...});
  }
  bool ReadFields(int first, int count, std::initializer_list<FIELD_TARGET> targets);

  // The process-wide default-type mode (off: the exact-type mode the application uses).
  static void SetUseDefaultFetchTypes(bool useDefault);

 private:
  int Resolve(int index) const { return index < 0 ? NextColumn : index; }
  // A reader's step tag; reported after the caller's tag unless it stands alone.
  struct STEP {
    const char *Tag = "";
    bool Alone = false;
  };
  QString StepTag(STEP step) const;
  bool Accepts(int index, int reader, STEP &step) const;
  bool AcceptsByType(int index, int reader, STEP &step) const;
  // A fetch's outcome: a failure is reported under the step's tag; a value moves the next column.
  DB_FETCH Fetched(DB_FETCH fetch, int index, STEP step);
  void ReportFailure(STEP step);
  bool FetchInteger(int index, int64_t low, int64_t high, int64_t &value, int reader);
  bool ReadInto(const FIELD_TARGET &target, int column);
  bool Start(const QString &statement, const QString &tag);
  bool Opened(DB_STEP first);
  void ReleaseLock();

  DATABASE &Db;
  bool LockWhileOpen;
  bool LockHeld = false;
  std::unique_ptr<DB_CURSOR> Cursor;
  bool AtEnd = true;
  int NextColumn = 0;
  QString CallerTag;
  bool Prepared = false;
};
