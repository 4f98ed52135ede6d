/*
 * Drives the main frame's small dialogs through their controls, without a running application
 * object. A test usually shows a dialog, fills its fields by control id, calls OnOK and reads the
 * dialog's public results. It then creates a second dialog to see what was remembered, since the
 * values pass between the two through stored settings. The busy window, the splash window and the
 * image resources are checked directly.
 */
#include "app/frame_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "app/about_dialog.h"
#include "app/app_images.h"
#include "app/info_wnd.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "ui/lists/winprint.h"

namespace {

// The result is null if the control with this id is not a T, so the type named by the caller has
// to match the dialog's real control.
template <typename T>
T *Control(QWidget *dialog, int id) {
  return qobject_cast<T *>(FindControl(dialog, id));
}

TEST(InfoWnd, IgnoresEnterAndEscAndGivesTheFocusBack) {
  QWidget owner;
  auto *layout = new QVBoxLayout(&owner);
  auto *edit = new QLineEdit(&owner);
  layout->addWidget(edit);
  owner.show();
  QApplication::setActiveWindow(&owner);
  edit->setFocus();
  // Created on the heap because the test has to delete it at a chosen moment, to see what its
  // destructor does with the focus.
  auto *info = new INFO_WND;
  info->Show(edit);
  EXPECT_EQ(info->GetOwner(), edit);
  info->SetText(QStringLiteral("Loading Data..."));
  info->SetSubText(QStringLiteral("DO NOT DISCONNECT"));
  EXPECT_EQ(Control<QProgressBar>(info, IDC_INFO_PROGRESS)->maximum(), 0);  // busy
  QApplication::setActiveWindow(info);
  // A plain QDialog would end on Esc, and Enter could press a default button. Here neither the
  // keys nor close() may hide the window or set a result.
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(info, Qt::Key(key));
  info->close();
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->result(), 0);
  EXPECT_EQ(info->GetText(), QStringLiteral("Loading Data..."));
  // The timer writes the first line again; what it shows does not change.
  QTest::qWait(600);
  EXPECT_EQ(info->GetText(), QStringLiteral("Loading Data..."));
  info->DisableCancel();
  EXPECT_TRUE(info->IsCancelDisabled());
  // The focus is taken away first, so the last check can pass only if deleting the window gives it
  // back. focusWidget() is asked because it answers even when the owner is not the active window.
  edit->clearFocus();
  ASSERT_NE(owner.focusWidget(), edit);
  delete info;
  EXPECT_EQ(owner.focusWidget(), edit);
}

TEST(FrameDialogs, SerialNumberEmptyAnswersDummyAndRemembersTheEmptyText) {
  {
    SERIAL_NUMBER_DIALOG dialog;
    dialog.show();
    auto *serial = Control<QLineEdit>(&dialog, IDC_SERIAL_NUMBER);
    EXPECT_EQ(serial->maxLength(), 10);
    // Seven characters and three blanks make exactly the ten that the field allows, so nothing is
    // cut off and the shorter result comes from trimming.
    serial->setText(QStringLiteral("ZR-4471   "));
    Control<QCheckBox>(&dialog, IDC_READ_FROM_START)->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.SerialNumber, QStringLiteral("ZR-4471"));
    EXPECT_TRUE(dialog.ReadFromStart);
  }
  {
    SERIAL_NUMBER_DIALOG dialog;  // the last serial comes back; emptied, it answers DUMMY
    dialog.show();
    auto *serial = Control<QLineEdit>(&dialog, IDC_SERIAL_NUMBER);
    EXPECT_EQ(serial->text(), QStringLiteral("ZR-4471"));
    serial->clear();
    dialog.OnOK();
    EXPECT_EQ(dialog.SerialNumber, QStringLiteral("DUMMY"));
  }
  // Starts with a different text, so an empty result proves that a value was read. DUMMY is only
  // the answer given to the caller; what is stored is the empty text.
  QString stored = QStringLiteral("unset");
  EXPECT_TRUE(REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP\\SerialNumberDialog"))
                  .ReadString(QStringLiteral("LastLoadSerialNumber"), stored));
  EXPECT_EQ(stored, QString());
  {
    SERIAL_NUMBER_DIALOG dialog;  // a serial given by the caller and fixed
    // Both members are set before show(), and the caller's serial takes precedence over the
    // remembered one.
    dialog.SerialNumber = QStringLiteral("ZR-9");
    dialog.DisableSerial = true;
    dialog.show();
    EXPECT_EQ(Control<QLineEdit>(&dialog, IDC_SERIAL_NUMBER)->text(), QStringLiteral("ZR-9"));
    EXPECT_FALSE(Control<QLineEdit>(&dialog, IDC_SERIAL_NUMBER)->isEnabled());
  }
}

