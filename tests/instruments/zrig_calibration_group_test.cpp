// Calibration groups of received tests on both backends: which records share a calibration id,
// split-offs of a restarted set point, and a group cut off and sent again.
#include <map>

#include "instruments/zrig_receiver_fixture.h"

using namespace ZRIG_TEST;

namespace {

class ZRigCalibrationGroup : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AddRegister();
    // A template that does not calibrate across its range and names no set point: 100 % only.
    const int32_t single = TOOL_FIXTURE::AddTemplate(Db(), QStringLiteral("M-1"));
    int32_t department = 0;
    ASSERT_TRUE(
        Db().QueryLong(u"select id from departments where department='Bench'"_qs, department, u"T"_qs));
    TOOL_FIXTURE::AddTool(Db(), QStringLiteral("T-300"), single, department);
  }

  // The zrig ids of each calibration, calibrations in the order they were stored.
  std::vector<std::vector<int>> Groups() const {
    std::map<int, std::vector<int>> byId;
    for (const QString &row : Rows(u"select calibration_id,zrig_id from tests order by id"_qs)) {
      const QStringList cells = row.split(u'|');
      byId[cells[0].toInt()].push_back(cells[1].toInt());
    }
    std::vector<std::vector<int>> groups;
    for (auto &entry : byId) groups.push_back(entry.second);
    return groups;
  }
};
ZEP_BACKENDS(ZRigCalibrationGroup);

// A record at this set point (percent of the 50 N·m target) and repetition.
QStringList Cal(int id, double setPoint, int repetition, const QString &tool = QStringLiteral("T-100"),
                const QString &iso = QStringLiteral("C")) {
  const QString time =
      QStringLiteral("09/03/2024 11:%1:%2").arg(id / 60, 2, 10, QChar(u'0')).arg(id % 60, 2, 10, QChar(u'0'));
  return {time,
          QString::number(id),
          QStringLiteral("W"),
          tool,
          QStringLiteral("TGT1"),
          QStringLiteral(u"N\u00B7m"),
          QStringLiteral("TR100"),
          QStringLiteral("CLICK"),
          iso,
          QStringLiteral("0"),
          QString::number(setPoint / 2),
          QStringLiteral("CW"),
          QStringLiteral("0"),
          QString::number(setPoint, 'g', 10),
          QStringLiteral("50"),
          QStringLiteral("4"),
          QStringLiteral("4"),
          QStringLiteral("M10"),
          QStringLiteral("T"),
          QString::number(repetition),
          QStringLiteral("0")};
}

// count records at each set point, repetitions 1 to count, ids from first on.
std::vector<QStringList> Series(int first, std::initializer_list<std::pair<double, int>> steps,
                                const QString &tool = QStringLiteral("T-100")) {
  std::vector<QStringList> records;
  for (const auto &[setPoint, count] : steps)
    for (int r = 1; r <= count; ++r) records.push_back(Cal(first++, setPoint, r, tool));
  return records;
}

std::vector<QStringList> operator+(std::vector<QStringList> a, const QStringList &b) {
  a.push_back(b);
  return a;
}

