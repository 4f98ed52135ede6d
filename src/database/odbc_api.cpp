#include "database/odbc_api.h"

#include <mutex>

namespace {

const ODBC_API REAL_API = {
    SQLAllocHandle, SQLFreeHandle,  SQLSetEnvAttr, SQLSetConnectAttr, SQLDriverConnect,
    SQLDisconnect,  SQLGetInfo,     SQLSetStmtAttr, SQLExecDirect,    SQLBindParameter,
    SQLRowCount,    SQLNumResultCols, SQLDescribeCol, SQLFetch,       SQLGetData,
    SQLMoreResults, SQLFreeStmt,    SQLCancel,     SQLEndTran,        SQLGetDiagRec,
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

SQLRETURN GetWholeData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray &bytes,
                       bool &isNull) {
  bytes.clear();
  isNull = false;
  const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
  // Most values fit the first small chunk: one call per value. A longer one is read in chunks,
  // sized from the length the driver reports when it reports one.
  char first[512];
  char *buffer = first;
  SQLLEN size = sizeof first;
  QByteArray heap;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = Api().GetData(statement, column, cType, buffer, size, &indicator);
    // No data on the first call: the value was read before (a column is read once per row).
    if (rc == SQL_NO_DATA) return buffer == first ? SQL_NO_DATA : SQL_SUCCESS;
    if (!Succeeded(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      isNull = true;
      return SQL_SUCCESS;
    }
    const SQLLEN room = size - terminator;
    if (indicator != SQL_NO_TOTAL && indicator <= room) {
      if (indicator > 0) bytes.append(buffer, qsizetype(indicator));
      return SQL_SUCCESS;
    }
    if (room > 0) bytes.append(buffer, qsizetype(room));
    if (rc == SQL_SUCCESS) return SQL_SUCCESS;  // a driver that says it is done is taken at its word
    SQLLEN next = 64 * 1024;
    if (indicator != SQL_NO_TOTAL) next = indicator - room + terminator;
    if (next < 64) next = 64;
    if (next > 16 * 1024 * 1024) next = 16 * 1024 * 1024;
    if (heap.size() < next) heap.resize(qsizetype(next));
    buffer = heap.data();
    size = SQLLEN(heap.size());
  }
}

}  // namespace ODBC
