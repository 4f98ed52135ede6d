#include "ui/controls/dlgfield.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/dates.h"
#include "foundation/locale_numbers.h"
#include "foundation/widgets/control_id.h"
#include "support/test_env.h"
#include "ui/controls/date_field.h"
#include "ui/controls/edit_with_overtype.h"
#include "ui/controls/time_field.h"

namespace {

struct REPORTED {
  uint32_t ControlId;
  QString Text;
};

// A dialog laid out in code with controls registered under their ids.
class FIELD_DIALOG : public QDialog {
 public:
  FIELD_DIALOG() {
    Layout = new QVBoxLayout(this);
    Label = new QLabel(QStringLiteral("&First"), this);
    Layout->addWidget(Label);
  }
  template <typename T = QLineEdit>
  T *Add(int id) {
    auto *w = new T(this);
    SetControlId(w, id);
    Layout->addWidget(w);
    return w;
  }
  QLineEdit *Edit(int id) { return qobject_cast<QLineEdit *>(FindControl(this, id)); }
  QVBoxLayout *Layout;
  QLabel *Label;
};

class DlgField : public testing::Test {
 protected:
  void SetUp() override {
    DLGFIELD::SetErrorCallback([this](QWidget *dialog, uint32_t id, const QString &text) {
      EXPECT_EQ(dialog, &Dialog);
      Reported.push_back({id, text});
      return 1;
    });
    DLGFIELD::SetErrorTextIds(0, 0, 0, 0, 0);
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
  }
  void TearDown() override {
    DLGFIELD::SetErrorCallback({});
    DLGFIELD::SetErrorTextIds(0, 0, 0, 0, 0);
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    TEST_ENV::RestoreCLocale();
  }
  void Show() {
    Dialog.show();
    QApplication::setActiveWindow(&Dialog);
  }
  // Reads one text row from a text, as the dialogs read on OK.
  bool ReadOne(DLGFIELD_ROW row, const QString &text, bool enabled = true, bool includeDisabled = false) {
    QLineEdit *edit = Dialog.Edit(int(row.ControlId));
    if (!edit) edit = Dialog.Add(int(row.ControlId));
    edit->setEnabled(enabled);
    edit->setText(text);
    DLGFIELD_ROW table[] = {{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP}, row, {}};
    return Fields.ReadFieldsFrom(&Dialog, table, includeDisabled, true, true, false);
  }
  QString WriteOne(DLGFIELD_ROW row) {
    QLineEdit *edit = Dialog.Edit(int(row.ControlId));
    if (!edit) edit = Dialog.Add(int(row.ControlId));
    DLGFIELD_ROW table[] = {{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP}, row, {}};
    Fields.WriteFieldsTo(&Dialog, table, false);
    return edit->text();
  }

