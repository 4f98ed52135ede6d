/*
 * Checks the torque unit table row by row against a second copy kept here, then the lookups and
 * conversions that work from it. A row's position is its unit code, so moving or inserting a row
 * breaks these tests even when its content is right. Converting from N·m multiplies by the row's
 * factor and converting to N·m divides by it. The table ends with a row whose Name is null, and
 * the mask test's walk depends on that row to stop.
 */
#include "foundation/torque_units.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Factor is how many of the unit make one N·m, so cN·m has 100.0.
struct ROW {
  const char16_t *Name;
  const char16_t *Alt;
  bool Metric, Serial, Config;
  double Factor;
};
// The unit codes the protocols and stored settings use: index, spellings, flags and factor.
const ROW Expected[] = {
    {u"N·m", u"N.m", true, true, true, 1.0},
    {u"dN·m", u"dN.m", true, true, false, 10.0},
    {u"cN·m", u"cN.m", true, true, false, 100.0},
    {u"kgf·m", u"kgf.m", true, true, true, 0.10197162},
    {u"kgf·cm", u"kgf.cm", true, true, false, 10.197162},
    {u"gf·m", u"gf.m", true, true, false, 101.97162},
    {u"gf·cm", u"gf.cm", true, false, false, 10197.162},
    {u"lbf·ft", u"lbf.ft", false, true, true, 0.7375621},
    {u"lbf·in", u"lbf.in", false, true, false, 8.850746},
    {u"ft·lb", u"ft.lb", false, true, false, 0.7375621},
    {u"in·lb", u"in.lb", false, true, false, 8.850746},
    {u"ozf·in", u"ozf.in", false, true, false, 141.61193},
    {u"in·oz", u"in.oz", false, true, false, 141.61193},
};

TEST(TorqueUnits, EveryRowBothSpellingsBothWays) {
  ASSERT_EQ(std::size(Expected), size_t(TORQUE_UNIT_COUNT));
  for (int i = 0; i < TORQUE_UNIT_COUNT; ++i) {
    const ROW &e = Expected[i];
    const QString name = QString::fromUtf16(e.Name), alt = QString::fromUtf16(e.Alt);
    SCOPED_TRACE(name.toStdString());
    // Exactly one U+00B7 middle dot: a literal typed with a look-alike dot or read in the wrong
    // encoding fails here, before the lookups can confuse matters.
    ASSERT_EQ(name.count(QChar(0x00B7)), 1);
    const TORQUE_UNIT *row = GetUnitEntry(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(QString::fromUtf16(row->Name), name);
    EXPECT_EQ(QString::fromUtf16(row->AlternativeName), alt);
    EXPECT_EQ(row->Metric, e.Metric);
    EXPECT_EQ(row->SerialToolUnit, e.Serial);
    EXPECT_EQ(row->ConfigurationUnit, e.Config);
    EXPECT_EQ(row->Factor, e.Factor);  // the stored constant, bit for bit
    // Getting i back also shows that units with equal factors stay distinct: ft·lb is 9 although
    // lbf·ft at 7 has the same factor.
    EXPECT_EQ(FindUnit(name), i);
    EXPECT_EQ(FindTorqueUnit(alt), i);
    EXPECT_EQ(GetUnitName(i), name);
    EXPECT_EQ(GetTorqueUnitName(i), name);
    EXPECT_EQ(IsMetricUnit(alt), e.Metric);
    EXPECT_FALSE(IsUnknownUnit(alt));
    for (const QString &spelling : {name, alt}) {
      // Exact comparison holds only while the conversion is a single multiplication or division;
      // going through a reciprocal could change the last bit.
      EXPECT_EQ(ConvertFromNm(2.0, spelling), 2.0 * e.Factor);
      EXPECT_EQ(ConvertNmToUnit(2.0, spelling), 2.0 * e.Factor);
      EXPECT_EQ(ConvertToNm(3.0, spelling), 3.0 / e.Factor);
      EXPECT_EQ(ConvertUnitToNm(3.0, spelling), 3.0 / e.Factor);
    }
  }
  EXPECT_EQ(TorqueUnitTable[TORQUE_UNIT_COUNT].Name, nullptr);
}

TEST(TorqueUnits, UnknownNamesAndIndexes) {
  // Matching is exact: a missing dot, another case, a trailing space or a bullet (U+2022) in place
  // of the middle dot makes the name unknown.
  for (const QString &bad : {QStringLiteral("Nm"), QStringLiteral("n·m"), QString(), QStringLiteral("N·m "),
                             QStringLiteral("LBF.FT"), QStringLiteral("N\u2022m")}) {
    SCOPED_TRACE(bad.toStdString());
    EXPECT_EQ(FindUnit(bad), -1);
    EXPECT_TRUE(IsUnknownUnit(bad));
    EXPECT_FALSE(IsMetricUnit(bad));
    // An unknown unit passes the value through unchanged, just as N·m does, so only IsUnknownUnit
    // tells the two apart.
    EXPECT_EQ(ConvertFromNm(5.0, bad), 5.0);
    EXPECT_EQ(ConvertToNm(5.0, bad), 5.0);
  }
  EXPECT_EQ(GetUnitName(12), QStringLiteral("in·oz"));
  EXPECT_TRUE(GetUnitName(13).isEmpty());
  EXPECT_TRUE(GetUnitName(-1).isEmpty());
  // Index 13 is the terminating row, which is reported as no entry.
  EXPECT_EQ(GetUnitEntry(13), nullptr);
  EXPECT_EQ(GetTorqueUnitEntry(-1), nullptr);
}

TEST(TorqueUnits, PartExamples) {
  EXPECT_DOUBLE_EQ(ConvertFromNm(100.0, u"lbf·ft"), 73.75621);
  EXPECT_EQ(ConvertToNm(10.0, u"kgf·cm"), 0.9806650124809235);
  EXPECT_TRUE(IsMetricUnit(u"gf·cm"));
  EXPECT_FALSE(IsMetricUnit(u"ft·lb"));
}

TEST(TorqueUnits, SerialToolMaskBitsInTableOrder) {
  // Bit n of a serial tool's unit mask is the n-th row flagged as a serial-tool unit.
  const QStringList bits = {QStringLiteral("N·m"),    QStringLiteral("dN·m"),   QStringLiteral("cN·m"),
                            QStringLiteral("kgf·m"),  QStringLiteral("kgf·cm"), QStringLiteral("gf·m"),
                            QStringLiteral("lbf·ft"), QStringLiteral("lbf·in"), QStringLiteral("ft·lb"),
                            QStringLiteral("in·lb"),  QStringLiteral("ozf·in"), QStringLiteral("in·oz")};
  QStringList walked, config;
  for (const TORQUE_UNIT *row = TorqueUnitTable; row->Name != nullptr; ++row) {
    // gf·cm is not a serial-tool unit and takes no bit, so lbf·ft, at index 7, is bit 6.
    if (row->SerialToolUnit) walked << QString::fromUtf16(row->Name);
    if (row->ConfigurationUnit) config << QString::fromUtf16(row->Name);
  }
  EXPECT_EQ(walked, bits);
  EXPECT_LE(walked.size(), 16);
  EXPECT_EQ(config, QStringList({QStringLiteral("N·m"), QStringLiteral("kgf·m"), QStringLiteral("lbf·ft")}));
}

}  // namespace
