// The read paths on both back ends: prepared record sets opened again with new values, doubles read
// back to the bit, and texts that begin with a byte-order mark. The stored values are checked with
// the back end's own tool (sqlite3 or psql).
#include <gtest/gtest.h>

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "database/bulk_reads.h"
#include "database/database.h"
#include "database/prepared_statement.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "support/db_fixture.h"
#include "foundation/dates.h"
#include "support/pg_test_db.h"

using namespace DB_TEST;

namespace {

class ReadPaths : public ::testing::TestWithParam<const char *> {
 protected:
  bool IsPostgres() const { return QString::fromLatin1(GetParam()) == u"postgresql"_qs; }

  void SetUp() override {
    TakeReports();
    QString connect;
    if (IsPostgres()) {
      ZEP_REQUIRE_POSTGRESQL();
      Pg = std::make_unique<PG_TEST_DB>();
      ASSERT_TRUE(Pg->Ok());
      connect = Pg->ConnectString();
    } else {
      File = QDir(TEST_ENV::MakeTempDir(u"reads"_qs)).filePath(u"reads.sqlite"_qs);
      connect = SqliteConnectString(File);
    }
    Db.SetErrorCallback(CollectReport);
    Db.SetUtf8(true);
    ASSERT_TRUE(Db.OpenConnection(connect)) << qPrintable(Db.GetErrorText());
    const QString real = IsPostgres() ? u"double precision"_qs : u"float"_qs;
    const QString stamp = IsPostgres() ? u"timestamp"_qs : u"datetime"_qs;
    ASSERT_TRUE(Db.Execute(u"create table T (Id integer primary key, Serial varchar(40), Torque "_qs + real +
                               u", Taken "_qs + stamp + u", Note varchar(250))"_qs,
                           u"R-0"_qs));
  }

  // The back end's tool; fields separated by '|'.
  QString Oracle(const QString &sql) const {
    if (IsPostgres()) return QString::fromUtf8(Pg->Psql(sql)).trimmed();
    return Sqlite3(File, sql);
  }

  // The exact bits of each stored double, by Id, as the back end's tool reads them.
  std::map<int, double> StoredDoubles() const {
    std::map<int, double> out;
    if (IsPostgres()) {
      for (const QString &line :
           Oracle(u"select Id, encode(float8send(Torque), 'hex') from T where Torque is not null"_qs)
               .split('\n')) {
        const QStringList f = line.split('|');
        const uint64_t bits = f.value(1).toULongLong(nullptr, 16);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        out[f.value(0).toInt()] = d;
      }
    } else {
      static const QRegularExpression form(u"ieee754\\((-?\\d+),(-?\\d+)\\)"_qs);
      for (const QString &line :
           Oracle(u"select Id, ieee754(Torque) from T where Torque is not null"_qs).split('\n')) {
        const QStringList f = line.split('|');
        const QRegularExpressionMatch m = form.match(f.value(1));
        EXPECT_TRUE(m.hasMatch()) << qPrintable(line);
        out[f.value(0).toInt()] = std::ldexp(double(m.captured(1).toLongLong()), m.captured(2).toInt());
      }
    }
    return out;
  }

