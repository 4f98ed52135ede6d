// The recalibration-due and no-certificate windows on dated fixtures (the clock seam fixes
// "today"), on SQLite and PostgreSQL: their rows, closing when nothing is due, and the tree paths
// Select hands to the tool tree.
#include "certificates/widgets/recal_views.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "cert_save_fixture.h"
#include "database/system_parameters.h"
#include "foundation/app_services.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "ui/lists/general_list.h"

namespace {

// Test fixture that turns the windows' side effects into data: message boxes land in Messages,
// tree selections in Paths. Open builds a window in an MDI frame, Settle runs the events still
// queued, and Rows reads the list back as text. The tests then check these records and whether
// Frame still exists.
class RecalViews : public CERT_SAVE_TEST {
 protected:
  void SetUp() override {
    CERT_SAVE_TEST::SetUp();
    // A return in the base SetUp does not stop this one, so a skip or fatal failure there has to
    // be checked here.
    if (IsSkipped() || HasFatalFailure()) return;
    CLOCK::SetFakeNow(MakeLocalTime(2026, 3, 15, 10, 0, 0));
    APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
      Messages << text;
      return IDOK;
    });
    RECAL_VIEW_SERVICES services;
    services.SelectPath = [this](const QString &path) {
      Paths << path;
      return true;
    };
    RECAL_VIEW_SERVICES::Install(services);
  }
  void TearDown() override {
    // Both handlers capture this fixture, so they are withdrawn before it is destroyed.
    APP_MESSAGE_BOX::InstallHandler({});
    RECAL_VIEW_SERVICES::Install({});
    CERT_SAVE_TEST::TearDown();
  }

  // Opens a window of the kind as its document template does, in a frame of the area.
  template <typename DOC, typename VIEW>
  VIEW *Open() {
    auto *doc = new DOC;
    doc->OpenDocument(nullptr);
    auto *view = new VIEW(doc);
    Frame = new QMdiSubWindow;
    // Closing destroys the frame together with the view set in it, and Frame then turns null. A
    // pointer returned by Open is valid only while the window stays open.
    Frame->setAttribute(Qt::WA_DeleteOnClose);
    Frame->setWidget(view);
    Area.addSubWindow(Frame);
    view->OnInitialUpdate();
    return view;
  }
  static QStringList Rows(const GENERAL_LIST &list) {
    QStringList rows;
    for (int r = 0; r < list.GetItemCount(); ++r) {
      QString text;
      list.GetRowText(r, text);
      rows << text;
    }
    return rows;
  }
  // Lets a queued close take effect before a test looks at Frame.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  static QString Day(int y, int m, int d) {
    return CTimeToShortDateString(MakeLocalTime(int16_t(y), int16_t(m), int16_t(d), 12, 0, 0), false, false);
  }

  QMdiArea Area;
  QPointer<QMdiSubWindow> Frame;
  QStringList Messages;
  QStringList Paths;
};

