#include "database/odbc_api.h"

#include <mutex>

namespace {

const ODBC_API REAL_API = {
    SQLAllocHandle, SQLFreeHandle,  SQLSetEnvAttr, SQLSetConnectAttr, SQLDriverConnect, SQLDisconnect,
    SQLGetInfo,     SQLSetStmtAttr, SQLExecDirect, SQLBindParameter,  SQLRowCount,      SQLNumResultCols,
    SQLDescribeCol, SQLFetch,       SQLGetData,    SQLMoreResults,    SQLFreeStmt,      SQLCancel,
    SQLEndTran,     SQLGetDiagRec,  SQLPrepare,    SQLExecute,
};

ODBC_API CurrentApi = REAL_API;

}  // namespace

namespace ODBC {

const ODBC_API &Api() { return CurrentApi; }
const ODBC_API &RealApi() { return REAL_API; }
void SetApi(const ODBC_API &api) { CurrentApi = api; }

SQLHENV Environment() {
  // The environment is never freed: connections of worker threads may outlive any owner we could
  // give it, and the driver manager cleans up at process exit.
  static SQLHENV env = SQL_NULL_HENV;
  static std::once_flag once;
  std::call_once(once, [] {
    SQLHENV h = SQL_NULL_HENV;
    if (!Succeeded(REAL_API.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return;
    if (!Succeeded(REAL_API.SetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
      REAL_API.FreeHandle(SQL_HANDLE_ENV, h);
      return;
    }
    env = h;
  });
  return env;
}

}  // namespace ODBC

namespace ODBC {

SQLRETURN GetWholeValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, DB_VALUE &value) {
  value.Heap.clear();
  value.Bytes = {};
  value.IsNull = false;
  const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
  // Most values fit the first buffer: one call per value and no copy. A longer one is read in
  // chunks, sized from the length the driver reports when it reports one.
  SQLLEN indicator = 0;
  SQLRETURN rc = Api().GetData(statement, column, cType, value.First, SQLLEN(sizeof value.First), &indicator);
  // No data on the first call: the value was read before (a column is read once per row).
  if (rc == SQL_NO_DATA || !Succeeded(rc)) return rc;
  if (indicator == SQL_NULL_DATA) {
    value.IsNull = true;
    return SQL_SUCCESS;
  }
  const SQLLEN firstRoom = SQLLEN(sizeof value.First) - terminator;
  if (indicator != SQL_NO_TOTAL && indicator <= firstRoom) {
    value.Bytes = QByteArrayView(value.First, qsizetype(indicator > 0 ? indicator : 0));
    return SQL_SUCCESS;
  }
  value.Heap.append(value.First, qsizetype(firstRoom));
  QByteArray chunk;
  while (rc != SQL_SUCCESS) {  // a driver that says it is done is taken at its word
    SQLLEN next = 64 * 1024;
    if (indicator != SQL_NO_TOTAL)
      next = indicator - (chunk.isEmpty() ? firstRoom : SQLLEN(chunk.size()) - terminator) + terminator;
    if (next < 64) next = 64;
    if (next > 16 * 1024 * 1024) next = 16 * 1024 * 1024;
    if (chunk.size() < next) chunk.resize(qsizetype(next));
    rc = Api().GetData(statement, column, cType, chunk.data(), SQLLEN(chunk.size()), &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!Succeeded(rc)) return rc;
    const SQLLEN room = SQLLEN(chunk.size()) - terminator;
    if (indicator != SQL_NO_TOTAL && indicator <= room) {
      if (indicator > 0) value.Heap.append(chunk.constData(), qsizetype(indicator));
      break;
    }
    if (room > 0) value.Heap.append(chunk.constData(), qsizetype(room));
  }
  value.Bytes = value.Heap;
  return SQL_SUCCESS;
}

SQLRETURN GetWholeData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray &bytes,
                       bool &isNull) {
  DB_VALUE value;
  const SQLRETURN rc = GetWholeValue(statement, column, cType, value);
  isNull = value.IsNull;
  bytes = value.Heap.isEmpty() ? value.Bytes.toByteArray() : value.Heap;
  return rc;
}

}  // namespace ODBC
