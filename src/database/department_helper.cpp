#include "database/department_helper.h"

#include "database/database.h"
#include "database/query_ostrstream.h"
#include "database/sql_dialect.h"

bool FindOrAddDepartment(DATABASE &db, const QString &name, int32_t &id, const DEPARTMENT_TAGS &tags) {
  id = 0;
  QUERY_OSTRSTREAM find(db.Dialect());
  find << "select id from departments where department=" << Quote << name;
  // Lowest id first, so that every caller settles on the same row when there are two.
  find << " order by id" << SqlText(DIALECT::LimitOne(db.Dialect()));
  if (db.QueryLong(find, id, tags.Find) && id > 0) return true;

  QUERY_OSTRSTREAM insert(db.Dialect());
  insert << "insert into Departments (Department) values(" << Quote << name << ")";
  if (!db.Execute(insert, tags.Insert)) return false;
  // The id is read on the same connection, right after its own insert.
  if (!db.QueryLong(DIALECT::LastInsertId(db.Dialect()), id, tags.LastId) || id <= 0) {
    id = 0;
    return false;
  }
  return true;
}
