/*
 * Runs the dialogs modally and steers them from timer callbacks, which fire once the dialog's own
 * event loop is running; results are checked after that loop has ended. Shade and background are
 * static settings of each dialog class, so they are set before a dialog is built. The last test
 * needs no dialog and checks theme answers and font sizes.
 */
#include "ui/controls/button_shader.h"
#include "ui/controls/buttonst.h"
#include "ui/controls/coloured_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// A dialog may hold several button boxes, and one without an OK button is passed over; null when
// none has it.
QPushButton *OkButton(QDialog &d) {
  for (auto *box : d.findChildren<QDialogButtonBox *>())
    if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) return ok;
  return nullptr;
}

TEST(ColouredPrintDialog, ChosenCopiesReachThePrinterAndButtonsAreShadedInShadedThemes) {
  COLOURED_PRINT_DIALOG::SetButtonShade(5);
  COLOURED_PRINT_DIALOG::SetBackgroundColour(MakeRgb(0xEA, 0xEA, 0xEA));
  COLOURED_PRINT_DIALOG dialog(false);
  dialog.Copies = 3;
  const QString pdf = QDir::tempPath() + QStringLiteral("/coloured-print-test.pdf");
  // A file left from an earlier run could make the dialog ask about overwriting, which the check
  // below counts as a failure.
  QFile::remove(pdf);
  dialog.Printer()->setOutputFileName(pdf);
  // Kept as a function of its own because a failed ASSERT returns only from here, so the timer
  // callback still goes on to close the dialog.
  auto act = [&] {
    EXPECT_GT(dialog.Shader().Count(), 0);
    QPushButton *ok = OkButton(dialog);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(BUTTONST::IsServed(ok));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(dialog.palette().color(QPalette::Base), QColor(Qt::white));
    QSpinBox *copies = dialog.findChild<QSpinBox *>(QStringLiteral("copies"));
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->value(), 3);
    copies->setValue(2);
    if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"))) file->setText(pdf);
    // A question the dialog asks on OK is recorded and answered, so it cannot hold the test.
    QTimer::singleShot(0, [] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
          ADD_FAILURE() << box->text().toStdString();
          box->done(QMessageBox::Yes);
        }
    });
    ok->click();
  };
  QTimer::singleShot(0, &dialog, [&] {
    act();
    if (dialog.isVisible()) dialog.done(-5);  // left open: a failure, not a hang
  });
  const int result = dialog.DoModal();
  // Reset before the first assertion, so a failure cannot leave the shade on for later tests.
  COLOURED_PRINT_DIALOG::SetButtonShade(0);
  ASSERT_EQ(result, QDialog::Accepted);
  // The dialog opened with 3, so a 2 can only have come from the spin box.
  EXPECT_EQ(dialog.Copies, 2);
  EXPECT_EQ(dialog.Printer()->copyCount(), 2);
  // The printer chosen is either a real one or the PDF file the dialog offered.
  EXPECT_TRUE(!dialog.Printer()->printerName().isEmpty() || !dialog.Printer()->outputFileName().isEmpty());
}

TEST(ColouredColourDialog, UnshadedThemeKeepsPlainButtonsAndReturnsTheColour) {
  COLOURED_COLOUR_DIALOG::SetButtonShade(0);
  COLOURED_COLOUR_DIALOG dialog(MakeRgb(10, 20, 30));
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(dialog.Shader().Count(), 0);
    dialog.setCurrentColor(QColor(200, 100, 50));
    dialog.accept();
  });
  ASSERT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetColour(), MakeRgb(200, 100, 50));
}

TEST(DialogTheme, MissingStyleLibraryAnswersFalseAndFontSizeFollowsResolution) {
  THEME_LIBRARY theme;
  EXPECT_FALSE(theme.IsThemeActive());
  EXPECT_FALSE(theme.IsAppThemed());
  EXPECT_FALSE(THEME_LIBRARY::IsThemeActiveNow());
  // Pixels times 72 over the resolution: 12 at 96 is 9, 13 gives 9.75 and becomes 10 with its sign
  // ignored, and 16 at 120 gives 9.6, also 10.
  EXPECT_EQ(MessageFontPointSize(12, 96), 9);
  EXPECT_EQ(MessageFontPointSize(-13, 96), 10);
  EXPECT_EQ(MessageFontPointSize(16, 120), 10);
}

}  // namespace
