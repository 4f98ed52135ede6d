#include "database/transaction_scope.h"

#include "database/database.h"

namespace {

bool IsPlainIdentifier(const QString &name) {
  if (name.isEmpty() || name.size() > 128 || name.at(0).isDigit()) return false;
  for (const QChar c : name) {
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') return false;
  }
  return true;
}

}  // namespace

TRANSACTION_SCOPE::TRANSACTION_SCOPE(DATABASE &db, const QString &tag, const QStringList &lockTables)
    : Db(db), Tag(tag) {
  Open = Begin(lockTables);
}

TRANSACTION_SCOPE::~TRANSACTION_SCOPE() { Rollback(); }

bool TRANSACTION_SCOPE::Begin(const QStringList &lockTables) {
  if (!Db.IsOpen()) return false;
  for (const QString &table : lockTables) {
    if (!IsPlainIdentifier(table)) return false;
  }
  if (Db.Dialect() == SQL_DIALECT::SQLITE) {
    // The driver's own transaction (autocommit off) begins deferred: two writers that both read
    // first would both hold a read lock and one would fail on its write without waiting. A
    // begin immediate takes the write lock at once, waiting within the busy time-out.
    ByStatements = true;
    return Db.Execute(QStringLiteral("begin immediate"), Tag);
  }
  if (!Db.BeginTransaction(Tag)) return false;
  for (const QString &table : lockTables) {
    // Conflicts with itself and with every insert, update and delete; plain reads go on.
    if (!Db.Execute(QStringLiteral("lock table ") + table + QStringLiteral(" in share row exclusive mode"),
                    Tag + QStringLiteral("-L"))) {
      Db.RollbackTransaction(Tag + QStringLiteral("-R"));
      return false;
    }
  }
  return true;
}

bool TRANSACTION_SCOPE::Commit() {
  if (!Open) return false;
  bool ok = false;
  if (ByStatements) {
    ok = Db.Execute(QStringLiteral("commit"), Tag + QStringLiteral("-C"));
    if (!ok) Rollback();
  } else {
    // The driver rolls a failed commit back itself.
    ok = Db.CommitTransaction(Tag + QStringLiteral("-C"));
  }
  Open = false;
  return ok;
}

void TRANSACTION_SCOPE::Rollback() {
  if (!Open) return;
  Open = false;
  if (ByStatements) {
    // A failure such as a full disk may have ended the transaction already: nothing to report.
    Db.SetSuppressNextReport(true);
    Db.Execute(QStringLiteral("rollback"), Tag + QStringLiteral("-R"));
    Db.SetSuppressNextReport(false);
  } else {
    Db.RollbackTransaction(Tag + QStringLiteral("-R"));
  }
}
