/*
 * Keeps one flock descriptor and the path it stands for in two file-level variables that are set
 * and cleared together. HoldShared fills both, TryExclusive and ReturnToShared convert the lock on
 * that same descriptor, and Release closes it. The lock belongs to the open descriptor, so the
 * kernel drops it even when the process dies.
 */
#include "database/database_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "database/odbc_ini.h"

namespace {

int LockFd = -1;
QString LockedFile;

int Flock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

namespace DATABASE_FILE_LOCK {

QString LockPathFor(const QString &databaseFile) { return databaseFile + QStringLiteral(".lock"); }

bool HoldForDataSource(const QString &dsn) {
  QString file;
  if (!ODBC_INI::IsSqliteDataSource(dsn) || !ODBC_INI::ReadString(dsn, QStringLiteral("Database"), file) ||
      file.isEmpty()) {
    Release();
    return true;
  }
  return HoldShared(file);
}

bool HoldShared(const QString &databaseFile) {
  // The old lock goes first, so a failure below leaves nothing held.
  Release();
  // Without O_CLOEXEC a started program would inherit the descriptor and keep the lock alive after
  // this one closed it.
  const int fd = ::open(QFile::encodeName(LockPathFor(databaseFile)).constData(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Another instance restoring holds it exclusively for a moment: wait that out.
  if (Flock(fd, LOCK_SH) != 0) {
    ::close(fd);
    return false;
  }
  LockFd = fd;
  LockedFile = databaseFile;
  return true;
}

bool TryExclusive() {
  if (LockFd < 0) return true;
  if (Flock(LockFd, LOCK_EX | LOCK_NB) == 0) return true;
  // A refused conversion may have dropped the shared lock: take it again.
  Flock(LockFd, LOCK_SH);
  return false;
}

void ReturnToShared() {
  if (LockFd >= 0) Flock(LockFd, LOCK_SH);
}

void Release() {
  if (LockFd >= 0) ::close(LockFd);
  LockFd = -1;
  LockedFile.clear();
}

QString HeldFile() { return LockedFile; }

}  // namespace DATABASE_FILE_LOCK
