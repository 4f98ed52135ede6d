// The Wev product end to end: the main frame's serial-tool manager finds two simulated tools
// (tests/peers/serial_tool.py) on pseudo-terminals; Synchronize Now (33982), routed as the menu
// routes it, downloads both tools' memories, where a record whose torque is no number is reported
// and holds up none of the newer ones; Receive Results (34052) saves a tool's live readings.
// What was stored is read back with sqlite3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <limits>
#include <mutex>

#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "foundation/com_ports.h"
#include "foundation/edition.h"
#include "foundation/last_tool_serial.h"
#include "foundation/widgets/control_id.h"
#include "instruments/serialtool_manager.h"
#include "instruments/widgets/receive_results_dialog.h"
#include "peers/tool_peer.h"
#include "support/test_env.h"
#include "ui/controls/msgbox_styles.h"

namespace {

using TOOL_MEMORY::TestRecord;

class WevEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSerialDeviceSource([this] {
      std::lock_guard<std::mutex> guard(DeviceLock);
      return Devices;
    });
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    ResetFrameEntryPoints();
    EDITION::Set(EDITION::BRAND::VORN, EDITION::PRODUCT::WEV);
    ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
    Frame = App.GetMainFrame();
    ASSERT_TRUE(Frame && Frame->SerialToolManager());
    App.AutomaticSync = false;  // the download is the menu command's
    Folder = TEST_ENV::MakeTempDir(QStringLiteral("wev"));
  }
  void TearDown() override {
    App.ExitInstance();
    Peers.clear();
    ResetFrameEntryPoints();
    EDITION::Reset();
    ResetComPortDefaults();
  }

  // A simulated tool on a terminal of its own, listed as a serial device.
  void Plug(const QString &serial, const std::map<int, QByteArray> &ring, const QStringList &results = {}) {
    const QString ringFile = Folder + u'/' + serial + QStringLiteral(".json");
    ASSERT_TRUE(TOOL_MEMORY::WriteRing(ringFile, 4, 500, ring));
    QJsonObject tool{
        {"node", 1}, {"serial", serial}, {"model", "WT-200"}, {"software", 12}, {"ring", ringFile}};
    if (!results.isEmpty()) tool["results"] = QJsonArray::fromStringList(results);
    Peers.push_back(
        std::make_unique<TOOL_PEER>(QJsonObject{{"tools", QJsonArray{tool}}, {"reading_interval_ms", 30}}));
    ASSERT_TRUE(Peers.back()->Ready());
    std::lock_guard<std::mutex> guard(DeviceLock);
    Devices.append(SERIAL_DEVICE{Peers.back()->Path, Peers.back()->Path, QStringLiteral("Simulated tool")});
  }
  // Processes events until the condition holds; false after a minute (a hang guard).
  static bool Wait(const std::function<bool()> &condition) {
    QDeadlineTimer limit(60000);
    while (!condition()) {
      if (limit.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(10);
    }
    return true;
  }
  QByteArray Sql(const QString &sql) { return Sqlite(DefaultDatabaseFilePath(), sql); }
  SERIALTOOL_MANAGER &Manager() { return *Frame->SerialToolManager(); }
  // Synchronize Now as its menu item gives it, then the end of both downloads.
  bool SynchronizeNow() {
    if (!Frame->Router().Query(33982).Enabled || !Frame->Router().Route(33982)) return false;
    return Wait([&] { return !Manager().IsDownloading() && !Frame->IsInfoWindowOpen(); });
  }

  APP App;
  MAINFRAME *Frame = nullptr;
  QString Folder;
  std::vector<std::unique_ptr<TOOL_PEER>> Peers;
  std::mutex DeviceLock;
  QList<SERIAL_DEVICE> Devices;
};

}  // namespace

