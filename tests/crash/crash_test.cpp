// Kill -9 at seeded random moments: the driver (crash_driver.cpp) works in a child process and is
// killed while it writes; after each kill the database must be whole (integrity check), hold every
// record the driver reported stored exactly once, and take the restarted work to its end.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <functional>
#include <random>

#include "support/app_db_fixture.h"

namespace {

using namespace DB_TEST;

const QString TESTER = QStringLiteral("54321");

// Starts the driver; kills it after delayMs unless it ended first (delayMs < 0: waits for its end).
// With `started`, the delay counts from the moment that answers true (the driver has committed
// work of this run), so that a fast machine still kills in the middle of the work. True when it
// was killed.
bool RunAndKill(const QStringList &args, int delayMs, int &exitCode,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                const std::function<bool()> &started = {}) {
  QProcess driver;
  driver.setProcessEnvironment(environment);
  driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  driver.start(QStringLiteral(ZEP_CRASH_DRIVER), args);
  EXPECT_TRUE(driver.waitForStarted(10000));
  if (delayMs >= 0 && started) {
    while (!started() && !driver.waitForFinished(1)) {
    }
  }
  const pid_t pid = pid_t(driver.processId());
  if (delayMs >= 0 && !driver.waitForFinished(delayMs) && pid > 0) {
    ::kill(pid, SIGKILL);
    driver.waitForFinished(30000);
    return true;
  }
  if (delayMs < 0) driver.waitForFinished(300000);
  exitCode = driver.exitCode();
  return false;
}

QByteArray ReadFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CrashImport : public AppDbTest {
 protected:
  int32_t Reported() const {
    QFile file(Progress);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return file.readAll().trimmed().toInt();
  }
  // The checks after a kill: a whole database, every reported record once, the last test id
  // with its tests.
  void CheckAfterKill(int point) {
    SCOPED_TRACE(point);
    if (!IsPostgres()) {
      ASSERT_EQ(Oracle(u"pragma integrity_check"_qs), u"ok"_qs);
    }
    const int32_t reported = Reported();
    const QString where = u" from tests where zrig_serial_number='"_qs + TESTER + u"'"_qs;
    const QStringList counts =
        Oracle(u"select count(*),count(distinct zrig_id),coalesce(max(zrig_id),0)"_qs + where).split(u'|');
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts[0], counts[1]) << "a record stored twice";
    EXPECT_GE(counts[2].toInt(), reported);
    EXPECT_EQ(Oracle(u"select count(*)"_qs + where + u" and zrig_id<="_qs + QString::number(reported)),
              QString::number(reported));
    const QString lastId =
        Oracle(u"select coalesce(max(last_test_id),0) from test_devices where serial_number='"_qs + TESTER +
               u"'"_qs);
    EXPECT_EQ(lastId, counts[2]) << "the last test id and the stored tests differ";
    EXPECT_EQ(Oracle(u"select count(*) from (select serial_number from tools group by serial_number "
                     "having count(*)>1) d"_qs),
              u"0"_qs);
  }

  QString Progress;
};

// An audit import of 20,000 records in files of 250, killed at least 20 times, then run to its end.
// PostgreSQL takes a round trip per statement: 5,000 records in files of 125 keep its run short.
TEST_P(CrashImport, KilledImportKeepsEveryReportedRecordOnce) {
  constexpr int KILLS = 20;
  const int RECORDS = IsPostgres() ? 5000 : 20000;
  Progress = QDir(TEST_ENV::MakeTempDir(u"crash"_qs)).filePath(u"progress.txt"_qs);
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const QStringList args{u"import"_qs, Connect, Progress, QString::number(RECORDS),
                         IsPostgres() ? u"125"_qs : u"250"_qs};
  std::mt19937 random(4801);
  // Counted from the run's first commit: a kill lands in the middle of a later file, however fast
  // the machine imports.
  std::uniform_int_distribution<int> delay(0, 20);
  int kills = 0, exitCode = -1;
  for (int point = 0; point < 60 && kills < KILLS; ++point) {
    const int32_t before = Reported();
    if (RunAndKill(args, delay(random), exitCode, QProcessEnvironment::systemEnvironment(),
                   [&] { return Reported() > before; }))
      ++kills;
    else
      ASSERT_EQ(exitCode, 0);
    CheckAfterKill(point);
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(kills, KILLS);
  ASSERT_FALSE(RunAndKill(args, -1, exitCode));
  ASSERT_EQ(exitCode, 0);
  CheckAfterKill(-1);
  EXPECT_EQ(Reported(), RECORDS);
  EXPECT_EQ(Oracle(u"select count(*) from tests where zrig_serial_number='"_qs + TESTER + u"'"_qs),
            QString::number(RECORDS));
}

ZEP_BACKENDS(CrashImport);

}  // namespace

