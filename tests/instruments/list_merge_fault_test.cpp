// The tester's list merges (templates, targets, tools on their threads; transducers on the link's
// thread) when the database fails as a whole part way: a full disk, an I/O error, a read-only
// database, at every write of a merge and at its commit, with and without SQLite rolling the
// transaction back itself; on PostgreSQL the server's own failure of the Nth write or the commit.
// Each time the merge keeps nothing (its rows, the testers' received marks and the sender's stamp
// are as before), the database is whole, and the fault reaches the user once: as the fault's own
// database error box for the link, in the log only when the caller (an import) tells the user
// itself. Read back with sqlite3 or psql.
#include <QThread>
#include <atomic>
#include <memory>
#include <utility>

#include "instruments/transducer_list.h"
#include "instruments/zrig_list_interface.h"
#include "received_marks.h"
#include "support/app_db_fixture.h"
#include "support/odbc_faults.h"
#include "support/sqlite_faults.h"
#include "support/tool_fixture.h"

namespace {

using KIND = ZRIG_INTERFACE::LIST_KIND;
constexpr int TRANSDUCERS = 3;

// One fault, on the back end under test.
struct FAULT {
  int Code = SQLITE_FULL;  // SQLITE_FULL, SQLITE_IOERR or SQLITE_READONLY; the server's 53100, 58030, 25006
  int AtWrite = 0;
  bool AtCommit = false;
  bool RollsBack = true;  // SQLite only
  bool Stays = false;     // SQLite only
};

class INJECTION {
 public:
  INJECTION(bool postgres, const FAULT &f) {
    if (!postgres) {
      Sqlite = std::make_unique<SQLITE_FAULT_INJECTION>(
          SQLITE_FAULT_INJECTION::PLAN{f.Code, f.AtWrite, f.AtCommit, f.RollsBack, f.Stays});
      return;
    }
    const char *state = f.Code == SQLITE_FULL ? "53100" : f.Code == SQLITE_IOERR ? "58030" : "25006";
    Odbc = std::make_unique<ODBC_FAULT_INJECTION>(ODBC_FAULT_INJECTION::PLAN{state, f.AtWrite, f.AtCommit});
  }
  int Failures() const {
    return Sqlite ? SQLITE_FAULT_INJECTION::FailureCount() : ODBC_FAULT_INJECTION::FailureCount();
  }

