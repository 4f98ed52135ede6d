// The tree bar's commands on SQLite and PostgreSQL: enabling and texts, departments added,
// renamed and deleted, tests and certificates deleted, tool serial renames, find, opening entries,
// the bar's width, scrapping and recalibration periods. Results are read back with sqlite3/psql.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/frame_entry_points.h"
#include "app/tree_bar.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_dialogs.h"
#include "app/tree_holder.h"
#include "app/tree_keys.h"
#include "foundation/app_services.h"
#include "foundation/edition.h"
#include "foundation/regkey.h"
#include "support/tool_fixture.h"
#include "tree_test_support.h"
#include "ui/controls/field_feedback.h"
#include "ui/controls/msgbox_styles.h"

using namespace DB_TEST;
using namespace TOOL_FIXTURE;

namespace {

// Runs TREE_BAR against a seeded database and checks three things: what the bar enables, what its
// tree shows and what the tables hold afterwards. A test usually seeds rows, calls MakeBar, picks
// an entry with Select, then asks Update for a command's state or sends the command with
// OnTreeCommand or EditLabel. Message boxes never open: the hook records their text and replies
// with Answer, while the opener hooks record the keys they are given. Q then reads the stored rows
// back independently of the bar.
class TreeCommands : public TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // A skip or fatal failure inside the base SetUp only returns from that function, so it has to
    // be tested again here. TearDown still runs afterwards and must cope with a null Bar.
    if (IsSkipped() || HasFatalFailure()) return;
    // The hook captures this, so TearDown has to remove it. Answer is read when a box is raised,
    // which lets a test change the reply between two commands.
    APP::SetMessageBoxHook([this](const QString &text, const QString &, uint32_t) {
      Messages << text;
      return Answer;
    });
    ResetTreeEntryPoints();
    TreeEntryPoints().OpenTestsView = [this](const TESTS_KEY &k) { Tests << k; };
    TreeEntryPoints().OpenCertificate = [this](const CERTIFICATE_KEY &k) { Certificates << k.Number; };
  }
  void TearDown() override {
    // The bar goes first, while the hooks and the database are still in place; its width is also
    // saved as it is destroyed. Dialog hooks set in a test body capture that body's locals, so
    // nothing may run a dialog between the end of the body and the reset below.
    Bar.reset();
    APP::SetMessageBoxHook(nullptr);
    ResetTreeEntryPoints();
    EDITION::Reset();
    TreeDbTest::TearDown();
  }
  TREE_BAR &MakeBar() {
    // The old bar must be gone before the new one is built. Assigning make_unique alone would
    // construct the new bar first, and it would then read its settings before the old one had
    // saved them. Item pointers taken from the old tree are dangling after this call.
    Bar.reset();
    Bar = std::make_unique<TREE_BAR>();
    Bar->resize(200, 400);
    return *Bar;
  }
  QTreeWidgetItem *Select(const QString &path) {
    // A missing path is recorded as a failure but does not stop the test; the caller then gets
    // whatever item was current before.
    EXPECT_TRUE(Bar->SelectPath(path)) << path.toStdString();
    return Bar->GetTree()->currentItem();
  }
  COMMAND_UI Update(int id) {
    // Each query gets a fresh COMMAND_UI, so a text or check mark set for one command cannot show
    // up in the answer for the next.
    COMMAND_UI ui(id);
    Bar->OnUpdateTreeCommand(ui);
    return ui;
  }
  // Opens the selection's label editor, types the text (unless null) and presses the key.
  void EditLabel(int command, const QString &text, int key = Qt::Key_Return) {
    Bar->OnTreeCommand(command);
    QLineEdit *editor = Bar->GetTree()->GetEditControl();
    // ASSERT leaves only this helper, not the calling test, so later expectations still run after
    // an editor failed to open.
    ASSERT_TRUE(editor);
    // Null and empty differ here: QString() keeps the text the editor proposes, while an empty
    // non-null string would clear it and type nothing.
    if (!text.isNull()) {
      editor->selectAll();
      editor->del();
      QTest::keyClicks(editor, text);
    }
    QTest::keyClick(editor, Qt::Key(key));
    QCoreApplication::processEvents();  // Enter closes the editor through a queued call
    EXPECT_FALSE(Bar->GetTree()->GetEditControl());
  }
  QString Q(const QString &sql) { return Oracle(sql); }

  std::unique_ptr<TREE_BAR> Bar;
  // Texts pile up over the whole test, so a step that counts boxes after earlier ones has to clear
  // the list first.
  QStringList Messages;
  int Answer = IDYES;
  QList<TESTS_KEY> Tests;
  QList<int32_t> Certificates;
};
ZEP_BACKENDS(TreeCommands);

