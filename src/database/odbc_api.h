#pragma once
// The ODBC driver-manager calls the database layer makes, gathered in one table of function
// pointers so that tests can put a failing call in place of a real one (a lock time-out, a
// driver that cannot tell a length, a failing row count). The table is process-wide; it is
// swapped only by tests, before any connection is used. Any thread may call through it.
#include <sql.h>
#include <sqlext.h>

#include <QByteArray>

#include "database/db_backend.h"

struct ODBC_API {
  SQLRETURN (*AllocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN (*FreeHandle)(SQLSMALLINT, SQLHANDLE);
  SQLRETURN (*SetEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN (*SetConnectAttr)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN (*DriverConnect)(SQLHDBC, SQLHWND, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT,
                             SQLSMALLINT *, SQLUSMALLINT);
  SQLRETURN (*Disconnect)(SQLHDBC);
  SQLRETURN (*GetInfo)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *);
  SQLRETURN (*SetStmtAttr)(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN (*ExecDirect)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN (*BindParameter)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
                             SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN (*RowCount)(SQLHSTMT, SQLLEN *);
  SQLRETURN (*NumResultCols)(SQLHSTMT, SQLSMALLINT *);
  SQLRETURN (*DescribeCol)(SQLHSTMT, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *,
                           SQLULEN *, SQLSMALLINT *, SQLSMALLINT *);
  SQLRETURN (*Fetch)(SQLHSTMT);
  SQLRETURN (*GetData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN (*MoreResults)(SQLHSTMT);
  SQLRETURN (*FreeStmt)(SQLHSTMT, SQLUSMALLINT);
  SQLRETURN (*Cancel)(SQLHSTMT);
  SQLRETURN (*EndTran)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
  SQLRETURN (*GetDiagRec)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *, SQLINTEGER *, SQLCHAR *,
                          SQLSMALLINT, SQLSMALLINT *);
  SQLRETURN (*Prepare)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN (*Execute)(SQLHSTMT);
};

namespace ODBC {
// The table in use: the driver manager's own functions unless a test replaced some.
const ODBC_API &Api();
// The driver manager's own functions (a test copies this, changes entries and installs the copy).
const ODBC_API &RealApi();
// Installs a table (tests only; call before connections are used, restore with RealApi()).
void SetApi(const ODBC_API &api);
// The process's ODBC 3 environment, allocated on first use and kept for the process's life;
// null when the driver manager refused it.
SQLHENV Environment();
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }
// Reads one column of the current row whole, in chunks, as SQL_C_CHAR (text bytes without the
// terminators) or SQL_C_BINARY; works when the driver cannot tell the length (SQL_NO_TOTAL). A
// value that fits value.First is read there and Bytes views it (no allocation); a longer one is
// gathered in Heap. Returns the last failing return code, or SQL_SUCCESS.
SQLRETURN GetWholeValue(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, DB_VALUE &value);
// The same into a byte array of its own; isNull is set for a NULL value.
SQLRETURN GetWholeData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray &bytes,
                       bool &isNull);
}  // namespace ODBC
