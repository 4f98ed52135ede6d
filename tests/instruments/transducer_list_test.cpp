// The tester's transducer list against the Transducers table on both backends: the merge of the
// 'D' reply and the payload of 'E'.
#include "instruments/transducer_list.h"

#include <QRegularExpression>

#include "instruments/tester_list_records.h"
#include "instruments/zrig_list_interface.h"
#include "support/app_db_fixture.h"

namespace {

// Fixture for one tester link on a fresh database. Add fills the program's table, Data and Line
// build what the tester would send, and Receive feeds it to Link. Table and Stamps then read the
// outcome back from the database, while Clears counts calls of the fourth list mark.
class TransducerListTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    // A skip or return inside the base SetUp ends just that function, so this one has to stop by
    // itself before it touches the database.
    if (IsSkipped()) return;
    // The first three marks stay empty. The fourth captures this fixture, which is why TearDown
    // takes the marks away again.
    SetListReceivedMarks({{}, {}, {}, [this](DATABASE &) {
                            ++Clears;
                            return true;
                          }});
    // Two rows share the serial number ZR1 and differ in model, so a stamp that looked at the
    // serial alone would hit both.
    Sql(u"insert into test_devices (serial_number,model) values('ZR1','Z-Rig')"_qs);
    Sql(u"insert into test_devices (serial_number,model) values('ZR1','Z-RigXL')"_qs);
    Link.SetTesterIdentity("ZR1", u"Z-Rig"_qs);
  }
  void TearDown() override {
    SetListReceivedMarks({});
    DB_TEST::AppDbTest::TearDown();
  }
  void Sql(const QString &sql) {
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with the
    // failure recorded.
    ASSERT_TRUE(GetAppDatabase().Execute(sql, u"TEST"_qs)) << sql.toStdString();
  }
  void Add(const char *serial, double capacity, double positive, double negative, char angle, int pulses) {
    // Each arg call fills the lowest number still present, and %1 stands twice. The order of the
    // calls must therefore follow the numbering.
    Sql(QStringLiteral("insert into transducers (Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,"
                       "Negative,Supports_Angle_Measurement,Pulses_Per_Revolution) values('%1','M-%1',%2,"
                       "'N·m',%3,%4,'%5',%6)")
            .arg(QString::fromLatin1(serial))
            .arg(capacity)
            .arg(positive)
            .arg(negative)
            .arg(QChar::fromLatin1(angle))
            .arg(pulses));
  }
  // The list as the tester would send it: the program's own payload, optionally edited.
  static QByteArray Line(const TRANSDUCER_DATA &t) {
    // One line is 256 hex digits plus CR LF, 258 bytes, the chunk size with which a test feeds a
    // line whole.
    TRANSDUCER_EDATA r;
    EXPECT_TRUE(t.ToRecord(r));
    return r.GetHexText().toLatin1() + "\r\n";
  }
  // The defaults and the fixed fields equal a row made with Add(serial, capacity, 2, 2, 'Y', 360),
  // so such a pair counts as identical.
  static TRANSDUCER_DATA Data(const char *serial, double capacity, double positive = 2, double negative = 2) {
    TRANSDUCER_DATA t;
    t.SerialNumber = QString::fromLatin1(serial);
    t.ModelNumber = u"M-"_qs + t.SerialNumber;
    t.Units = u"N·m"_qs;
    t.Capacity = capacity;
    t.Positive = positive;
    t.Negative = negative;
    t.SupportsAngle = u'Y';
    t.PulsesPerRevolution = 360;
    return t;
  }
  // Feeds the list in chunks of the given size, then the end.
  bool Receive(const QByteArray &list, int chunk) {
    bool done = false;
    // The link keeps its bytes between calls, so a test that receives several lists must start
    // each one empty.
    Link.ResetReceivedList();
    for (int at = 0; at < list.size(); at += chunk) {
      EXPECT_TRUE(Link.OnTransducersReceived(list.constData() + at,
                                             int32_t(qMin(chunk, int(list.size()) - at)), done));
      EXPECT_FALSE(done);
    }
    // A call of length 0 ends the list: it sets done and its result is that of the whole list.
    // Until then done has to stay false, however the lines were split.
    const bool ok = Link.OnTransducersReceived(nullptr, 0, done);
    EXPECT_TRUE(done);
    return ok;
  }
  // Oracle output with the backends' float spellings made one ("150.0" and "150" both "150").
  static QString Norm(QString s) { return s.replace(QRegularExpression(u"\\.0(?=\\||\\n|$)"_qs), QString()); }
  // Ordering by Id shows the rows as they were inserted, so an updated row must keep its place and
  // a new one comes last.
  QString Table() const {
    return Norm(
        Oracle(u"select Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,Negative,"
               "Supports_Angle_Measurement,Pulses_Per_Revolution from transducers order by Id"_qs));
  }
  QString Stamps() const {
    // The boolean is printed as t or f by PostgreSQL and as 1 or 0 by the other backend, hence the
    // two expected texts in the tests.
    return Oracle(u"select model, received_transducers is not null from test_devices order by model"_qs);
  }

  ZRIG_INTERFACE Link;
  int Clears = 0;
};

