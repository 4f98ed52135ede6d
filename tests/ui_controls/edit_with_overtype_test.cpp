#include "ui/controls/edit_with_overtype.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "foundation/locale_numbers.h"
#include "ui/controls/dialog_with_clear.h"
#include "ui/controls/field_feedback.h"

namespace {

// A window with two overtype fields, a decimal field and a plain edit to move the focus to.
class OVERTYPE_WINDOW : public QWidget {
 public:
  OVERTYPE_WINDOW() {
    auto *layout = new QVBoxLayout(this);
    for (QLineEdit *e : {static_cast<QLineEdit *>(A = new EDIT_WITH_OVERTYPE(this)),
                         static_cast<QLineEdit *>(B = new EDIT_WITH_OVERTYPE(this)),
                         static_cast<QLineEdit *>(Decimal = new EDIT_WITH_OVERTYPE_FOR_DECIMALS(this)),
                         Other = new QLineEdit(this)})
      layout->addWidget(e);
    show();
    QApplication::setActiveWindow(this);
  }
  EDIT_WITH_OVERTYPE *A, *B;
  EDIT_WITH_OVERTYPE_FOR_DECIMALS *Decimal;
  QLineEdit *Other;
};

class EditWithOvertype : public testing::Test {
 protected:
  void SetUp() override {
    EDIT_WITH_OVERTYPE::SetInsertMode();
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    FIELD_FEEDBACK::SetBeepHook([this] { ++Beeps; });
  }
  void TearDown() override {
    EDIT_WITH_OVERTYPE::SetInsertMode();
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    FIELD_FEEDBACK::SetBeepHook({});
  }
  // Focus given by a click or by the program (not Tab, which selects the whole text).
  static void FocusAt(QLineEdit *e, const QString &text) {
    e->setText(text);
    e->setFocus(Qt::MouseFocusReason);
  }
  int Beeps = 0;
};

TEST_F(EditWithOvertype, InsertTogglesEveryFieldAtOnce) {
  OVERTYPE_WINDOW w;
  FocusAt(w.A, QStringLiteral("abc"));
  QTest::keyClicks(w.A, QStringLiteral("x"));
  EXPECT_EQ(w.A->text(), QStringLiteral("xabc"));  // the program starts inserting
  QTest::keyClick(w.A, Qt::Key_Insert);
  EXPECT_FALSE(EDIT_WITH_OVERTYPE::IsInsertMode());
  FocusAt(w.B, QStringLiteral("1234"));
  EXPECT_EQ(w.B->selectedText(), QStringLiteral("1"));
  QTest::keyClicks(w.B, QStringLiteral("9"));
  EXPECT_EQ(w.B->text(), QStringLiteral("9234"));
  QTest::keyClick(w.B, Qt::Key_Insert);
  QTest::keyClicks(w.B, QStringLiteral("5"));
  EXPECT_EQ(w.B->text(), QStringLiteral("95234"));
}

TEST_F(EditWithOvertype, OvertypeReplacesStepsAndAppends) {
  OVERTYPE_WINDOW w;
  EDIT_WITH_OVERTYPE::SetOvertypeMode();
  FocusAt(w.A, QStringLiteral("1234"));
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("1"));
  QTest::keyClicks(w.A, QStringLiteral("9"));
  EXPECT_EQ(w.A->text(), QStringLiteral("9234"));
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("2"));
  // Backspace deletes the selected character and selects the one before it.
  QTest::keyClick(w.A, Qt::Key_Backspace);
  EXPECT_EQ(w.A->text(), QStringLiteral("934"));
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("9"));
  QTest::keyClick(w.A, Qt::Key_Right);
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("3"));
  QTest::keyClick(w.A, Qt::Key_Left);
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("9"));
  QTest::keyClick(w.A, Qt::Key_Delete);
  EXPECT_EQ(w.A->text(), QStringLiteral("34"));
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("3"));
  // At the end of the text only the caret shows and the next character is appended.
  QTest::keyClick(w.A, Qt::Key_End);
  EXPECT_FALSE(w.A->hasSelectedText());
  QTest::keyClicks(w.A, QStringLiteral("56"));
  EXPECT_EQ(w.A->text(), QStringLiteral("3456"));
  QTest::keyClick(w.A, Qt::Key_Home);
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("3"));
  // A text set by the program starts at its beginning again.
  w.A->setText(QStringLiteral("abcd"));
  EXPECT_EQ(w.A->Position(), 0);
  EXPECT_EQ(w.A->selectedText(), QStringLiteral("a"));
}

TEST_F(EditWithOvertype, DecimalSeparatorMovesOrIsSteppedOver) {
  OVERTYPE_WINDOW w;
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');
  FocusAt(w.Decimal, QStringLiteral("12,5"));
  w.Decimal->setCursorPosition(1);
  QTest::keyClicks(w.Decimal, QStringLiteral(","));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("1,25"));
  // The separator moving towards the end keeps the caret on the typed one.
  w.Decimal->setCursorPosition(3);
  QTest::keyClicks(w.Decimal, QStringLiteral(","));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("12,5"));

  EDIT_WITH_OVERTYPE::SetOvertypeMode();
  w.Decimal->setSelection(2, 1);  // the separator itself
  QTest::keyClicks(w.Decimal, QStringLiteral(","));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("12,5"));
  EXPECT_EQ(w.Decimal->selectedText(), QStringLiteral("5"));
  // Overtyping a digit with the separator moves it there.
  w.Decimal->setSelection(0, 1);
  QTest::keyClicks(w.Decimal, QStringLiteral(","));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral(",25"));
  EXPECT_EQ(Beeps, 0);
}

TEST_F(EditWithOvertype, DecimalFieldRefusesLettersAndFixesItsDecimals) {
  OVERTYPE_WINDOW w;
  SetDecimalSeparator(u',');
  SetThousandsSeparator(u'.');
  w.Decimal->SetDecimals(2);
  FocusAt(w.Decimal, QStringLiteral("3"));
  w.Decimal->setCursorPosition(1);
  QTest::keyClicks(w.Decimal, QStringLiteral("a."));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("3"));  // '.' is not this user's separator
  EXPECT_EQ(Beeps, 2);
  w.Decimal->setCursorPosition(0);
  QTest::keyClicks(w.Decimal, QStringLiteral("-"));
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("-3"));
  w.Other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("-3,00"));
  EXPECT_DOUBLE_EQ(w.Decimal->GetDouble(), -3.0);
  w.Decimal->setText(QString());
  w.Decimal->setFocus(Qt::MouseFocusReason);
  w.Other->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(w.Decimal->text().isEmpty());
  // Without fixed decimals the text stays as typed.
  w.Decimal->SetDecimals(-1);
  FocusAt(w.Decimal, QStringLiteral("2,5"));
  w.Other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("2,5"));
  w.Decimal->SetDouble(1234.5, 1);
  EXPECT_EQ(w.Decimal->text(), QStringLiteral("1234,5"));
  w.Decimal->setText(QStringLiteral("x1"));
  EXPECT_EQ(w.Decimal->GetDouble(), 0.0);
}

TEST_F(EditWithOvertype, FindDialogEditIsAnOvertypeField) {
  FIND_DIALOG find(nullptr);
  auto *edit = find.findChild<EDIT_WITH_OVERTYPE *>();
  ASSERT_NE(edit, nullptr);
  edit->SetLong(-42);
  EXPECT_EQ(edit->GetLong(), -42);
}

}  // namespace
