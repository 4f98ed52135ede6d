// The dialogs' access over a manager-shaped object: each operation reaches the manager's
// operation of the same meaning with its arguments (the calibrate mode by its direction choice,
// the details by position), and nothing without a manager.
#include "instruments/serialtool_manager_access.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the manager as the template argument of the access object, with no base class, so
// calls bind by name and signature at compile time. Requests leave a line of text in Calls through
// R, while the queries return fixed values and leave no trace; a test then compares the whole
// list, which checks target, arguments and order at once.
struct FAKE_MANAGER {
  QStringList Calls;
  // Returns true so that a forwarding method can log and report success in one expression; a false
  // from a logged request therefore can't come from this object.
  bool R(const QString &c) {
    Calls << c;
    return true;
  }
  int GetToolCount() { return 1; }
  void GetTools(STRING_ARRAY &s, STRING_ARRAY &m) { s.Add(u"T1"_qs), m.Add(u"M1"_qs); }
  // The numbers all differ, so two outputs swapped on the way into the details struct would show
  // up. 12.5 has an exact float form, which lets the test compare it with plain equality.
  bool GetToolDetails(const QString &, uint8_t &node, QString &model, QString &version, uint16_t &rated,
                      float &max, uint8_t &options, uint8_t &units, uint16_t &capacity) {
    node = 3, model = u"WT"_qs, version = u"1.2"_qs, rated = 340, max = 12.5f, options = 5, units = 7,
    capacity = 99;
    return true;
  }
  bool ToolHasAngle(const QString &) { return true; }
  bool ToolHasWireless(const QString &) { return false; }
  void ReidentifyAllTools() { R(u"reidentify"_qs); }
  bool RequestToolOptions(const QString &s, QObject *) { return R(u"G "_qs + s); }
  bool SetToolOptions(const QString &s, const SERIALTOOL_TOOL_OPTIONS &, QObject *) {
    return R(u"C "_qs + s);
  }
  bool SetConfiguration(uint8_t node, const QString &s, const QString &, const QString &, uint16_t rated,
                        bool radio, uint8_t, uint16_t, QObject *) {
    return R(QStringLiteral("S %1 %2 %3 %4").arg(node).arg(s).arg(rated).arg(radio));
  }
  bool RequestSelfTest(const QString &s, QObject *) { return R(u"D3 "_qs + s); }
  // The tags D1 here and D0 in the next method are what tell the two calibrate modes apart in
  // Calls; the torque value is not logged.
  bool SetCalibrateMode(const QString &s, double, QObject *) { return R(u"D1 "_qs + s); }
  bool SetCalibrateModeCwOnly(const QString &s, double, QObject *) { return R(u"D0 "_qs + s); }
  bool SetDigitalPotMode(const QString &s, QObject *) { return R(u"D2 "_qs + s); }
  bool FactoryReset(const QString &s, QObject *) { return R(u"D4 "_qs + s); }
  bool SetAdcRange(const QString &s, uint16_t v, QObject *) {
    return R(QStringLiteral("D5 %1 %2").arg(s).arg(v));
  }
  bool SetDeadband(const QString &s, uint16_t v, QObject *) {
    return R(QStringLiteral("D6 %1 %2").arg(s).arg(v));
  }
  bool SetTrackMode(const QString &s, QObject *) { return R(u"D7 "_qs + s); }
  bool DoAngleDriftCorrection(const QString &s, QObject *) { return R(u"D8 "_qs + s); }
  bool DoAngleScaleCalibration(const QString &s, QObject *) { return R(u"D9 "_qs + s); }
  bool RequestTorqueAngle(const QString &s, QObject *) { return R(u"A "_qs + s); }
  bool SendTarget(const QString &s, const SERIALTOOL_TARGET &t, QObject *) {
    return R(QStringLiteral("T %1 %2/%3").arg(s).arg(t.Position).arg(t.Count));
  }
};

TEST(SerialToolManagerAccess, ForwardsEachOperation) {
  FAKE_MANAGER m;
  FAKE_MANAGER *current = nullptr;
  // The lambda captures the pointer by reference, so the assignment further down reaches the
  // access object without building it again.
  SERIALTOOL_MANAGER_ACCESS<FAKE_MANAGER> a([&current] { return current; });
  // No manager (the link does not run): no tools, nothing queued.
  EXPECT_EQ(a.GetToolCount(), 0);
  EXPECT_FALSE(a.RequestTorqueAngle(u"T1"_qs, nullptr));
  current = &m;
  EXPECT_EQ(a.GetToolCount(), 1);
  SERIALTOOL_TOOL_DETAILS d;
  ASSERT_TRUE(a.GetToolDetails(u"T1"_qs, d));
  EXPECT_EQ(d.Node, 3);
  EXPECT_EQ(d.ModelNumber, u"WT"_qs);
  EXPECT_EQ(d.RatedCapacity, 340);
  EXPECT_EQ(d.MaximumTorque, 12.5f);
  EXPECT_EQ(d.OptionFlags, 5);
  EXPECT_EQ(d.Units, 7);
  EXPECT_EQ(d.Capacity, 99);
  SERIALTOOL_TARGET t;
  // Unequal values make the order visible: the log reads 2/3, and a swap would read 3/2.
  t.Position = 2, t.Count = 3;
  // The third argument picks the manager's method: false gives "D1 T1", true gives "D0 T1".
  a.SetCalibrateMode(u"T1"_qs, 1, false, nullptr);
  a.SetCalibrateMode(u"T1"_qs, 1, true, nullptr);
  a.SetConfiguration(3, u"T2"_qs, u"WT"_qs, u"1"_qs, 440, true, 0, 440, nullptr);
  a.SetAdcRange(u"T1"_qs, 5000, nullptr);
  a.SetDeadband(u"T1"_qs, 50, nullptr);
  a.SendTarget(u"T1"_qs, t, nullptr);
  a.ReidentifyAllTools();
  // Compares the full list in order, so an extra, missing or repeated call fails too. The radio
  // flag true is logged as 1, hence "S 3 T2 440 1".
  EXPECT_EQ(m.Calls, (QStringList{u"D1 T1"_qs, u"D0 T1"_qs, u"S 3 T2 440 1"_qs, u"D5 T1 5000"_qs,
                                  u"D6 T1 50"_qs, u"T T1 2/3"_qs, u"reidentify"_qs}));
  EXPECT_TRUE(a.ToolHasAngle(u"T1"_qs));
  EXPECT_FALSE(a.ToolHasWireless(u"T1"_qs));
}

}  // namespace