TEST(FrameDialogs, WorkIdNoneSearchesTheEmptyWorkId) {
  const struct {
    const char *Typed;
    const char *WorkId;
  } cases[] = {{"<none>", ""}, {"  <none>  ", ""}, {"  LINE-7 ", "LINE-7"}, {"<None>", "<None>"}};
  for (const auto &c : cases) {
    FIND_WORKID_DIALOG dialog;
    dialog.show();
    Control<QLineEdit>(&dialog, IDC_WORKID)->setText(QString::fromUtf8(c.Typed));
    Control<QCheckBox>(&dialog, IDC_EXACT_MATCH)->setChecked(true);
    dialog.OnOK();
    EXPECT_EQ(dialog.WorkId, QString::fromUtf8(c.WorkId)) << c.Typed;
    EXPECT_TRUE(dialog.Exact);
  }
  FIND_WORKID_DIALOG again;  // the last search comes back
  again.show();
  EXPECT_EQ(Control<QLineEdit>(&again, IDC_WORKID)->text(), QStringLiteral("<None>"));
  EXPECT_TRUE(Control<QCheckBox>(&again, IDC_EXACT_MATCH)->isChecked());
}

TEST(FrameDialogs, PrinterMarginsAreTheOnesThePrintingEngineReads) {
  REGKEY machine(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Pemberlyx\\Winprint"));
  ASSERT_TRUE(machine.WriteDword(QStringLiteral("Extra X Left"), 7));
  {
    SET_PRINTER_MARGINS_DIALOG dialog;  // nothing of the user's yet: the machine's values
    dialog.show();
    EXPECT_EQ(Control<QSpinBox>(&dialog, IDC_EXTRA_LEFT)->value(), 7);
    // The values cover a negative number, zero and 32767, the largest that the int16_t results
    // below can hold.
    Control<QSpinBox>(&dialog, IDC_EXTRA_LEFT)->setValue(-3);
    Control<QSpinBox>(&dialog, IDC_EXTRA_RIGHT)->setValue(4);
    Control<QSpinBox>(&dialog, IDC_EXTRA_TOP)->setValue(0);
    Control<QSpinBox>(&dialog, IDC_EXTRA_BOTTOM)->setValue(32767);
    dialog.OnOK();
  }
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  // Read through the printing function and not through another dialog, which shows that both use
  // the same stored values.
  GetPrinterExtraMargins(&left, &right, &top, &bottom);
  EXPECT_EQ(left, -3);
  EXPECT_EQ(right, 4);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 32767);
  SET_PRINTER_MARGINS_DIALOG again;
  again.show();
  // The user's own -3 now wins over the machine's 7, which is still stored.
  EXPECT_EQ(Control<QSpinBox>(&again, IDC_EXTRA_LEFT)->value(), -3);
}

TEST(FrameDialogs, SplashShowsTheProductsTextAndTheIconsComeAtTwoSizes) {
  SPLASH_WND splash;
  splash.Show();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(splash.GetText(), QStringLiteral("Initializing Zep..."));
  for (int id : {1001, 1005, 1007, 1017, 1020, 1023, 1025, 1027, 1032}) {
    const QIcon icon = ResourceIcon(id);
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(16, 16), QSize(32, 32)})) << id;
  }
  // At scale 2.0 the pixmap has twice the pixels in each direction, but its device-independent
  // size stays the same, so layouts do not change on a high-resolution screen.
  const QPixmap logo = LoadBitmapResource(IDB_LOGO, 2.0);
  EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(LOGO_WIDTH, LOGO_HEIGHT));
  EXPECT_EQ(logo.size(), QSize(2 * LOGO_WIDTH, 2 * LOGO_HEIGHT));
}

}  // namespace
