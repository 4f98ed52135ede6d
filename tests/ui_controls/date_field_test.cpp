/*
 * Types into the masked date, month and time fields with real key events and checks the text, the
 * selection and the complaints that follow. A field holds a fixed-length mask of digits and
 * separators; a digit replaces the selected character, the selection steps on, and a digit that
 * completes an impossible value is refused. The fixture routes message boxes and beeps into
 * Messages and Beeps, which the cases read after typing. A field must have the focus, and its
 * queued selection must have settled, before a case sets a position of its own.
 */
#include "ui/controls/date_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "foundation/dates.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/field_feedback.h"
#include "ui/controls/time_field.h"

namespace {

// Records what the fields show through the application's message box.
class MaskedFields : public testing::Test {
 protected:
  // The handler answers each message with IDOK at once, so typing goes on without a box waiting
  // for a user. Both hooks capture this fixture, which is why TearDown has to take them out again.
  void SetUp() override {
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t style, uint32_t) {
      Messages << text;
      EXPECT_EQ(style, MB_ICONEXCLAMATION);
      return IDOK;
    });
    FIELD_FEEDBACK::SetBeepHook([this] { ++Beeps; });
    auto *layout = new QVBoxLayout(&Window);
    // This edit is created before any field, so it precedes them in the tab order and gives
    // TabInto a place to start from.
    Before = new QLineEdit(&Window);
    layout->addWidget(Before);
    Window.show();
    // Qt gives the keyboard focus to a widget of the active window, so without this the fields
    // would not get it.
    QApplication::setActiveWindow(&Window);
  }
  // The hooks are set through static calls and outlive the fixture; left in place they would call
  // into a destroyed object.
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler({});
    FIELD_FEEDBACK::SetBeepHook({});
  }
  template <typename T>
  T *Add() {
    // The window owns the field. It is already visible, so a child added now needs its own show()
    // before it can take the focus.
    auto *field = new T(&Window);
    Window.layout()->addWidget(field);
    field->show();
    return field;
  }
  // Tabs into the field from the edit before it and lets the queued selection settle.
  void TabInto(QLineEdit *field) {
    // One Tab reaches the next widget in the tab order, so this works for the first field added.
    // The ASSERT at the end leaves this helper only; the calling test goes on.
    Before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Before, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
  }
  QWidget Window;
  QLineEdit *Before = nullptr;
  QStringList Messages;
  int Beeps = 0;
};

TEST_F(MaskedFields, FullDateTypedOverTheBlankMask) {
  auto *field = Add<DATEY4_FIELD>();
  field->SetDate(TIME64(0));
  TabInto(field);
  EXPECT_EQ(field->selectionStart(), 0);
  // Entering the field selects one character, the one the next digit will replace.
  EXPECT_EQ(field->selectedText(), QStringLiteral("0"));
  QTest::keyClicks(field, QStringLiteral("15"));
  EXPECT_EQ(field->selectionStart(), 3);  // stepped over the separator
  // The separators are not typed: after "03" the selection skips the second one in the same way.
  QTest::keyClicks(field, QStringLiteral("032012"));
  EXPECT_EQ(field->text(), QStringLiteral("15/03/2012"));
  EXPECT_TRUE(Messages.isEmpty());
  const DATE_RECORD record = field->GetDateRecord();
  EXPECT_EQ(record.year, 2012);
  EXPECT_EQ(record.month, 3);
  EXPECT_EQ(record.day, 15);
  // Backspace on the month's first digit moves back over the separator and erases nothing.
  field->setSelection(3, 1);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), QStringLiteral("15/03/2012"));
  // From position 3 the step back passes the separator at 2 and selects the day's second digit at
  // 1.
  EXPECT_EQ(field->selectionStart(), 1);
  QTest::keyClick(field, Qt::Key_End);
  // The text has ten characters, so 10 is the position after the last one.
  EXPECT_EQ(field->cursorPosition(), 10);
  QTest::keyClick(field, Qt::Key_Home);
  EXPECT_EQ(field->selectionStart(), 0);
}

