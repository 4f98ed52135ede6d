// Form expressions, variable references in texts, conditions and conditional blocks.
#include <gtest/gtest.h>

#include "form_test_support.h"

namespace {

// The texts a template draws on a recording device (origin top-left, so "text x -y ...").
QStringList DrawnTexts(TEST_FORM &form, const QString &source) {
  TEMPLATE_FILE file(source);
  FORM_RECORDING_DEVICE device;
  form.StartOnDC(&device, file.path());
  form.RunToEnd();
  QStringList texts;
  // A recorded line reads "text 0 0 before", so everything from field 3 on is the text, with its
  // own blanks kept.
  for (const QString &line : device.Filter({u"text"_qs})) texts << line.section(u' ', 3);
  // The caller's form outlives the local device, so the output is closed before returning.
  form.CloseOutput(true);
  return texts;
}

QStringList DrawnTexts(const QString &source) {
  TEST_FORM form;
  return DrawnTexts(form, source);
}

// Operators have no precedence: 2+3*4 is (2+3)*4 = 20. Division truncates towards zero, so -7/2 is
// -3, and dividing by zero gives 0. Of two operators in a row the later counts: 3*-2 is 3-2 = 1.
// Results wrap at 32 bits, so 65536*65536 leaves 0.
TEST(FormExpressions, EvaluatesLeftToRightIn32Bits) {
  TEST_FORM form;
  // Divided by -1 this value has no 32-bit result; the table expects 0 for m/n.
  form.SetVariable(u"m"_qs, INT32_MIN, false);
  form.SetVariable(u"n"_qs, -1, false);
  form.SetVariable(u"Total"_qs, 40, false);
  // Arithmetic takes the leading number, 25, so %rated%*2 is 50. A missing name counts as 0.
  form.OwnerVariables[u"rated"_qs] = u"25 Nm"_qs;
  const struct {
    const char16_t *Expression;
    int32_t Value;
  } cases[] = {
      {u"10/3", 3},
      {u"-7/2", -3},
      {u"2+3*4", 20},
      {u"3*-2", 1},
      {u"", 0},
      {u"12ab", 12},
      {u"-5", -5},
      {u"7/0", 0},
      {u"m/n", 0},
      {u"M", INT32_MIN},
      {u"2147483647+1", INT32_MIN},
      {u"m-1", INT32_MAX},
      {u"65536*65536", 0},
      {u"total+2", 42},
      {u"%rated%*2", 50},
      {u"%rated~+%missing~", 25},
      {u" 5+1", 1},  // a leading blank makes a variable name, which is not found
      {u"unknown*3+4", 4},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(form.Evaluate(QStringView(c.Expression)), c.Value)
        << QString::fromUtf16(c.Expression).toStdString();
  }
}

// A replaced value is not scanned again, so the %x~ inside inserted is drawn as it stands.
// Assignments expand at once: label already holds n=9 when it is read. The owner's variable wins
// over the form's own of the same name, and an unknown name becomes nothing.
TEST(FormExpressions, TextReferencesExpandOnce) {
  TEST_FORM form;
  form.SetVariable(u"x"_qs, 9, true);
  form.SetVariableText(u"shared"_qs, u"form"_qs, true);
  form.OwnerVariables[u"inserted"_qs] = u"%x~"_qs;
  form.OwnerVariables[u"shared"_qs] = u"owner"_qs;
  const QStringList texts = DrawnTexts(form,
                                       u"origin=topleft\n"
                                       "var Total=5\n"
                                       "text=100%%\n"
                                       "text=50%\n"
                                       "text=%Total~ and %total~ of %x~\n"
                                       "text=[%inserted~]\n"
                                       "text=%shared~ %nothing~|\n"
                                       "vars label=n=%x~\n"
                                       "append=label, and %shared~, more\n"
                                       "text=%label~\n"_qs);
  EXPECT_EQ(texts, (QStringList{u"100%"_qs, u"50%"_qs, u"5 and 5 of 9"_qs, u"[%x~]"_qs, u"owner |"_qs,
                                u"n=9 and owner, more"_qs}));
}

TEST(FormExpressions, AnExpandedTextIsCutAtTheBuffer) {
  TEST_FORM form;
  form.OwnerVariables[u"big"_qs] = QString(3000, u'x');
  form.SetVariableText(u"small"_qs, u"yz"_qs, true);
  const QStringList texts = DrawnTexts(form, u"origin=topleft\ntext=<%big~%%%big~> %small~\ntext=%small~%\n"_qs);
  ASSERT_EQ(texts.size(), 2);
  // An expanded text holds at most 4095 characters. The bracket, the first value and the percent
  // sign take 3002, so 1093 of the second value fit and the rest of the line is lost.
  EXPECT_EQ(texts[0], u'<' + QString(3000, u'x') + u'%' + QString(4095 - 3002, u'x'));
  EXPECT_EQ(texts[1], u"yz%"_qs);
}

// Each word with its blank fills the 100, so n is 3. A width of 0 gives one line in spite of the
// break, and textwidth answers the widest line: abcd is 4 * 20 = 80.
TEST(FormExpressions, NlinesAndTextwidthMeasureOnTheDevice) {
  TEST_FORM form;
  form.SetVariableText(u"words"_qs, u"aaaa bbbb cccc"_qs, true);
  const QStringList texts = DrawnTexts(form,
                                       u"var n=nlines(100,%words~)\n"
                                       "var two=nlines(1000,a\\nb)\n"
                                       "var one=nlines(0,a\\nb)\n"
                                       "var w=textwidth(hello)\n"
                                       "var wide=textwidth(ab\\nabcd)\n"
                                       "text=%n~ %two~ %one~ %w~ %wide~\n"_qs);
  // Each character is 20 wide and each line 35 high: 100 holds five characters a line.
  EXPECT_EQ(texts, QStringList{u"3 2 1 100 80"_qs});
}

// The list shows which conditions held, in template order. x<%count~ compares numbers: as texts,
// "7" would sort after "12". In x=+3+4 the right side is calculated to 7 first.
TEST(FormConditions, ComparisonsAndNamedConditions) {
  TEST_FORM form;
  form.OwnerVariables[u"certificate"_qs] = QString();
  form.OwnerVariables[u"name"_qs] = u"xyz"_qs;
  form.OwnerVariables[u"count"_qs] = u"12"_qs;
  // Is_Printed is not in this list, so its ifnot block is drawn.
  form.Conditions << u"Has_Setting"_qs;
  form.SetVariable(u"x"_qs, 7, true);
  const QStringList texts = DrawnTexts(form,
                                       u"if=(%certificate~=)\ntext=eq\nendif=(%certificate~=)\n"
                                       "if=(%certificate~<>)\ntext=ne\nendif=(%certificate~<>)\n"
                                       "if=(%name~>abc)\ntext=gt\nendif=(%name~>abc)\n"
                                       "if=(%name~>=abc)\ntext=ge\nendif=(%name~>=abc)\n"
                                       "if=(%name~=XYZ)\ntext=nocase\nendif=(%name~=XYZ)\n"
                                       "if=(x=+3+4)\ntext=plus\nendif=(x=+3+4)\n"
                                       "if=(x<%count~)\ntext=lt\nendif=(x<%count~)\n"
                                       "if=(x<=6)\ntext=le\nendif=(x<=6)\n"
                                       "if=(x==7)\ntext=bad operator\nendif=(x==7)\n"
                                       "if=Has_Setting\ntext=named\nendif=Has_Setting\n"
                                       "ifnot=Is_Printed\ntext=not printed\nendif=Is_Printed\n"_qs);
  EXPECT_EQ(texts, (QStringList{u"eq"_qs, u"ge"_qs, u"nocase"_qs, u"plus"_qs, u"lt"_qs, u"named"_qs,
                                u"not printed"_qs}));
}

// Keywords and condition texts match without regard to case. An endif closes only the block with
// its own condition: endif=(b=1) leaves the a=2 block hidden, and endif=(a=2) returns to the outer
// block, which draws A2.
TEST(FormConditions, BlocksMatchByConditionText) {
  TEST_FORM form;
  form.SetVariable(u"x"_qs, 7, true);
  form.SetVariable(u"a"_qs, 1, true);
  const QStringList texts = DrawnTexts(form,
                                       u"IF=(x>5)\nText=big\nElse=(X>5)\ntext=small\nENDIF=(x>5)\n"
                                       "if=(x>9)\ntext=big9\nelse=(x>9)\ntext=small9\nendif=(x>9)\n"
                                       "if=(a=1)\ntext=A\n"
                                       " if=(a=2)\n text=inner\n endif=(b=1)\n text=still inner\n"
                                       " endif=(a=2)\n"
                                       "text=A2\nendif=(a=1)\n"
                                       "text=before\nif=(a=5)\ntext=never\n"_qs);
  EXPECT_EQ(texts, (QStringList{u"big"_qs, u"small9"_qs, u"A"_qs, u"A2"_qs, u"before"_qs}));
}

TEST(FormConditions, MissingEndifEndsTheDocument) {
  FORM_RECORDING_DEVICE device;
  TEST_FORM form;
  TEMPLATE_FILE file(u"text=before\nif=(1=2)\ntext=hidden\nnewpage=1\n"_qs);
  form.StartOnDC(&device, file.path());
  // The false block has no end, so the rest of the file is skipped, newpage included, and the form
  // is done without RunToEnd.
  EXPECT_TRUE(form.IsDone());
  EXPECT_EQ(device.Filter({u"text"_qs}), QStringList{u"text 0 0 before"_qs});
}

}  // namespace
