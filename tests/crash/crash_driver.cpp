// The headless half of the crash tests: started as a child process, killed at a random moment by
// the test. After each commit it writes what it has stored so far to its progress file (a new file
// renamed over the old one), so that the test knows what must survive the kill.
//   crash_driver import <connect> <progress file> <records> <records per file>
// imports bench-tester test records with ids 1..records as the audit import does: each "file" of
// records is one run of a ZRIG_TEST_RECEIVER in one transaction, starting at the tester's stored
// last test id (a restarted import meets the last stored record again and skips it as a duplicate).
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/recordset.h"
#include "instruments/zrig_test_receiver.h"

namespace {

const QString TESTER = QStringLiteral("54321");

bool WriteProgress(const QString &path, int32_t stored) {
  const QString temporary = path + QStringLiteral(".new");
  QFile file(temporary);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(QByteArray::number(stored) + '\n');
  file.close();
  QFile::remove(path);
  return QFile::rename(temporary, path);
}

// The ordinary test record of this id: a click wrench of one of 40 tools, a second apart.
QByteArray TestRecord(int32_t id) {
  const QDateTime time = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id);
  const QStringList fields{time.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")),
                           QString::number(id),
                           QStringLiteral("W%1").arg(id),
                           QStringLiteral("CT-%1").arg(id % 40),
                           QStringLiteral("TGT"),
                           QStringLiteral("N.m"),
                           QStringLiteral("TR1"),
                           QStringLiteral("CLICK"),
                           QStringLiteral("N"),
                           QStringLiteral("0"),
                           QString::number(20 + id % 7),
                           QStringLiteral("CW"),
                           QStringLiteral("0"),
                           QStringLiteral("100"),
                           QStringLiteral("20"),
                           QStringLiteral("4"),
                           QStringLiteral("4"),
                           QStringLiteral("M10"),
                           QStringLiteral("T"),
                           QStringLiteral("1"),
                           QStringLiteral("0")};
  return fields.join(u',').toLatin1();
}

int32_t StoredLastTestId() {
  POOLED_CONNECTION connection;
  RECORDSET rs(*connection, false);
  int32_t last = 0;
  if (rs.OpenForwardOnly(QStringLiteral("select last_test_id from test_devices where serial_number='") +
                             TESTER + QStringLiteral("'"),
                         QStringLiteral("CRASH-1")) &&
      !rs.IsEOF())
    rs.GetFieldLong(0, last);
  return last;
}

int Import(const QString &progress, int32_t records, int32_t perFile) {
  int32_t next = StoredLastTestId();
  if (next < 1) next = 1;
  while (next <= records) {
    const int32_t last = std::min(records, next + perFile - 1);
    ZRIG_TEST_RECEIVER receiver;
    receiver.SetTesterSerial(TESTER);
    ZRIG_TEST_RECEIVER::RUN run(receiver, true);
    receiver.StoreLastTestId(0);
    for (int32_t id = next; id <= last; ++id) {
      const QByteArray record = TestRecord(id);
      const ZRIG_RECORD_RESULT result =
          receiver.OnTestRecordReceived(record.constData(), int32_t(record.size()));
      if (result != ZRIG_RECORD_RESULT::TAKEN) {
        std::fprintf(stderr, "record %d not taken (%d)\n", id, int(result));
        return 1;
      }
    }
    receiver.OnTestRecordReceived(nullptr, 0);
    if (!run.End()) {
      std::fprintf(stderr, "commit failed at %d\n", last);
      return 1;
    }
    if (!WriteProgress(progress, last)) return 1;
    next = last + 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 6 || args[1] != u"import") {
    std::fprintf(stderr, "usage: crash_driver import <connect> <progress> <records> <per file>\n");
    return 2;
  }
  VEXA_DATABASE &db = GetAppDatabase();
  db.SetUtf8(true);
  db.SetErrorCallback([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
  if (!db.OpenConnection(args[2])) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(args[2]));
    return 1;
  }
  const int rc = Import(args[3], args[4].toInt(), std::max(1, args[5].toInt()));
  CloseAllPooledConnections();
  db.Disconnect();
  return rc;
}
