// The certificate form's variables, conditions, loop and pages, run through templates of the
// tests' own on a recording device (the stored rows come from tests/fixtures/certificates).
#include "cert_test_fixture.h"
#include "certificates/cert_files.h"
#include "database/system_parameters.h"
#include "foundation/locale_numbers.h"

namespace {

// One line per test point of the main block and of extra result 1, and a line of the values
// that do not depend on the test point.
const QString VARIABLES_TEMPLATE =
    u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\n"
    "pos=0,0\n"
    "text=H|%npc~|%capacity~|%certtext~|%custname~|%custaddress~|%lowertol~|%uppertol~|"
    "%lowertolerance~|%temperature~|%uncertain~|%readingsper~|%picx~|%picy~|%picwidth~|%language~|"
    "%valuex~|%value~|%direction~|%setting_units~\n"
    "if=MainBlock\nloop=0,40\npos=0,100\n"
    "text=P|%torque~|%min~|%max~|%maximum~|%value0~|%value3~|%value9~|%setting~\n"
    "loop=end\nendif=MainBlock\n"
    "if=BlockE1\nloop=0,40\npos=0,600\ntext=E1|%certtext~|%value0~|%direction~\nloop=end\nendif=BlockE1\n"_qs;

class CertForm : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Load(u"main_only.sql"_qs);
    Load(u"values.sql"_qs);
  }
  void TearDown() override {
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    TEST_ENV::RestoreCLocale();
    CERT_DB_TEST::TearDown();
  }

  // The lines the variables template draws for a certificate, split at '|'.
  QList<QStringList> Run(int32_t number) {
    CAL_CERT_FORM form;
    form.LoadCertificate(number);
    QList<QStringList> lines;
    for (const QString &text : DrawnTexts(form)) lines << text.split(u'|');
    return lines;
  }
  static QList<QStringList> Rows(const QList<QStringList> &lines, const QString &kind) {
    QList<QStringList> rows;
    for (const QStringList &line : lines)
      if (line[0] == kind) rows << line;
    return rows;
  }
};

INSTANTIATE_TEST_SUITE_P(Sqlite, CertForm, ::testing::Values("sqlite"));