  FIELD_DIALOG Dialog;
  DLGFIELD Fields;
  std::vector<REPORTED> Reported;
};

const DLGFIELD_ROW Header{0, 0, 0, nullptr, 0, nullptr, nullptr, DLGFIELD_SKIP};

DLGFIELD_ROW Row(uint32_t id, int32_t type, uint16_t flags, void *variable, int16_t size = 0) {
  return DLGFIELD_ROW{id, size, flags, nullptr, type, variable, nullptr, nullptr};
}

// Every type with its flags, written out, made typed, read back, under a comma-decimal locale.
TEST_F(DlgField, RoundTripOfEveryTypeUnderACommaLocale) {
  EXPECT_TRUE(TEST_ENV::SetCommaDecimalLocale());
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');

  int16_t shortValue = -1234;
  int32_t longValue = 123456;
  char16_t wide[11] = u"Wrench 12";
  TIME64 time(7 * 3600 + 30 * 60);
  TIME64 timeSeconds(23 * 3600 + 59 * 60 + 58);
  TIME64 date = MakeLocalTime(2024, 3, 5, 12, 0, 0);
  DATE_RECORD record{};
  record.year = 2031, record.month = 12, record.day = 31, record.hour = 12;
  double fixed = 2.5, trimmed = 2.5, free = 1234.0625, three = 3.0;
  QString text = QStringLiteral("SERIAL-7");
  TIME64 month = MakeLocalTime(2024, 11, 1, 12, 0, 0);
  int16_t check = 0x0003, radio = 2002;

  DLGFIELD_ROW table[] = {
      Header,
      Row(2001, DLGFIELD_SHORT, DLGFIELD_TEXT, &shortValue),
      Row(2002, DLGFIELD_LONG, DLGFIELD_TEXT | DLGFIELD_ABOVE_ZERO, &longValue),
      Row(2003, DLGFIELD_WCHAR, DLGFIELD_TEXT, wide, 10),
      Row(2004, DLGFIELD_TIME, DLGFIELD_TEXT, &time, 5),
      Row(2005, DLGFIELD_TIME, DLGFIELD_TEXT, &timeSeconds, 8),
      Row(2006, DLGFIELD_DATE, DLGFIELD_TEXT, &date, 8),
      Row(2007, DLGFIELD_DATE, DLGFIELD_TEXT | DLGFIELD_BLANK_OK, &record, 10),
      Row(2008, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_3, &fixed),
      Row(2009, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_3 | DLGFIELD_TRIM, &trimmed),
      Row(2010, DLGFIELD_DOUBLE, DLGFIELD_TEXT, &free),
      Row(2011, DLGFIELD_DOUBLE, DLGFIELD_TEXT, &three),
      Row(2012, DLGFIELD_STRING, DLGFIELD_TEXT | DLGFIELD_UPPER | DLGFIELD_TRIM, &text, 20),
      Row(2013, DLGFIELD_MONTH, DLGFIELD_TEXT, &month),
      Row(2014, DLGFIELD_NONE, DLGFIELD_CHECK, &check),
      Row(2015, DLGFIELD_NONE, DLGFIELD_RADIO, &radio),
      Row(2002, DLGFIELD_NONE, 0, nullptr),  // a row with no flags is left alone
      {},
  };
  for (uint32_t id = 2001; id <= 2013; ++id) Dialog.Add(int(id));
  auto *box = Dialog.Add<QCheckBox>(2014);
  auto *radio1 = Dialog.Add<QRadioButton>(2015);
  Dialog.Label->setBuddy(Dialog.Edit(2001));

  Fields.WriteFieldsTo(&Dialog, table, true);
  Fields.SubclassEdits();
  Show();
  const QStringList shown = {
      QStringLiteral("-1234"),      QStringLiteral("123456"),   QStringLiteral("Wrench 12"),
      QStringLiteral("07:30"),      QStringLiteral("23:59:58"), QStringLiteral("05/03/24"),
      QStringLiteral("31/12/2031"), QStringLiteral("2,500"),    QStringLiteral("2,5"),
      QStringLiteral("1234,0625"),  QStringLiteral("3"),        QStringLiteral("SERIAL-7"),
      QStringLiteral("11/24")};
  for (int i = 0; i < shown.size(); ++i) EXPECT_EQ(Dialog.Edit(2001 + i)->text(), shown[i]) << 2001 + i;
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(radio1->isChecked());
  EXPECT_EQ(Dialog.focusWidget(), Dialog.Edit(2001));  // the first text row

  // The plain edits became the typed fields of their rows, in their places.
  EXPECT_NE(qobject_cast<TIME_FIELD *>(Dialog.Edit(2004)), nullptr);
  EXPECT_TRUE(qobject_cast<TIME_FIELD *>(Dialog.Edit(2005))->HasSeconds());
  EXPECT_NE(qobject_cast<DATE_FIELD *>(Dialog.Edit(2006)), nullptr);
  EXPECT_TRUE(qobject_cast<DATEY4_FIELD *>(Dialog.Edit(2007))->IsBlankAllowed());
  EXPECT_EQ(qobject_cast<EDIT_WITH_OVERTYPE_FOR_DECIMALS *>(Dialog.Edit(2008))->GetDecimals(), 3);
  EXPECT_EQ(qobject_cast<EDIT_WITH_OVERTYPE_FOR_DECIMALS *>(Dialog.Edit(2010))->GetDecimals(), -1);
  EXPECT_NE(qobject_cast<MONTH_FIELD *>(Dialog.Edit(2013)), nullptr);
  EXPECT_NE(qobject_cast<EDIT_WITH_OVERTYPE *>(Dialog.Edit(2001)), nullptr);
  EXPECT_EQ(Dialog.Layout->indexOf(Dialog.Edit(2001)), 1);
  EXPECT_EQ(Dialog.Label->buddy(), Dialog.Edit(2001));
  EXPECT_EQ(Dialog.Edit(2001)->nextInFocusChain(), Dialog.Edit(2002));
  EXPECT_EQ(Fields.ControlCount(), 13);
  EXPECT_EQ(Fields.FindFieldControl(2006), Dialog.Edit(2006));

  // The user changes a few fields; then everything is read back.
  Dialog.Edit(2012)->setText(QStringLiteral("  serial-8 "));
  radio1->setChecked(true);
  const int16_t shortBefore = shortValue;
  const TIME64 dateBefore = date;
  shortValue = 0, longValue = 0, wide[0] = 0, time = timeSeconds = date = month = TIME64(0);
  record = DATE_RECORD{};
  fixed = trimmed = free = three = 0;
  ASSERT_TRUE(Fields.ReadFields(true, true, true, false));
  EXPECT_TRUE(Reported.empty());
  EXPECT_EQ(shortValue, shortBefore);
  EXPECT_EQ(longValue, 123456);
  EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("Wrench 12"));
  EXPECT_EQ(time, TIME64(27000));
  EXPECT_EQ(timeSeconds, TIME64(86398));
  EXPECT_EQ(date, dateBefore);
  EXPECT_EQ(record.year, 2031);
  EXPECT_EQ(record.month, 12);
  EXPECT_EQ(record.day, 31);
  EXPECT_EQ(fixed, 2.5);
  EXPECT_EQ(trimmed, 2.5);
  EXPECT_EQ(free, 1234.0625);
  EXPECT_EQ(three, 3.0);
  EXPECT_EQ(text, QStringLiteral("SERIAL-8"));
  EXPECT_EQ(month, MakeLocalTime(2024, 11, 1, 12, 0, 0));
  EXPECT_EQ(check, 0x0003);  // bit 1 (disabled) kept
  EXPECT_EQ(radio, 2015);