 private:
  std::unique_ptr<SQLITE_FAULT_INJECTION> Sqlite;
  std::unique_ptr<ODBC_FAULT_INJECTION> Odbc;
};

// One merge: its kind, the list the tester sends, and the table it merges into.
struct UNIT {
  const char *Name;
  int Kind;
  QByteArray List;
  const char *Table;
};

class ListMergeFaultTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    DB_TEST::AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallReceivedMarkClears();
    DATABASE &db = GetAppDatabase();
    const int32_t line = TOOL_FIXTURE::AddDepartment(db, u"Line"_qs);
    const int32_t cw = TOOL_FIXTURE::AddTemplate(db, u"CW-50"_qs, u"old"_qs);
    TOOL_FIXTURE::AddTemplate(db, u"KEEP"_qs, u"kept"_qs);
    TOOL_FIXTURE::AddTool(db, u"T1"_qs, cw, line);
    const char *marked = "'2024-01-01 00:00:00'";
    Sql(u"insert into test_devices (serial_number,model,received_templates,received_targets,received_tools,"
        "received_transducers) values ('ZR1','Z-Rig',%1,%1,%1,%1),('ZR2','Z-Rig',%1,%1,%1,%1)"_qs.arg(
            QLatin1String(marked)));
    Sql(u"insert into targets (Name,Description,Target,Rated_Torque_Units,Upper_Percentage,Lower_Percentage,"
        "Direction,Results_Per_Test,Tool_Stop,Internal_Snug_Torque_Trigger,Snug_Torque,Angle_Limits,"
        "Angle_Direction,Angle_TargetF,Angle_UpperF,Angle_LowerF,Next_Target) values "
        "('TGT1','Nut',12.5,'N.m',5,3,1,3,11,'N',2,'Y',0,90,100,80,NULL)"_qs);
    Sql(u"insert into transducers (Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,Negative,"
        "Supports_Angle_Measurement,Pulses_Per_Revolution) values ('TR1','M-1',100,'N.m',2,2,'Y',360),"
        "('TR2','M-2',50,'N.m',1,1,'N',0)"_qs);
    // Reports are counted from here, on connections made from now on.
    CloseAllPooledConnections();
    GetAppDatabase().ErrorCallbackWithDatabase = &CollectShown;
  }
  void TearDown() override {
    Link.reset();
    SetListReceivedMarks({});
    GetAppDatabase().ErrorCallbackWithDatabase = nullptr;
    DB_TEST::AppDbTest::TearDown();
  }

  void Sql(const QString &sql) { ASSERT_TRUE(GetAppDatabase().Execute(sql, u"TEST"_qs)) << sql.toStdString(); }

  // The reports the error display would show in a box (the others go to the log only).
  static inline std::atomic<int> Shown{0};
  static void CollectShown(const QString &text, VEXA_DATABASE *db) {
    if (!db->IsReportForLogOnly()) ++Shown;
    DB_TEST::CollectReport(text);
  }

  static QByteArray TransducerLine(const char *serial, double capacity) {
    TRANSDUCER_DATA t;
    t.SerialNumber = QString::fromLatin1(serial);
    t.ModelNumber = u"M-"_qs + t.SerialNumber;
    t.Units = u"N.m"_qs;
    t.Capacity = capacity;
    t.Positive = t.Negative = 2;
    t.SupportsAngle = u'Y';
    t.PulsesPerRevolution = 360;
    TRANSDUCER_EDATA r;
    EXPECT_TRUE(t.ToRecord(r));
    return r.GetHexText().toLatin1() + "\r\n";
  }

  // The unit's table, its departments for tools, and every tester's marks and stamps, in one run
  // of the oracle.
  QString Snapshot(const UNIT &u) const {
    QStringList tables{QString::fromLatin1(u.Table), u"test_devices"_qs};
    if (u.Kind == ZRIG_INTERFACE::TOOLS) tables << u"departments"_qs;
    QStringList parts;
    for (const QString &table : tables) {
      parts << (IsPostgres() ? u"coalesce((select string_agg(r::text, E'\\n' order by r::text) from %1 r), '')"_qs
                             : u"select * from %1 order by 1;"_qs)
                   .arg(table);
    }
    return Oracle(IsPostgres() ? u"select "_qs + parts.join(u" || E'\\n--\\n' || "_qs) : parts.join(u" select '--';"_qs));
  }
  QString Integrity() const { return IsPostgres() ? u"ok"_qs : Oracle(u"pragma integrity_check"_qs); }

  // The tester ZR1 sends the list over the link; the merge runs as the link runs it. Whether it
  // was kept (a transducer merge answers through the database only).
  bool Merge(const UNIT &u, bool toldByCaller) {
    Link->SetMergeFaultsToldByCaller(toldByCaller);
    Link->SetCurrentCommand(u.Kind == ZRIG_INTERFACE::TOOLS ? "L" : u.Kind == TRANSDUCERS ? "D" : "T");
    Link->ResetReceivedList();
    bool done = false;
    const char *data = u.List.constData();
    const int32_t length = int32_t(u.List.size());
    if (u.Kind == TRANSDUCERS) {
      Link->OnTransducersReceived(data, length, done);
      Link->OnTransducersReceived(nullptr, 0, done);
      return true;
    }
    const KIND kind = KIND(u.Kind);
    const auto receive = [&](const char *d, int32_t n) {
      const QByteArray sender("ZR1");
      if (kind == ZRIG_INTERFACE::TEMPLATES) return Link->OnTemplatesReceived(d, n, done, 0, sender);
      if (kind == ZRIG_INTERFACE::TARGETS) return Link->OnTargetsReceived(d, n, done, 0, sender);
      return Link->OnToolsReceived(d, n, done, 0, sender);
    };
    receive(data, length);
    receive(nullptr, 0);
    DATA_PROCESSOR &p = Link->Processor(kind);
    while (p.IsRunning() || p.IsStarting()) QThread::msleep(2);
    EXPECT_TRUE(std::as_const(*Link).IsMergeBusy(kind));
    Link->ClearMergeBusy(kind);
    const LIST_MERGE_REPORT r = p.GetReport();
    EXPECT_EQ(r.Ok, r.Fault == DB_FAULT::NONE);
    return r.Ok;
  }

  // A merge that met the fault: nothing of it kept, told once (or only logged for a caller that
  // tells the user), nothing queued for the tester.
  void ExpectNothingKept(const UNIT &u, const QString &before, bool toldByCaller) {
    EXPECT_EQ(Snapshot(u), before);
    EXPECT_EQ(Integrity(), u"ok"_qs);
    const std::vector<QString> reports = DB_TEST::TakeReports();
    EXPECT_EQ(Shown.load(), toldByCaller ? 0 : 1) << qPrintable(QStringList(reports.begin(), reports.end()).join(u'\n'));
    EXPECT_FALSE(reports.empty());
    if (u.Kind != TRANSDUCERS) {
      const LIST_MERGE_REPORT r = Link->Processor(KIND(u.Kind)).GetReport();
      EXPECT_NE(r.Fault, DB_FAULT::NONE);
      EXPECT_NE(r.Fault, DB_FAULT::TRANSACTION_LOST);
      EXPECT_FALSE(Link->Processor(KIND(u.Kind)).GetSendBack());
    }
    EXPECT_TRUE(Link->TakeQueuedCommands().isEmpty());
  }

  std::vector<UNIT> Units() const {
    return {
        {"templates", ZRIG_INTERFACE::TEMPLATES,
         "CW-50,New description,Click,50,N.m,N,5,4,4,NYNNNNY,20,60,100\r\n"
         "NEW-7,Seven,Dial,100,N.m,Y,5,4,4,YNNNNNN,10,20,30\r\n"
         "NEW-8,Eight,Dial,100,N.m,Y,5,4,4,YNNNNNN\r\n",
         "tool_templates"},
        {"targets", ZRIG_INTERFACE::TARGETS,
         "TGT1,Wheel nut,25,N.m,4,4,CW,NO,0,0,0,0,OFF,0,1,\r\n"
         "TGT2,Hub,40,N.m,5,5,CCW,NO,0,0,0,0,OFF,0,3,\r\n",
         "targets"},
        {"tools", ZRIG_INTERFACE::TOOLS, "T1,CW-50,5,6\r\nT2,CW-50\r\nT3,KEEP,1\r\n", "tools"},
        {"transducers", TRANSDUCERS, TransducerLine("TR1", 150) + TransducerLine("NEW", 10), "transducers"},
    };
  }

  std::unique_ptr<ZRIG_INTERFACE> Link = std::make_unique<ZRIG_INTERFACE>();
};
ZEP_BACKENDS(ListMergeFaultTest);