namespace {

// 1,000 calibrations of five stored tests of one tool, each saved as a certificate from stored tests,
// killed at least 20 times: every certificate keeps its main row once, its five tests marked and
// NextCert beyond it, and no test carries a number without a certificate.
class CrashCertificates : public AppDbTest {
 protected:
  void CheckAfterKill(int point, const QString &progress) {
    SCOPED_TRACE(point);
    ASSERT_EQ(Oracle(u"pragma integrity_check"_qs), u"ok"_qs);
    QStringList reported;
    for (const QByteArray &number : ReadFile(progress).split('\n'))
      if (!number.isEmpty()) reported << QString::fromLatin1(number);
    if (!reported.isEmpty()) {
      EXPECT_EQ(Oracle(u"select count(*) from certificate_tests2 where coalesce(extraresultno,0)=0 and "
                       "certificate_number in ("_qs +
                       reported.join(u',') + u")"_qs),
                QString::number(reported.size()))
          << "a reported certificate missing";
    }
    EXPECT_EQ(Oracle(u"select count(*) from (select certificate_number from certificate_tests2 group by "
                     "certificate_number having count(*)>1) d"_qs),
              u"0"_qs);
    EXPECT_EQ(Oracle(u"select count(*) from certificate_tests2 c where (select count(*) from tests t where "
                     "t.certificate_number=c.certificate_number)<>5"_qs),
              u"0"_qs)
        << "a certificate without its five tests marked";
    EXPECT_EQ(
        Oracle(u"select count(*) from tests t where certificate_number is not null and not exists "
               "(select * from certificate_tests2 c where c.certificate_number=t.certificate_number)"_qs),
        u"0"_qs)
        << "a test numbered without a certificate";
    EXPECT_EQ(
        Oracle(
            u"select coalesce((select cast(value as integer) from system_parameters where name='NextCert'),1)"
            ">coalesce((select max(certificate_number) from certificate_tests2),0)"_qs),
        u"1"_qs);
  }
};

TEST_P(CrashCertificates, KilledSavesKeepWholeCertificates) {
  constexpr int CALIBRATIONS = 1000, KILLS = 20;
  Oracle(
      u"insert into tool_templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
      "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,Allow_Dial_Measurement_Mode,"
      "Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,Allow_Click_Measurement_Mode,"
      "Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,Allow_Graph_Measurement_Mode) values "
      "(71,'CX-50','Click',50,'N.m','N',5,4,4,'N','N','N','Y','N','N','N');"
      "insert into tools (serial_number,tool_template_id,department_id) values('CS-1',71,1);"
      "with recursive k(j) as (select 0 union all select j+1 from k where j<"_qs +
      QString::number(CALIBRATIONS * 5 - 1) +
      u") insert into tests "
      u"(Test_Time,Tool_Serial_Number,Test_Units,Transducer_Serial_Number,Mode,Is_ISO_Test,"
      "Angle,Torque,Is_Clockwise,Speed,ISO_Test_Percentage,Lower_Percentage_Tolerance,"
      "Upper_Percentage_Tolerance,Target,Calibration_Id) select datetime('2025-01-01','+'||j||' minutes'),"
      "'CS-1','N.m','TR1','CLICK','Y',0,50,'Y',0,100,4,4,50,1+j/5 from k;"_qs);
  ASSERT_EQ(Oracle(u"select count(distinct calibration_id) from tests"_qs), QString::number(CALIBRATIONS));
  const QString progress = QDir(TEST_ENV::MakeTempDir(u"crash"_qs)).filePath(u"certificates.txt"_qs);
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  const QStringList args{u"certs"_qs, Connect, progress, u"CS-1"_qs};
  std::mt19937 random(3601);
  std::uniform_int_distribution<int> delay(20, 200);
  int kills = 0, exitCode = -1;
  for (int point = 0; point < 60 && kills < KILLS; ++point) {
    if (RunAndKill(args, delay(random), exitCode))
      ++kills;
    else
      ASSERT_EQ(exitCode, 0);
    CheckAfterKill(point, progress);
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(kills, KILLS);
  ASSERT_FALSE(RunAndKill(args, -1, exitCode));
  ASSERT_EQ(exitCode, 0);
  CheckAfterKill(-1, progress);
  EXPECT_EQ(Oracle(u"select count(distinct certificate_number) from tests"_qs),
            QString::number(CALIBRATIONS));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CrashCertificates, ::testing::Values("sqlite"));

// A restore of a 32 MB database over the program's own, killed at least 20 times from the
// program's start on: the database file is the old one or the new one, whole, every time, and a
// restore the driver reported done left the new one.
TEST(CrashRestore, KilledRestoreLeavesTheOldOrTheNewDatabase) {
  constexpr int KILLS = 20;
  const QString folder = TEST_ENV::MakeTempDir(u"restore"_qs);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(u"ZEP_DATA_DIR"_qs, folder + u"/data"_qs);
  const QString progress = folder + u"/progress.txt"_qs, oldCopy = folder + u"/old.sqlite"_qs,
                source = folder + u"/new.sqlite"_qs, database = folder + u"/data/Vorn/ZEP.sqlite"_qs;
  int exitCode = -1;
  // A first start makes the program's database; the restore of a missing file fails.
  ASSERT_FALSE(RunAndKill({u"restore"_qs, progress, folder + u"/none.sqlite"_qs}, -1, exitCode, environment));
  ASSERT_TRUE(QFile::exists(database));
  Sqlite3(database, u"create table crash_marker(v text); insert into crash_marker values('old');"_qs);
  ASSERT_TRUE(QFile::copy(database, oldCopy));
  ASSERT_TRUE(QFile::copy(database, source));
  Sqlite3(source,
          u"update crash_marker set v='new'; create table crash_ballast(b blob);"
          "with recursive k(j) as (select 1 union all select j+1 from k where j<32) "
          "insert into crash_ballast select randomblob(1048576) from k;"_qs);
  std::mt19937 random(2901);
  std::uniform_int_distribution<int> delay(50, 700);
  int kills = 0, restored = 0;
  for (int point = 0; point < 60 && kills < KILLS; ++point) {
    SCOPED_TRACE(point);
    QFile::remove(progress);
    ASSERT_TRUE(QFile::remove(database));
    ASSERT_TRUE(QFile::copy(oldCopy, database));
    if (RunAndKill({u"restore"_qs, progress, source}, delay(random), exitCode, environment)) ++kills;
    ASSERT_EQ(Sqlite3(database, u"pragma integrity_check"_qs), u"ok"_qs);
    const QString marker = Sqlite3(database, u"select v from crash_marker"_qs);
    ASSERT_TRUE(marker == u"old"_qs || marker == u"new"_qs) << qPrintable(marker);
    if (marker == u"new"_qs) {
      ++restored;
      EXPECT_EQ(Sqlite3(database, u"select count(*) from crash_ballast"_qs), u"32"_qs);
    }
    if (ReadFile(progress).startsWith("restored")) {
      EXPECT_EQ(marker, u"new"_qs);
    }
  }
  EXPECT_GE(kills, KILLS);
  std::printf("%d kills, %d left the restored database\n", kills, restored);
}

}  // namespace

namespace {

// The program's data folder in a temporary folder, its database made by a first start (the
// restore of a missing file), with a marker row and `ballastMb` MB of random rows.
class BackupRestoreProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TEST_ENV::MakeTempDir(u"program"_qs);
    Environment.insert(u"ZEP_DATA_DIR"_qs, Folder + u"/data"_qs);
    Progress = Folder + u"/progress.txt"_qs;
    Database = Folder + u"/data/Vorn/ZEP.sqlite"_qs;
    Backups = Folder + u"/backups"_qs;
    ASSERT_TRUE(QDir().mkpath(Backups));
    int exitCode = -1;
    ASSERT_FALSE(
        RunAndKill({u"restore"_qs, Progress, Folder + u"/none.sqlite"_qs}, -1, exitCode, Environment));
    ASSERT_TRUE(QFile::exists(Database));
    Sqlite3(Database, u"create table crash_marker(v text); insert into crash_marker values('old');"_qs);
  }
  static void AddBallast(const QString &file, int megabytes) {
    Sqlite3(
        file,
        u"create table crash_ballast(b blob); with recursive k(j) as (select 1 union all "
        "select j+1 from k where j<%1) insert into crash_ballast select randomblob(1048576) from k;"_qs.arg(
            megabytes));
  }
  // Runs the driver to its end: its exit code, and the message boxes it showed.
  int Run(const QStringList &args, QStringList &messages) {
    QProcess driver;
    driver.setProcessEnvironment(Environment);
    driver.start(QStringLiteral(ZEP_CRASH_DRIVER), args);
    EXPECT_TRUE(driver.waitForFinished(300000));
    const QByteArray output = driver.readAllStandardError();
    std::fwrite(output.constData(), 1, size_t(output.size()), stderr);
    for (const QByteArray &line : output.split('\n'))
      if (line.startsWith("message: ")) messages << QString::fromUtf8(line.mid(9));
    return driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
  }
  // Every file in a folder, hidden ones included.
  static QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
  }
  static QStringList Parts(const QString &folder) { return Entries(folder).filter(u".part"_qs); }

  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  QString Folder, Progress, Database, Backups;
};

