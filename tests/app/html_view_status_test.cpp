// A page window (the statistics page, an HTML view) brings the main frame's status pane up to
// date when it opens, when it is refreshed and when its window becomes the active one. Read in
// the Wev product, whose pane shows the serial-tool manager's text.
#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/mdi_background.h"
#include "app_test_support.h"
#include "foundation/com_ports.h"
#include "foundation/edition.h"
#include "ui/controls/msgbox_styles.h"
#include "views/data_view_windows.h"
#include "views/statistics_page.h"

namespace {

class HtmlViewStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // No machine port takes part.
    SetSerialDeviceSource([] { return QList<SERIAL_DEVICE>(); });
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    EDITION::Set(EDITION::BRAND::VORN, EDITION::PRODUCT::WEV);
    ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
    Frame = App.GetMainFrame();
    ASSERT_TRUE(Frame);
  }
  void TearDown() override {
    App.ExitInstance();
    EDITION::Reset();
    ResetComPortDefaults();
  }
  // An empty pane that only a view can fill: the timer that keeps it up to date is stopped.
  void ClearPane() {
    Frame->RestartFrameTimers();
    Frame->StopFrameTimers();
    ASSERT_TRUE(Frame->GetStatusPaneText().isEmpty());
  }
  UI_DOCUMENT *OpenStatistics(const QString &serial) {
    STATS_KEY key;
    key.ToolSerial = serial;
    key.Units = QStringLiteral("Nm");
    for (double v : {10.0, 11.0}) key.Torques.Add(v), key.Angles.Add(0);
    return DATA_VIEW_WINDOWS::Open(DATA_VIEW_WINDOW::STATISTICS, STATS_DOC::KEY(key), false);
  }

  RECORDED_BOXES Boxes{IDOK};
  APP App;
  MAINFRAME *Frame = nullptr;
};

}  // namespace

TEST_F(HtmlViewStatus, OpeningRefreshingAndActivatingAPageUpdateThePane) {
  const QString status = QStringLiteral("0 Tools are present");
  ClearPane();
  UI_DOCUMENT *first = OpenStatistics(QStringLiteral("ST-1"));
  ASSERT_TRUE(first);
  EXPECT_EQ(Frame->GetStatusPaneText(), status);

  ClearPane();
  first->GetFirstView()->Refresh();
  EXPECT_EQ(Frame->GetStatusPaneText(), status);

  UI_DOCUMENT *second = OpenStatistics(QStringLiteral("ST-2"));
  ASSERT_TRUE(second);
  auto *firstFrame = qobject_cast<QMdiSubWindow *>(first->GetFirstView()->GetParentFrame());
  ASSERT_TRUE(firstFrame);
  ASSERT_NE(Frame->MdiClient()->activeSubWindow(), firstFrame);
  ClearPane();
  Frame->MdiClient()->setActiveSubWindow(firstFrame);
  EXPECT_EQ(Frame->GetStatusPaneText(), status);
}
