// CAL_CERT_FORM: the template's named conditions and variables.
#include <QStringList>
#include <cmath>
#include <limits>

#include "certificates/cal_cert_form.h"
#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"

namespace {

// As-found and as-left string ids of every certificate language.
struct CALIBRATION_TEXTS {
  const char16_t *Language;
  int AsFound;
  int AsLeft;
};
// The first row doubles as the fallback for an unlisted language, so it has to stay first.
// GetCertificateTexts carries the same ids, and a change here has to be made there too.
constexpr CALIBRATION_TEXTS CalibrationTexts[] = {
    {u"ENG", 146, 147}, {u"FRA", 148, 153}, {u"GER", 149, 154}, {u"ITA", 150, 155}, {u"RUS", 151, 156},
    {u"SPA", 152, 157}, {u"NOW", 529, 532}, {u"HUN", 530, 533}, {u"FIN", 531, 534},
};

QString Trimmed(const QString &text) { return RemoveTrailingZeros(text); }

// A double cut toward zero into 32 bits; out of range and NaN are held at the range's ends.
int32_t CutToLong(double value) {
  // NaN gives 0. It would pass both range tests below and reach the cast, which is undefined for
  // it.
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

bool IsOtherToolType(const QString &type) { return CRT::EqualsNoCase(type, u"Other"); }

}  // namespace

// ---- Conditions ----

int32_t CAL_CERT_FORM::LastBlock() const {
  // Blocks count from 0 for the main record and 1 to 4 for the extra slots. The result is one past
  // the highest filled slot, the index of the closing block: 1 without extras, 4 when only slot 3
  // is filled. Empty slots below the highest one do not lower it.
  for (int k = EXTRA_RECORDS; k >= 1; --k)
    if (Extras[size_t(k - 1)]) return k + 1;
  return 1;
}

// Names match without regard to case, and an unknown one is false. The answers depend on the pass:
// while counting, the closing blocks are accepted whatever the block index, and when drawing each
// is tied to the block after the last record and to one page.
bool CAL_CERT_FORM::TestCondition(const QString &condition) {
  auto is = [&condition](QStringView name) { return CRT::EqualsNoCase(condition, name); };
  if (is(u"Is_Printed")) return Main.PrintTime > TIME64(0);
  if (is(u"Has_Setting")) return !Main.SettingUnits.isEmpty();
  if (is(u"Has_SetMinMax")) return Main.ShowSetMinMax;
  if (is(u"Add_Signature")) return AddSignature;
  if (is(u"MainBlock")) return BlockIndex == 0;
  // Block numbers start at 1 but the array at 0, hence k - 1. An empty slot answers false, so its
  // block is left out.
  for (int k = 1; k <= EXTRA_RECORDS; ++k)
    if (is(WFormat("BlockE%d", k))) return BlockIndex == k && Extras[size_t(k - 1)];
  const int32_t blocks = LastBlock();
  if (is(u"OptBlock")) {
    if (ExtraTexts[0].isEmpty()) return false;
    if (Counting) {
      // This test changes state: the first time it is asked in the counting pass it keeps the page
      // number, and -1 means not yet kept. The drawing pass relies on that value, so counting has
      // to come first. If counting first asks on page 2, the text is drawn on page 2 only.
      if (OptionalTextPage == -1) OptionalTextPage = PageNumber;
      return true;
    }
    return BlockIndex == blocks && PageNumber == OptionalTextPage;
  }
  if (is(u"TailBlock")) return Counting || (BlockIndex == blocks && PageNumber == 1);
  if (is(u"FooterBlock")) return Counting || (BlockIndex == blocks && PageNumber == 2);
  return false;
}

// ---- Per-test-point values ----

const CERT_TEST_DATA *CAL_CERT_FORM::BlockRecord() const {
  // Null means the current block has no record, either because its slot is empty or because the
  // index is already at the closing block. Callers have to check for it.
  if (BlockIndex == 0) return &Main;
  return BlockIndex >= 1 && BlockIndex <= EXTRA_RECORDS ? Extras[size_t(BlockIndex - 1)].get() : nullptr;
}

bool CAL_CERT_FORM::TestPointInRange() const {
  // Both bounds are needed: the first is the count the record claims, the second the fixed size of
  // the arrays indexed with TestPointIndex.
  return TestPointIndex >= 0 && TestPointIndex < Main.TestPointCount &&
         TestPointIndex < CERT_TEST_DATA::TEST_POINTS;
}

// A positive test percentage is a share of the rated torque, any other an absolute target.
double CAL_CERT_FORM::GetTargetTorque() const {
  // The index is not checked here, so call TestPointInRange first. With a rated torque of 200, a
  // percentage of 60 gives 120, while -45 gives 45 whatever the rating.
  const double p = Main.TestPercentages[size_t(TestPointIndex)];
  return p > 0 ? Main.Torque * p * 0.01 : -p;
}

// The decimals come from the rated torque rather than the value printed, so targets, limits and
// readings of one certificate line up.
int CAL_CERT_FORM::TorqueDecimals() const { return GetDecimalsForValue(Main.Torque); }

QString CAL_CERT_FORM::TorqueText(double value) const {
  return std::isfinite(value) ? FormatDecimalWithThousands(value, TorqueDecimals(), true) : QString();
}

QString CAL_CERT_FORM::MinText() const {
  if (!TestPointInRange()) return {};
  const double target = GetTargetTorque();
  // For a target of 100 and a tolerance of 4, "Other" gives 100 * 0.96 = 96, and the division
  // below gives 100 / 1.04, about 96.15.
  if (IsOtherToolType(Main.ToolType)) return TorqueText(target * (100 - Main.LowerTolerance) * 0.01);
  const double divisor = 0.01 * Main.LowerTolerance + 1;
  return divisor > 0 ? TorqueText(target / divisor) : QString();
}

// Without the tool type "Other" the limit is the target over (1 - tolerance): a tolerance of
// 100 % or more has no limit (a division by zero or a negative torque) and shows nothing.
QString CAL_CERT_FORM::MaxText() const {
  if (!TestPointInRange()) return {};
  const double target = GetTargetTorque();
  // With a target of 100 and a tolerance of 4, this gives 104, and the division below gives 100 /
  // 0.96, about 104.17.
  if (IsOtherToolType(Main.ToolType)) return TorqueText(target * (100 + Main.UpperTolerance) * 0.01);
  const double divisor = 1 - 0.01 * Main.UpperTolerance;
  return divisor > 0 ? TorqueText(target / divisor) : QString();
}

// The digit has to be '0' to '9', which LookupRecordVariable checks before calling. A block
// without a record prints the placeholder, while a test point out of range or a negative position
// prints nothing. The range is that of the main record, even for an extra block.
QString CAL_CERT_FORM::ReadingText(QChar digit) const {
  const CERT_TEST_DATA *record = BlockRecord();
  if (!record) return u"XXXX"_qs;
  if (!TestPointInRange()) return {};
  const int position = record->ReadingPosition(TestPointIndex, digit.unicode() - u'0');
  if (position < 0) return {};
  // The sign is dropped, so readings taken in either direction print as positive torque.
  return TorqueText(std::fabs(record->Readings[size_t(position)]));
}

QString CAL_CERT_FORM::OptText() const {
  QStringList texts;
  for (const QString &text : ExtraTexts)
    if (!text.isEmpty()) texts << text;
  // Empty entries are skipped, so they leave no blank lines between the texts.
  return texts.join(u'\n');
}

// A stored as-found or as-left text of any language becomes that of the certificate language.
QString CAL_CERT_FORM::TranslateCalibrationText(const QString &text) const {
  if (text.isEmpty()) return {};
  bool asFound = false, asLeft = false;
  // Every language is searched because the stored text may be in another language than the one
  // printed now.
  for (const CALIBRATION_TEXTS &texts : CalibrationTexts) {
    asFound = asFound || text == LoadString(texts.AsFound);
    asLeft = asLeft || text == LoadString(texts.AsLeft);
  }
  // Text that matches no table entry is passed through unchanged.
  if (!asFound && !asLeft) return text;
  const CALIBRATION_TEXTS *chosen = &CalibrationTexts[0];
  for (const CALIBRATION_TEXTS &texts : CalibrationTexts)
    if (Language == QStringView(texts.Language)) chosen = &texts;
  return LoadString(asFound ? chosen->AsFound : chosen->AsLeft);
}

// "%ld" of centimetres in 0.1 mm, rounded by adding (or, for a position left of or above the
// page, subtracting) 0.1 before the cut toward zero.
QString CAL_CERT_FORM::PictureUnits(double centimetres, bool signedRounding) {
  // The 0.1 makes up for binary fractions: 0.29 * 100 comes out just under 29 and would be cut to
  // 28, but 29.1 is cut to 29. For -0.5 the subtraction gives -50.1, which is cut to -50.
  const double units = signedRounding && centimetres <= 0 ? centimetres * 100 - 0.1 : centimetres * 100 + 0.1;
  return WFormat("%ld", CutToLong(units));
}

// ---- Variables ----

bool CAL_CERT_FORM::LookupVariable(const QString &name, QString &value) {
  // The name is folded once here, so the literals in both lookups must be lower case. Record names
  // are tried first and win over form names.
  const QString key = CRT::FoldCase(name);
  return LookupRecordVariable(key, value) || LookupFormVariable(key, value);
}

bool CAL_CERT_FORM::LookupRecordVariable(const QString &key, QString &value) const {
  const CERT_TEST_DATA *block = BlockRecord();
  // Only the test date, calibration text, direction and setting follow the current block. The
  // other values come from the main record, and so do these four when the block has no record.
  const CERT_TEST_DATA &blockOrMain = block ? *block : Main;
  if (key == u"testdate") {
    value = CTimeToShortDateString(blockOrMain.TestTime, false, false);
  } else if (key == u"certificate") {
    value = WFormat("%ld", Main.CertificateNumber);
  } else if (key == u"toolserial") {
    value = Main.ToolSerialNumber;
  } else if (key == u"toolmodelnumber") {
    value = Main.ToolModelNumber;
  } else if (key == u"units") {
    value = Main.Units;
  } else if (key == u"inspector") {
    value = Main.Inspector;
  } else if (key == u"testermodel") {
    value = Main.TesterModel;
  } else if (key == u"testerserial") {
    value = Main.TesterSerialNumber;
  } else if (key == u"testercert") {
    value = Main.TesterCertificateNumber;
  } else if (key == u"transducerserial") {
    value = Main.TransducerSerialNumber;
  } else if (key == u"transducermodel") {
    value = Main.TransducerModelNumber;
  } else if (key == u"transducercert") {
    value = Main.TransducerCertificateNumber;
  } else if (key == u"qualitymanager") {
    value = Main.QualityManager;
  } else if (key == u"capacity") {
    value = FormatDecimalWithThousands(Main.Torque, GetDecimalsForValue(Main.Torque), true);
  } else if (key == u"npc") {
    value = WFormat("%hd", int16_t(Main.TestPointCount));
  } else if (key == u"certtext") {
    value = TranslateCalibrationText(blockOrMain.CalibrationText);
  } else if (key == u"direction") {
    value = QString(QChar(blockOrMain.Direction));
  } else if (key == u"uncertain") {
    value = Trimmed(FormatDecimalWithThousands(Main.Uncertainty, 2, true));
  } else if (key == u"tooltype") {
    value = Main.ToolType;
  } else if (key == u"readingsper") {
    value = WFormat("%hd", int16_t(Main.ReadingsPerTestPoint));
  } else if (key == u"torque") {
    value = TestPointInRange() ? TorqueText(GetTargetTorque()) : QString();
  } else if (key == u"min") {
    value = MinText();
  } else if (key.startsWith(u"max")) {
    // Any name starting with "max" ends up here, so a new variable with that prefix has to be
    // tested earlier in the chain.
    value = MaxText();
  } else if (key == u"lowertolerance" || key == u"uppertolerance") {
    value = Trimmed(
        FormatDecimalWithThousands(key[0] == u'l' ? Main.LowerTolerance : Main.UpperTolerance, 3, true));
  } else if (key == u"lowertol" || key == u"uppertol") {
    // Unlike the long names above, these keep two fixed decimals: 4 prints as "4.00".
    value = WFormat("%.2lf", key[0] == u'l' ? Main.LowerTolerance : Main.UpperTolerance);
  } else if (key.startsWith(u"value")) {
    // Only the sixth character counts, so "value3" asks for digit 3 and "value12" for digit 1.
    // Without a digit the name is still known but its value is empty.
    value = key.size() > 5 && key[5] >= u'0' && key[5] <= u'9' ? ReadingText(key[5]) : QString();
  } else if (key == u"temperature") {
    value = Trimmed(FormatDecimalWithThousands(Main.Temperature, 6, true));
  } else if (key == u"setting_units") {
    value = Main.SettingUnits;
  } else if (key == u"setting") {
    value = TestPointInRange() ? Trimmed(blockOrMain.SettingValues[size_t(TestPointIndex)]) : QString();
  } else if (key == u"custname") {
    value = Main.CustomerName;
  } else if (key == u"custaddress") {
    value = Main.CustomerAddress;
  } else {
    // False leaves the name to LookupFormVariable, which returns false in turn for a name it does
    // not know.
    return false;
  }
  return true;
}

bool CAL_CERT_FORM::LookupFormVariable(const QString &key, QString &value) const {
  if (key == u"printdate") {
    value = TimeToShortDateString(CreationTime, false, false);
  } else if (key == u"standard") {
    value = Standard;
  } else if (key == u"company") {
    value = CompanyName;
  } else if (key == u"header1") {
    value = Header1;
  } else if (key == u"header2") {
    value = Header2;
  } else if (key == u"header3") {
    value = Header3;
  } else if (key == u"labnumber") {
    value = LabNumber;
  } else if (key == u"language") {
    value = Language;
  } else if (key == u"picx") {
    value = PictureUnits(ImageLeft, true);
  } else if (key == u"picy") {
    value = PictureUnits(ImageTop, true);
  } else if (key == u"picwidth") {
    // A width takes the unsigned rounding, which adds 0.1 whatever the sign; the positions above
    // round away from zero on both sides.
    value = PictureUnits(ImageWidth, false);
  } else if (key == u"picfilename") {
    value = LogoFileName;
  } else if (key == u"opttext") {
    value = OptText();
  } else if (key == u"npage") {
    value = WFormat("%d", PageNumber);
  } else if (key == u"npageof") {
    // Until the pages are counted the total is -1, and the current page number stands in for it.
    value = WFormat("%d", TotalPages == -1 ? PageNumber : TotalPages);
  } else {
    return false;
  }
  return true;
}