// Backups killed while they copy (stopped once their copy file is there, so a kill meets a copy
// in the making): the database stays whole, the backup is whole or absent, and the next
// backup leaves no trace of the killed ones: only the backup, one self-contained file.
TEST_F(BackupRestoreProcess, KilledBackupsLeaveNothingOnceTheNextBackupRan) {
  constexpr int KILLS = 6;
  AddBallast(Database, 32);
  const QString target = Backups + u"/zep.backup"_qs;
  std::mt19937 random(5203);
  std::uniform_int_distribution<int> delay(0, 150);
  int killedMidCopy = 0;
  for (int point = 0; point < 30 && killedMidCopy < KILLS; ++point) {
    SCOPED_TRACE(point);
    QProcess driver;
    driver.setProcessEnvironment(Environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(ZEP_CRASH_DRIVER), {u"backup"_qs, Progress, target});
    ASSERT_TRUE(driver.waitForStarted(10000));
    // Killed the moment its own copy file appears (the one a killed run left goes first), every
    // third run a little later.
    const QStringList before = Parts(Backups);
    const auto ownParts = [&] {
      QStringList now = Parts(Backups);
      for (const QString &name : before) now.removeAll(name);
      return now;
    };
    while (ownParts().isEmpty() && !driver.waitForFinished(1)) {
    }
    if (driver.state() != QProcess::NotRunning) {
      if (point % 3 == 2) driver.waitForFinished(delay(random));
      ::kill(pid_t(driver.processId()), SIGSTOP);
      if (!ownParts().isEmpty()) ++killedMidCopy;
      ::kill(pid_t(driver.processId()), SIGKILL);
      driver.waitForFinished(30000);
    }
    ASSERT_EQ(Sqlite3(Database, u"pragma integrity_check"_qs), u"ok"_qs);
    ASSERT_EQ(Sqlite3(Database, u"select v from crash_marker"_qs), u"old"_qs);
    if (QFile::exists(target)) {
      EXPECT_EQ(Sqlite3(target, u"pragma integrity_check"_qs), u"ok"_qs);
      EXPECT_EQ(Sqlite3(target, u"select count(*) from crash_ballast"_qs), u"32"_qs);
    }
  }
  ASSERT_GE(killedMidCopy, KILLS);
  std::printf("%d kills met a copy in the making; %d copy files left\n", killedMidCopy,
              int(Parts(Backups).size()));
  QStringList messages;
  ASSERT_EQ(Run({u"backup"_qs, Progress, target}, messages), 0);
  EXPECT_EQ(messages, QStringList{u"The database has been backed up to file \""_qs + target + u"\"."_qs});
  EXPECT_EQ(Entries(Backups), QStringList{u"zep.backup"_qs});
  EXPECT_TRUE(Parts(QFileInfo(Database).absolutePath()).isEmpty());
  EXPECT_EQ(Sqlite3(target, u"pragma journal_mode"_qs), u"delete"_qs);
  EXPECT_EQ(Sqlite3(target, u"select count(*) from crash_ballast"_qs), u"32"_qs);
}

