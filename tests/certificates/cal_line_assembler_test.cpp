// The tester's line assembly and line reading, fed at every possible cut of the bytes.
#include "certificates/cal_line_assembler.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

namespace {

const QString kUnits = QString::fromUtf16(u"N\u00B7m");

struct RESULT {
  std::vector<double> Values;
  QStringList WrongUnits;
  int BadValues = 0;
};

RESULT Read(CAL_LINE_ASSEMBLER &assembler) {
  RESULT r;
  while (assembler.HasLine()) {
    const CAL_LINE_READING line = ParseCalibrationLine(assembler.TakeLine(), kUnits);
    if (line.Kind == CAL_LINE_READING::READING) r.Values.push_back(line.Value);
    if (line.Kind == CAL_LINE_READING::WRONG_UNITS) r.WrongUnits << line.Units;
    if (line.Kind == CAL_LINE_READING::BAD_VALUE) ++r.BadValues;
  }
  return r;
}

// The same result whether the bytes come whole, one at a time, or in two pieces cut anywhere.
void ExpectAtEveryCut(const QByteArray &bytes, const std::vector<double> &values,
                      const QStringList &wrongUnits = {}, int badValues = 0) {
  std::vector<std::vector<QByteArray>> feeds;
  std::vector<QByteArray> single;
  for (char c : bytes) single.emplace_back(1, c);
  feeds.push_back(single);
  for (qsizetype cut = 0; cut <= bytes.size(); ++cut) feeds.push_back({bytes.left(cut), bytes.mid(cut)});
  for (const auto &feed : feeds) {
    CAL_LINE_ASSEMBLER assembler;
    RESULT got;
    for (const QByteArray &chunk : feed) {
      assembler.Append(chunk);
      RESULT r = Read(assembler);
      got.Values.insert(got.Values.end(), r.Values.begin(), r.Values.end());
      got.WrongUnits += r.WrongUnits;
      got.BadValues += r.BadValues;
    }
    EXPECT_EQ(got.Values, values) << bytes.toStdString() << " in " << feed.size() << " pieces";
    EXPECT_EQ(got.WrongUnits, wrongUnits) << bytes.toStdString();
    EXPECT_EQ(got.BadValues, badValues) << bytes.toStdString();
  }
}

TEST(CalLineAssembler, ReadingsAtEveryCut) {
  ExpectAtEveryCut("12,5 N\xB7m\r\n", {12.5});
  ExpectAtEveryCut("-12.5 N\xB7m\n", {12.5});
  ExpectAtEveryCut("  +7   N\xB7m  extra\n", {7});
  ExpectAtEveryCut("10.2 N\xB7m\r\n10.1 N\xB7m\r\n", {10.2, 10.1});
  // CR, LF, CR LF and runs of them end lines; empty lines are nothing.
  ExpectAtEveryCut("1 N\xB7m\r2 N\xB7m\n3 N\xB7m\r\n\r\n\n4 N\xB7m\n\r", {1, 2, 3, 4});
  ExpectAtEveryCut("12.5 N.m\n", {}, {u"N.m"_qs});
  ExpectAtEveryCut("12.5 n\xB7m\r\n8 N\xB7m\r\n", {8}, {QString::fromUtf16(u"n\u00B7m")});
  // A line without units is no reading; a value that is not a whole number is refused.
  ExpectAtEveryCut(
      "12.5\nabc N\xB7m\nnan N\xB7m\n1e999 N\xB7m\n1,2,3 N\xB7m\n1.2,3 N\xB7m\n- N\xB7m\n5 N\xB7m\n", {5}, {},
      6);
}

TEST(CalLineAssembler, HeldBytesWaitForTheirLineEnd) {
  CAL_LINE_ASSEMBLER assembler;
  assembler.Append("10.");
  EXPECT_FALSE(assembler.HasLine());
  EXPECT_EQ(assembler.PendingBytes(), 3);
  assembler.Append("2 N\xB7m\r\n");
  const RESULT r = Read(assembler);
  EXPECT_EQ(r.Values, std::vector<double>{10.2});
  assembler.Append("3 N\xB7m");
  assembler.Clear();
  assembler.Append("\n4 N\xB7m\n");
  EXPECT_EQ(Read(assembler).Values, std::vector<double>{4});
}

TEST(CalLineAssembler, OverlongLinesAreDroppedWhole) {
  // 300 characters that would read as 12.5 N·m, then a good line.
  QByteArray longLine = "12.5 N\xB7m";
  longLine += QByteArray(300 - longLine.size(), ' ');
  ExpectAtEveryCut(longLine + "\n9 N\xB7m\n", {9});
  // A line of exactly 255 characters is read; the tail of a huge one never reads as a line.
  QByteArray edge = "12.5 N\xB7m";
  edge += QByteArray(255 - edge.size(), ' ');
  ExpectAtEveryCut(edge + "\n", {12.5});
  CAL_LINE_ASSEMBLER assembler;
  assembler.Append(QByteArray(5000, 'x') + "7 N\xB7m\r\n");
  EXPECT_FALSE(assembler.HasLine());
  EXPECT_LE(assembler.PendingBytes(), CAL_LINE_ASSEMBLER::MAX_LINE);
}

TEST(CalLineAssembler, ValueRule) {
  struct CASE {
    const char16_t *Text;
    bool Ok;
    double Value;
  } cases[] = {{u"12", true, 12},      {u"12,5", true, 12.5}, {u"-0.25", true, -0.25}, {u".5", true, 0.5},
               {u"10.", true, 10},     {u"+3", true, 3},      {u"", false, 0},         {u"-", false, 0},
               {u".", false, 0},       {u"1e3", false, 0},    {u"inf", false, 0},      {u"0x10", false, 0},
               {u"1,234.5", false, 0}, {u"1 2", false, 0},    {u"--1", false, 0},      {u"12a", false, 0}};
  for (const CASE &c : cases) {
    double v = -99;
    EXPECT_EQ(ParseReadingValue(c.Text, v), c.Ok) << QString::fromUtf16(c.Text).toStdString();
    EXPECT_EQ(v, c.Ok ? c.Value : -99) << QString::fromUtf16(c.Text).toStdString();
  }
}

}  // namespace