TEST_P(TransducerListTest, IdenticalListStampsOnlyTheConnectedTester) {
  Add("T1", 100, 2, 2, 'Y', 360);
  const QString before = Table();
  ASSERT_TRUE(Receive(Line(Data("T1", 100)), 258));
  EXPECT_EQ(Table(), before);
  EXPECT_EQ(Clears, 0);
  // Nothing differs on either side, so no E is queued to send the program's list back.
  EXPECT_TRUE(Link.TakeQueuedCommands().isEmpty());
  EXPECT_EQ(Stamps(), IsPostgres() ? u"Z-Rig|t\nZ-RigXL|f"_qs : u"Z-Rig|1\nZ-RigXL|0"_qs);
}

TEST_P(TransducerListTest, MergeUpdatesInsertsAndQueuesTheProgramsList) {
  Add("T1", 100, 2, 2, 'Y', 360);
  Add("keep", 50, 1, 1, 'N', 0);
  Add("Case", 20, 1, 1, 'N', 0);
  // T1's capacity changed, NEW is new, CASE differs from "Case" only in case; "keep" is missing.
  TRANSDUCER_DATA caseRow = Data("CASE", 25);
  const QByteArray list = Line(Data("T1", 150)) + Line(Data("NEW", 10)) + Line(caseRow);
  // Chunks of 1 and 7 bytes break inside a record, 258 delivers a line at a time and 1000 takes
  // the whole 774 bytes at once. The result must not depend on it.
  for (int chunk : {1, 7, 258, 1000}) {
    ASSERT_TRUE(Receive(list, chunk)) << chunk;
    // The row "Case" keeps its own spelling and position but takes the model, capacity and other
    // values sent for CASE.
    EXPECT_EQ(Table().toStdString(),
              "T1|M-T1|150|N·m|2|2|Y|360\n"
              "keep|M-keep|50|N·m|1|1|N|0\n"
              "Case|M-CASE|25|N·m|2|2|Y|360\n"
              "NEW|M-NEW|10|N·m|2|2|Y|360")
        << chunk;
    // E is queued in the later rounds too, because the tester's list still lacks "keep".
    EXPECT_EQ(Link.TakeQueuedCommands(), QList<QByteArray>{"E"});
  }
  EXPECT_EQ(Clears, 1);  // later rounds changed nothing
}

TEST_P(TransducerListTest, AFailedStatementLeavesTheTesterUnstamped) {
  // The trigger makes the database itself refuse the insert, so the merge fails in the middle of a
  // list that was well received.
  Sql(IsPostgres()
          ? u"create function no_t() returns trigger as $$ begin raise exception 'refused'; end $$ "
            "language plpgsql; create trigger no_t before insert on transducers for each row "
            "execute function no_t()"_qs
          : u"create trigger no_t before insert on transducers begin select raise(abort,'refused'); end"_qs);
  // Receive still succeeds, since the bytes arrived in order; the failure shows in the empty table
  // and the missing stamp.
  ASSERT_TRUE(Receive(Line(Data("NEW", 10)), 258));
  DB_TEST::TakeReports();
  EXPECT_EQ(Table(), QString());
  EXPECT_TRUE(Stamps().startsWith(IsPostgres() ? u"Z-Rig|f"_qs : u"Z-Rig|0"_qs));
}