  // A second subclassing of the same dialog changes nothing.
  QLineEdit *before = Dialog.Edit(2006);
  Fields.SubclassEdits();
  EXPECT_EQ(Dialog.Edit(2006), before);
  EXPECT_EQ(Fields.ControlCount(), 13);
}

// 5 March 2024 in a DD/MM/YY field writes and reads back as 2024, also when typed.
TEST_F(DlgField, TwoDigitYearKeepsItsCentury) {
  TIME64 date = MakeLocalTime(2024, 3, 5, 12, 0, 0);
  DLGFIELD_ROW table[] = {Header, Row(3001, DLGFIELD_DATE, DLGFIELD_TEXT, &date, 8), {}};
  Dialog.Add(3001);
  Fields.WriteFieldsTo(&Dialog, table, false);
  Fields.SubclassEdits();
  Show();
  EXPECT_EQ(Dialog.Edit(3001)->text(), QStringLiteral("05/03/24"));
  date = TIME64(0);
  ASSERT_TRUE(Fields.ReadFields(false, true, true, false));
  std::tm local{};
  ASSERT_TRUE(LocalTime64(date, local));
  EXPECT_EQ(local.tm_year + 1900, 2024);
  EXPECT_EQ(local.tm_mon + 1, 3);
  EXPECT_EQ(local.tm_mday, 5);

  auto *field = qobject_cast<DATE_FIELD *>(Dialog.Edit(3001));
  ASSERT_NE(field, nullptr);
  field->ClearToBlank();
  field->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClicks(field, QStringLiteral("311299"));
  ASSERT_TRUE(Fields.ReadFields(false, true, true, false));
  EXPECT_EQ(date, MakeLocalTime(1999, 12, 31, 12, 0, 0));
  EXPECT_TRUE(Reported.empty());
}

