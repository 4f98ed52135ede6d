// The main frame's bench-tester link: it runs only in the Vexa product, shows its state in the
// status pane and is reached by the frame's link entry points.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "app/app.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app_test_support.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/regkey.h"
#include "foundation/string_table.h"
#include "instruments/zrig_list_interface.h"
#include "ui/controls/msgbox_styles.h"

namespace {

template <typename F>
bool WaitFor(F condition) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return true;
}

// A port nothing listens on, set as the link's port of the current product; 0 when none was found.
int UseFreeLinkPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  const int port = probe.serverPort();
  probe.close();
  REGKEY(HKEY_CURRENT_USER, EDITION::Settings().RegistryRoot + QStringLiteral("\\Settings\\ZRig"))
      .WriteInt(QStringLiteral("Port"), port);
  return port;
}

class FrameLink : public ::testing::Test {
 protected:
  void TearDown() override {
    App.ExitInstance();
    ResetFrameEntryPoints();
    EDITION::Reset();
  }
  RECORDED_BOXES Boxes{IDOK};
  APP App;
};

}  // namespace

TEST_F(FrameLink, InZepTheLinkEndsAtOnceAndNothingListens) {
  // A free port of our own: a Vexa program or test elsewhere on the machine may hold the default.
  const int port = UseFreeLinkPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
  ZRIG_INTERFACE *link = App.GetMainFrame()->GetZRigInterface();
  ASSERT_TRUE(link);
  EXPECT_TRUE(WaitFor([link] { return !link->IsRunning(); }));
  EXPECT_EQ(link->GetState(), 0);
  EXPECT_EQ(link->GetListeningPort(), 0);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(peer.waitForConnected(2000));
  EXPECT_EQ(peer.error(), QAbstractSocket::ConnectionRefusedError);
  App.GetMainFrame()->UpdateStatusText(0);
  EXPECT_TRUE(App.GetMainFrame()->GetStatusPaneText().isEmpty());
}

TEST_F(FrameLink, InVexaTheLinkListensShowsItsStateAndTakesTheFramesCommands) {
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  // A free port of our own rather than the shared default.
  const int port = UseFreeLinkPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
  MAINFRAME *frame = App.GetMainFrame();
  ZRIG_INTERFACE *link = frame->GetZRigInterface();
  ASSERT_TRUE(link);
  ASSERT_TRUE(WaitFor([link] { return link->GetListeningPort() != 0; }));
  EXPECT_EQ(link->GetListeningPort(), port);
  frame->UpdateStatusText(0);
  // No tester device on this machine: "not present".
  EXPECT_EQ(frame->GetStatusPaneText(), LoadString(207));

  FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  ASSERT_TRUE(entry.LinkState && entry.SynchronizeNow && entry.SendUpdates && entry.DisableLink);
  EXPECT_EQ(entry.LinkState(), 0);
  entry.SynchronizeNow();
  EXPECT_EQ(link->GetExchange().GetQueue(), (QList<QByteArray>{"X", "Z", "U", "F"}));
  entry.SendUpdates();
  EXPECT_EQ(link->GetExchange().GetQueue().size(), 6);
  entry.SendDepartmentUpdates(4);
  EXPECT_EQ(link->GetExchange().GetQueue()[4], QByteArray("C4"));
  entry.ClearDeviceQueue();
  EXPECT_TRUE(link->GetExchange().GetQueue().isEmpty());
  entry.DisableLink(true);
  EXPECT_FALSE(link->IsEnabled());
  entry.DisableLink(false);
  EXPECT_TRUE(link->IsEnabled());

  // Stopped with the frame's other links (backup, restore, closing) and started again.
  frame->StopDeviceLinks();
  EXPECT_FALSE(link->IsRunning());
  frame->StartDeviceLinks();
  EXPECT_TRUE(WaitFor([link] { return link->GetListeningPort() != 0; }));
}