  QString File;
  std::unique_ptr<PG_TEST_DB> Pg;
  DATABASE Db;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(ReadPaths, PreparedRecordsetOpensAgainWithNewValues) {
  const QString serials[] = {u"SN-1"_qs, u"O'Brien N\u00B7m \u20AC"_qs, u"SN-3"_qs};
  for (int i = 0; i < 3; ++i) {
    QUERY_OSTRSTREAM q(Db.Dialect());
    q << "insert into T (Id, Serial, Torque, Taken) values (" << i + 1 << "," << serials[i] << ","
      << 10.5 * (i + 1) << "," << AsDateTime << MakeLocalTime(2024, 3, 5, 7, 5, int16_t(i)) << ")";
    ASSERT_TRUE(Db.Execute(q, u"R-1"_qs)) << qPrintable(Db.GetErrorText());
  }
  RECORDSET rs(Db, true);
  ASSERT_TRUE(rs.Prepare(u"select Serial, Torque, Taken from T where Id=?"_qs, u"R-2"_qs));
  for (int id : {3, 1, 2, 99, 2}) {
    ASSERT_TRUE(rs.OpenPrepared({id})) << id;
    if (id == 99) {
      EXPECT_TRUE(rs.IsEOF());
      continue;
    }
    ASSERT_FALSE(rs.IsEOF());
    QString serial;
    double torque = 0;
    TIME64 taken;
    EXPECT_TRUE(rs.ReadRow(0, &serial, &torque, &taken));
    EXPECT_EQ(serial, serials[id - 1]);
    EXPECT_EQ(torque, 10.5 * id);
    EXPECT_EQ(taken, MakeLocalTime(2024, 3, 5, 7, 5, int16_t(id - 1)));
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_TRUE(rs.IsEOF());
  }
  // Texts, times and doubles as parameters, several rows per run.
  ASSERT_TRUE(
      rs.Prepare(u"select Id from T where Serial=? or Taken=? or Torque>? order by Id"_qs, u"R-3"_qs));
  ASSERT_TRUE(rs.OpenPrepared({serials[1], MakeLocalTime(2024, 3, 5, 7, 5, 2), 100.0}));
  LONG_ARRAY ids;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0;
    rs.GetFieldLong(0, id);
    ids.Add(id);
  }
  EXPECT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids.GetAt(0), 2);
  EXPECT_EQ(ids.GetAt(1), 3);
  ASSERT_TRUE(rs.OpenPrepared({u"none"_qs, SQL_VALUE(), 30.0}));
  ASSERT_FALSE(rs.IsEOF());
  int32_t id = 0;
  EXPECT_TRUE(rs.GetFieldLong(0, id));
  EXPECT_EQ(id, 3);
  rs.Close();
  EXPECT_FALSE(rs.OpenPrepared({1}));  // closed: nothing prepared any more
  // PostgreSQL's driver finds the fault when the statement runs, SQLite's when it is prepared; a
  // report made while the lock is held comes when it is released.
  EXPECT_FALSE(rs.Prepare(u"select Nothing from Nowhere where Id=?"_qs, u"R-4"_qs) && rs.OpenPrepared({1}));
  rs.Close();
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u) << qPrintable(reports.empty() ? QString() : reports.back());
  EXPECT_TRUE(reports[1].startsWith(u"(R-4) SQL Error -1"_qs)) << qPrintable(reports[1]);
  // The lock was released by the failure and by Close: another thread's statement runs.
  std::thread other([&] { EXPECT_TRUE(Db.Execute(u"delete from T where Id=1"_qs, u"R-5"_qs)); });
  other.join();
}