TEST_P(CertForm, TargetsLimitsAndReadingsOfEachTestPoint) {
  UseTemplate(VARIABLES_TEMPLATE);
  struct CASE {
    int32_t Number;
    int Point;
    QStringList Expected;  // torque, min, max, max-prefixed, value0, value3
  };
  const CASE cases[] = {
      // "Other" at 100 % of 10 with 4 %: 9.6 and 10.4, three decimals for a rated torque of 10.
      {201, 0, {u"10.000"_qs, u"9.600"_qs, u"10.400"_qs, u"10.400"_qs, u"1.001"_qs, u"4.004"_qs}},
      // 20 %: value3 of test point 1 with 5 readings per point is Reading_9.
      {201, 1, {u"2.000"_qs, u"1.920"_qs, u"2.080"_qs, u"2.080"_qs, u"6.006"_qs, u"9.009"_qs}},
      // A negative percentage is an absolute target.
      {201, 3, {u"12.500"_qs, u"12.000"_qs, u"13.000"_qs, u"13.000"_qs, u"16.016"_qs, u"19.019"_qs}},
      // Any other tool type divides: 10 / 1.04 and 10 / 0.96.
      {202, 0, {u"10.000"_qs, u"9.615"_qs, u"10.417"_qs, u"10.417"_qs, u"1.001"_qs, u"4.004"_qs}},
      // Ten readings per point: value3 of test point 1 is Reading_14.
      {203, 1, {u"2.000"_qs, u"1.923"_qs, u"2.083"_qs, u"2.083"_qs, u"11.011"_qs, u"14.014"_qs}},
      // 20/50/100 %.
      {101, 0, {u"2.000"_qs, u"1.923"_qs, u"2.083"_qs, u"2.083"_qs, u"1.001"_qs, u"4.004"_qs}},
      {101, 2, {u"10.000"_qs, u"9.615"_qs, u"10.417"_qs, u"10.417"_qs, u"11.011"_qs, u"14.014"_qs}},
      // An upper tolerance of 100 % has no ISO maximum.
      {204, 0, {u"10.000"_qs, u"9.615"_qs, u""_qs, u""_qs, u"1.001"_qs, u"4.004"_qs}},
  };
  for (const CASE &c : cases) {
    const QList<QStringList> rows = Rows(Run(c.Number), u"P"_qs);
    ASSERT_GT(rows.size(), c.Point) << c.Number;
    EXPECT_EQ(rows[c.Point].mid(1, 6), c.Expected) << c.Number << " point " << c.Point;
  }
  EXPECT_EQ(Rows(Run(101), u"P"_qs).size(), 3);
  EXPECT_EQ(Rows(Run(201), u"P"_qs).size(), 4);
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_P(CertForm, ValuesThatDoNotDependOnTheTestPoint) {
  UseTemplate(VARIABLES_TEMPLATE);
  ASSERT_TRUE(SetSystemParameter(u"ImageLeft"_qs, u"-0.5"_qs));
  ASSERT_TRUE(SetSystemParameter(u"ImageWidth"_qs, u"4.25"_qs));
  Language = u"FRA"_qs;
  const QStringList head = Rows(Run(201), u"H"_qs).value(0);
  // npc, capacity, certtext, customer, lowertol, uppertol, lowertolerance, temperature,
  // uncertain, readingsper, picx, picy, picwidth, language, "value" without a digit, direction,
  // setting units.
  EXPECT_EQ(head.mid(1), (QStringList{u"4"_qs, u"10.000"_qs, u"Apr\u00e8s ajustage"_qs, u"Acme Tools Ltd"_qs,
                                      u"1 Mill Lane, Springfield"_qs, u"4.00"_qs, u"4.00"_qs, u"4"_qs,
                                      u"21.5"_qs, u"0.75"_qs, u"5"_qs, u"-50"_qs, u"10"_qs, u"425"_qs,
                                      u"FRA"_qs, u""_qs, u""_qs, u"C"_qs, u""_qs}));
  // A department without name and address; no direction stored reads 'N'.
  const QStringList other = Rows(Run(204), u"H"_qs).value(0);
  EXPECT_EQ(other.value(4), u""_qs);
  EXPECT_EQ(other.value(5), u""_qs);
  EXPECT_EQ(Rows(Run(206), u"H"_qs).value(0).value(18), u"N"_qs);
}

TEST_P(CertForm, CommaDecimalLocale) {
  UseTemplate(VARIABLES_TEMPLATE);
  // The process locale of a German desktop must not change what is read from the database.
  TEST_ENV::SetCommaDecimalLocale();
  const QLocale german(QLocale::German, QLocale::Germany);
  SetDecimalSeparator(0, german);
  SetThousandsSeparator(0, german);
  EXPECT_EQ(Rows(Run(201), u"P"_qs).value(0).mid(1, 3),
            (QStringList{u"10,000"_qs, u"9,600"_qs, u"10,400"_qs}));
  const QStringList head = Rows(Run(201), u"H"_qs).value(0);
  EXPECT_EQ(head.value(6), u"4.00"_qs);  // "%.2lf" is the C runtime's, not the user's
  EXPECT_EQ(head.value(9), u"21,5"_qs);
  EXPECT_EQ(head.value(10), u"0,75"_qs);
}

TEST_P(CertForm, OutOfRangeValuesAreEmpty) {
  UseTemplate(VARIABLES_TEMPLATE);
  Load(u"worst.sql"_qs);
  // Ten readings per point: from test point 5 on the positions lie beyond the 50 readings.
  const QList<QStringList> rows = Rows(Run(105), u"P"_qs);
  ASSERT_EQ(rows.size(), 10);
  EXPECT_FALSE(rows[4][5].isEmpty());
  for (int point = 5; point < 10; ++point) {
    EXPECT_EQ(rows[point][5], u""_qs) << point;
    EXPECT_EQ(rows[point][7], u""_qs) << point;
    EXPECT_FALSE(rows[point][1].isEmpty()) << point;
  }
  // value9 at test point 2 with 5 readings per point is position 19: a stored reading.
  EXPECT_EQ(Rows(Run(101), u"P"_qs).value(2).value(7), u"20.020"_qs);
  // Without any test point the loop runs once, every per-point value empty, and the document ends.
  const QList<QStringList> none = Rows(Run(206), u"P"_qs);
  ASSERT_EQ(none.size(), 1);
  EXPECT_EQ(none[0].mid(1), QStringList(8, QString()));
}

TEST_P(CertForm, CalibrationTextsInTheCertificateLanguage) {
  UseTemplate(VARIABLES_TEMPLATE);
  struct CASE {
    const char16_t *Language;
    int32_t Number;
    const char16_t *Main;
    const char16_t *Extra;
  };
  const CASE cases[] = {
      {u"GER", 101, u"Kalibrierung bei Lieferung", nullptr},
      {u"GER", 205, u"bei Erhalt", u"bei Erhalt"},
      {u"ENG", 205, u"As Found", u"As Found"},
      {u"XYZ", 101, u"As Left", nullptr},
      {u"FIN", 101, u"S\u00e4\u00e4dettyn\u00e4", nullptr},
  };
  for (const CASE &c : cases) {
    Language = QString::fromUtf16(c.Language);
    const QList<QStringList> lines = Run(c.Number);
    EXPECT_EQ(Rows(lines, u"H"_qs).value(0).value(3), QString::fromUtf16(c.Main)) << c.Number;
    if (c.Extra) {
      EXPECT_EQ(Rows(lines, u"E1"_qs).value(0).value(1), QString::fromUtf16(c.Extra));
    }
  }
  // A text that is no as-found or as-left text of any language is printed as stored.
  CAL_CERT_FORM form;
  form.LoadCertificate(205);
  ASSERT_NE(form.GetExtraRecord(2), nullptr);
  EXPECT_EQ(form.GetExtraRecord(2)->CalibrationText, u"Not a known text"_qs);
  // Without an installed language the system parameter LANGUAGE is the certificate language.
  CAL_CERT_FORM::SetLanguageSource({});
  ASSERT_TRUE(SetSystemParameter(u"LANGUAGE"_qs, u"GER"_qs));
  EXPECT_EQ(Rows(Run(101), u"H"_qs).value(0).value(3), u"Kalibrierung bei Lieferung"_qs);
}

// Conditions and pages: a template with two pages and a closing block, drawn page by page.
const QString PAGES_TEMPLATE =
    u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\npos=0,0\ntext=page %npage~ of %npageof~\n"
    "if=Is_Printed\ntext=printed\nendif=Is_Printed\n"
    "if=Has_Setting\ntext=setting\nendif=Has_Setting\n"
    "if=Has_SetMinMax\ntext=setminmax\nendif=Has_SetMinMax\n"
    "if=Add_Signature\ntext=signature\nendif=Add_Signature\n"
    "if=MainBlock\nloop=0,40\ntext=row\nloop=end\nendif=MainBlock\n"
    "if=TailBlock\ntext=tail\nendif=TailBlock\n"
    "if=(%npage~<2)\nnewpage=now\nendif=(%npage~<2)\n"
    "if=FooterBlock\ntext=footer\nendif=FooterBlock\n"
    "if=OptBlock\ntext=opt\nendif=OptBlock\n"_qs;

TEST_P(CertForm, PagesConditionsAndTheCountingPass) {
  UseTemplate(PAGES_TEMPLATE);
  ASSERT_TRUE(SetSystemParameter(u"AddSignature"_qs, u"1"_qs));
  ASSERT_TRUE(SetSystemParameter(u"ExtraTxt0"_qs, u"Remark"_qs));
  Oracle(
      u"update Certificate_Tests2 set Setting_Units2='Nm', HideSetMinMax=1 where Certificate_Number=101"_qs);
  CAL_CERT_FORM form;
  form.LoadCertificate(101);
  QString value;
  ASSERT_TRUE(form.LookupVariable(u"npageof"_qs, value));
  EXPECT_EQ(value, u"1"_qs);
  EXPECT_EQ(form.ClampPage(7), 7);
  // The first output counts (drawing nothing), then draws page 1 only.
  const QStringList first = DrawnTexts(form, 1);
  EXPECT_EQ(first, (QStringList{u"page 1 of 2"_qs, u"setting"_qs, u"signature"_qs, u"row"_qs, u"row"_qs,
                                u"row"_qs, u"tail"_qs}));
  EXPECT_EQ(DrawnTexts(form, 1), first);
  EXPECT_EQ(DrawnTexts(form, 2),
            (QStringList{u"page 2 of 2"_qs, u"setting"_qs, u"signature"_qs, u"footer"_qs, u"opt"_qs}));
  EXPECT_EQ(form.GetTotalPages(), 2);
  EXPECT_EQ(form.ClampPage(7), 2);
  // Showing the hidden columns changes the next drawing and the stored rows.
  EXPECT_TRUE(form.GetMainRecord().ToggleSetMinMax());
  EXPECT_TRUE(DrawnTexts(form, 1).contains(u"setminmax"_qs));
  EXPECT_EQ(Oracle(u"select HideSetMinMax from Certificate_Tests2 where Certificate_Number=101"_qs), u"0"_qs);
  // A certificate without settings always shows its columns.
  CAL_CERT_FORM plain;
  plain.LoadCertificate(201);
  EXPECT_EQ(DrawnTexts(plain, 1).mid(1, 2), (QStringList{u"setminmax"_qs, u"signature"_qs}));
}

TEST_P(CertForm, PrinterNoneAndTheSampleCertificate) {
  CAL_CERT_FORM form;
  EXPECT_TRUE(form.LoadCertificate(0));
  QString none = u"none"_qs;
  EXPECT_TRUE(form.Output(true, none, nullptr));
  EXPECT_EQ(form.GetTotalPages(), -1);
  // The sample certificate on the program's own template.
  const QStringList texts = DrawnTexts(form, 1);
  SCOPED_TRACE(texts.join(u'|').toStdString());
  EXPECT_TRUE(texts.contains(u"123456"_qs));
  EXPECT_TRUE(texts.contains(u"PXP 123456"_qs));
  EXPECT_TRUE(texts.contains(u"10.000 AA"_qs));
  EXPECT_EQ(form.GetTotalPages(), 2);
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
}

}  // namespace

namespace {

TEST_P(CertForm, TheUserDataFolderComesBeforeTheProgramsOwn) {
  UseTemplate(u"origin=topleft\nfont=Liberation Sans,1\nsetfont=1,10\npos=0,0\ntext=logo %picfilename~\n"_qs);
  const QString user = QString::fromLocal8Bit(qgetenv("ZEP_DATA_DIR")) + u"/Vorn/default logo.bmp"_qs;
  auto logo = [] {
    CAL_CERT_FORM form;
    form.LoadCertificate(101);
    return DrawnTexts(form).value(0);
  };
  // The program's logo, from the build's data folder.
  const QString program = CERT_FILES::ProgramDataFolder() + u"/default logo.bmp"_qs;
  ASSERT_TRUE(QFile::exists(program));
  EXPECT_EQ(logo(), u"logo "_qs + program);
  // A copy in the user's data folder wins.
  ASSERT_TRUE(QFile::copy(program, user));
  EXPECT_EQ(logo(), u"logo "_qs + user);
  // A logo the user removed stays removed.
  ASSERT_TRUE(SetSystemParameter(u"LogoFilename"_qs, QString()));
  EXPECT_EQ(logo(), u"logo "_qs);
}

}  // namespace