// Each row types into a fresh field and says what stays and how many digits were refused.
struct TYPING_CASE {
  const char *Name;
  // The time kinds must stay last, because the expected message is chosen by comparing Kind with
  // TIME.
  enum { DATE, DATEY4, MONTH, TIME, TIME_SECONDS } Kind;
  // Used for fields that are a DATE_FIELD; the time rows leave it false.
  bool BlankAllowed;
  const char *Start;  // empty: the blank mask
  // Where the single-character selection is put before the first key.
  int Position;
  const char *Keys;
  const char *Text;
  // Compared with the number of messages, so a key that is merely ignored, such as a letter,
  // counts as 0.
  int Refused;
};

// A part is checked when its last digit arrives. In "3104" the day 31 passes, 0 gives month 00,
// and 4 would make 31 April, so it is refused and 31/00/0000 stays. In "29022011" the year reads
// 2010 before its last digit and is let through although it has no 29 February; the final 1 is
// refused and 2010 remains. The "year 2080" row starts from 2081, which setText accepts without a
// range check.
const TYPING_CASE TypingCases[] = {
    {"day 32", TYPING_CASE::DATEY4, false, "", 0, "32", "30/00/0000", 1},
    {"April has 30 days", TYPING_CASE::DATEY4, false, "", 0, "3104", "31/00/0000", 1},
    {"29 February while typing", TYPING_CASE::DATEY4, false, "", 0, "2902", "29/02/0000", 0},
    {"29 February 2011", TYPING_CASE::DATEY4, false, "", 0, "29022011", "29/02/2010", 1},
    {"29 February 2012", TYPING_CASE::DATEY4, false, "", 0, "29022012", "29/02/2012", 0},
    {"year 1899", TYPING_CASE::DATEY4, false, "", 0, "01011899", "01/01/1890", 1},
    {"year 2080", TYPING_CASE::DATEY4, false, "01/01/2081", 9, "0", "01/01/2081", 1},
    {"year 2079", TYPING_CASE::DATEY4, false, "", 0, "01012079", "01/01/2079", 0},
    {"blank day refused", TYPING_CASE::DATE, false, "", 0, "00", "00/00/00", 1},
    {"blank day allowed", TYPING_CASE::DATE, true, "", 0, "000000", "00/00/00", 0},
    {"two-digit year 2024", TYPING_CASE::DATE, false, "", 0, "050324", "05/03/24", 0},
    {"two-digit 29/02/23", TYPING_CASE::DATE, false, "", 0, "290223", "29/02/20", 1},
    {"month 13", TYPING_CASE::MONTH, false, "", 0, "13", "10/00", 1},
    {"month and year", TYPING_CASE::MONTH, false, "", 0, "0324", "03/24", 0},
    {"hour 25", TYPING_CASE::TIME, false, "", 0, "25", "20:00", 1},
    {"first hour digit unchecked", TYPING_CASE::TIME, false, "05:00", 0, "9", "95:00", 0},
    // The digit before the refused one stays: the kept text is the one before the refused digit.
    {"minute 60", TYPING_CASE::TIME, false, "", 0, "1260", "12:60", 1},
    {"second 60", TYPING_CASE::TIME_SECONDS, false, "", 0, "123460", "12:34:60", 1},
    {"letters and punctuation", TYPING_CASE::DATE, false, "05/03/24", 0, "a/.-", "05/03/24", 0},
    {"past the end", TYPING_CASE::TIME, false, "12:34", 5, "9", "12:34", 0},
};