// Doubles written with the builder's 30 digits and read back exactly, compared bit for bit with
// what the back end's tool reads from the stored value.
TEST_P(ReadPaths, DoublesReadBackExactly) {
  std::vector<double> values = {0.1,
                                0.2,
                                0.3,
                                1.0 / 3,
                                2.0 / 3,
                                0.1 + 0.2,
                                4.35,
                                123.456,
                                1e23,
                                9007199254740993.0,
                                std::nextafter(1.0, 2.0),
                                DBL_MAX,
                                -DBL_MAX,
                                DBL_MIN,
                                5e-324,
                                1e-300,
                                -2.5e-310,
                                12.345678901234567,
                                499.99999999999994,
                                0.0};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> torque(0.5, 500.0);
  for (int i = 0; i < 200; ++i) values.push_back(torque(random));
  for (int i = 0; i < 100; ++i) {
    uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  ASSERT_TRUE(Db.BeginTransaction(u"R-6"_qs));
  for (size_t i = 0; i < values.size(); ++i) {
    QUERY_OSTRSTREAM q(Db.Dialect());
    q << "insert into T (Id, Torque) values (" << int(i + 1) << "," << values[i] << ")";
    ASSERT_TRUE(Db.Execute(q, u"R-7"_qs)) << qPrintable(Db.GetErrorText());
  }
  ASSERT_TRUE(Db.Execute(u"insert into T (Id, Torque) values (0, NULL)"_qs, u"R-8"_qs));
  ASSERT_TRUE(Db.CommitTransaction(u"R-6"_qs));
  const std::map<int, double> stored = StoredDoubles();
  ASSERT_EQ(stored.size(), values.size());
  int writtenExactly = 0;
  for (size_t i = 0; i < values.size(); ++i) writtenExactly += SameBits(stored.at(int(i + 1)), values[i]);
  // SQLite's own reading of a decimal text misses by a bit only near the smallest doubles.
  EXPECT_GE(writtenExactly, int(values.size()) - 6);

  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Id, Torque, "_qs +
                                     DIALECT::ExactDouble(Db.Dialect(), u"Torque"_qs) +
                                     u" from T order by Id"_qs,
                                 u"R-9"_qs));
  int exact = 0, plainExact = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0;
    double plain = 0, d = -1;
    const bool read = rs.ReadRow(0, &id, &plain, &d);
    if (id == 0) {
      EXPECT_FALSE(read);  // NULL stays NULL
      EXPECT_EQ(d, 0.0);
      continue;
    }
    EXPECT_TRUE(SameBits(d, stored.at(id))) << id << ' ' << d << ' ' << stored.at(id);
    exact += SameBits(d, stored.at(id));
    plainExact += SameBits(plain, stored.at(id));
  }
  EXPECT_EQ(exact, int(stored.size()));
  // A plain read is exact too (through the SQLite ODBC driver it missed most random doubles).
  EXPECT_EQ(plainExact, int(stored.size()));
  double single = 0;
  EXPECT_TRUE(Db.QueryDouble(
      u"select "_qs + DIALECT::ExactDouble(Db.Dialect(), u"Torque"_qs) + u" from T where Id=1"_qs, single,
      u"R-10"_qs));
  EXPECT_TRUE(SameBits(single, stored.at(1)));
  EXPECT_TRUE(TakeReports().empty());
}

// A text that begins with U+FEFF keeps it on every read (the UTF-8 decoder must not take it for a
// byte-order mark); a mark later in the text and a text of marks alone come back too.
TEST_P(ReadPaths, LeadingByteOrderMarkIsKept) {
  const QString texts[] = {u"\uFEFFTorque"_qs, u"\uFEFF"_qs, u"\uFEFF\uFEFFN\u00B7m"_qs, u"a\uFEFFb"_qs};
  for (int i = 0; i < 4; ++i) {
    QUERY_OSTRSTREAM q(Db.Dialect());
    q << "insert into T (Id, Serial) values (" << i + 1 << "," << texts[i] << ")";
    ASSERT_TRUE(Db.Execute(q, u"R-11"_qs));
  }
  const QString hex = IsPostgres()
                          ? Oracle(u"select encode(convert_to(Serial, 'UTF8'), 'hex') from T where Id=1"_qs)
                          : Oracle(u"select lower(hex(Serial)) from T where Id=1"_qs);
  EXPECT_EQ(hex, u"efbbbf546f72717565"_qs);  // stored with its mark
  STRING_ARRAY list;
  ASSERT_TRUE(QueryStringList(Db, u"select Serial from T order by Id"_qs, list, u"R-12"_qs));
  ASSERT_EQ(list.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.GetAt(i), texts[i]) << i;
    QString one;
    EXPECT_TRUE(Db.QueryText(u"select Serial from T where Id="_qs + QString::number(i + 1), one, u"R-13"_qs));
    EXPECT_EQ(one, texts[i]) << i;
    QString row;
    char16_t first = 0;
    EXPECT_TRUE(QueryRow(Db, u"select Serial, Serial from T where Id="_qs + QString::number(i + 1),
                         u"R-14"_qs, &row, &first));
    EXPECT_EQ(row, texts[i]);
    EXPECT_EQ(first, texts[i].at(0).unicode());
  }
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.Prepare(u"select Serial from T where Id=?"_qs, u"R-15"_qs));
  ASSERT_TRUE(rs.OpenPrepared({3}));
  QString text;
  EXPECT_TRUE(rs.GetFieldText(0, text, true));
  EXPECT_EQ(text, texts[2]);
}

