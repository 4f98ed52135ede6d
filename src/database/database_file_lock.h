#pragma once
// The lock that tells running instances of the program apart from a database file nobody uses:
// every instance holds a shared lock (flock) on "<database file>.lock" beside its SQLite file
// while it runs; a restore replaces the file only while it can turn its own lock exclusive.
// Process-wide; UI thread (start-up, backup and restore, shut-down).
#include <QString>

namespace DATABASE_FILE_LOCK {

// The lock file's path for a database file.
QString LockPathFor(const QString &databaseFile);
// Holds a shared lock for the database file of an SQLite data source (a server data source has
// none: true, nothing held). Replaces a lock held before. False when the lock file cannot be
// made or locked.
bool HoldForDataSource(const QString &dsn);
bool HoldShared(const QString &databaseFile);
// Turns the held lock exclusive without waiting; false when another instance holds it (the
// shared lock is then held again). True when nothing is held.
bool TryExclusive();
// Back to shared after TryExclusive.
void ReturnToShared();
// Lets go (shut-down).
void Release();
// The database file whose lock is held; empty when none.
QString HeldFile();

}  // namespace DATABASE_FILE_LOCK
