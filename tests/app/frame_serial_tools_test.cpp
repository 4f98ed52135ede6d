// The main frame runs the serial-tool manager in the Wev product only: started with the frame,
// its text in status pane 0, its entry points installed, and stopped when the frame goes.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/command_router.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app_test_support.h"
#include "foundation/com_ports.h"
#include "foundation/edition.h"
#include "instruments/serialtool_manager.h"
#include "ui/controls/msgbox_styles.h"

namespace {

class FrameSerialTools : public ::testing::TestWithParam<EDITION::PRODUCT> {
 protected:
  void SetUp() override {
    // No machine port takes part.
    SetSerialDeviceSource([] { return QList<SERIAL_DEVICE>(); });
    SetComPortStore({[] { return std::map<unsigned, QString>(); }, [](unsigned, const QString &) {}});
    ResetFrameEntryPoints();
    EDITION::Set(EDITION::BRAND::VORN, GetParam());
    ASSERT_TRUE(App.InitInstance({QStringLiteral("/W")}));
    Frame = App.GetMainFrame();
    ASSERT_TRUE(Frame);
  }
  void TearDown() override {
    App.ExitInstance();
    ResetFrameEntryPoints();
    EDITION::Reset();
    ResetComPortDefaults();
  }

  RECORDED_BOXES Boxes{IDOK};
  APP App;
  MAINFRAME *Frame = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Products, FrameSerialTools,
                         ::testing::Values(EDITION::PRODUCT::WEV, EDITION::PRODUCT::ZEP),
                         [](const auto &info) {
                           return info.param == EDITION::PRODUCT::WEV ? std::string("Wev")
                                                                      : std::string("Zep");
                         });

TEST_P(FrameSerialTools, ManagerRunsInWevOnly) {
  SERIALTOOL_MANAGER *manager = Frame->SerialToolManager();
  const FRAME_ENTRY_POINTS &entry = FrameEntryPoints();
  if (GetParam() != EDITION::PRODUCT::WEV) {
    EXPECT_EQ(manager, nullptr);
    EXPECT_FALSE(entry.SerialToolCount);
    EXPECT_FALSE(Frame->IsSerialToolDownloading);
    return;
  }
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsRunning());
  ASSERT_TRUE(entry.SerialToolCount && entry.SerialToolCommand && entry.SynchronizeNow);
  EXPECT_EQ(entry.SerialToolCount(), 0);
  ASSERT_TRUE(Frame->IsSerialToolDownloading);
  EXPECT_FALSE(Frame->IsSerialToolDownloading());
  Frame->UpdateStatusText(0);
  EXPECT_EQ(Frame->GetStatusPaneText(), "0 Tools are present");
  // Receive Results is offered without tools, and closes at once when there are none.
  EXPECT_TRUE(Frame->Router().Query(34052).Enabled);
  entry.SerialToolCommand(34052, Frame);
  // What the frame does as it goes (and around backup and restore).
  Frame->StopDeviceLinks();
  EXPECT_FALSE(manager->IsRunning());
  Frame->StartDeviceLinks();
  EXPECT_TRUE(manager->IsRunning());
}