// A write prepared once and run with each row's values bound: texts with quotes and marks, doubles
// to the bit, times, bytes and NULLs reach the table as they are; row counts; failures reported
// under the tag; a statement with a comment refused before it is prepared.
TEST_P(ReadPaths, PreparedWritesBindEveryKindOfValue) {
  ASSERT_TRUE(Db.Execute(u"alter table T add B "_qs + (IsPostgres() ? u"bytea"_qs : u"blob"_qs), u"R-20"_qs));
  PREPARED_STATEMENT insert(Db, u"insert into T (Id, Serial, Torque, Taken, Note, B) values (?,?,?,?,?,?)"_qs,
                            u"R-21"_qs);
  ASSERT_TRUE(insert.IsPrepared());
  const double third = 1.0 / 3;
  const QByteArray bytes = QByteArray::fromHex("00ff27005c");
  int32_t rows = 0;
  ASSERT_TRUE(insert.Run({1, u"O'Brien \u20AC"_qs, third, MakeLocalTime(2024, 3, 5, 7, 5, 3), u"\uFEFFnote"_qs,
                          SQL_VALUE::Binary(bytes)},
                         &rows));
  EXPECT_EQ(rows, 1);
  ASSERT_TRUE(insert.Run({2, SQL_VALUE(), SQL_VALUE(), TIME64(0), SQL_VALUE(), SQL_VALUE()}));
  for (int id = 3; id <= 100; ++id) ASSERT_TRUE(insert.Run({id, u"SN-%1"_qs.arg(id), 0.5 * id, SQL_VALUE(), u"n"_qs, SQL_VALUE()}));
  EXPECT_EQ(Oracle(u"select count(*), sum(Torque) from T where Id > 2"_qs), u"98|2523.5"_qs);
  EXPECT_EQ(Oracle(u"select count(*) from T where Id = 2 and Serial is null and Torque is null and Taken is null and "
                   u"Note is null and B is null"_qs),
            u"1"_qs);
  EXPECT_EQ(StoredDoubles().at(1), third);
  EXPECT_EQ(Oracle(IsPostgres() ? u"select to_char(Taken, 'YYYY-MM-DD HH24:MI:SS'), encode(B, 'hex') from T where Id=1"_qs
                                : u"select Taken, lower(hex(B)) from T where Id=1"_qs),
            u"2024-03-05 07:05:03|00ff27005c"_qs);
  RECORDSET rs(Db, false);
  ASSERT_TRUE(rs.OpenForwardOnly(u"select Serial, Note, B from T where Id=1"_qs, u"R-22"_qs));
  QString serial, note;
  QByteArray back;
  EXPECT_TRUE(rs.ReadRow(0, &serial, &note, &back));
  EXPECT_EQ(serial, u"O'Brien \u20AC"_qs);
  EXPECT_EQ(note, u"\uFEFFnote"_qs);
  EXPECT_EQ(back, bytes);
  rs.Close();

  PREPARED_STATEMENT update(Db, u"update T set Note=? where Id>?"_qs, u"R-23"_qs);
  ASSERT_TRUE(update.Run({u"changed"_qs, 90}, &rows));
  EXPECT_EQ(rows, 10);
  EXPECT_TRUE(TakeReports().empty());
  // A duplicate key: reported under the tag, nothing written, the statement runs again after.
  EXPECT_FALSE(insert.Run({1, u"again"_qs, 1.0, SQL_VALUE(), SQL_VALUE(), SQL_VALUE()}, &rows));
  EXPECT_EQ(rows, 0);
  std::vector<QString> reports = TakeReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].startsWith(u"(R-21) SQL Error -1, "_qs)) << qPrintable(reports[0]);
  EXPECT_TRUE(reports[0].contains(IsPostgres() ? u"State:23505"_qs : u"State:23000"_qs)) << qPrintable(reports[0]);
  EXPECT_TRUE(insert.Run({101, u"after"_qs, 1.0, SQL_VALUE(), SQL_VALUE(), SQL_VALUE()}));
  EXPECT_EQ(Oracle(u"select count(*) from T"_qs), u"101"_qs);
  // Refused before anything is prepared; a statement that cannot be prepared is reported.
  PREPARED_STATEMENT commented(Db, u"delete from T -- all"_qs, u"R-24"_qs);
  EXPECT_FALSE(commented.IsPrepared());
  EXPECT_FALSE(commented.Run({}));
  PREPARED_STATEMENT broken(Db, u"insert into Nowhere values (?)"_qs, u"R-25"_qs);
  const bool ran = broken.IsPrepared() && broken.Run({1});  // PostgreSQL finds the fault when it runs
  EXPECT_FALSE(ran);
  reports = TakeReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], u"(R-24) SQL Error -1, Query appears to contain a comment\n"_qs);
  EXPECT_TRUE(reports[1].startsWith(u"(R-24) SQL Error -1, The statement was not prepared"_qs));
  EXPECT_TRUE(reports[2].startsWith(u"(R-25) SQL Error -1, "_qs)) << qPrintable(reports[2]);
  EXPECT_EQ(Oracle(u"select count(*) from T"_qs), u"101"_qs);
}