// A wrong field is reported once, gets the focus, and the fields before it keep their values.
TEST_F(DlgField, WrongFieldStopsTheReadingOnItself) {
  int32_t first = 0, third = 77;
  double second = 0;
  QString fourth = QStringLiteral("kept");
  DLGFIELD_ROW table[] = {Header,
                          Row(4001, DLGFIELD_LONG, DLGFIELD_TEXT, &first),
                          Row(4002, DLGFIELD_DOUBLE, DLGFIELD_TEXT, &second),
                          Row(4003, DLGFIELD_LONG, DLGFIELD_TEXT, &third),
                          Row(4004, DLGFIELD_STRING, DLGFIELD_TEXT, &fourth),
                          {}};
  for (int id = 4001; id <= 4004; ++id) Dialog.Add(id);
  Fields.WriteFieldsTo(&Dialog, table, false);
  Fields.SubclassEdits();
  Show();
  Dialog.Edit(4001)->setText(QStringLiteral("12"));
  Dialog.Edit(4002)->setText(QStringLiteral("3.5"));
  Dialog.Edit(4003)->setText(QStringLiteral("abc"));
  Dialog.Edit(4004)->setText(QStringLiteral("new"));
  Dialog.Edit(4001)->setFocus();
  EXPECT_FALSE(Fields.ReadFields(false, true, true, false));
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].ControlId, 4003u);
  EXPECT_EQ(Reported[0].Text, QStringLiteral("The data in this field must be a number!"));
  EXPECT_EQ(Dialog.focusWidget(), Dialog.Edit(4003));
  EXPECT_EQ(Dialog.Edit(4003)->text(), QStringLiteral("abc"));
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 3.5);
  EXPECT_EQ(third, 77);
  EXPECT_EQ(fourth, QStringLiteral("kept"));

  // Without stopping, every wrong field is reported and the rest are stored.
  Reported.clear();
  Dialog.Edit(4002)->setText(QStringLiteral("x"));
  EXPECT_FALSE(Fields.ReadFields(false, true, false, false));
  ASSERT_EQ(Reported.size(), 2u);
  EXPECT_EQ(fourth, QStringLiteral("new"));
  // Without messages nothing is shown and the focus stays.
  Reported.clear();
  Dialog.Edit(4004)->setFocus();
  EXPECT_FALSE(Fields.ReadFields(false, false, true, false));
  EXPECT_TRUE(Reported.empty());
  EXPECT_EQ(Dialog.focusWidget(), Dialog.Edit(4004));
}

struct READ_CASE {
  const char *Name;
  int32_t Type;
  uint16_t Flags;
  int16_t Size;
  const char *Text;
  bool Ok;
  const char *Message;  // null: none
  double Stored;        // numbers; seconds for times
};

const char *const Number = "The data in this field must be a number!";
const char *const Blank = "This field may not be blank!";
const char *const Positive = "This field must be greater than zero!";
const char *const Date = "The date in this field is not valid!";
const char *const Time = "The time in this field is not valid!";

const READ_CASE ReadCases[] = {
    {"16-bit overflow", DLGFIELD_SHORT, DLGFIELD_TEXT, 0, "99999", false, Number, 0},
    {"16-bit limit", DLGFIELD_SHORT, DLGFIELD_TEXT, 0, "-32768", true, nullptr, -32768},
    {"32-bit overflow", DLGFIELD_LONG, DLGFIELD_TEXT, 0, "2147483648", false, Number, 0},
    {"leading number", DLGFIELD_LONG, DLGFIELD_TEXT, 0, "12abc", true, nullptr, 12},
    {"no number", DLGFIELD_LONG, DLGFIELD_TEXT, 0, "abc", false, Number, 0},
    {"leading blanks", DLGFIELD_LONG, DLGFIELD_TEXT, 0, "  42", true, nullptr, 42},
    {"0x0125 empty", DLGFIELD_LONG, 0x0125, 0, "", true, nullptr, 0},
    {"0x0125 negative", DLGFIELD_LONG, 0x0125, 0, "-3", false, Positive, -3},
    {"above zero, zero", DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_ABOVE_ZERO, 0, "0", false, Positive, 0},
    {"only blanks, required", DLGFIELD_STRING, DLGFIELD_TEXT, 0, "   ", false, Blank, 0},
    {"0x0005 blanks", DLGFIELD_LONG, 0x0005, 0, "   ", false, Number, 0},
    {"0x0045 blanks", DLGFIELD_LONG, 0x0045, 0, "   ", true, nullptr, 0},
    {"not a finite number", DLGFIELD_DOUBLE, DLGFIELD_TEXT, 0, "nan", false, Number, 0},
    {"time of hours", DLGFIELD_TIME, DLGFIELD_TEXT, 2, "07", true, nullptr, 25200},
    {"time 07:30", DLGFIELD_TIME, DLGFIELD_TEXT, 5, "07:30", true, nullptr, 27000},
    {"time 95:00", DLGFIELD_TIME, DLGFIELD_TEXT, 5, "95:00", false, Time, 0},
    {"blank date allowed", DLGFIELD_DATE, DLGFIELD_TEXT | DLGFIELD_BLANK_OK, 8, "00/00/00", true, nullptr, 0},
    {"blank date required", DLGFIELD_DATE, DLGFIELD_TEXT, 8, "00/00/00", false, Date, 0},
    {"29/02/23", DLGFIELD_DATE, DLGFIELD_TEXT, 8, "29/02/23", false, Date, 0},
    {"year 2050 in two digits", DLGFIELD_DATE, DLGFIELD_TEXT, 8, "01/01/50", false, Date, 0},
    {"blank month allowed", DLGFIELD_MONTH, DLGFIELD_TEXT | DLGFIELD_BLANK_OK, 5, "00/00", true, nullptr, 0},
    {"month 13", DLGFIELD_MONTH, DLGFIELD_TEXT, 5, "13/24", false, Date, 0},
    {"date row of size 9", DLGFIELD_DATE, DLGFIELD_TEXT, 9, "01/01/2024", false, Date, 0},
};

