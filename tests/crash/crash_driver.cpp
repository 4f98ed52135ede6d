// The headless half of the crash tests: started as a child process, killed at a random moment by
// the test. After each commit it writes what it has stored so far to its progress file (a new file
// renamed over the old one), so that the test knows what must survive the kill.
//   crash_driver import <connect> <progress file> <records> <records per file>
// imports bench-tester test records with ids 1..records through the audit import, one audit file
// of records at a time (each file one transaction), each from the tester's stored last test id
// (a restarted import meets the last stored record again and skips it as a duplicate).
//   crash_driver certs <connect> <progress file> <tool>
// saves a certificate from stored tests for each calibration of the tool without one, oldest
// first; the progress file lists the numbers saved.
//   crash_driver restore <progress file> <source file> [file size limit]
// starts the program (its data source and database under ZEP_DATA_DIR and HOME) and restores the
// source file over its database.
//   crash_driver backup <progress file> <target file> [file size limit]
// starts the program and backs its database up to the target file.
// With a file size limit (bytes), the process may write no file past it from the restore or
// backup on (RLIMIT_FSIZE, SIGXFSZ ignored, so a write past it fails with EFBIG as on a full
// disk). Every message box shows on standard error as one line "message: <text>" (line ends as
// "\n"), answered Yes.
// It always runs in a private home (tests/support/private_home.h), the crash test's when the test
// started it.
#include <sys/resource.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/audit_import.h"
#include "app/backup_restore.h"
#include "app/mainframe.h"
#include "certificates/cert_save.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/recordset.h"
#include "instruments/zrig_test_receiver.h"
#include "support/audit_record.h"
#include "support/private_home.h"
#include "support/stored_certificate.h"

namespace {

const QString TESTER = QStringLiteral("54321");

bool WriteProgress(const QString &path, const QByteArray &text) {
  const QString temporary = path + QStringLiteral(".new");
  QFile file(temporary);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text);
  file.close();
  QFile::remove(path);
  return QFile::rename(temporary, path);
}