// One prepared insert run row after row with texts and times of every shape: each stored text is
// the UTF-8 QString::toUtf8 gives (a long value before a short one leaves nothing behind, an empty
// text stays an empty text, a surrogate without its pair is '?'), and each time is the local time
// the C library gives for it, across the changes to and from summer time.
TEST_P(ReadPaths, PreparedTextsAndTimesStoreWhatTheyStoredBefore) {
  TEST_ENV::TIME_ZONE_GUARD zone("Europe/Berlin");
  QString longText;
  for (int i = 0; i < 400; ++i) longText += u"N\u00B7m \u20AC\U0001F527 "_qs;
  const QString texts[] = {longText,
                           u"ab"_qs,
                           u""_qs,
                           u"\uFEFFTorque"_qs,
                           u"x"_qs + QChar(0xD800) + u"y"_qs,
                           QString(QChar(0xDC00)),
                           u"end"_qs + QChar(0xD83D),
                           u"O'Brien \"q\" \\ %"_qs,
                           u"\U0001F600\u00E9\u0800\u07FF\u007F"_qs};
  // 2023-03-26 01:59:59 and 03:00:00 (summer time begins), 2023-10-29 02:30 twice (it ends),
  // a new year's eve, and the first second of 2038's overflow of 32-bit time values.
  const int64_t times[] = {1679792399, 1679792400, 1698539400, 1698543000, 1704067199, 2147483648, 1709622303,
                           1, 951782400};
  ASSERT_TRUE(Db.Execute(u"create table U (Id integer primary key, Serial varchar(4000), Taken "_qs +
                             (IsPostgres() ? u"timestamp"_qs : u"datetime"_qs) + u", Note varchar(4000))"_qs,
                         u"R-26"_qs));
  PREPARED_STATEMENT insert(Db, u"insert into U (Id, Serial, Taken, Note) values (?,?,?,?)"_qs, u"R-27"_qs);
  ASSERT_TRUE(insert.IsPrepared());
  const int n = int(std::size(texts));
  static_assert(std::size(texts) == std::size(times));
  for (int i = 0; i < n; ++i) {
    // Note repeats the text as a vector of values (the other form of Run).
    ASSERT_TRUE(insert.Run(std::vector<SQL_VALUE>{i + 1, texts[i], TIME64(times[i]), texts[n - 1 - i]}));
  }
  // A time given as its fields binds the same text.
  ASSERT_TRUE(insert.Run({n + 1, SQL_VALUE(), SQL_VALUE(TimeToTimestamp(TIME64(times[0]))), SQL_VALUE()}));
  const QStringList stored =
      Oracle(IsPostgres() ? u"select Id, encode(convert_to(Serial, 'UTF8'), 'hex'), encode(convert_to(Note, 'UTF8'), "
                            u"'hex'), Serial is null, to_char(Taken, 'YYYY-MM-DD HH24:MI:SS') from U order by Id"_qs
                          : u"select Id, lower(hex(Serial)), lower(hex(Note)), Serial is null, Taken from U order by Id"_qs)
          .split('\n');
  ASSERT_EQ(stored.size(), n + 1);
  for (int i = 0; i <= n; ++i) {
    const int64_t t = times[i < n ? i : 0];
    const time_t tt = time_t(t);
    std::tm fields{};
    ASSERT_TRUE(localtime_r(&tt, &fields));
    char local[32];
    std::strftime(local, sizeof local, "%Y-%m-%d %H:%M:%S", &fields);
    const QStringList f = stored[i].split('|');
    ASSERT_EQ(f.size(), 5) << qPrintable(stored[i]);
    EXPECT_EQ(f[4], QString::fromLatin1(local)) << i;
    if (i == n) continue;
    EXPECT_EQ(f[1], QString::fromLatin1(texts[i].toUtf8().toHex())) << i;
    EXPECT_EQ(f[2], QString::fromLatin1(texts[n - 1 - i].toUtf8().toHex())) << i;
    EXPECT_EQ(f[3], IsPostgres() ? u"f"_qs : u"0"_qs) << i;  // the empty text is no NULL
  }
  EXPECT_TRUE(TakeReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadPaths, ::testing::Values("sqlite", "postgresql"));

}  // namespace

