#include "database/numbering.h"

#include "database/database.h"
#include "database/query_ostrstream.h"

namespace {

// Ids written past the sequence (by another program, or copied in) are passed over one by one;
// the schema script moves the sequence past them at the next start.
constexpr int MAX_HELD_IDS_PASSED = 1000;

}  // namespace

QString LargestCalibrationIdQuery() { return QStringLiteral("select coalesce(max(calibration_id),0) from tests"); }

int32_t TakeCalibrationId(DATABASE &db, const QString &tag) {
  if (db.Dialect() != SQL_DIALECT::POSTGRESQL) {
    int32_t largest = 0;
    if (!db.QueryLong(LargestCalibrationIdQuery(), largest, tag))
      return 0;
    return largest + 1;
  }
  // A sequence never gives a value twice, whichever connections ask at once and whether or not
  // their transactions commit.
  for (int i = 0; i < MAX_HELD_IDS_PASSED; ++i) {
    int32_t id = 0;
    if (!db.QueryLong(QStringLiteral("select nextval('Tests_Calibration_Id_Seq')"), id, tag) || id <= 0)
      return 0;
    QUERY_OSTRSTREAM held(db.Dialect());
    held << "select count(*) from tests where calibration_id=" << id;
    int32_t rows = 0;
    if (!db.QueryLong(held, rows, tag + QStringLiteral("A"))) return 0;
    if (rows == 0) return id;
  }
  return 0;
}

bool LockSystemParameterRow(DATABASE &db, const QString &name) {
  if (db.Dialect() != SQL_DIALECT::POSTGRESQL) return true;
  QUERY_OSTRSTREAM make(db.Dialect());
  make << "insert into System_Parameters (Name,Value) values(" << Quote << name
       << ",null) on conflict do nothing";
  QUERY_OSTRSTREAM lock(db.Dialect());
  lock << "select Value from System_Parameters where Name=" << Quote << name << " for update";
  return db.Execute(make, QStringLiteral("SYSPARAM-4")) && db.Execute(lock, QStringLiteral("SYSPARAM-5"));
}
