#pragma once
// TRANSACTION_SCOPE: one transaction on one connection for a write that must never be half done.
// It takes the write lock before anything is read (SQLite: begin immediate, within the busy
// time-out; PostgreSQL: the named tables locked against other writers) and rolls back when it
// ends without Commit. Lives on the stack of the thread that holds the connection.
#include <QString>
#include <QStringList>

class DATABASE;

class TRANSACTION_SCOPE {
 public:
  // Begins on `db`; reports go out under `tag` (commit "-C", rollback "-R"). `lockTables` are
  // locked first on PostgreSQL (SQLite locks the whole file anyway); a name that is not a plain
  // identifier is refused and the scope stays closed.
  TRANSACTION_SCOPE(DATABASE &db, const QString &tag, const QStringList &lockTables = {});
  ~TRANSACTION_SCOPE();
  TRANSACTION_SCOPE(const TRANSACTION_SCOPE &) = delete;
  TRANSACTION_SCOPE &operator=(const TRANSACTION_SCOPE &) = delete;

  // Whether the transaction began and holds its locks.
  bool IsOpen() const { return Open; }
  // Ends the transaction with its writes kept; false (and rolled back) when it was not open or
  // the commit failed.
  bool Commit();
  // Ends the transaction with nothing kept (a closed scope is left alone).
  void Rollback();
  DATABASE &Database() const { return Db; }

 private:
  bool Begin(const QStringList &lockTables);

  DATABASE &Db;
  QString Tag;
  bool Open = false;
  // SQLite runs the transaction by statements (the driver stays in autocommit mode); PostgreSQL
  // through the driver's autocommit switch.
  bool ByStatements = false;
};
