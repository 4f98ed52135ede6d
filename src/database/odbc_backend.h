#pragma once
// The ODBC back end: a data source of any other driver (the PostgreSQL server) through the
// unixODBC driver manager (odbc_api.h, plain entry points, UTF-8 text). Each statement form runs
// on a statement handle kept between statements; a cursor fetches its values on demand with
// SQLGetData, long texts and blobs in chunks to their end. Internal to src/database.
#include "database/db_backend.h"
#include "database/odbc_api.h"

namespace ODBC_BACKEND {

std::unique_ptr<DB_CONNECTION> Open(const QString &connectString, int loginTimeout, DB_FAILURE &failure);

// The diagnostic records of a statement (or, when it is null, of the connection) after `rc`.
DB_FAILURE FromDiagnostics(SQLRETURN rc, SQLHDBC connection, SQLHSTMT statement);

}  // namespace ODBC_BACKEND