// A department "Shop" with tool T1 (template M1): a work id, tests without one, a calibration
// set, a certificate, graph tests and a deleted test.
struct SHOP {
  // The ids given by the database, kept because serials and names change during the tests while
  // the ids do not.
  int32_t Shop, Template, Tool;
};
// Totals that later checks rely on: seven tests for T1 (one under "Line", one plain, one deleted,
// two in set 5, one in set 6, one graph) and one certificate row. Adding a row here changes the
// expected 7 and 6 in the tests below.
SHOP AddShop(DATABASE &db) {
  SHOP s;
  s.Shop = AddDepartment(db, u"Shop"_qs);
  s.Template = AddTemplate(db, u"M1"_qs);
  s.Tool = AddTool(db, u"T1"_qs, s.Template, s.Shop);
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-01 10:00:00"_qs).Work(u"Line"_qs));
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-01 11:00:00"_qs));
  // Not listed in the tree but still a row, so plain counts over the tests table include it.
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-01 11:30:00"_qs).Deleted());
  // This row and the next share set 5 and certificate 12, so one calibration entry and one
  // certificate entry each stand for two tests.
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-02 10:00:00"_qs).Iso().Calibration(5).Certified(12));
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-02 10:05:00"_qs).Iso().Calibration(5).Certified(12));
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-03 10:00:00"_qs).Iso().Calibration(6));
  AddTest(db, TEST_ROW(u"T1"_qs, u"2024-03-04 10:00:00"_qs).Graph());
  AddCertificate(db, 12, u"T1"_qs, u"2024-03-02 12:00:00"_qs);
  return s;
}

// Path levels are separated by a backslash and a tool's label is its serial followed by the
// template in brackets. After a serial rename this path no longer finds the tool.
const QString ToolPath = u"Departments\\Shop\\T1 (M1)"_qs;

TEST_P(TreeCommands, EnablingAndTextsByDepth) {
  AddShop(D());
  MakeBar();
  EXPECT_EQ(TREE_BAR::DefaultCommand(), 34068);
  struct ROW {
    QString Path;
    QList<int> Enabled;
  };
  const QList<int> all = TREE_BAR::CommandIds();
  const QList<ROW> rows = {
      {u"Departments"_qs, {33972, 34044, 34071, 34104, 34033}},
      {u"Departments\\Shop"_qs, {33972, 33973, 33974, 34034, 33975, 34044, 34071, 34104}},
      {ToolPath, {33975, 33976, 33989, 34041, 33977, 34106, 34070, 34044, 34071}},
      {ToolPath + u"\\Work Id\\<none>"_qs, {33991, 34068, 34010, 34069, 34044, 34071}},
      {ToolPath + u"\\Work Id"_qs, {34044, 34071}},
  };
  // Checks both directions: listed ids must be enabled and the rest of CommandIds disabled. For
  // instance, 34104 is listed for the root and the department but not for the tool.
  for (const ROW &row : rows) {
    Select(row.Path);
    for (int id : all) {
      EXPECT_EQ(Update(id).Enabled, row.Enabled.contains(id)) << row.Path.toStdString() << " " << id;
    }
  }
  Select(ToolPath);
  EXPECT_FALSE(Update(34068).TextSet);  // the menu's own text
  Select(ToolPath + u"\\Work Id\\Line"_qs);
  EXPECT_EQ(Update(34068).Text, u"&View Tests"_qs);
  EXPECT_EQ(Update(34069).Text, u"Delete Tests"_qs);
  // A certificate's label holds more than its number, so the entry is reached as the item that
  // follows its group in tree order instead of by a path.
  QTreeWidgetItem *cert = Bar->GetTree()->GetNextItemInOrder(Select(ToolPath + u"\\Certificates"_qs));
  Bar->GetTree()->setCurrentItem(cert);
  EXPECT_EQ(Update(34068).Text, u"&View Certificate"_qs);
  EXPECT_EQ(Update(34069).Text, u"Delete Certificate"_qs);
  EXPECT_TRUE(Update(34069).Enabled);

  // Calibrate needs a tester port other than "None", in any case.
  Select(ToolPath);
  for (const QString &port : {u"None"_qs, u"none"_qs, u"NONE"_qs}) {
    App->CalibrationTesterPort = port;
    EXPECT_FALSE(Update(34019).Enabled) << port.toStdString();
  }
  App->CalibrationTesterPort = u"COM1"_qs;
  EXPECT_TRUE(Update(34019).Enabled);
  // TakeReports hands over the errors reported so far and clears them, so a database error that a
  // command survived would still fail the test here.
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, DepartmentSynchronisationNeedsAnIdleConnectedLink) {
  const SHOP shop = AddShop(D());
  MakeBar();
  int state = 1;
  QList<int32_t> synced, updated;
  // The state is captured by reference, so assigning to the local changes what the next Update
  // sees: 1 leaves the command disabled, 3 enables it.
  FrameEntryPoints().LinkState = [&state] { return state; };
  FrameEntryPoints().SynchronizeDepartment = [&synced](int32_t id) { synced << id; };
  FrameEntryPoints().SendDepartmentUpdates = [&updated](int32_t id) { updated << id; };
  Select(u"Departments\\Shop"_qs);
  EXPECT_FALSE(Update(33993).Enabled);
  state = 3;
  EXPECT_TRUE(Update(33993).Enabled);
  EXPECT_TRUE(Update(33996).Enabled);
  Bar->OnTreeCommand(33993);
  Bar->OnTreeCommand(33996);
  EXPECT_EQ(synced, QList<int32_t>{shop.Shop});
  EXPECT_EQ(updated, QList<int32_t>{shop.Shop});
  // The link state is still 3 here, so it is the selection of a tool instead of a department that
  // disables the command.
  Select(ToolPath);
  EXPECT_FALSE(Update(33993).Enabled);
  // These hooks refer to locals of this test and TearDown does not reset them, so they have to be
  // cleared before the body ends.
  ResetFrameEntryPoints();
}