TEST_F(DlgField, ReadingTable) {
  for (const READ_CASE &c : ReadCases) {
    SCOPED_TRACE(c.Name);
    Reported.clear();
    int16_t s = -7;
    int32_t l = -7;
    double d = -7;
    TIME64 t(-7);
    QString q = QStringLiteral("before");
    void *variable = c.Type == DLGFIELD_SHORT    ? static_cast<void *>(&s)
                     : c.Type == DLGFIELD_LONG   ? static_cast<void *>(&l)
                     : c.Type == DLGFIELD_DOUBLE ? static_cast<void *>(&d)
                     : c.Type == DLGFIELD_STRING ? static_cast<void *>(&q)
                                                 : static_cast<void *>(&t);
    EXPECT_EQ(ReadOne(Row(5001, c.Type, c.Flags, variable, c.Size), QString::fromLatin1(c.Text)), c.Ok);
    ASSERT_EQ(Reported.size(), c.Message ? 1u : 0u);
    if (c.Message) EXPECT_EQ(Reported[0].Text, QString::fromLatin1(c.Message));
    if (!c.Ok && c.Message != Positive) continue;  // a failed conversion stores nothing
    switch (c.Type) {
      case DLGFIELD_SHORT:
        EXPECT_EQ(s, c.Stored);
        break;
      case DLGFIELD_LONG:
        EXPECT_EQ(l, c.Stored);
        break;
      case DLGFIELD_DOUBLE:
        EXPECT_EQ(d, c.Stored);
        break;
      case DLGFIELD_STRING:
        break;
      default:
        EXPECT_EQ(t.Seconds, int64_t(c.Stored));
        break;
    }
  }
}

TEST_F(DlgField, DisabledFieldsNeverFail) {
  QString text = QStringLiteral("x");
  // Read with include disabled: an empty required text stores an empty value without a message.
  EXPECT_TRUE(ReadOne(Row(6001, DLGFIELD_STRING, DLGFIELD_TEXT, &text), QStringLiteral("  "), false, true));
  EXPECT_TRUE(text.isEmpty());
  int32_t number = 5;
  EXPECT_TRUE(ReadOne(Row(6002, DLGFIELD_LONG, DLGFIELD_TEXT | DLGFIELD_ABOVE_ZERO, &number),
                      QStringLiteral("abc"), false, true));
  EXPECT_EQ(number, 0);
  // Without include disabled the row is skipped altogether.
  number = 5;
  EXPECT_TRUE(ReadOne(Row(6002, DLGFIELD_LONG, DLGFIELD_TEXT, &number), QStringLiteral("9"), false, false));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(Reported.empty());
}

