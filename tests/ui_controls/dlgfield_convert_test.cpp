#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <cmath>
#include <string>

#include "foundation/locale_numbers.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/dlgfield.h"

namespace {

// A number too large for a double is a wrong entry however it is written; one too small to tell
// from zero is zero.
TEST(DlgFieldConvert, DoubleFieldRefusesWhatOverflows) {
  QDialog dialog;
  auto *edit = new QLineEdit(&dialog);
  SetControlId(edit, 1001);
  SetDecimalSeparator(u'.');
  const QString zeros400(400, u'0'), zeros330(330, u'0');
  const QString overflowing[] = {
      QStringLiteral("1") + zeros400 + QStringLiteral("e-10"),
      QStringLiteral("-1") + zeros400,
      QStringLiteral("1e999"),
      QStringLiteral("0.") + zeros330 + QStringLiteral("1e700"),
  };
  for (const QString &text : overflowing) {
    double value = 42.0;
    EXPECT_FALSE(ParseDoubleField(&dialog, 1001, text, &value, false)) << text.left(24).toStdString();
    EXPECT_EQ(value, 42.0) << text.left(24).toStdString();
  }
  const QString tiny[] = {QStringLiteral("0.") + zeros330 + QStringLiteral("1"), QStringLiteral("1e-999")};
  for (const QString &text : tiny) {
    double value = 42.0;
    EXPECT_TRUE(ParseDoubleField(&dialog, 1001, text, &value, false)) << text.left(24).toStdString();
    EXPECT_EQ(value, 0.0) << text.left(24).toStdString();
  }
  double value = 0.0;
  EXPECT_TRUE(ParseDoubleField(&dialog, 1001, QStringLiteral("12.5"), &value, false));
  EXPECT_EQ(value, 12.5);
}

}  // namespace