// For each merge: the commit failing, then a fault at each write in turn until a merge runs past
// its last write, which keeps the whole list with the marks cleared and the sender stamped.
TEST_P(ListMergeFaultTest, AFaultAtAnyWriteOrTheCommitKeepsNothingAndIsToldOnce) {
  Link->SetTesterIdentity("ZR1", u"Z-Rig"_qs);
  const int codes[3] = {SQLITE_FULL, SQLITE_IOERR, SQLITE_READONLY};
  for (const UNIT &u : Units()) {
    SCOPED_TRACE(u.Name);
    const QString before = Snapshot(u);
    const bool canTellByCaller = u.Kind != TRANSDUCERS;
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(QStringLiteral("commit, code %1").arg(codes[c]).toStdString());
      const bool told = canTellByCaller && c == 1;
      DB_TEST::TakeReports();
      Shown = 0;
      {
        INJECTION fault(IsPostgres(), {codes[c], 0, true, c != 1, false});
        const bool kept = Merge(u, told);
        if (u.Kind != TRANSDUCERS) EXPECT_FALSE(kept);
        EXPECT_EQ(fault.Failures(), 1);
      }
      ExpectNothingKept(u, before, told);
    }
    int at = 1;
    for (;; ++at) {
      ASSERT_LT(at, 40) << "the merge never ran past its writes";
      SCOPED_TRACE(QStringLiteral("write %1").arg(at).toStdString());
      const FAULT plan{codes[at % 3], at, false, at % 2 == 0, at % 4 == 3};
      const bool told = canTellByCaller && (at / 2) % 2 == 1;
      DB_TEST::TakeReports();
      Shown = 0;
      int failures = 0;
      {
        INJECTION fault(IsPostgres(), plan);
        Merge(u, told);
        failures = fault.Failures();
      }
      if (failures == 0) break;
      // The merge ends at its first fault: a disk that stays full meets no second write.
      EXPECT_EQ(failures, 1);
      ExpectNothingKept(u, before, told);
      if (HasFailure()) return;
    }
    // A list that writes its rows, clears the marks of the other tester and stamps ZR1.
    EXPECT_GT(at, 3);
    EXPECT_NE(Snapshot(u), before);
    EXPECT_TRUE(DB_TEST::TakeReports().empty());
    EXPECT_EQ(Shown.load(), 0);
    const char *column = u.Kind == ZRIG_INTERFACE::TEMPLATES ? "received_templates"
                         : u.Kind == ZRIG_INTERFACE::TARGETS ? "received_targets"
                         : u.Kind == ZRIG_INTERFACE::TOOLS   ? "received_tools"
                                                             : "received_transducers";
    EXPECT_EQ(Oracle(u"select serial_number from test_devices where %1 is not null"_qs.arg(QLatin1String(column))),
              u"ZR1"_qs);
    EXPECT_EQ(Oracle(u"select count(*) from test_devices where %1='2024-01-01 00:00:00'"_qs.arg(
                  QLatin1String(column))),
              u"0"_qs);
    // The tester lacked TR2: the program's list follows a committed merge.
    if (u.Kind == TRANSDUCERS) EXPECT_EQ(Link->TakeQueuedCommands(), QList<QByteArray>{"E"});
    Link->TakeQueuedCommands();
  }
}

}  // namespace