TEST_F(DlgField, WritingFormsAndZeroShownEmpty) {
  int32_t zero = 0;
  EXPECT_EQ(WriteOne(Row(7001, DLGFIELD_LONG, 0x0125, &zero)), QString());
  EXPECT_EQ(WriteOne(Row(7001, DLGFIELD_LONG, DLGFIELD_TEXT, &zero)), QStringLiteral("0"));
  TIME64 noDate(0);
  EXPECT_EQ(WriteOne(Row(7002, DLGFIELD_DATE, DLGFIELD_TEXT | DLGFIELD_BLANK_OK, &noDate, 8)),
            QStringLiteral("00/00/00"));
  EXPECT_EQ(WriteOne(Row(7002, DLGFIELD_DATE, DLGFIELD_TEXT | DLGFIELD_ZERO_EMPTY, &noDate, 8)), QString());
  EXPECT_EQ(WriteOne(Row(7003, DLGFIELD_MONTH, DLGFIELD_TEXT, &noDate)), QStringLiteral("00/00"));
  double value = 2.5;
  EXPECT_EQ(WriteOne(Row(7004, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_3, &value)),
            QStringLiteral("2.500"));
  EXPECT_EQ(WriteOne(Row(7004, DLGFIELD_DOUBLE, 0x0841, &value)), QStringLiteral("2.5"));
  // The lowest decimal flag counts.
  EXPECT_EQ(
      WriteOne(Row(7004, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_1 | DLGFIELD_DECIMALS_4, &value)),
      QStringLiteral("2.5"));
  QString longText = QStringLiteral("abcdefgh");
  EXPECT_EQ(WriteOne(Row(7005, DLGFIELD_STRING, DLGFIELD_TEXT, &longText, 5)), QStringLiteral("abcde"));
  EXPECT_EQ(Dialog.Edit(7005)->maxLength(), 5);
  // A huge value is shown whole, never cut.
  value = 1e300;
  EXPECT_EQ(WriteOne(Row(7004, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_2, &value)).size(), 304);
}

TEST_F(DlgField, RadioRowsShareOneVariable) {
  int16_t choice = 8002;
  DLGFIELD_ROW table[] = {Header,
                          Row(8001, DLGFIELD_NONE, DLGFIELD_RADIO, &choice),
                          Row(8002, DLGFIELD_NONE, DLGFIELD_RADIO, &choice),
                          {}};
  auto *a = Dialog.Add<QRadioButton>(8001);
  auto *b = Dialog.Add<QRadioButton>(8002);
  Fields.WriteFieldsTo(&Dialog, table, false);
  EXPECT_TRUE(b->isChecked());
  a->setChecked(true);
  ASSERT_TRUE(Fields.ReadFields(false, true, true, false));
  EXPECT_EQ(choice, 8001);
  // None checked: the variable keeps its value.
  a->setAutoExclusive(false);
  a->setChecked(false);
  choice = 1;
  ASSERT_TRUE(Fields.ReadFields(false, true, true, false));
  EXPECT_EQ(choice, 1);
}

// The dialog's DLGFIELD subclass supplies variables and decimal fields; nested tables are
// handled in place and skipped rows not at all.
TEST_F(DlgField, SubclassHooksAndNestedTables) {
  struct MY_FIELDS : DLGFIELD {
    double Torque = 12.25;
    bool IsDecimalField(uint32_t id) override { return id == 9002; }
    void *GetFieldVariable(uint32_t id) override { return id == 9002 ? &Torque : nullptr; }
  } fields;
  TIME64 date = MakeLocalTime(2024, 3, 5, 12, 0, 0);
  int32_t skipped = 3;
  DLGFIELD_ROW inner[] = {Row(9001, DLGFIELD_DATE, DLGFIELD_TEXT, &date, 8), {}};
  DLGFIELD_ROW table[] = {Header,
                          {0, 0, 0, nullptr, 0, nullptr, nullptr, inner},
                          Row(9002, DLGFIELD_DOUBLE, DLGFIELD_TEXT, nullptr),
                          {9003, 0, DLGFIELD_TEXT, nullptr, DLGFIELD_LONG, &skipped, nullptr, DLGFIELD_SKIP},
                          {}};
  for (int id = 9001; id <= 9003; ++id) Dialog.Add(id);
  fields.WriteFieldsTo(&Dialog, table, false);
  fields.SubclassEdits();
  EXPECT_EQ(Dialog.Edit(9001)->text(), QStringLiteral("05/03/24"));
  EXPECT_NE(qobject_cast<DATE_FIELD *>(Dialog.Edit(9001)), nullptr);
  EXPECT_EQ(Dialog.Edit(9002)->text(), QStringLiteral("12.25"));
  EXPECT_EQ(qobject_cast<EDIT_WITH_OVERTYPE_FOR_DECIMALS *>(Dialog.Edit(9002))->GetDecimals(), -1);
  EXPECT_TRUE(Dialog.Edit(9003)->text().isEmpty());
  Dialog.Edit(9002)->setText(QStringLiteral("7.5"));
  Dialog.Edit(9003)->setText(QStringLiteral("x"));
  ASSERT_TRUE(fields.ReadFields(false, true, true, false));
  EXPECT_EQ(fields.Torque, 7.5);
  EXPECT_EQ(skipped, 3);

  // A new dialog window gets its own typed fields.
  FIELD_DIALOG other;
  other.Add(9001);
  fields.WriteFieldsTo(&other, table, false);
  fields.SubclassEdits();
  EXPECT_NE(qobject_cast<DATE_FIELD *>(other.Edit(9001)), nullptr);
  EXPECT_EQ(fields.ControlCount(), 1);
}