// A backup whose process may write no file past 8 MB (as on a disk that fills): one message that
// says why and where, the older backup byte for byte, nothing of the copy left, the database
// whole.
TEST_F(BackupRestoreProcess, BackupPastTheFileSizeLimitKeepsTheOlderBackup) {
  const QString target = Backups + u"/zep.backup"_qs, older = Folder + u"/older.copy"_qs;
  QStringList messages;
  ASSERT_EQ(Run({u"backup"_qs, Progress, target}, messages), 0);
  ASSERT_TRUE(QFile::copy(target, older));
  AddBallast(Database, 32);
  messages.clear();
  EXPECT_EQ(Run({u"backup"_qs, Progress, target, QString::number(8 << 20)}, messages), 1);
  EXPECT_EQ(messages, QStringList{u"Backup failed.\\n\""_qs + target +
                                  u"\" would grow larger than the disk or the system allows."_qs});
  int cmp = -1;
  TEST_ENV::RunTool(u"cmp"_qs, {u"-s"_qs, target, older}, &cmp);
  EXPECT_EQ(cmp, 0);
  EXPECT_EQ(Entries(Backups), QStringList{u"zep.backup"_qs});
  EXPECT_EQ(Sqlite3(Database, u"pragma integrity_check"_qs), u"ok"_qs);
  EXPECT_EQ(Sqlite3(Database, u"select v from crash_marker"_qs), u"old"_qs);
  EXPECT_EQ(Sqlite3(Database, u"select count(*) from crash_ballast"_qs), u"32"_qs);
}