std::vector<int> Ids(int from, int to) {
  std::vector<int> ids;
  for (int i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

QList<QByteArray> Bytes(const std::vector<QStringList> &records) {
  QList<QByteArray> out;
  for (const QStringList &r : records) out.append(Record(r));
  return out;
}

TEST_P(ZRigCalibrationGroup, RecordSequencesGiveTheirCalibrations) {
  const auto full = Series(1, {{20, 5}, {60, 5}, {100, 5}});
  const auto fourAtTop = Series(1, {{20, 5}, {60, 5}, {100, 4}});
  const std::vector<int> fifteen = Ids(1, 15);
  struct CASE {
    const char *Name;
    std::vector<QStringList> Records;
    std::vector<std::vector<int>> Groups;
  } cases[] = {
      {"3 set points x 5 readings", full, {fifteen}},
      {"16th at repetition 6: the set point is full", full + Cal(16, 100, 6), {fifteen, {16}}},
      {"16th at repetition 1: the 100 % records split off",
       full + Cal(16, 100, 1),
       {{15, 14, 13, 12, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16}}},
      {"100.05 % matches 100 %", fourAtTop + Cal(15, 100.05, 5), {fifteen}},
      {"100.2 % matches no set point", fourAtTop + Cal(15, 100.2, 5), {Ids(1, 14), {15}}},
      {"another tool closes the group", Series(1, {{20, 3}}) + Cal(4, 20, 4, u"T-200"_qs), {{1, 2, 3}, {4}}},
      {"a falling set point closes the group",
       Series(1, {{20, 5}, {60, 2}}) + Cal(8, 20, 1),
       {Ids(1, 7), {8}}},
      {"a restarted first step splits off", Series(1, {{20, 3}}) + Cal(4, 20, 1), {{3, 2, 1}, {4}}},
      {"an ordinary test closes the group",
       Series(1, {{20, 2}}) + Cal(3, 20, 3, u"T-100"_qs, u"N"_qs),
       {{1, 2}, {3}}},
      {"a template without set points groups at 100 %",
       Series(1, {{100, 5}}, u"T-300"_qs) + Cal(6, 100, 6, u"T-300"_qs),
       {Ids(1, 5), {6}}},
      {"a template without repeat count stores each alone", Series(1, {{20, 2}}, u"NEW"_qs), {{1}, {2}}},
  };
  // Each unit a transaction of its own (the link), and the whole run one (an import, which keeps
  // the tools, the largest calibration id and the last test id for the run's end).
  for (const bool oneTransaction : {false, true}) {
    for (const CASE &c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (oneTransaction ? " in one transaction" : ""));
      TOOL_FIXTURE::Run(Db(), Sql(u"delete from tests"_qs));
      TOOL_FIXTURE::Run(Db(), Sql(u"delete from test_devices"_qs));
      TOOL_FIXTURE::Run(Db(), Sql(u"delete from tools where serial_number='NEW'"_qs));
      Receiver.SetTesterSerial(TESTER);
      EXPECT_EQ(FeedRun(Bytes(c.Records), 0, oneTransaction), ZRIG_RECORD_RESULT::TAKEN);
      EXPECT_EQ(Groups(), c.Groups);
      if (Db().Dialect() != SQL_DIALECT::POSTGRESQL) {
        EXPECT_EQ(Oracle(u"select count(distinct calibration_id), min(calibration_id), max(calibration_id) "
                         "from tests"_qs),
                  u"%1|1|%1"_qs.arg(c.Groups.size()));
      }
      EXPECT_EQ(LastTestId(), c.Records.back()[1]);
      EXPECT_FALSE(Receiver.GetCalibrationGroup().IsOpen());
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

// A split-off is stored at once while its group stays open, and the last test id does not move
// past the open group's records until the group itself is stored.
TEST_P(ZRigCalibrationGroup, SplitOffLeavesTheGroupOpen) {
  ZRIG_TEST_RECEIVER::RUN run(Receiver);
  for (const QStringList &r : Series(1, {{20, 5}, {60, 5}, {100, 5}}) + Cal(16, 100, 1))
    ASSERT_EQ(Feed(Record(r)), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(Groups(), (std::vector<std::vector<int>>{{15, 14, 13, 12, 11}}));
  EXPECT_EQ(LastTestId(), QString());
  const auto &group = Receiver.GetCalibrationGroup();
  EXPECT_EQ(group.FirstId, 1);
  EXPECT_EQ(group.LastId, 16);
  EXPECT_EQ(group.Records.size(), 11u);
  EXPECT_EQ(group.StepCounts[2], 1);
  EXPECT_EQ(Feed(QByteArray()), ZRIG_RECORD_RESULT::TAKEN);
  EXPECT_EQ(LastTestId(), u"16"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

// A group cut off (the tester disconnects: the group is dropped unstored) and sent again from the
// stored last test id loses and duplicates nothing; so does one ended early by an import and
// continued from its last id.
TEST_P(ZRigCalibrationGroup, GroupCutOffAndSentAgainLosesNothing) {
  const auto records = Series(1, {{20, 5}, {60, 5}, {100, 5}});
  const QList<QByteArray> all = Bytes(records);
  for (bool endedByImport : {false, true}) {
    SCOPED_TRACE(endedByImport ? "ended by the import" : "cut off");
    TOOL_FIXTURE::Run(Db(), Sql(u"delete from tests"_qs));
    TOOL_FIXTURE::Run(Db(), Sql(u"delete from test_devices"_qs));
    Receiver.SetTesterSerial(TESTER);
    if (endedByImport) {
      EXPECT_EQ(FeedRun(all.mid(0, 10)), ZRIG_RECORD_RESULT::TAKEN);
    } else {
      for (const QByteArray &r : all.mid(0, 10)) ASSERT_EQ(Feed(r), ZRIG_RECORD_RESULT::TAKEN);
      Receiver.ResetCalibrationGroup();  // the tester connects again
    }
    const int32_t next = LastTestId().toInt() + 1;
    EXPECT_EQ(next, endedByImport ? 11 : 1);
    // An import starts at the stored id itself (that record is a duplicate); the link after it.
    const int32_t start = endedByImport ? next - 1 : next;
    EXPECT_EQ(FeedRun(all.mid(start - 1), start), ZRIG_RECORD_RESULT::TAKEN);
    EXPECT_EQ(Oracle(u"select count(*),count(distinct zrig_id),min(zrig_id),max(zrig_id) from tests"_qs),
              u"15|15|1|15"_qs);
    EXPECT_EQ(LastTestId(), u"15"_qs);
    if (!endedByImport) {
      EXPECT_EQ(Groups(), (std::vector<std::vector<int>>{Ids(1, 15)}));
    }
  }
  EXPECT_TRUE(TakeReports().empty());
}

TEST(ZRigSetPoint, MatchesWithinATenthOfAPercent) {
  struct CASE {
    double Record, Template, Target;
    bool Match;
  } cases[] = {
      {100, 100, 50, true},   {100.05, 100, 50, true}, {99.95, 100, 50, true}, {100.2, 100, 50, false},
      {99.8, 100, 50, false}, {-50, 100, 50, true},    {20, -10, 50, true},    {-10.02, -10, 0, false},
      {0, 0, 50, true},       {20, 60, 50, false},
  };
  for (const CASE &c : cases)
    EXPECT_EQ(ZRIG_TEST_RECEIVER::IsAtSetPoint(c.Record, c.Template, c.Target), c.Match)
        << c.Record << " " << c.Template << " " << c.Target;
}

}  // namespace