TEST_P(TreeCommands, DepartmentsAddedRenamedAndDeleted) {
  const SHOP s = AddShop(D());
  const int32_t empty = AddDepartment(D(), u"Empty"_qs);
  MakeBar();
  // Escape on a new department removes it; Enter with the text unchanged inserts it.
  Select(u"Departments"_qs);
  EditLabel(33972, QString(), Qt::Key_Escape);
  EXPECT_FALSE(Bar->GetTree()->FindPathItem(u"Departments\\New Department"_qs));
  // Shop and Empty are the two rows; the cancelled department must not have been written.
  EXPECT_EQ(Q(u"select count(*) from departments"_qs), u"2"_qs);
  EditLabel(33972, QString());
  QTreeWidgetItem *added = Bar->GetTree()->FindPathItem(u"Departments\\New Department"_qs);
  ASSERT_TRUE(added);
  // A department's item carries its database id. A positive value shows that the insert has given
  // the item its id, which the next query uses.
  EXPECT_GT(TREE_CONTROL::GetItemData(added), 0);
  EXPECT_EQ(Q(u"select department from departments where id="_qs +
              QString::number(TREE_CONTROL::GetItemData(added))),
            u"New Department"_qs);
  // A rename writes the name.
  EditLabel(33973, u"Stores"_qs);
  // The rename ran without a new Select, so it acts on the department just added, which stayed
  // selected. Shop and Empty keep their names and are found by path below.
  EXPECT_EQ(Q(u"select count(*) from departments where department='Stores'"_qs), u"1"_qs);

  // An empty department goes without a question.
  Select(u"Departments\\Empty"_qs);
  Bar->OnTreeCommand(33974);
  // Answer is IDYES at this point, so only the empty list proves that no question was raised.
  EXPECT_TRUE(Messages.isEmpty());
  EXPECT_EQ(Q(u"select count(*) from departments where id="_qs + QString::number(empty)), u"0"_qs);
  // One with tools asks first; No keeps it, Yes deletes it with its tools, tests and certificates.
  Select(u"Departments\\Shop"_qs);
  Answer = IDNO;
  Bar->OnTreeCommand(33974);
  // ASSERT is needed because the next line indexes the list.
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith(u"Deleting this department"_qs));
  EXPECT_TRUE(Bar->GetTree()->FindPathItem(u"Departments\\Shop"_qs));
  Answer = IDYES;
  Bar->OnTreeCommand(33974);
  EXPECT_FALSE(Bar->GetTree()->FindPathItem(u"Departments\\Shop"_qs));
  // Four counts are joined into one string, so a single comparison covers every table. Tools,
  // tests and certificates are counted without a filter because T1 was the only tool.
  EXPECT_EQ(Q(u"select (select count(*) from departments where id="_qs + QString::number(s.Shop) +
              u")||'|'||(select count(*) from tools)||'|'||(select count(*) from tests)||'|'||"
              u"(select count(*) from certificate_tests2)"_qs),
            u"0|0|0|0"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, DeleteTestsRemovesOnlyTheListedTests) {
  AddShop(D());
  MakeBar();
  // This entry lists just the plain 11:00 test, so deleting it takes the total from seven rows to
  // six.
  Select(ToolPath + u"\\Work Id\\<none>"_qs);
  Bar->OnTreeCommand(34069);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith(u"Are you sure you want to delete these tests?"_qs));
  // The calibration, graph and deleted tests without a work id remain.
  EXPECT_EQ(Q(u"select count(*) from tests where workpiece_comment is null and is_iso_test='N' and "
              u"mode<>'GRAPH' and is_deleted is null"_qs),
            u"0"_qs);
  EXPECT_EQ(Q(u"select count(*) from tests"_qs), u"6"_qs);
  EXPECT_FALSE(Bar->GetTree()->FindPathItem(ToolPath + u"\\Work Id\\<none>"_qs));

  // A calibration entry removes only its own set.
  QTreeWidgetItem *group = Select(ToolPath + u"\\Calibration Data"_qs);
  // Sets are listed in ascending order: child 0 is set 5 and child 1 is set 6.
  Bar->GetTree()->setCurrentItem(group->child(1));  // set 6
  Bar->OnTreeCommand(34010);
  EXPECT_EQ(Q(u"select count(*) from tests where calibration_id=6"_qs), u"0"_qs);
  EXPECT_EQ(Q(u"select count(*) from tests where calibration_id=5"_qs), u"2"_qs);

  // Delete Certificate: its rows go, its tests lose the number, its entry goes.
  Messages.clear();
  group = Select(ToolPath + u"\\Certificates"_qs);
  Bar->GetTree()->setCurrentItem(group->child(0));
  Bar->OnTreeCommand(34069);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_EQ(Messages[0], u"Are you sure you want to delete this certificate?"_qs);
  EXPECT_EQ(Q(u"select count(*) from certificate_tests2"_qs), u"0"_qs);
  EXPECT_EQ(Q(u"select count(*) from tests where certificate_number is not null"_qs), u"0"_qs);
  // Certificate 12 was the only one, so the group must vanish along with its entry.
  EXPECT_FALSE(Bar->GetTree()->FindPathItem(ToolPath + u"\\Certificates"_qs));
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, SerialRenameReachesTestsAndCertificatesAllOrNothing) {
  const SHOP s = AddShop(D());
  // T2 exists only to own a serial that the rename can collide with; it has no tests of its own.
  AddTool(D(), u"T2"_qs, s.Template, s.Shop);
  MakeBar();
  Select(ToolPath);
  EditLabel(33976, u"T9"_qs);
  // Expected "T9|7|1": the tool row, all seven tests including the deleted one, and the
  // certificate row carry the new serial.
  EXPECT_EQ(Q(u"select (select serial_number from tools where id="_qs + QString::number(s.Tool) +
              u")||'|'||(select count(*) from tests where tool_serial_number='T9')||'|'||"
              u"(select count(*) from certificate_tests2 where tool_serial_number='T9')"_qs),
            u"T9|7|1"_qs);
  // Besides checking the new label, this leaves the tool selected for the next EditLabel.
  EXPECT_TRUE(Select(u"Departments\\Shop\\T9 (M1)"_qs));

  // Another tool's serial: 202, nothing changes. The tool's own serial in other case is allowed.
  EditLabel(33976, u"T2"_qs);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith(u"A tool already exists with that serial number."_qs));
  // Finding the path again shows that the refused edit put the old label back.
  Select(u"Departments\\Shop\\T9 (M1)"_qs);
  // Only the case changes, so the duplicate check must not count the tool as a clash with itself.
  EditLabel(33976, u"t9"_qs);
  EXPECT_EQ(Q(u"select count(*) from tests where tool_serial_number='t9'"_qs), u"7"_qs);

  // Empty, "\" and 61 characters are refused.
  Messages.clear();
  for (const QString &bad : {u" "_qs, u"A\\B"_qs, QString(61, u'x')}) {
    // Selecting by the old path in each round also proves that the previous refusal restored the
    // label.
    Select(u"Departments\\Shop\\t9 (M1)"_qs);
    EditLabel(33976, bad);
    EXPECT_EQ(Q(u"select serial_number from tools where id="_qs + QString::number(s.Tool)), u"t9"_qs);
  }
  EXPECT_EQ(Messages.size(), 1);  // the backslash's message

  // A failing update of Tests rolls every table back and the old label returns.
  if (IsPostgres()) {
    // PostgreSQL needs a function for the trigger to call, while SQLite takes the raise inline.
    // Either way each update of a tests row fails from here to the end of the test.
    Q(u"create function stop_rename() returns trigger as $$ begin raise exception 'no'; end $$ language "
      u"plpgsql; create trigger stop before update on tests for each row execute function stop_rename();"_qs);
  } else {
    Q(u"create trigger stop before update on tests begin select raise(abort,'no'); end;"_qs);
  }
  Select(u"Departments\\Shop\\t9 (M1)"_qs);
  EditLabel(33976, u"T7"_qs);
  EXPECT_FALSE(TakeReports().empty());
  // The tool and the certificate must read t9 as well, although the trigger guards only the tests
  // table. That is what shows the three updates share one transaction.
  EXPECT_EQ(Q(u"select (select serial_number from tools where id="_qs + QString::number(s.Tool) +
              u")||'|'||(select count(*) from tests where tool_serial_number='t9')||'|'||"
              u"(select count(*) from certificate_tests2 where tool_serial_number='t9')"_qs),
            u"t9|7|1"_qs);
  EXPECT_TRUE(Bar->GetTree()->FindPathItem(u"Departments\\Shop\\t9 (M1)"_qs));
}

