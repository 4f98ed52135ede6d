#pragma once
// The targets tests' fixture: the application database with its schema (SQLite, or PostgreSQL
// when the test server runs), the boxes and field errors recorded instead of shown, the received
// marks' hook counted, fake list-window services, rows written and read with the backend's own
// tool, a Targets window in an MDI area and a driver for the modal target dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "foundation/edition.h"
#include "foundation/locale_numbers.h"
#include "support/app_db_fixture.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/dlgfield.h"
#include "ui/lists/general_view_services.h"
#include "views/register_view_services.h"
#include "views/target_dialog.h"
#include "views/targets_view.h"

namespace TARGET_TEST {

class FAKE_VIEW_SERVICES : public GENERAL_VIEW_SERVICES {
 public:
  bool IsInfoWindowOpen() const override { return InfoWindowOpen; }
  bool InfoWindowOpen = false;
};

// A field error or message box as the user would have seen it.
struct SHOWN {
  QString Text;
  uint32_t ControlId = 0;  // 0 for a message box
};

class TargetsTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped()) return;
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    GENERAL_VIEW_SERVICES::Install(&Services);
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Shown.push_back({text, 0});
      return Answer;
    });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t id, const QString &text) {
      Shown.push_back({text, id});
      return 0;
    });
    DLGFIELD::SetErrorTextIds(238, 239, 240, 241, 242);
    RegisterViewServices().ClearReceivedTargets = [this] { ++Cleared; };
  }
  void TearDown() override {
    if (Frame) Frame->close();
    Settle();
    ResetRegisterViewServices();
    DLGFIELD::SetErrorCallback({});
    APP_MESSAGE_BOX::InstallHandler({});
    GENERAL_VIEW_SERVICES::Install(nullptr);
    EDITION::Reset();
    DB_TEST::AppDbTest::TearDown();
  }

  // A full row of Targets; `extra` overrides columns ("Direction=7, Next_Target='B'").
  void AddTarget(const QString &name, const QString &extra = QString()) {
    Sql(QStringLiteral(
            "insert into Targets (Name, Description, Target, Rated_Torque_Units, Upper_Percentage, "
            "Lower_Percentage, Direction, Results_Per_Test, Tool_Stop, Internal_Snug_Torque_Trigger, "
            "Snug_Torque, Angle_Limits, Angle_Direction, Angle_TargetF, Angle_UpperF, Angle_LowerF) "
            "values ('%1', 'About %1', 12.5, 'N\u00B7m', 5, 4, 1, 3, 1.25, 'Y', 2.5, 'Y', 0, 90, 10, "
            "8)")
            .arg(name));
    if (!extra.isEmpty()) Sql(QStringLiteral("update Targets set %1 where Name='%2'").arg(extra, name));
  }
  void Sql(const QString &sql) { Oracle(sql); }
  int32_t IdOf(const QString &name) {
    return Oracle(QStringLiteral("select Id from Targets where Name='%1'").arg(name)).toInt();
  }
  QString Count() { return Oracle(QStringLiteral("select count(*) from Targets")); }

  // Opens the Targets window as its template does.
  TARGETS_VIEW *OpenWindow() {
    auto *document = new TARGETS_DOC;
    document->OpenDocument(nullptr);
    auto *view = new TARGETS_VIEW(document);
    auto *frame = new QMdiSubWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(view);
    frame->setWindowTitle(document->GetTitle());
    Area.addSubWindow(frame);
    Area.show();
    Frame = frame;
    view->OnInitialUpdate();
    return view;
  }

  // Runs `run` while a timer hands the first target dialog that comes up to `act`.
  static bool WithDialog(const std::function<void(TARGETS_DIALOG &)> &act, const std::function<void()> &run) {
    bool shown = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto *dialog = qobject_cast<TARGETS_DIALOG *>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      shown = true;
      act(*dialog);
      // A refused OK leaves it open: the test is over with it then.
      if (dialog->isVisible()) dialog->reject();
    });
    timer.start();
    run();
    return shown;
  }

  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  QStringList ShownTexts() const {
    QStringList texts;
    for (const SHOWN &s : Shown) texts << s.Text;
    return texts;
  }

  FAKE_VIEW_SERVICES Services;
  QMdiArea Area;
  QPointer<QMdiSubWindow> Frame;
  std::vector<SHOWN> Shown;
  int Answer = 6;  // IDYES
  int Cleared = 0;
};

}  // namespace TARGET_TEST