TEST_F(WevEndToEnd, SynchronizeNowAndReceiveResultsThroughTheMainFrame) {
  RECORDED_BOXES boxes(IDOK);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::map<int, QByteArray> first{{4, TestRecord(2026, 7, 1, 8, 0, 0, 4.0f, 10.0f)},
                                  {5, TestRecord(2026, 7, 1, 8, 1, 0, nan, 10.0f)},
                                  {6, TestRecord(2026, 7, 1, 8, 2, 0, 6.0f, 10.0f)}};
  const std::map<int, QByteArray> second{{4, TestRecord(2026, 7, 2, 9, 0, 0, 14.0f, 15.0f)},
                                         {5, TestRecord(2026, 7, 2, 9, 1, 0, 15.0f, 15.0f)}};
  // Two live readings, with their tolerances (upper, lower, angle upper, angle lower).
  const QByteArray limits("\x05\x03\x0a\x02", 4);
  const QStringList readings{
      QString::fromLatin1((TestRecord(2026, 7, 3, 10, 0, 0, 12.5f, 12.0f) + limits).toHex()),
      QString::fromLatin1((TestRecord(2026, 7, 3, 10, 0, 1, -7.25f, 12.0f) + limits).toHex())};
  Plug(u"WA1"_qs, first);
  Plug(u"WB2"_qs, second, readings);
  ASSERT_TRUE(Wait([&] { return Manager().GetToolCount() == 2; }));
  ASSERT_TRUE(
      Wait([&] { return Sql(u"select count(*) from tools where serial_number like 'W__'"_qs) == "2"; }));

  ASSERT_TRUE(SynchronizeNow());
  EXPECT_EQ(
      Sql(u"select tool_serial_number, zrig_id, torque from tests order by tool_serial_number, zrig_id"_qs),
      QByteArray("WA1|4|4.0\nWA1|6|6.0\nWB2|4|14.0\nWB2|5|15.0"));
  EXPECT_EQ(
      Sql(u"select serial_number, last_data_id from tools where serial_number like 'W__' order by 1"_qs),
      QByteArray("WA1|6\nWB2|5"));
  const QStringList notSaved = boxes.Messages.filter(u"could not be saved"_qs);
  ASSERT_EQ(notSaved.size(), 1) << boxes.Messages.join(u'\n').toStdString();
  EXPECT_TRUE(notSaved[0].contains(u"the tool WA1"_qs) && notSaved[0].contains(u"Test 5 of "_qs) &&
              notSaved[0].contains(u"its torque is not a finite number"_qs))
      << notSaved[0].toStdString();

  // A newer test on the first tool: the record without a number holds up nothing.
  first[7] = TestRecord(2026, 7, 1, 8, 3, 0, 7.0f, 10.0f);
  ASSERT_TRUE(TOOL_MEMORY::WriteRing(Folder + u"/WA1.json"_qs, 4, 500, first));
  ASSERT_TRUE(SynchronizeNow());
  EXPECT_EQ(Sql(u"select zrig_id from tests where tool_serial_number='WA1' order by zrig_id"_qs),
            QByteArray("4\n6\n7"));
  EXPECT_EQ(boxes.Messages.filter(u"could not be saved"_qs).size(), 1);
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();

  // Receive Results on the second tool: both readings arrive and are saved with a work id.
  SetLastToolSerial(u"WB2"_qs);
  int stage = 0;
  bool saved = false;
  QDeadlineTimer limit(60000);
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<RECEIVE_RESULTS_DIALOG *>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (limit.hasExpired()) {
      dialog->QDialog::reject();  // a hang guard only
      return;
    }
    if (stage == 0) {
      dialog->OnOK();  // "&Start"
      stage = 1;
    } else if (stage == 1 && dialog->Results()->GetItemCount() == 2) {
      qobject_cast<QLineEdit *>(FindControl(dialog, RECEIVE_RESULTS_DIALOG::IDC_WORK_ID))
          ->setText(u"JOB9"_qs);
      dialog->OnSetWorkId();
      saved = dialog->SaveResults();
      stage = 2;
    } else if (stage == 2) {
      dialog->OnCancel();  // "D&one"
      stage = 3;
    }
  });
  driver.start(20);
  ASSERT_TRUE(Frame->Router().Query(34052).Enabled);
  ASSERT_TRUE(Frame->Router().Route(34052));  // returns when the dialog has closed
  driver.stop();
  EXPECT_EQ(stage, 3);
  EXPECT_TRUE(saved);
  EXPECT_EQ(
      Sql(u"select tool_serial_number, workpiece_comment, torque, is_clockwise, upper_percentage_tolerance, "
          "lower_percentage_tolerance from tests where zrig_id=0 order by test_time"_qs),
      QByteArray("WB2|JOB9|12.5|Y|5.0|3.0\nWB2|JOB9|-7.25|N|5.0|3.0"));
  EXPECT_TRUE(boxes.DatabaseErrors.isEmpty()) << boxes.DatabaseErrors.join(u'\n').toStdString();
}