// The ordinary test record of this id: a click wrench of one of 40 tools, a second apart.
QByteArray TestRecord(int32_t id) {
  return AuditTestRecord(id, QStringLiteral("CT-%1").arg(id % 40),
                         QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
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
  const QString audit =
      QFileInfo(progress).absolutePath() + QStringLiteral("/") + TESTER + QStringLiteral("Audit.txt");
  int32_t next = std::max(1, StoredLastTestId());
  while (next <= records) {
    const int32_t last = std::min(records, next + perFile - 1);
    QFile file(audit);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    for (int32_t id = next; id <= last; ++id) file.write(TestRecord(id) + "\r\n");
    file.close();
    const int result = AUDIT_IMPORT::ImportAuditFile(audit, TESTER, false);
    if (!(result & AUDIT_IMPORT::READ_TO_END) || (result & AUDIT_IMPORT::FAILED)) {
      std::fprintf(stderr, "import of %d..%d ended with %d\n", next, last, result);
      return 1;
    }
    if (!WriteProgress(progress, QByteArray::number(last) + '\n')) return 1;
    next = last + 1;
  }
  return 0;
}

// The tool's calibrations without a certificate, oldest first: calibration id and its test ids.
QList<QPair<int32_t, QList<int32_t>>> OpenCalibrations(const QString &tool) {
  QList<QPair<int32_t, QList<int32_t>>> calibrations;
  POOLED_CONNECTION connection;
  RECORDSET rs(*connection, false);
  if (!rs.OpenForwardOnly(QStringLiteral("select calibration_id,id from tests where tool_serial_number='") +
                              tool +
                              QStringLiteral("' and calibration_id>0 and certificate_number is null "
                                             "order by calibration_id,id"),
                          QStringLiteral("CRASH-3")))
    return calibrations;
  while (!rs.IsEOF()) {
    int32_t calibration = 0, id = 0;
    rs.GetFieldLong(0, calibration);
    rs.GetFieldLong(1, id);
    if (calibrations.isEmpty() || calibrations.back().first != calibration)
      calibrations.append(qMakePair(calibration, QList<int32_t>()));
    calibrations.back().second.append(id);
    rs.MoveNext();
  }
  return calibrations;
}

int SaveCertificates(const QString &progress, const QString &tool) {
  QFile previous(progress);
  QByteArray saved = previous.open(QIODevice::ReadOnly) ? previous.readAll() : QByteArray();
  previous.close();
  for (const auto &[calibration, tests] : OpenCalibrations(tool)) {
    const CERT_SAVE_DATA data =
        StoredTestsCertificate(tool, tests, TIME64{1735689600 + calibration}, QStringLiteral("Crash"));
    POOLED_CONNECTION connection;
    connection->SetErrorCallback([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    const CERT_SAVE_RESULT result = CERT_SAVER::Save(*connection, data);
    if (!result.Saved()) {
      std::fprintf(stderr, "calibration %d not saved (%d)\n", calibration, int(result.Status));
      return 1;
    }
    saved += QByteArray::number(result.CertificateNumber) + '\n';
    if (!WriteProgress(progress, saved)) return 1;
  }
  return 0;
}

bool LimitFileSize(const QString &limit) {
  if (limit.isEmpty()) return true;
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit bytes{rlim_t(limit.toLongLong()), rlim_t(limit.toLongLong())};
  return ::setrlimit(RLIMIT_FSIZE, &bytes) == 0;
}

// Starts the program and restores the source over its database, or backs the database up to it.
int BackupOrRestore(bool restore, const QString &progress, const QString &file, const QString &limit) {
  APP::SetMessageBoxHook([](const QString &text, const QString &, uint32_t) {
    std::fprintf(stderr, "message: %s\n", qPrintable(QString(text).replace(u'\n', QStringLiteral("\\n"))));
    return 6;  // Yes (and OK for a box that has no Yes)
  });
  APP app;
  if (!app.InitInstance({}) || !app.MainFrame) return 1;
  WriteProgress(progress, "started\n");
  DATABASE_BACKUP backup(*qobject_cast<MAINFRAME *>(app.MainFrame.data()));
  if (!LimitFileSize(limit)) return 1;
  const bool done = restore ? backup.Restore(file) : backup.Backup(file);
  if (done) WriteProgress(progress, restore ? "restored\n" : "backed up\n");
  app.ExitInstance();
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  // Started by a crash test it shares the test's private home (the restore reads the data source
  // the test prepared there); started by hand it makes its own.
  const PRIVATE_HOME home(PRIVATE_HOME::KEEP_INHERITED);
  if (!home.IsValid()) return 2;
  const bool gui = argc > 1 && (QByteArrayView(argv[1]) == "restore" || QByteArrayView(argv[1]) == "backup");
  if (gui) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> qapp(gui ? new QApplication(argc, argv)
                                             : new QCoreApplication(argc, argv));
  const QStringList args = QCoreApplication::arguments();
  if (gui && args.size() >= 4) return BackupOrRestore(args[1] == u"restore", args[2], args[3], args.value(4));
  if (args.size() < 5 || (args[1] != u"import" && args[1] != u"certs")) {
    std::fprintf(stderr,
                 "usage: crash_driver import <connect> <progress> <records> <per file>\n"
                 "       crash_driver certs <connect> <progress> <tool>\n"
                 "       crash_driver restore <progress> <source> [file size limit]\n"
                 "       crash_driver backup <progress> <target> [file size limit]\n");
    return 2;
  }
  VEXA_DATABASE &db = GetAppDatabase();
  db.SetUtf8(true);
  db.SetErrorCallback([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
  if (!db.OpenConnection(args[2])) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(args[2]));
    return 1;
  }
  const int rc = args[1] == u"import"
                     ? Import(args[3], args[4].toInt(), args.size() > 5 ? std::max(1, args[5].toInt()) : 500)
                     : SaveCertificates(args[3], args[4]);
  CloseAllPooledConnections();
  db.Disconnect();
  return rc;
}
