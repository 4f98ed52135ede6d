#pragma once
// ODBC data sources as unixODBC keeps them (odbc.ini), read and written only through its
// installer API, which stands where the design keeps them in the registry. Process-wide; any
// thread (one lock serialises the installer calls, whose configuration mode is process-global).
#include <QString>
#include <QStringList>

namespace ODBC_INI {

// Which file the program writes: the user's data sources (the program's default) or the system
// ones (tests, with ODBCSYSINI naming a temporary folder, so /etc/odbc.ini is never touched).
enum class MODE { USER, SYSTEM };
void SetMode(MODE mode);
MODE GetMode();

// The value `name` of data source `dsn`; false when the data source or the value is missing.
// In user mode the user's data sources are read first, then the system ones.
bool ReadString(const QString &dsn, const QString &name, QString &value);
// Writes (creates) the value; the data source's section is created when missing.
bool WriteString(const QString &dsn, const QString &name, const QString &value);
// Removes one value of a data source.
bool DeleteValue(const QString &dsn, const QString &name);
// Whether a section for the data source exists.
bool HasDataSource(const QString &dsn);
// The names of the defined data sources.
QStringList DataSources();

// The driver's library path for a data source: its Driver value, looked up in the driver list
// (odbcinst.ini) when it names a driver there; empty when unknown.
QString DriverLibrary(const QString &dsn);
// The library of a driver named in the driver list (or the name itself when it is no entry there).
QString LibraryOfDriver(const QString &driver);
// Whether the data source runs on an SQLite driver (its driver name or library says so).
bool IsSqliteDataSource(const QString &dsn);

}  // namespace ODBC_INI