TEST_P(TreeCommands, FindAndOpeningEntries) {
  const SHOP s = AddShop(D());
  // T10 contains both "T1" and "10", so it separates an exact match from a contained one.
  AddTool(D(), u"T10"_qs, s.Template, s.Shop);
  MakeBar();
  TREE_CONTROL_WITH_DRAG *tree = Bar->GetTree();
  // From the last tool the walk wraps round to the department; the start itself is never tested.
  Select(u"Departments\\Shop\\T10 (M1)"_qs);
  EXPECT_TRUE(Bar->FindItem(u"shop"_qs, true, QString()));
  EXPECT_EQ(tree->currentItem()->text(0), u"Shop"_qs);
  // Shop is now the current item and so the starting point, and no other item matches exactly, so
  // the walk comes back empty.
  EXPECT_FALSE(Bar->FindItem(u"Shop"_qs, true, QString()));
  // Exact against contains.
  Select(u"Departments"_qs);
  EXPECT_TRUE(Bar->FindItem(u"T1"_qs, true, QString()));
  // Exact compares with the serial, not the whole label: "T1" matches "T1 (M1)" but not "T10
  // (M1)".
  EXPECT_EQ(tree->currentItem()->text(0), u"T1 (M1)"_qs);
  EXPECT_FALSE(Bar->FindItem(u"10"_qs, true, QString()));
  EXPECT_TRUE(Bar->FindItem(u"10"_qs, false, QString()));
  EXPECT_EQ(tree->currentItem()->text(0), u"T10 (M1)"_qs);

  // Find Certificate looks only at "Certificate " labels.
  int dialogs = 0;
  QString findText = u"12"_qs;
  // Stands in for running the dialog modally: it fills in the fields a user would have set and
  // reports acceptance. findText is captured by reference, so each command below searches for the
  // value assigned just before it.
  TreeEntryPoints().RunDialog = [&](QWidget *dialog) {
    ++dialogs;
    auto *find = dynamic_cast<FIND_TOOL_DIALOG *>(dialog);
    EXPECT_TRUE(find);
    if (find) find->FindText = findText, find->Exact = 1;
    return int(QDialog::Accepted);
  };
  Select(u"Departments"_qs);
  Bar->OnTreeCommand(34071);
  EXPECT_TRUE(tree->currentItem()->text(0).startsWith(u"Certificate 12, "_qs));
  findText = u"T1"_qs;
  // T1 exists as a tool, so the failure shows that the certificate search skips tool labels.
  Bar->OnTreeCommand(34071);
  findText = u"Nope"_qs;
  Bar->OnTreeCommand(34044);
  EXPECT_EQ(dialogs, 3);
  EXPECT_EQ(Messages, (QStringList{u"Sorry, cannot find the certificate \"T1\"."_qs,
                                   u"Sorry, cannot find the tool \"Nope\"."_qs}));

  // Enter on a department opens nothing; on entries the opener gets the key or the number.
  Select(u"Departments\\Shop"_qs);
  QTest::keyClick(tree, Qt::Key_Return);
  Select(ToolPath + u"\\Work Id\\<none>"_qs);
  QTest::keyClick(tree, Qt::Key_Return);
  Select(ToolPath + u"\\Work Id\\Line"_qs);
  // Key_Enter is the keypad key and must open an entry just as Key_Return does.
  QTest::keyClick(tree, Qt::Key_Enter);
  tree->setCurrentItem(Select(ToolPath + u"\\Certificates"_qs)->child(0));
  QTest::keyClick(tree, Qt::Key_Return);
  tree->setCurrentItem(Select(ToolPath + u"\\Calibration Data"_qs)->child(0));
  QTest::keyClick(tree, Qt::Key_Return);
  // Five key presses give three test keys: the department adds nothing and the certificate goes to
  // the other list.
  ASSERT_EQ(Tests.size(), 3);
  EXPECT_EQ(Tests[0], (TESTS_KEY{s.Tool, 0, QString(), false}));
  EXPECT_TRUE(Tests[0].WorkId.isEmpty());
  EXPECT_EQ(Tests[1], (TESTS_KEY{s.Tool, 0, u"Line"_qs, false}));
  // A calibration entry passes its set number, 5, and no work id; the two work-id entries above
  // pass 0 for the set.
  EXPECT_EQ(Tests[2], (TESTS_KEY{s.Tool, 5, QString(), false}));
  EXPECT_EQ(Certificates, QList<int32_t>{12});
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, NoToolEntriesCarryTheFlag) {
  // Tests whose serial matched no tool are kept under the tool "No Tool" (no template).
  AddTool(D(), u"No Tool"_qs, 0, AddDepartment(D(), u"Shop"_qs));
  AddTest(D(), TEST_ROW(u"No Tool"_qs, u"2024-03-01 10:00:00"_qs));
  MakeBar();
  QTreeWidgetItem *item = nullptr;
  for (QTreeWidgetItem *at = Bar->GetTree()->topLevelItem(0); at;) {
    if (at->text(0) == u"<none>"_qs) {
      item = at;
      break;
    }
    at = Bar->GetTree()->GetNextItemInOrder(at);
    if (at == Bar->GetTree()->topLevelItem(0)) break;
  }
  ASSERT_TRUE(item);
  // With no template the brackets in the label are empty, and it is this tool above the entry that
  // sets the NoTemplate flag.
  ASSERT_TRUE(TREE_BAR::ToolItemOf(item)->text(0).startsWith(u"No Tool ()"_qs));
  Bar->GetTree()->setCurrentItem(item);
  Bar->OnTreeCommand(34068);
  ASSERT_EQ(Tests.size(), 1);
  EXPECT_TRUE(Tests[0].NoTemplate);
}

