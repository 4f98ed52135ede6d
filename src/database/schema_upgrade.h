#pragma once
// The start-up upgrade of the stored data, step by step by the schema version in the system
// parameter DBVERSION, and the filling of Test_Device_Models from the edition's built-in tester
// models. Run by the application on its main thread while no worker uses the database (start-up,
// after a restore), on pooled connections.
#include <QString>
#include <QStringList>

#include "database/db_fault.h"

class DATABASE;

// One built-in tester model; a table ends with a row whose name is null.
struct TEST_DEVICE_MODEL {
  const char16_t *Name;
  double DeviceAccuracy;     // per cent
  double DeviceUncertainty;  // per cent
  double TransducerUncertainty;
};

// The table of the edition's brand (Quorin, Zentu, Vorn, tested in that order), or null.
const TEST_DEVICE_MODEL *GetBuiltInTestDeviceModels();

// Brings the stored data up to version 4 and fills the tester-model table when it was not yet.
// Each version step is one transaction with its DBVERSION move. False when a step could not be
// done (nothing of it kept; reported under its tag), with the fault of the database when that
// was the cause.
bool UpgradeDatabase(DB_FAULT *fault = nullptr);
// The certificate numbers that more than one row holds with the same extra-result number, as
// "number/extra-result number" texts (an empty extra-result number for none). The schema script
// cannot make the unique index on the pair while any remain; the start goes on without it.
// Empty when there are none (or the query failed: it is reported).
QStringList DuplicateCertificateNumbers();
// Rewrites every value of a text column that older versions stored as code page 1252 bytes as
// proper text, on `writer` (the caller's transaction). Table and column names are the program's
// own. False when a statement failed.
bool ConvertAnsiColumn(DATABASE &writer, const QString &table, const QString &column, const QString &keyColumn);
