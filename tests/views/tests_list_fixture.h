#pragma once
// The tests windows' fixture: the application database on a fresh SQLite file with the schema
// script run, a tool (and the template-less "No Tool") whose tests are written with the sqlite3
// tool, fake list-window services, and tests windows opened in an MDI area as the tests template
// opens them, with OpenTestsView walking them.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/sql_script.h"
#include "support/db_fixture.h"
#include "ui/lists/general_view_services.h"
#include "ui/lists/test_row_format.h"
#include "views/tests_list.h"
#include "views/tests_view.h"

namespace TESTS_LIST_TEST {

// What the list windows ask of the application: activations recorded, the area's active child.
class FAKE_SERVICES : public GENERAL_VIEW_SERVICES {
 public:
  FAKE_SERVICES() { Install(this); }
  ~FAKE_SERVICES() override { Install(nullptr); }
  QWidget *GetActiveChildFrame() const override { return Area ? Area->activeSubWindow() : nullptr; }
  void ActivateChildFrame(QWidget *frame) override {
    Activated << frame;
    if (auto *child = qobject_cast<QMdiSubWindow *>(frame); child && Area) Area->setActiveSubWindow(child);
  }
  QMdiArea *Area = nullptr;
  QList<QPointer<QWidget>> Activated;
};

// One test row as the sqlite3 tool writes it; the columns the schema requires have defaults.
struct ROW {
  QString WorkId;  // empty: NULL
  int WorkTestId = 0;
  double Torque = 10;
  QString Extra;  // more "column=value" pairs: ",Pulse_Count=5"
  QString Serial = QStringLiteral("T1");
};

inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class TestsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DB_TEST::TakeReports();
    File = QDir(TEST_ENV::MakeTempDir(QStringLiteral("tests"))).filePath(QStringLiteral("zep.sqlite"));
    CloseAllPooledConnections();
    VEXA_DATABASE &db = GetAppDatabase();
    db.Disconnect();
    db.SetErrorCallback(DB_TEST::CollectReport);
    db.SetUtf8(true);
    ASSERT_TRUE(db.OpenConnection(DB_TEST::SqliteConnectString(File)));
    ASSERT_TRUE(RunSqlScriptResource(db, IDR_SQL_SCHEMA, false));
    Sql(QStringLiteral(
        "insert into Departments (Id,Department) values(1,'Shop');"
        "insert into Tool_Templates (Id,Model_Number,Tool_Type,Rated_Torque,Rated_Torque_Units,"
        "Calibrate_Across_Range,Repeat_Count,Upper_Percentage,Lower_Percentage,"
        "Allow_Dial_Measurement_Mode,Allow_Clutch_Measurement_Mode,Allow_Screwdriver_Measurement_Mode,"
        "Allow_Click_Measurement_Mode,Allow_Stall_Measurement_Mode,Allow_Pulse_Measurement_Mode,"
        "Allow_Graph_Measurement_Mode) "
        "values(1,'M-1','Click',50,'N.m','N',5,4,4,'N','N','N','Y','N','N','N');"
        "insert into Tools (Id,Serial_Number,Tool_Template_Id,Department_Id,Scrapped) "
        "values(1,'T1',1,1,'N'),(2,'No Tool',0,1,'N');"));
    Services.Area = &Area;
    Area.resize(1000, 600);
    Area.show();
    SetTestsViewOpener({[this] {
                          QList<UI_DOCUMENT *> list;
                          for (const auto &doc : Docs)
                            if (doc) list << doc;
                          return list;
                        },
                        [this](const DOCUMENT_KEY &key) { return OpenNew(key); }});
  }
  void TearDown() override {
    Area.closeAllSubWindows();
    Settle();
    SetTestsViewOpener({});
    CloseAllPooledConnections();
    GetAppDatabase().Disconnect();
    EXPECT_TRUE(DB_TEST::TakeReports().empty());
  }

  // Runs SQL with the sqlite3 tool, as another program would change the data.
  QString Sql(const QString &sql) const { return DB_TEST::Sqlite3(File, sql); }

  void Add(const ROW &r) {
    const QString workId =
        r.WorkId.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + r.WorkId + QLatin1Char('\'');
    Sql(QStringLiteral(
            "insert into Tests (Test_Time,Tool_Serial_Number,Workpiece_Comment,Test_Units,"
            "Transducer_Serial_Number,Mode,Is_ISO_Test,Angle,Torque,Is_Clockwise,Speed,"
            "ISO_Test_Percentage,Lower_Percentage_Tolerance,Upper_Percentage_Tolerance,Target,"
            "Work_Test_Id) values('2024-03-05 10:20:30','%1',%2,'N.m','TR1','Click','N',0,%3,'Y',0,0,"
            "0,0,0,%4)")
            .arg(r.Serial, workId, QString::number(r.Torque, 'g', 17), QString::number(r.WorkTestId)));
    if (!r.Extra.isEmpty())
      Sql(QStringLiteral("update Tests set ") + r.Extra.mid(1) +
          QStringLiteral(" where Id=(select max(Id) from Tests)"));
  }

  // The tests window the template would open for the key.
  UI_DOCUMENT *OpenNew(const DOCUMENT_KEY &key) {
    auto *doc = new TESTS_DOC;
    if (!doc->OpenDocument(&key)) {
      delete doc;
      return nullptr;
    }
    auto *frame = new QMdiSubWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    auto *view = new TESTS_VIEW(doc, frame);
    frame->setWidget(view);
    frame->setWindowTitle(doc->GetTitle());
    Area.addSubWindow(frame);
    Docs << doc;
    view->OnInitialUpdate();
    Area.setActiveSubWindow(frame);
    return doc;
  }

  TESTS_VIEW *Open(const TESTS_KEY &key) {
    if (!OpenTestsView(key)) return nullptr;
    for (const auto &doc : Docs)
      if (auto *tests = qobject_cast<TESTS_DOC *>(doc.data()); tests && tests->Key() == key)
        return qobject_cast<TESTS_VIEW *>(tests->GetFirstView());
    return nullptr;
  }
  static TESTS_KEY WorkIdKey(const QString &workId, int32_t tool = 1) { return {tool, 0, workId, false}; }
  static TESTS_KEY CalibrationKey(int32_t calibrationId) { return {1, calibrationId, QString(), false}; }

  static std::vector<int64_t> ItemData(const TESTS_LIST &list) {
    std::vector<int64_t> data;
    for (int row = 0; row < list.GetItemCount(); ++row) data.push_back(list.GetItemData(row));
    return data;
  }
  static int Width(const TESTS_VIEW *view, int column) {
    return view->GetTestsList()->GetColumnWidth(view->GetTestsList()->GetListColumn(column));
  }
  // The ids the sqlite3 tool lists for a query, as numbers.
  std::vector<int64_t> Ids(const QString &sql) const {
    std::vector<int64_t> ids;
    for (const QString &line : Sql(sql).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      ids.push_back(line.toLongLong());
    return ids;
  }

  QString File;
  FAKE_SERVICES Services;
  QMdiArea Area;
  QList<QPointer<UI_DOCUMENT>> Docs;
};

}  // namespace TESTS_LIST_TEST