TEST_P(RecalViews, DueToolsWithTheirLastCertificateAndSelectPaths) {
  ASSERT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, 12));
  // Twelve months from 2 January 2025 end on 2 January 2026, before the fixed 15 March 2026, so
  // T-1001 is due. Those of T-3003 run until March 2027.
  AddCertificate(1, u"T-1001"_qs, u"2025-01-02 10:30:15"_qs);
  AddCertificate(2, u"T-3003"_qs, u"2026-03-01 09:00:00"_qs);  // not due yet
  auto *view = Open<RECAL_TOOLS_DOC, RECAL_TOOLS_VIEW>();
  EXPECT_EQ(view->GetDocument()->GetTitle(), u"Tools Requiring Recalibration"_qs);
  const QString last = CTimeToShortDateString(MakeLocalTime(2025, 1, 2, 10, 30, 15), true, true);
  QStringList rows = Rows(*view->GetList());
  rows.sort();
  // T-2002 and T-NOTPL are listed with an empty last date: a tool without a certificate counts as
  // due. Both sides are sorted, so list order is not tested.
  EXPECT_EQ(rows, (QStringList{u"T-1001\tWorkshop\tQX-50\t"_qs + last, u"T-2002\tStores\tQX-50\t"_qs,
                               u"T-NOTPL\tWorkshop\t\t"_qs}));
  GENERAL_LIST &list = *view->GetList();
  EXPECT_TRUE(list.FindAndSelectItem(0, u"T-2002"_qs, true));
  EXPECT_TRUE(view->OnCommand(RECAL_VIEW_BASE::ID_SELECT));
  EXPECT_EQ(Paths, QStringList{u"Departments\\Stores\\T-2002 (QX-50)"_qs});
  Settle();
  // Selecting a tool leaves the window open.
  EXPECT_TRUE(Frame);
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_P(RecalViews, NothingDueClosesWithTheGenericMessage) {
  // Zero switches the system-wide period off, so even tools never certified drop out of the list.
  ASSERT_TRUE(SetSystemParameterLong(u"RecalMonths"_qs, 0));
  Open<RECAL_TOOLS_DOC, RECAL_TOOLS_VIEW>();
  Settle();
  EXPECT_EQ(Messages, QStringList{u"Sorry, cannot find any data to fit your selection."_qs});
  EXPECT_FALSE(Frame);
}

TEST_P(RecalViews, SetsWithoutCertificateOncePerSetWithTheirFirstDay) {
  AddTest(31, u"2026-01-10 09:00:00"_qs, 20, 1);  // certified later by any certificate of the tool
  AddCertificate(5, u"T-1001"_qs, u"2026-02-01 10:00:00"_qs);
  AddTest(32, u"2026-02-10 09:00:00"_qs, 20, 1);  // after the tool's latest certificate
  AddTest(32, u"2026-02-10 09:05:00"_qs, 60, 1);
  // The later test of set 33 is stored first, and the two lie two minutes apart across midnight.
  // The row must show 5 January, the earliest test time, not the first one stored.
  AddTest(33, u"2026-01-06 00:01:00"_qs, 60, 1, u"Y"_qs, QString(), u"CLICK"_qs, u"Y"_qs, u"T-2002"_qs);
  AddTest(33, u"2026-01-05 23:59:00"_qs, 20, 1, u"Y"_qs, QString(), u"CLICK"_qs, u"Y"_qs, u"T-2002"_qs);
  // A second set of the same tool gets its own row.
  AddTest(34, u"2026-01-07 09:00:00"_qs, 20, 1, u"Y"_qs, QString(), u"CLICK"_qs, u"Y"_qs, u"T-2002"_qs);
  auto *view = Open<TOOLS_NO_CERT_DOC, TOOLS_NO_CERT_VIEW>();
  EXPECT_EQ(view->GetDocument()->GetTitle(), u"Tools which have Calibration Data but no Certificate"_qs);
  QStringList rows = Rows(*view->GetList());
  rows.sort();
  EXPECT_EQ(rows, (QStringList{u"T-1001\tWorkshop\t"_qs + Day(2026, 2, 10) + u"\t32"_qs,
                               u"T-2002\tStores\t"_qs + Day(2026, 1, 5) + u"\t33"_qs,
                               u"T-2002\tStores\t"_qs + Day(2026, 1, 7) + u"\t34"_qs}));
  GENERAL_LIST &list = *view->GetList();
  // Column 3 holds the set number, which tells the two T-2002 rows apart.
  EXPECT_TRUE(list.FindAndSelectItem(3, u"33"_qs, true));
  // A double-click on one row selects in the tree too.
  EXPECT_TRUE(view->OnOpenItem());
  EXPECT_EQ(Paths, QStringList{u"Departments\\Stores\\T-2002 (QX-50)\\Calibration Data\\"_qs +
                               Day(2026, 1, 5) + u" #33"_qs});
  // With no row selected the command is still handled, but shown disabled.
  list.ClearSelection();
  COMMAND_UI ui(RECAL_VIEW_BASE::ID_SELECT);
  EXPECT_TRUE(view->OnUpdateCommand(ui));
  EXPECT_FALSE(ui.Enabled);
}

ZEP_BACKENDS(RecalViews);

}  // namespace