// The SQLite back end steps a record set's statement instead of reading its whole result at
// once. An open record set still neither holds off a writer on another connection nor is cut off
// by a transaction (committed or rolled back) on its own connection, and a statement started on
// its connection sees what another connection committed meanwhile: it reads the rows of the
// moment it was opened, as through the ODBC driver.
TEST(SqliteStepping, OpenRecordSetNeitherBlocksWritersNorIsCutOff) {
  const QString file = QDir(TEST_ENV::MakeTempDir(u"step"_qs)).filePath(u"step.sqlite"_qs);
  const QString connect = SqliteConnectString(file) + u"Timeout=500;"_qs;
  DATABASE reader, writer;
  reader.SetErrorCallback(CollectReport);
  writer.SetErrorCallback(CollectReport);
  ASSERT_TRUE(reader.OpenConnection(connect));
  ASSERT_TRUE(writer.OpenConnection(connect));
  ASSERT_TRUE(reader.Execute(u"create table T (Id integer primary key)"_qs, u"S-1"_qs));
  ASSERT_TRUE(reader.Execute(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                             u"insert into T select i from n"_qs,
                             u"S-1"_qs));
  for (bool lockFlag : {false, true}) {
    SCOPED_TRACE(lockFlag);
    const int base = lockFlag ? 2000 : 1000;
    const int32_t before = Sqlite3(file, u"select count(*) from T"_qs).toInt();
    RECORDSET rs(reader, lockFlag);
    ASSERT_TRUE(rs.OpenForwardOnly(u"select Id from T order by Id"_qs, u"S-2"_qs));
    int rows = 0;
    for (; rows < 10 && !rs.IsEOF(); rs.MoveNext()) ++rows;
    EXPECT_TRUE(writer.Execute(u"insert into T (Id) values ("_qs + QString::number(base) + u")"_qs, u"S-3"_qs));
    int32_t seen = 0;
    EXPECT_TRUE(reader.QueryLong(u"select count(*) from T"_qs, seen, u"S-4"_qs));
    EXPECT_EQ(seen, before + 1);
    EXPECT_TRUE(reader.BeginTransaction(u"S-5"_qs));
    EXPECT_TRUE(reader.Execute(u"insert into T (Id) values ("_qs + QString::number(base + 1) + u")"_qs, u"S-6"_qs));
    EXPECT_TRUE(reader.CommitTransaction(u"S-7"_qs));
    EXPECT_TRUE(reader.BeginTransaction(u"S-8"_qs));
    EXPECT_TRUE(reader.Execute(u"insert into T (Id) values ("_qs + QString::number(base + 2) + u")"_qs, u"S-9"_qs));
    EXPECT_TRUE(reader.RollbackTransaction(u"S-10"_qs));
    int32_t last = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) ++rows, rs.GetFieldLong(0, last);
    EXPECT_EQ(rows, before);
    EXPECT_EQ(last, lockFlag ? 1001 : 300);
    rs.Close();
    EXPECT_EQ(Sqlite3(file, u"select count(*) from T"_qs).toInt(), before + 2);
  }
  EXPECT_TRUE(TakeReports().empty());
}
