#pragma once
// The calibration options tests' fixture: the certificate database, the message boxes and field
// messages collected, the logo chooser answered by the test, the modal entry dialogs answered as
// a user would, and the dialog's controls found by their ids.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "cert_test_fixture.h"
#include "certificates/widgets/cal_options_dialog.h"
#include "certificates/widgets/comments_dialog.h"
#include "foundation/widgets/control_id.h"
#include "ui/controls/app_message_box.h"

class CAL_OPTIONS_TEST : public CERT_DB_TEST {
 protected:
  void SetUp() override {
    CERT_DB_TEST::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t style, uint32_t) {
      Messages << text;
      Styles << style;
      return 1;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t id, const QString &text) {
      Messages << QStringLiteral("field %1: ").arg(id) + text;
      return 0;
    });
    CALIBRATION_OPTIONS_DIALOG::SetLogoPicker([this](QWidget *, const QString &, const QString &start) {
      PickerStarts << start;
      return PickedLogo;
    });
  }
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler(nullptr);
    DLGFIELD::SetErrorCallback(nullptr);
    CALIBRATION_OPTIONS_DIALOG::SetLogoPicker({});
    CERT_DB_TEST::TearDown();
  }

  template <typename T = QLineEdit>
  static T *Control(QWidget *dialog, int id) {
    return dynamic_cast<T *>(FindControl(dialog, id));
  }
  // Presses OK: true when the dialog closed accepted.
  static bool PressOk(DIALOG_WITH_CLEAR &dialog) {
    dialog.OnOK();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
  }
  // Answers the next modal entry dialog once it runs.
  static void AnswerEntry(std::function<void(COMMENTS_DIALOG &)> answer) {
    QTimer::singleShot(0, [answer] {
      auto *entry = qobject_cast<COMMENTS_DIALOG *>(QApplication::activeModalWidget());
      if (!entry) {
        ADD_FAILURE() << "no entry dialog";
        return;
      }
      answer(*entry);
    });
  }
  static void Type(COMMENTS_DIALOG &entry, const QString &text) {
    Control(&entry, COMMENTS_DIALOG::IDC_TEXT)->setText(text);
    entry.OnOK();
  }
  // A plain picture of one colour, saved where the test keeps its files.
  static QString MakeLogo(const QString &name, QColor colour, QSize size = QSize(120, 60)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = TEST_ENV::MakeTempDir(u"logo-"_qs + name) + u"/"_qs + name;
    EXPECT_TRUE(image.save(path, QFileInfo(name).suffix().toLower().toLatin1().constData()));
    return path;
  }

  QList<uint32_t> Styles;
  QStringList PickerStarts;
  QString PickedLogo;
};
