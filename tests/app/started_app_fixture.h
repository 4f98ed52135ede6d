/*
 * SetUp starts the whole program through LINK_APP, whose CreateMainFrame supplies a LINK_FRAME, so
 * starting and stopping device links only raises counters. A test then acts through Frame(), sets
 * LinksStop to choose the answer about stopped links, and looks at the results with Sql and
 * TreeLabels. TearDown lets the program exit while the hook is still in place, then resets the
 * hook and destroys the program.
 */
#pragma once
// A started program (APP::InitInstance on the default SQLite data source) whose main frame counts
// its device-link calls and can be told that a link does not stop; sqlite3 on the live file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "app/app.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app_test_support.h"
#include "database/app_database.h"
#include "support/test_env.h"

class LINK_FRAME : public MAINFRAME {
 public:
  void StartDeviceLinks() override { ++Starts; }
  void StopDeviceLinks() override { ++Stops; }
  bool AreDeviceLinksStopped() const override { return LinksStop; }
  int Starts = 0, Stops = 0, Disables = 0, Enables = 0;
  bool LinksStop = true;
};

class LINK_APP : public APP {
 public:
  MAINFRAME *CreateMainFrame() override { return new LINK_FRAME; }
  // The cast holds because CreateMainFrame above makes nothing but a LINK_FRAME.
  LINK_FRAME *Frame() const { return static_cast<LINK_FRAME *>(GetMainFrame()); }
};

class StartedAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App = std::make_unique<LINK_APP>();
    ASSERT_TRUE(App->InitInstance({}));
    // Set after InitInstance, so calls made during the start are not counted. It captures this
    // fixture, which is why TearDown resets the entry points.
    FrameEntryPoints().DisableLink = [this](bool disabled) {
      ++(disabled ? Frame().Disables : Frame().Enables);
    };
    Live = DefaultDatabaseFilePath();
    Folder = TEST_ENV::MakeTempDir(QStringLiteral("files")) + u'/';
  }
  void TearDown() override {
    if (App) App->ExitInstance();
    ResetFrameEntryPoints();
    App.reset();
  }
  QByteArray Sql(const QString &sql, const QString &file = QString()) {
    return Sqlite(file.isEmpty() ? Live : file, sql);
  }
  LINK_FRAME &Frame() { return *App->Frame(); }
  QStringList TreeLabels() {
    QStringList labels;
    auto *bar = qobject_cast<TREE_BAR *>(Frame().GetTreeBar());
    for (QTreeWidgetItemIterator it(bar->GetTree()); *it; ++it) labels << (*it)->text(0);
    return labels;
  }
  // The name may contain folders, as in sub/a.txt; they are created under Folder first.
  QString WriteFile(const QString &name, const QByteArray &bytes) {
    const QString path = Folder + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
    return path;
  }

  std::unique_ptr<LINK_APP> App;
  QString Live, Folder;
};
