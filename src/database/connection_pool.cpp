#include "database/connection_pool.h"

#include "foundation/clock.h"

#include <QMutex>
#include <QMutexLocker>

#include <list>
#include <optional>

namespace {

constexpr int64_t kIdleSeconds = 600;

// What a new or reopened connection copies from its source, taken under the pool lock so the
// source may be dropped while the copy opens.
struct CONNECTION_TEMPLATE {
  QString Connect;
  DATABASE_ERROR_CALLBACK ErrorCallback = nullptr;
  DATABASE_ERROR_CALLBACK_WITH_DB ErrorCallbackWithDatabase = nullptr;
  bool Utf8 = false;
  int QueryTimeout = 0;
  long LockTimeout = -1;
  bool RetryOnLock = false;

  static CONNECTION_TEMPLATE Of(const VEXA_DATABASE &db) {
    CONNECTION_TEMPLATE t;
    t.Connect = db.GetConnect();
    t.ErrorCallback = db.GetErrorCallback();
    t.ErrorCallbackWithDatabase = db.ErrorCallbackWithDatabase;
    t.Utf8 = db.IsUtf8();
    t.QueryTimeout = db.GetQueryTimeout();
    t.LockTimeout = db.GetLockTimeout();
    t.RetryOnLock = db.GetRetryOnLock();
    return t;
  }

  // As DATABASE::CopyConnection does, on the template's values; an open failure is reported
  // through the copied callbacks.
  void OpenCopy(VEXA_DATABASE &db) const {
    db.ReportSwitch = true;
    db.DuplicateReportSwitch = true;
    db.ErrorCallbackWithDatabase = ErrorCallbackWithDatabase;
    db.SetErrorCallback(ErrorCallback);
    db.SetUtf8(Utf8);
    if (Connect.isEmpty()) return;
    if (!db.OpenConnection(Connect)) return;
    db.SetQueryTimeout(QueryTimeout);
    if (LockTimeout >= 0 || RetryOnLock) db.SetLockTimeout(LockTimeout, RetryOnLock);
  }
};

// The pool lock guards the list, every record's InUse and LastUse, and the settings every
// pooled connection is opened with. A record in use belongs to its holder, who alone touches its
// connection: the settings are never read from a pooled connection (it may be in use on another
// thread, or not yet open).
QMutex PoolLock;
std::list<std::unique_ptr<CONNECTION_DATA>> &Pool() {
  static std::list<std::unique_ptr<CONNECTION_DATA>> pool;
  return pool;
}
// Taken from the application database when the first connection of an empty pool is made, and
// forgotten when the pool is emptied (the application database may then open another source).
std::optional<CONNECTION_TEMPLATE> &PoolSettings() {
  static std::optional<CONNECTION_TEMPLATE> settings;
  return settings;
}

}  // namespace

VEXA_DATABASE *GetPooledConnection() {
  CONNECTION_DATA *record = nullptr;
  CONNECTION_TEMPLATE source;
  {
    QMutexLocker lock(&PoolLock);
    auto &pool = Pool();
    for (auto &candidate : pool) {
      if (!candidate->InUse) {
        record = candidate.get();
        break;
      }
    }
    if (!record) {
      pool.push_back(std::make_unique<CONNECTION_DATA>());
      record = pool.back().get();
    }
    record->InUse = true;
    auto &settings = PoolSettings();
    if (!settings) settings = CONNECTION_TEMPLATE::Of(GetAppDatabase());
    source = *settings;
  }
  // Opening (and reporting a failure, which may wait on the user) happens with the pool free. A
  // free connection that is closed (its open failed) is opened again, with every setting.
  if (!record->Connection.IsOpen()) source.OpenCopy(record->Connection);
  return &record->Connection;
}

void ReleasePooledConnection(VEXA_DATABASE *connection) {
  if (!connection) return;
  // Only a connection the pool holds as in use is touched: one given back twice may already be
  // closed and gone.
  {
    QMutexLocker lock(&PoolLock);
    bool held = false;
    for (auto &record : Pool())
      if (record->InUse && &record->Connection == connection) held = true;
    if (!held) return;
  }
  // A holder that left a transaction open, or one the database rolled back by itself, must not
  // hand it to the next holder, whose writes would then join it or be refused: it ends here with
  // nothing kept. The record stays in use meanwhile, so no one else takes it or closes it.
  if (connection->InTransaction() || connection->IsTransactionLost())
    connection->RollbackTransaction(QStringLiteral("POOL-1"));
  const TIME64 now = CLOCK::Now();
  QMutexLocker lock(&PoolLock);
  for (auto &record : Pool()) {
    if (record->InUse && &record->Connection == connection) {
      record->InUse = false;
      record->LastUse = now;
      return;
    }
  }
}

namespace {

// Takes the records to close out of the list under the lock; they are closed after it.
std::list<std::unique_ptr<CONNECTION_DATA>> TakeRecords(const VEXA_DATABASE *keep) {
  std::list<std::unique_ptr<CONNECTION_DATA>> taken;
  QMutexLocker lock(&PoolLock);
  auto &pool = Pool();
  if (!keep) PoolSettings().reset();
  for (auto it = pool.begin(); it != pool.end();) {
    if (&(*it)->Connection == keep) {
      ++it;
      continue;
    }
    auto next = std::next(it);
    taken.splice(taken.end(), pool, it);
    it = next;
  }
  return taken;
}

void CloseRecords(std::list<std::unique_ptr<CONNECTION_DATA>> &records) {
  for (auto &record : records) record->Connection.Disconnect();
  records.clear();
}

}  // namespace

void CloseAllPooledConnections() {
  auto taken = TakeRecords(nullptr);
  CloseRecords(taken);
}

void CloseOtherPooledConnections(VEXA_DATABASE *keep) {
  auto taken = TakeRecords(keep);
  CloseRecords(taken);
}

void DropIdlePooledConnections() {
  const TIME64 now = CLOCK::Now();
  std::list<std::unique_ptr<CONNECTION_DATA>> taken;
  {
    QMutexLocker lock(&PoolLock);
    auto &pool = Pool();
    for (auto it = pool.begin(); it != pool.end();) {
      if (pool.size() < 2) break;
      auto next = std::next(it);
      if (!(*it)->InUse && now - (*it)->LastUse >= kIdleSeconds) {
        taken.splice(taken.end(), pool, it);
      }
      it = next;
    }
  }
  CloseRecords(taken);
}

int PooledConnectionCount() {
  QMutexLocker lock(&PoolLock);
  return int(Pool().size());
}