// Typed fields the dialog made itself stay, and take their rows' set-up.
TEST_F(DlgField, TypedFieldsOfTheDialogAreAdopted) {
  double torque = 3;
  TIME64 date(0), time(0);
  DLGFIELD_ROW table[] = {Header,
                          Row(9501, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_2, &torque),
                          Row(9502, DLGFIELD_DATE, DLGFIELD_TEXT | DLGFIELD_BLANK_OK, &date, 8),
                          Row(9503, DLGFIELD_TIME, DLGFIELD_TEXT, &time, 8),
                          {}};
  auto *decimal = Dialog.Add<EDIT_WITH_OVERTYPE_FOR_DECIMALS>(9501);
  auto *dateField = Dialog.Add<DATE_FIELD>(9502);
  auto *timeField = Dialog.Add<TIME_FIELD>(9503);
  Fields.WriteFieldsTo(&Dialog, table, false);
  Fields.SubclassEdits();
  EXPECT_EQ(FindControl(&Dialog, 9501), decimal);
  EXPECT_EQ(decimal->GetDecimals(), 2);
  EXPECT_TRUE(dateField->IsBlankAllowed());
  EXPECT_TRUE(timeField->HasSeconds());
  EXPECT_EQ(Fields.ControlCount(), 3);
  EXPECT_EQ(dateField->text(), QStringLiteral("00/00/00"));
  ASSERT_TRUE(Fields.ReadFields(false, true, true, false));
  EXPECT_EQ(date, TIME64(0));
}

TEST_F(DlgField, ErrorTextsAndDecimalsFromValues) {
  DLGFIELD::SetErrorTextIds(238, 239, 240, 241, 242);
  EXPECT_EQ(DLGFIELD::GetErrorText(DLGFIELD::ERROR_NUMBER),
            QStringLiteral("The data in this field must be a number!"));
  EXPECT_EQ(DLGFIELD::GetErrorText(DLGFIELD::ERROR_NOT_POSITIVE),
            QStringLiteral("This field must be greater than zero!"));
  DLGFIELD::SetErrorTextIds(0, 0, 0, 0, 0);
  EXPECT_EQ(DLGFIELD::GetErrorText(DLGFIELD::ERROR_BLANK), QStringLiteral("This field may not be blank!"));

  double small = 0.5, mid = 12.5, large = 123456.0;
  DLGFIELD_ROW table[] = {Header,
                          Row(1, DLGFIELD_DOUBLE, DLGFIELD_TEXT | DLGFIELD_DECIMALS_2, &small),
                          Row(2, DLGFIELD_DOUBLE, DLGFIELD_TEXT, &mid),
                          Row(3, DLGFIELD_DOUBLE, DLGFIELD_TEXT, &large),
                          {}};
  SetTableFieldDecimals(table);
  EXPECT_EQ(table[1].Flags, DLGFIELD_TEXT | DLGFIELD_DECIMALS_5);
  EXPECT_EQ(table[2].Flags, DLGFIELD_TEXT | DLGFIELD_DECIMALS_3);
  EXPECT_EQ(table[3].Flags, DLGFIELD_TEXT | DLGFIELD_DECIMALS_1);
}

}  // namespace