TEST_P(TreeCommands, WidthScrapAndRecalibrationPeriod) {
  // Has to be stored before the first bar is built, since that bar reads it. The saved 30 is below
  // the minimum, so the bar comes up at 50.
  REGKEY(HKEY_CURRENT_USER, APP_SERVICES::ApplicationRegistryKey()).WriteInt(u"Task Bar Width"_qs, 30);
  const SHOP s = AddShop(D());
  const int32_t bare = AddTool(D(), u"B1"_qs, 0, s.Shop, 9);
  EXPECT_EQ(MakeBar().GetThickness(), 50);
  Bar->SetThickness(120);
  EXPECT_EQ(MakeBar().GetThickness(), 120);  // saved when the first bar went

  // Scrap Tool toggles the column, the check mark and the grey look.
  QTreeWidgetItem *tool = Select(ToolPath);
  EXPECT_FALSE(Update(34106).Checked);
  Bar->OnTreeCommand(34106);
  EXPECT_EQ(Q(u"select scrapped from tools where id="_qs + QString::number(s.Tool)), u"Y"_qs);
  EXPECT_TRUE(Update(34106).Checked);
  // The same item pointer is used after each toggle, so the command must update the item in place
  // and not rebuild the tree.
  EXPECT_TRUE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(tool));
  Bar->OnTreeCommand(34106);
  EXPECT_EQ(Q(u"select scrapped from tools where id="_qs + QString::number(s.Tool)), u"N"_qs);
  EXPECT_FALSE(Update(34106).Checked);
  EXPECT_FALSE(TREE_CONTROL_WITH_DRAG::IsItemDisabled(tool));

  // A tool without a template shows 0 and gets the months entered.
  int shown = -1;
  TreeEntryPoints().RunDialog = [&](QWidget *dialog) {
    auto *period = dynamic_cast<RECALIB_PERIOD_DIALOG *>(dialog);
    EXPECT_TRUE(period);
    if (!period) return int(QDialog::Rejected);
    // Months is read before it is overwritten: the dialog arrives with 0 and leaves with 18.
    shown = period->Months;
    period->Months = 18;
    return int(QDialog::Accepted);
  };
  Select(u"Departments\\Shop\\B1 ()"_qs);
  Bar->OnTreeCommand(34070);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(Q(u"select recalibration_frequency from tools where id="_qs + QString::number(bare)), u"18"_qs);
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, PasteCopiesOrMovesTheClipboardTests) {
  const SHOP s = AddShop(D());
  AddTool(D(), u"T2"_qs, s.Template, s.Shop);
  MakeBar();
  // The lowest and highest matching ids come back as one "a,b" string. With no match the result is
  // empty and splits into a single part, so the size check below stops the test before the second
  // part is used.
  const QString ids =
      Q(u"select min(id)||','||max(id) from tests where workpiece_comment='Line' or "
        u"(workpiece_comment is null and is_iso_test='N' and is_deleted is null)"_qs);
  ASSERT_EQ(ids.split(u',').size(), 2);
  // Mode 2 copies and mode 1 moves. The serial names the tool the tests came from, which the
  // enabling check compares with the target.
  App->TestsClipboard = {2, {ids.split(u',')[0].toInt(), ids.split(u',')[1].toInt()}, u"T1"_qs};
  // Not onto the tool the tests came from; onto another tool a copy keeps the originals.
  Select(ToolPath);
  EXPECT_FALSE(Update(34064).Enabled);
  Select(u"Departments\\Shop\\T2 (M1)"_qs);
  ASSERT_TRUE(Update(34064).Enabled);
  Bar->OnTreeCommand(34064);
  // Two copies arrive under T2 while T1 keeps its seven rows, and the ids stay on the clipboard
  // for another paste.
  EXPECT_EQ(Q(u"select count(*) from tests where tool_serial_number='T2'"_qs), u"2"_qs);
  EXPECT_EQ(Q(u"select count(*) from tests where tool_serial_number='T1'"_qs), u"7"_qs);
  EXPECT_EQ(App->TestsClipboard.TestIds.size(), 2);
  // A cut pasted onto a work-id entry moves them under that work id and empties the clipboard.
  App->TestsClipboard.Mode = 1;
  // The entry belongs to T1, the source tool itself: pasting here is allowed because the work id
  // can change even though the tool does not.
  Select(ToolPath + u"\\Work Id\\Line"_qs);
  ASSERT_TRUE(Update(34064).Enabled);
  Bar->OnTreeCommand(34064);
  // One of the two already had the work id "Line"; the other gains it through the move.
  EXPECT_EQ(Q(u"select count(*) from tests where tool_serial_number='T1' and workpiece_comment='Line'"_qs),
            u"2"_qs);
  EXPECT_TRUE(App->TestsClipboard.TestIds.isEmpty());
  EXPECT_TRUE(TakeReports().empty());
}

TEST_P(TreeCommands, F2WithoutSelectionBeeps) {
  int beeps = 0;
  FIELD_FEEDBACK::SetBeepHook([&] { ++beeps; });
  MakeBar();
  // Qt keeps the selection and the current item apart, so both are cleared to leave F2 nothing to
  // edit.
  Bar->GetTree()->clearSelection();
  Bar->GetTree()->setCurrentItem(nullptr);
  QTest::keyClick(Bar->GetTree(), Qt::Key_F2);
  // EXPECT and not ASSERT, so the hook that refers to the local counter is always removed below.
  EXPECT_EQ(beeps, 1);
  FIELD_FEEDBACK::SetBeepHook(nullptr);
}

}  // namespace