TEST_P(TransducerListTest, WriterSendsEveryRowInSerialOrder) {
  // The rows go in as B2, A1, C3 so that the serial order of the payload cannot come from the
  // insert order.
  Add("B2", 100, 0, 1.9, 'Y', 36000);
  Add("A1", 100.123456, 2, 2, 'N', 500);
  Add("C3", 1e8, 2, 2, 'N', 0);  // does not fit: left out
  ASSERT_TRUE(Link.WriteTransducerList());
  const QByteArray payload = Link.GetPayload();
  // Two records of 258 bytes. C3 is missing because 1e8 has nine digits for an eight-byte field.
  ASSERT_EQ(payload.size(), 516);
  const TRANSDUCER_EDATA a(QString::fromLatin1(payload.left(256)));
  const TRANSDUCER_EDATA b(QString::fromLatin1(payload.mid(258, 256)));
  EXPECT_EQ(payload.mid(256, 2), "\r\n");
  EXPECT_EQ(a.GetSerialNumber(), u"A1");
  // 100.123456 goes out with five significant digits.
  EXPECT_EQ(a.GetCapacity(), 100.12);
  EXPECT_EQ(a.Raw()[43], 0);  // 'N': its pulses go out with angle byte 0
  EXPECT_EQ(a.GetPulsesPerRevolution(), 500);
  EXPECT_TRUE(a.HasHead());
  // B2 is stored with 0 and 1.9 and leaves with the two values exchanged, as a zero positive value
  // is not sent beside a negative one.
  EXPECT_EQ(b.GetPositive(), 1.9);
  EXPECT_EQ(b.GetNegative(), 0);
  EXPECT_EQ(b.GetPulsesPerRevolution(), 36000);

  // Returned by the tester so, the stored rows take the tester's values.
  Link.TakeQueuedCommands();
  // Chunks of 247 split the 516 bytes into 247, 247 and 22, so the first record's end arrives in
  // the second chunk.
  ASSERT_TRUE(Receive(payload, 247));
  // A1 gets 0 pulses although 500 went out: without angle support the count in the record is not
  // taken over. B2 comes back with its values exchanged.
  EXPECT_EQ(
      Norm(Oracle(u"select Serial_Number,Capacity,Positive,Negative,Pulses_Per_Revolution from transducers "
                  "where Serial_Number in ('A1','B2') order by Serial_Number"_qs))
          .toStdString(),
      "A1|100.12|2|2|0\nB2|100|1.9|0|36000");
  EXPECT_EQ(Link.TakeQueuedCommands(), QList<QByteArray>{"E"});  // C3 was not in the list
}

TEST_P(TransducerListTest, AListPastTheCapIsRefusedWhole) {
  Add("A1", 100, 2, 2, 'N', 0);
  const QByteArray first = Line(Data("NEW", 10));
  // This is as long as the cap itself, so together with the line already gathered it goes past it.
  const QByteArray big(ZRIG_LIST::MAX_LIST_BYTES, '0');
  bool done = false;
  Link.ResetReceivedList();
  ASSERT_TRUE(Link.OnTransducersReceived(first.constData(), int32_t(first.size()), done));
  EXPECT_FALSE(Link.OnTransducersReceived(big.constData(), int32_t(big.size()), done));
  // The end call reports the refusal again but sets done, so the caller can finish the command.
  // NEW came in the accepted first chunk and still must not reach the table.
  EXPECT_FALSE(Link.OnTransducersReceived(nullptr, 0, done));
  EXPECT_TRUE(done);
  EXPECT_EQ(Table(), u"A1|M-A1|100|N·m|2|2|N|0"_qs);
  EXPECT_TRUE(Link.TakeQueuedCommands().isEmpty());
}

TEST_P(TransducerListTest, AFailedReadGivesNoPayload) {
  Add("A1", 100, 2, 2, 'N', 0);
  // The first write succeeds and leaves a payload behind; the failed one after the drop has to
  // clear it, or the old list could be sent.
  ASSERT_TRUE(Link.WriteTransducerList());
  Sql(u"drop table transducers"_qs);
  EXPECT_FALSE(Link.WriteTransducerList());
  DB_TEST::TakeReports();
  EXPECT_EQ(Link.GetDataLength(), 0);
}

// A TEST_P suite needs this instantiation to get its backend parameter.
ZEP_BACKENDS(TransducerListTest);

}  // namespace