TEST_F(MaskedFields, TypingTable) {
  for (const TYPING_CASE &c : TypingCases) {
    SCOPED_TRACE(c.Name);
    // Each row gets a new field. It is also a child of Window, but a deleted Qt child leaves its
    // parent, so the window does not delete it again.
    std::unique_ptr<MASKED_FIELD> field;
    switch (c.Kind) {
      case TYPING_CASE::DATE:
        field.reset(Add<DATE_FIELD>());
        break;
      case TYPING_CASE::DATEY4:
        field.reset(Add<DATEY4_FIELD>());
        break;
      case TYPING_CASE::MONTH:
        field.reset(Add<MONTH_FIELD>());
        break;
      case TYPING_CASE::TIME:
        field.reset(Add<TIME_FIELD>());
        break;
      case TYPING_CASE::TIME_SECONDS:
        field.reset(Add<TIME_FIELD>());
        // The form has to be chosen before ClearToBlank, which writes the mask of the current
        // form: 00:00:00 with seconds, 00:00 without.
        static_cast<TIME_FIELD *>(field.get())->SetWithSeconds();
        break;
    }
    if (auto *date = dynamic_cast<DATE_FIELD *>(field.get())) date->SetBlankAllowed(c.BlankAllowed);
    field->ClearToBlank();
    if (*c.Start) field->setText(QString::fromLatin1(c.Start));
    field->setFocus(Qt::OtherFocusReason);
    // Getting the focus queues a selection of its own. It has to run before setSelection, or it
    // would replace the row's position.
    QCoreApplication::processEvents();
    field->setSelection(c.Position, 1);
    // The fixture's list lasts for the whole table, so it is emptied to count this row's refusals
    // alone.
    Messages.clear();
    QTest::keyClicks(field.get(), QString::fromLatin1(c.Keys));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.Text));
    EXPECT_EQ(Messages.size(), c.Refused);
    const QString expected =
        c.Kind >= TYPING_CASE::TIME ? QStringLiteral("Invalid time.") : QStringLiteral("Invalid date.");
    for (const QString &m : Messages) EXPECT_EQ(m, expected);
  }
}

TEST_F(MaskedFields, RefusedDigitRestartsAtTheFirstCharacter) {
  auto *field = Add<DATEY4_FIELD>();
  field->ClearToBlank();
  field->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClicks(field, QStringLiteral("32"));
  EXPECT_EQ(field->selectionStart(), 0);
  // After the refused 2 the mask reads 30/00/0000 with its first character selected, so 1
  // overwrites the 3 and gives day 10.
  QTest::keyClicks(field, QStringLiteral("1"));
  EXPECT_EQ(field->text(), QStringLiteral("10/00/0000"));
  // With messages off the refusal only beeps.
  field->SetShowErrors(false);
  field->setSelection(3, 1);
  // The 2 is taken as a first month digit; the 5 would make month 25 and is refused.
  QTest::keyClicks(field, QStringLiteral("25"));
  EXPECT_EQ(Beeps, 1);
  // This one message dates from the refused "32"; that refusal did not beep, so Beeps stands at 1.
  EXPECT_EQ(Messages.size(), 1);
}

TEST_F(MaskedFields, BlankAllowedReadsAsNoDate) {
  auto *field = Add<DATE_FIELD>();
  field->SetBlankAllowed(true);
  field->setText(QStringLiteral("00/05/24"));
  // A day of 00 makes the whole date blank, even though month and year are filled in.
  EXPECT_TRUE(field->IsBlank());
  EXPECT_EQ(field->GetDate(), TIME64(0));
  EXPECT_TRUE(field->GetDateRecord().IsEmpty());
  field->setText(QStringLiteral("05/03/24"));
  // The field holds no time of day, so the result is set to noon. Year 24 is read as 2024, and 99
  // below as 1999.
  EXPECT_EQ(field->GetDate(), MakeLocalTime(2024, 3, 5, 12, 0, 0));
  EXPECT_EQ(field->GetDateRecord().year, 2024);
  field->setText(QStringLiteral("05/03/99"));
  EXPECT_EQ(field->GetDate(), MakeLocalTime(1999, 3, 5, 12, 0, 0));
}

