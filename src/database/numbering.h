#pragma once
// Numbers that the PCs of a lab hand out from one database at the same time: calibration ids of
// stored tests, and counters kept as system parameters (NextCert). Each runs inside the caller's
// transaction on the caller's connection; any thread.
#include <QString>
#include <cstdint>

class DATABASE;

// A calibration id that no stored test holds and no other connection is given. PostgreSQL: the
// next value of the sequence Tests_Calibration_Id_Seq (the schema script keeps it past the stored
// ids; an id some row holds all the same is passed over). SQLite: 1 + the largest stored id, which
// is safe because the caller's transaction holds the file's write lock. 0 when a statement failed
// (it was reported under `tag`).
int32_t TakeCalibrationId(DATABASE &db, const QString &tag);
// The query whose answer + 1 is TakeCalibrationId's on SQLite (for a caller that prepares it once
// for many tests).
QString LargestCalibrationIdQuery();

// Locks the system parameter's row until the caller's transaction ends (making the row, without a
// value, when it is missing), so that two connections that read and advance the counter take
// turns. On SQLite the transaction's write lock already holds the whole file. False when a
// statement failed.
bool LockSystemParameterRow(DATABASE &db, const QString &name);