// A restore of a 32 MB file by a process that may write no file past 8 MB: the old database
// stays, whole, with one message after the question that says why and where.
TEST_F(BackupRestoreProcess, RestorePastTheFileSizeLimitKeepsTheOldDatabase) {
  const QString source = Folder + u"/new.backup"_qs;
  ASSERT_TRUE(QFile::copy(Database, source));
  Sqlite3(source, u"update crash_marker set v='new'"_qs);
  AddBallast(source, 32);
  QStringList messages;
  EXPECT_EQ(Run({u"restore"_qs, Progress, source, QString::number(8 << 20)}, messages), 1);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(u"Are you sure you want to restore"_qs)) << qPrintable(messages[0]);
  EXPECT_EQ(messages[1], u"The database could not be restored; it was left as it was.\\n\""_qs + Database +
                             u"\" would grow larger than the disk or the system allows."_qs);
  EXPECT_EQ(Sqlite3(Database, u"pragma integrity_check"_qs), u"ok"_qs);
  EXPECT_EQ(Sqlite3(Database, u"select v from crash_marker"_qs), u"old"_qs);
  EXPECT_TRUE(Parts(QFileInfo(Database).absolutePath()).isEmpty());
  EXPECT_FALSE(QFile::exists(Database + u".pre-restore"_qs));
}

}  // namespace