TEST_F(MaskedFields, SetAndGetShowTheForms) {
  auto *date = Add<DATE_FIELD>();
  date->SetDate(TIME64(0));
  EXPECT_EQ(date->text(), QStringLiteral("00/00/00"));
  date->SetDate(MakeLocalTime(2024, 3, 5, 8, 0, 0));
  EXPECT_EQ(date->text(), QStringLiteral("05/03/24"));
  auto *y4 = Add<DATEY4_FIELD>();
  DATE_RECORD r{};
  r.year = 1999, r.month = 12, r.day = 31;
  y4->SetDateRecord(r);
  EXPECT_EQ(y4->text(), QStringLiteral("31/12/1999"));
  y4->SetDateRecord(DATE_RECORD{});
  EXPECT_EQ(y4->text(), QStringLiteral("00/00/0000"));
  auto *month = Add<MONTH_FIELD>();
  month->SetDateRecord(r);
  EXPECT_EQ(month->text(), QStringLiteral("12/99"));
  // The month field has no day: the 31 of the record is dropped and the first of the month comes
  // back, at noon.
  EXPECT_EQ(month->GetDate(), MakeLocalTime(1999, 12, 1, 12, 0, 0));
  auto *time = Add<TIME_FIELD>();
  time->SetTime(TIME64(0));
  EXPECT_EQ(time->text(), QStringLiteral("00:00"));
  time->SetWithSeconds();
  time->ClearToBlank();
  EXPECT_EQ(time->text(), QStringLiteral("00:00:00"));
  time->SetTime(MakeLocalTime(2024, 3, 5, 7, 30, 15));
  EXPECT_EQ(time->text(), QStringLiteral("07:30:15"));
  // The result is the number of seconds since midnight, 25200 + 1800 + 15 = 27015, without the
  // date given to SetTime.
  EXPECT_EQ(time->GetTime(), 7 * 3600 + 30 * 60 + 15);
}

TEST_F(MaskedFields, ClipboardKeysDoNothingAndEnterReachesTheDialog) {
  auto *field = Add<DATE_FIELD>();
  field->setText(QStringLiteral("05/03/24"));
  field->setFocus(Qt::OtherFocusReason);
  // The clipboard holds a valid but different date, so a paste that got through would show in the
  // text.
  QGuiApplication::clipboard()->setText(QStringLiteral("11/11/11"));
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_EQ(field->text(), QStringLiteral("05/03/24"));
  // The event is built by hand so that its accepted flag can be read afterwards. Qt passes a key
  // press that is not accepted on to the parent, which is how Enter gets to the dialog.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(field, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// The dialog base's F2 shows the blank masks, not empty texts.
TEST_F(MaskedFields, F2OnTheDialogShowsTheBlankMasks) {
  class DATE_DIALOG : public DIALOG_WITH_CLEAR {
   public:
    DATE_DIALOG() {
      auto *layout = new QVBoxLayout(this);
      Date = new DATE_FIELD(this);
      Time = new TIME_FIELD(this);
      SetControlId(Date, 1001);
      SetControlId(Time, 1002);
      layout->addWidget(Date);
      layout->addWidget(Time);
    }
    DATE_FIELD *Date;
    TIME_FIELD *Time;
  } dlg;
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.Date->setText(QStringLiteral("05/03/24"));
  dlg.Time->setText(QStringLiteral("07:30"));
  // The focus starts on the second field, so finding it on Date shows that F2 moved it to the
  // first.
  dlg.Time->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(dlg.Time, Qt::Key_F2);
  EXPECT_EQ(dlg.Date->text(), QStringLiteral("00/00/00"));
  EXPECT_EQ(dlg.Time->text(), QStringLiteral("00:00"));
  EXPECT_EQ(dlg.focusWidget(), dlg.Date);
}

}  // namespace
