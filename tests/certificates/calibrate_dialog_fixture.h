#pragma once
// The calibration dialog's tests: a database with one department, a tool template (3 steps at
// 20, 60 and 100 % of 100 N·m, 5 readings each, "Other", +25 % / -50 %) and its tool; the
// simulated tester (tests/peers/cal_tester.py) on a socat pair whose program end is the
// system parameter Port; message boxes, beeps and the dialog's own dialogs answered by the test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <functional>

#include "certificates/widgets/calibrate_dialog.h"
#include "certificates/widgets/calibrate_dialog_cell.h"
#include "database/connection_pool.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "support/app_db_fixture.h"
#include "support/test_env.h"
#include "support/tool_fixture.h"
#include "test_paths.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/dlgfield.h"
#include "ui/controls/field_feedback.h"

// The simulated tester: commands as cal_tester.py reads them ("line 12.5 N·m", "split 3 ...").
class CAL_TESTER {
 public:
  CAL_TESTER() {
    Process.start(u"python3"_qs,
                  {QStringLiteral(ZEP_PEERS_DIR "/cal_tester.py"), TEST_ENV::MakeTempDir(u"tester"_qs)});
    const QByteArray line = ReadLine();
    if (line.startsWith("PTY ")) Port = QString::fromLocal8Bit(line.mid(4).trimmed());
  }
  ~CAL_TESTER() {
    Process.write("quit\n");
    Process.closeWriteChannel();
    if (!Process.waitForFinished(10000)) {
      Process.kill();
      Process.waitForFinished(5000);
    }
  }
  // Sends one command and waits until the peer has written its bytes.
  bool Send(const QString &command) {
    Process.write(command.toUtf8() + '\n');
    return ReadLine().startsWith("OK");
  }

  QString Port;

 private:
  QByteArray ReadLine() {
    QDeadlineTimer limit(20000);
    while (!Process.canReadLine() && !limit.hasExpired() && Process.state() != QProcess::NotRunning)
      Process.waitForReadyRead(100);
    return Process.readLine();
  }
  QProcess Process;
};

class CALIBRATE_TEST : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The last-used values start empty even when several cases share one process.
    REGKEY key(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey());
    for (const char *name :
         {"LastCalibrateTool", "LastInspector", "LastTemp", "LastTrannySerial", "LastTrannyModel",
          "LastTrannyCert", "LastTestDevSerial", "LastTestDevModel", "LastTestDevCert"})
      key.DeleteValue(QString::fromLatin1(name));
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
    {
      POOLED_CONNECTION db;
      const int32_t dept = TOOL_FIXTURE::AddDepartment(*db, u"Workshop"_qs);
      TemplateId = TOOL_FIXTURE::AddTemplate(*db, u"CAL-100"_qs);
      TOOL_FIXTURE::AddTool(*db, u"T-100"_qs, TemplateId, dept);
    }
    SetTemplate(
        u"Tool_Type='Other',Rated_Torque=100,Rated_Torque_Units='N.m',Repeat_Count=5,"
        "Upper_Percentage=25,Lower_Percentage=50,Target_Percentage1F=20,Target_Percentage2F=60,"
        "Target_Percentage3F=100"_qs);
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Messages << text;
      return Answer;
    });
    FIELD_FEEDBACK::SetBeepHook([this] { ++Beeps; });
    DLGFIELD::SetErrorCallback([this](QWidget *, uint32_t, const QString &text) {
      Messages << text;
      return 0;
    });
    CALIBRATE_DIALOG::SetDialogRunner(
        [this](QDialog *d) { return Runner ? Runner(d) : int(QDialog::Rejected); });
  }
  void TearDown() override {
    APP_MESSAGE_BOX::InstallHandler({});
    FIELD_FEEDBACK::SetBeepHook(nullptr);
    DLGFIELD::SetErrorCallback({});
    CALIBRATE_DIALOG::SetDialogRunner({});
    CALIBRATE_DIALOG::SetCompletionHook({});
    DB_TEST::AppDbTest::TearDown();
  }

  void SetTemplate(const QString &assignments) {
    POOLED_CONNECTION db;
    ASSERT_TRUE(db->Execute(
        u"update Tool_Templates set "_qs + assignments + u" where Id="_qs + QString::number(TemplateId),
        u"TEST"_qs));
  }
  // The tester's end of the socat pair becomes the system parameter Port.
  void UseTester(CAL_TESTER &tester) {
    ASSERT_FALSE(tester.Port.isEmpty());
    ASSERT_TRUE(SetSystemParameter(u"Port"_qs, tester.Port));
  }

  // Ticks the dialog's reading timer until the condition holds (20 s at most).
  static bool TickUntil(CALIBRATE_DIALOG &dialog, const std::function<bool()> &condition) {
    QDeadlineTimer limit(20000);
    while (!condition()) {
      if (limit.hasExpired()) return false;
      dialog.OnTimer(1);
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    return true;
  }

  // Loads the dialog as DoModal would, without its event loop; false when the load ended it.
  static bool Load(CALIBRATE_DIALOG &dialog) {
    dialog.show();
    QCoreApplication::processEvents();
    return dialog.isVisible();
  }

  // Fills what the set-up needs beside the tool: a test device, its model and an inspector.
  static void FillSetUp(CALIBRATE_DIALOG &d, const QString &inspector = u"Ann Smith"_qs) {
    SetText(d, CALIBRATE_DIALOG::IDC_TESTER_SERIAL, u"TD-1"_qs);
    SetText(d, CALIBRATE_DIALOG::IDC_MODEL, u"Bench 9"_qs);
    SetText(d, CALIBRATE_DIALOG::IDC_INSPECTOR, inspector);
  }
  static void SetText(CALIBRATE_DIALOG &d, int id, const QString &text) {
    QWidget *w = FindControl(&d, id);
    if (auto *combo = qobject_cast<QComboBox *>(w))
      combo->setCurrentText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
      edit->setText(text);
    else
      ADD_FAILURE() << "no control " << id;
  }

  static QString CellText(const CALIBRATE_DIALOG &dialog, int cell) { return dialog.CellAt(cell)->text(); }

  int32_t TemplateId = 0;
  QStringList Messages;
  int Answer = IDOK;
  int Beeps = 0;
  std::function<int(QDialog *)> Runner;
};
