// ZRIG_TEST_RECEIVER: calibration tests collected into calibration groups while they arrive.
#include <algorithm>

#include "foundation/cruntime.h"
#include "instruments/zrig_receiver_internal.h"
#include "instruments/zrig_test_receiver.h"

using namespace ZRIG_RECEIVER_DETAIL;

bool ZRIG_TEST_RECEIVER::IsAtSetPoint(double recordSetPoint, double templatePercentage, double targetTorque) {
  const auto effective = [targetTorque](double v) { return v >= 0 ? v * targetTorque / 100 : -v; };
  const double a = effective(recordSetPoint);
  const double b = effective(templatePercentage);
  return b * 99.9 / 100 <= a && a <= b * 100.1 / 100;
}

int ZRIG_TEST_RECEIVER::MatchingSetPoint(double setPoint, double targetTorque) const {
  for (int i = 0; i < 10; ++i)
    if (IsAtSetPoint(setPoint, Group.Percentages[size_t(i)], targetTorque)) return i;
  return -1;
}

void ZRIG_TEST_RECEIVER::OpenGroup(const STRING_ARRAY &fields, int32_t id, const TOOL_INFO &tool) {
  Group = CALIBRATION_GROUP();
  Group.FirstId = id;
  Group.ToolSerial = fields[3];
  Group.RepeatCount = tool.RepeatCount;
  Group.Percentages = tool.Percentages;
}

bool ZRIG_TEST_RECEIVER::HandleCalibrationRecord(STRING_ARRAY &fields, int32_t id, const TOOL_INFO &tool) {
  const double setPoint = Number(fields[13]);
  const int32_t repetition = CRT::WToI(fields[19]);
  const double targetTorque = Number(fields[14]);
  const bool isCalibration = fields[8].startsWith(u'C');
  const bool wentDown =
      (LastSetPoint > 0 && setPoint < LastSetPoint) || (LastSetPoint < 0 && setPoint > LastSetPoint);
  if (Group.IsOpen() && (fields[3] != Group.ToolSerial || !isCalibration || wentDown) && !StoreOpenGroup())
    return false;
  if (!isCalibration) return SaveTestWithId(fields, id);

  if (Group.IsOpen()) {
    const int i = MatchingSetPoint(setPoint, targetTorque);
    bool outOfOrder = false;
    if (i >= 0) {
      for (int j = 0; j < i; ++j) outOfOrder = outOfOrder || Group.StepCounts[size_t(j)] != Group.RepeatCount;
      int32_t &steps = Group.StepCounts[size_t(i)];
      if (!outOfOrder && steps > 0 && repetition > 0 && repetition <= Group.LastRepetition) {
        // The tester started this set point again: its earlier records become a calibration of
        // their own, most recent first, and the group goes on.
        RECORD_LIST splitOff;
        const size_t count = std::min(size_t(steps), Group.Records.size());
        for (size_t k = 0; k < count; ++k) {
          splitOff.push_back(std::move(Group.Records.back()));
          Group.Records.pop_back();
        }
        steps = 0;
        if (!StoreCalibrationGroup(splitOff, true)) return false;
      }
      if (!outOfOrder && steps >= Group.RepeatCount) outOfOrder = true;
    }
    if ((i < 0 || outOfOrder) && !StoreOpenGroup()) return false;
  }
  if (!Group.IsOpen()) OpenGroup(fields, id, tool);
  Group.Records.push_back(fields);
  Group.LastId = id;
  LastSetPoint = setPoint;
  Group.LastRepetition = repetition;
  const int matched = MatchingSetPoint(setPoint, targetTorque);
  if (matched >= 0) ++Group.StepCounts[size_t(matched)];
  return true;
}

bool ZRIG_TEST_RECEIVER::StoreOpenGroup() { return StoreCalibrationGroup(Group.Records); }

bool ZRIG_TEST_RECEIVER::StoreCalibrationGroup(const RECORD_LIST &records, bool splitOff) {
  if (!Group.IsOpen()) return true;
  RUN run(*this);
  bool ok = false;
  // The group's own records take the last test id past them; a split-off leaves it before the
  // open group, whose records are not stored yet.
  const int32_t lastId = records.empty() || splitOff ? 0 : CRT::WToI(records.back()[1]);
  {
    UNIT unit(*this);
    ok = unit.Started();
    if (ok && lastId > 0) ok = StoreLastTestId(lastId);
    int32_t calibrationId = 0;
    QString units;
    for (size_t i = 0; ok && i < records.size(); ++i) {
      STRING_ARRAY fields = records[i];
      Pad(fields, 6);
      if (fields[3].isEmpty()) fields.SetAt(3, QStringLiteral("No Tool"));
      // Every test of a calibration carries the units of the first that has units.
      if (units.isEmpty())
        units = fields[5];
      else
        fields.SetAt(5, units);
      ok = SaveTest(fields, calibrationId);
    }
    ok = ok && unit.Commit();
  }
  if (!ok) {
    std::vector<int32_t> ids;
    for (const STRING_ARRAY &record : records) ids.push_back(CRT::WToI(record[1]));
    ok = NotStored(ids, lastId);
  }
  // A group that could not be stored is dropped: its records are asked for again next time.
  if (!ok || !splitOff) Group = CALIBRATION_GROUP();
  return ok;
}
