// What a failure says about the database as a whole (db_backend.h: DB_FAULT).
#include "database/db_fault.h"

#include "database/db_backend.h"

#include <QRegularExpression>

namespace DB_BACKEND {

// Takes the state lines of a DB_FAILURE, one per diagnostic record, and maps them to a single
// fault. Text without a recognised state, empty text included, gives NONE, so the failure counts
// as the statement's own.
DB_FAULT FaultOfSqlState(const QString &state) {
  // Every diagnostic record's state; the first that names a fault of the whole database counts.
  static const QRegularExpression states(QStringLiteral("State:([0-9A-Z]{5})"));
  // Order decides, not gravity: a record with 42601 matches nothing and is passed over, so a
  // following 53100 gives DISK_FULL, but 25P02 before 53100 gives TRANSACTION_LOST.
  for (auto it = states.globalMatch(state); it.hasNext();) {
    const QString s = it.next().captured(1);
    if (s == u"53100") return DB_FAULT::DISK_FULL;
    if (s == u"53200") return DB_FAULT::NO_MEMORY;
    // The first two characters of an SQLSTATE are its class, so the prefix 08 covers every
    // connection exception, such as 08006. A server that has no free connection or is shutting
    // down counts as the same fault.
    if (s == u"53300" || s.startsWith(u"08") || s == u"57P01" || s == u"57P02" || s == u"57P03")
      return DB_FAULT::CONNECTION;
    if (s.startsWith(u"58")) return DB_FAULT::IO_ERROR;
    if (s == u"25006") return DB_FAULT::READ_ONLY;
    // Lock waits, deadlocks, serialization failures and cancelled or timed-out statements share
    // one fault: the same work may succeed when repeated.
    if (s == u"55P03" || s == u"40P01" || s == u"40001" || s == u"HYT00" || s == u"57014") return DB_FAULT::LOCKED;
    if (s == u"XX001" || s == u"XX002") return DB_FAULT::CORRUPT;
    if (s == u"25P02") return DB_FAULT::TRANSACTION_LOST;
  }
  return DB_FAULT::NONE;
}

}  // namespace DB_BACKEND

// Each text is a clause without capital or full stop, to be set into a caller's sentence.
QString DescribeDatabaseFault(DB_FAULT fault) {
  switch (fault) {
    case DB_FAULT::NONE:
      return QStringLiteral("the database refused a statement");
    case DB_FAULT::DISK_FULL:
      return QStringLiteral("the disk is full");
    case DB_FAULT::READ_ONLY:
      return QStringLiteral("the database is read-only");
    case DB_FAULT::IO_ERROR:
      return QStringLiteral("the database file could not be read or written (an I/O error)");
    case DB_FAULT::NO_MEMORY:
      return QStringLiteral("the database ran out of memory");
    case DB_FAULT::LOCKED:
      return QStringLiteral("the database stayed locked by another program or PC beyond its time-out");
    case DB_FAULT::CORRUPT:
      return QStringLiteral("the database file is damaged");
    case DB_FAULT::CONNECTION:
      return QStringLiteral("the connection to the database server was lost");
    case DB_FAULT::TRANSACTION_LOST:
      return QStringLiteral("the database rolled the work back after an earlier failure");
  }
  // Reached only by a value outside the enumeration; each named fault returns above.
  return QString();
}

QString DatabaseFaultAdvice(DB_FAULT fault) {
  switch (fault) {
    case DB_FAULT::DISK_FULL:
      return QStringLiteral("Free space on the disk that holds the database, then try again.");
    case DB_FAULT::READ_ONLY:
      return QStringLiteral(
          "Make the database file and its folder writable (or point the data source at a writable copy), then "
          "try again.");
    case DB_FAULT::IO_ERROR:
      return QStringLiteral("Check the disk that holds the database, then try again.");
    case DB_FAULT::NO_MEMORY:
      return QStringLiteral("Close other programs, then try again.");
    case DB_FAULT::LOCKED:
      return QStringLiteral("Wait until the other program or PC has finished its work, then try again.");
    case DB_FAULT::CORRUPT:
      return QStringLiteral("Restore a backup of the database, or contact your local distributor.");
    case DB_FAULT::CONNECTION:
      return QStringLiteral("Check the network and the database server, then try again.");
    // These two have no remedy of their own: NONE concerns a single statement, and
    // TRANSACTION_LOST follows from an earlier fault. Both fall through to the pointer to the log.
    case DB_FAULT::NONE:
    case DB_FAULT::TRANSACTION_LOST:
      break;
  }
  return QStringLiteral("The main log has the details.");
}
