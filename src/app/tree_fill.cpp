/*
 * Turns rows of departments, tools, tests and certificates into one detached branch of tree items.
 * Build makes the root and then runs its steps in a fixed order, because later steps look up what
 * earlier ones recorded: AddTools finds parents in Departments, and the entry steps reach their
 * tools through Tools. The entry steps share one path: a row goes to AddEntry, which asks Group
 * for the tool's group and copies a prototype item into it. Group labels, days and prototypes are
 * kept in members, so repeated values are worked out once. AddTools can also write to the
 * database, when a tool's department is not in the tree.
 */
#include "app/tree_fill.h"

#include <QTreeWidgetItem>
#include <vector>

#include "app/app.h"
#include "app/app_helpers.h"
#include "app/tree_control_with_drag.h"
#include "app/tree_holder.h"
#include "certificates/recal_list.h"
#include "database/department_helper.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "database/sql_dialect.h"
#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "foundation/edition.h"

namespace {

// String-table ids for LoadDeptString. IDS_CERTIFICATES heads the group, while IDS_CERTIFICATE is
// the word that starts each certificate entry.
enum : int {
  IDS_GRAPH_DATA = 320,
  IDS_WORK_ID = 316,
  IDS_NONE = 317,
  IDS_CERTIFICATES = 318,
  IDS_CALIBRATION_DATA = 323,
  IDS_UNKNOWN = 268,
  IDS_CERTIFICATE = 292
};

const QString kTag = QStringLiteral("TOOLTREE-9");

// One row of the tools statement, with its fields in the order of the selected columns.
struct TOOL_ROW {
  int32_t Id = 0;
  QString Serial;
  QString TemplateModel;
  int32_t DepartmentId = 0;
  QString OwnModel;
  QChar Scrapped;
};

// "YYYY-MM-DD" as the local noon of that day (the day's value and the base of its label).
TIME64 NoonOfDay(const QString &day) {
  // The fields are cut at fixed positions, so month and day need their leading zeros: "2024-03-09"
  // gives 2024, 3 and 9. Text after the tenth character is ignored; shorter text or an invalid
  // date gives 0.
  const QStringView v(day);
  if (v.size() < 10) return TIME64(0);
  const TIME64 t = MakeLocalTime(int16_t(CRT::WToI(v.mid(0, 4))), int16_t(CRT::WToI(v.mid(5, 2))),
                                 int16_t(CRT::WToI(v.mid(8, 2))), 12, 0, 0);
  return t.IsValid() ? t : TIME64(0);
}

// Certificate and graph groups look like their own entries; the other groups have a general image
// that differs from the one EntryImage gives.
int GroupImage(int32_t code) {
  if (code == TREE_HOLDER::GROUP_CERTIFICATE) return TREE_HOLDER::IMAGE_CERTIFICATE;
  if (code == TREE_HOLDER::GROUP_GRAPH) return TREE_HOLDER::IMAGE_GRAPH;
  return TREE_HOLDER::IMAGE_GROUP;
}

int EntryImage(int32_t code) {
  if (code == TREE_HOLDER::GROUP_CERTIFICATE) return TREE_HOLDER::IMAGE_CERTIFICATE;
  if (code == TREE_HOLDER::GROUP_GRAPH) return TREE_HOLDER::IMAGE_GRAPH;
  return TREE_HOLDER::IMAGE_ENTRY;
}

int GroupLabelId(int32_t code) {
  switch (code) {
    case TREE_HOLDER::GROUP_WORK_ID:
      return IDS_WORK_ID;
    case TREE_HOLDER::GROUP_CALIBRATION:
      return IDS_CALIBRATION_DATA;
    case TREE_HOLDER::GROUP_CERTIFICATE:
      return IDS_CERTIFICATES;
    // Codes not listed above, GROUP_GRAPH among them, get the graph label.
    default:
      return IDS_GRAPH_DATA;
  }
}

}  // namespace

TREE_FILL::TREE_FILL(DATABASE &db, TREE_CONTROL_WITH_DRAG &tree, const QString &rootLabel)
    : Db(db), Tree(tree), RootLabel(rootLabel) {}

// A binary search for the first label greater than the new one. It relies on the children already
// being in this same order, so a parent filled this way must not get children by other means.
// Inserting "b" into A, B, C: B compares equal, so low becomes 2; C is greater, so high becomes 2;
// the item goes in at 2, after B.
void TREE_FILL::InsertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *item) {
  const QString label = item->text(0);
  int low = 0, high = parent->childCount();
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CRT::CompareNoCase(parent->child(mid)->text(0), label) <= 0)
      low = mid + 1;
    else
      high = mid;
  }
  parent->insertChild(low, item);
}

// Label, image and data count only on the first call for a code; later calls get the stored item
// whatever they pass. Callers must therefore give the same values for the same code. The prototype
// itself stays out of the tree and belongs to the map.
const QTreeWidgetItem &TREE_FILL::Prototype(PROTOTYPES &prototypes, int32_t code, const QString &label, int image,
                                             int32_t data) {
  std::unique_ptr<QTreeWidgetItem> &prototype = prototypes[code];
  if (!prototype) {
    prototype = std::make_unique<QTreeWidgetItem>();
    if (!label.isEmpty()) prototype->setText(0, label);
    Tree.SetItemImage(prototype.get(), image);
    TREE_CONTROL::SetItemData(prototype.get(), data);
  }
  return *prototype;
}

const QString &TREE_FILL::GroupLabel(int32_t code) {
  auto it = GroupLabels.find(code);
  if (it == GroupLabels.end()) it = GroupLabels.insert(code, LoadDeptString(GroupLabelId(code)));
  return *it;
}

// The cache is keyed by the text itself. The reference points into the hash, so use it before
// another call can insert a day; the same holds for GroupLabel.
const TREE_FILL::DAY &TREE_FILL::Day(const QString &text) {
  auto it = Days.find(text);
  if (it == Days.end()) {
    const TIME64 noon = NoonOfDay(text);
    it = Days.insert(text, DAY{noon, TimeToShortDateString(noon, false, false)});
  }
  return *it;
}

QTreeWidgetItem *TREE_FILL::Build() {
  // One object serves one Build: the hashes keep pointers to the items made here, and a second run
  // would find those of the first.
  Root = new QTreeWidgetItem(QStringList{RootLabel});
  Tree.SetItemImage(Root, TREE_HOLDER::IMAGE_ROOT);
  TREE_CONTROL::SetItemData(Root, TREE_HOLDER::ROOT_DATA);
  AddDepartments();
  AddTools();
  // These four steps also fix the order of the groups under a tool, since Group appends a group
  // when its first entry arrives. A tool without rows of some kind has no such group.
  AddWorkIds();
  AddCalibrations();
  AddCertificates();
  AddGraphDays();
  return Root;
}

QTreeWidgetItem *TREE_FILL::AddDepartmentItem(const QString &label, int32_t id) {
  auto *item = new QTreeWidgetItem(QStringList{label});
  Tree.SetItemImage(item, TREE_HOLDER::IMAGE_DEPARTMENT);
  TREE_CONTROL::SetItemData(item, id);
  // Sorted again here although the statement orders by name, because the database may order upper
  // and lower case differently from InsertSorted.
  InsertSorted(Root, item);
  // A department that could not be stored (id 0) takes no rows of its own.
  if (id > 0 && !Departments.contains(id)) Departments.insert(id, item);
  return item;
}

void TREE_FILL::AddDepartments() {
  RECORDSET rs(Db, true);
  if (!rs.OpenForwardOnly(QStringLiteral("Select id,department from departments order by department"),
                          QStringLiteral("TOOLTREE-1")))
    return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0;
    QString name;
    rs.ReadRow(0, &id, &name);
    AddDepartmentItem(name, id);
  }
}

QTreeWidgetItem *TREE_FILL::UnknownDepartment() {
  if (Unknown) return Unknown;
  const QString name = LoadDeptString(IDS_UNKNOWN);
  // A department that already carries the name, in whatever case, is used before one is added. The
  // result is kept in Unknown, so the search and the possible insert happen once per fill.
  for (int i = 0; i < Root->childCount(); ++i) {
    if (CRT::EqualsNoCase(Root->child(i)->text(0), name)) return Unknown = Root->child(i);
  }
  // Stays 0 if no department could be stored. The item is still made, so the tools have a place to
  // show in this fill.
  int32_t id = 0;
  FindOrAddDepartment(
      Db, name, id,
      {QStringLiteral("TOOLTREE-4F"), QStringLiteral("TOOLTREE-4"), QStringLiteral("TOOLTREE-4A")});
  return Unknown = AddDepartmentItem(name, id);
}

void TREE_FILL::AddTools() {
  std::vector<RECAL_DATA> due;
  RECAL_LIST().GetDueTools(Db, due);
  // Set before the tools are read, so the count is known even when that statement fails.
  DueCount = int(due.size());
  // The first entry of a serial number decides its mark.
  QHash<QString, bool> dueSerials;
  for (const RECAL_DATA &d : due) {
    // If a serial number is listed first with no uncertified tests and again with two, the value
    // stays false and the tool gets the plain due image.
    if (!dueSerials.contains(d.Serial)) dueSerials.insert(d.Serial, d.HasUncertifiedTests > 0);
  }

  // The rows are read whole first: moving an orphan writes to the database.
  std::vector<TOOL_ROW> rows;
  {
    RECORDSET rs(Db, true);
    if (!rs.OpenForwardOnly(
            QStringLiteral(
                "Select t.id,t.serial_number,y.model_number,t.department_id,t.Model_Number,t.Scrapped "
                "from tools t left join tool_templates y on t.tool_template_id=y.id "
                "order by t.serial_number"),
            QStringLiteral("TOOLTREE-3")))
      return;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      TOOL_ROW r;
      rs.ReadRow(0, &r.Id, &r.Serial, &r.TemplateModel, &r.DepartmentId, &r.OwnModel, &r.Scrapped);
      rows.push_back(std::move(r));
    }
  }
  // In this edition the label shows the model stored with the tool, otherwise the model of its
  // template.
  const bool ownModel = EDITION::IsWev();
  for (const TOOL_ROW &r : rows) {
    auto *item = new QTreeWidgetItem(
        QStringList{TREE_HOLDER::ToolLabel(r.Serial, ownModel ? r.OwnModel : r.TemplateModel)});
    // Three cases: not in the list, listed with uncertified tests, and listed without them.
    const auto mark = dueSerials.constFind(r.Serial);
    Tree.SetItemImage(item, mark == dueSerials.constEnd() ? TREE_HOLDER::IMAGE_TOOL
                            : *mark                       ? TREE_HOLDER::IMAGE_TOOL_DUE_UNCERTIFIED
                                                          : TREE_HOLDER::IMAGE_TOOL_DUE);
    TREE_CONTROL::SetItemData(item, r.Id);
    if (r.Scrapped == u'Y') TREE_CONTROL_WITH_DRAG::SetItemDisabled(item);
    // Gives null for an id that has no department item, which covers tools with no department as
    // well as those whose department is gone.
    QTreeWidgetItem *department = Departments.value(r.DepartmentId);
    if (!department) {
      department = UnknownDepartment();
      // Only a department that was stored takes the tool; otherwise the tool's row stays as it is.
      if (const int32_t unknownId = TREE_CONTROL::GetItemData(department); unknownId > 0) {
        // Storing the new department means the next fill finds this tool under it directly.
        QUERY_OSTRSTREAM q(Db.Dialect());
        q << "update tools set department_id=" << unknownId << " where id=" << r.Id;
        Db.Execute(q, QStringLiteral("TOOLTREE-7"));
      }
    }
    InsertSorted(department, item);
    // Later steps attach their entries through this hash; should an id come twice, the first item
    // receives them.
    if (!Tools.contains(r.Id)) Tools.insert(r.Id, item);
  }
}

QTreeWidgetItem *TREE_FILL::Group(int32_t toolId, int32_t code) {
  // The tools' groups are made here only, so a hash of this fill's groups finds each one.
  const qint64 key = (qint64(toolId) << 32) | quint32(code);
  if (QTreeWidgetItem *group = Groups.value(key)) return group;
  QTreeWidgetItem *tool = Tools.value(toolId);
  // Happens when AddTools made no item for the id, for instance because its statement failed.
  // AddEntry passes the null on and the row is left out.
  if (!tool) return nullptr;
  // The code also becomes the group's item data, by which the kind of group can be told later.
  auto *group = new QTreeWidgetItem(Prototype(GroupPrototypes, code, GroupLabel(code), GroupImage(code), code));
  tool->addChild(group);
  Groups.insert(key, group);
  return group;
}

QTreeWidgetItem *TREE_FILL::AddEntry(int32_t toolId, int32_t code, const QString &label, int32_t data) {
  QTreeWidgetItem *group = Group(toolId, code);
  if (!group) return nullptr;
  // The copy brings the image and data 0 from the prototype; the label differs per entry and is
  // set on the copy.
  auto *entry = new QTreeWidgetItem(Prototype(EntryPrototypes, code, QString(), EntryImage(code), 0));
  entry->setText(0, label);
  // Zero is already there, and setting it again would only end the sharing with the prototype.
  if (data != 0) TREE_CONTROL::SetItemData(entry, data);
  group->addChild(entry);
  return entry;
}

void TREE_FILL::AddWorkIds() {
  // Each serial number's distinct work ids first (from Tests_Work_Id_Index alone), then the tools:
  // one tool look-up per work id, not per test.
  RECORDSET rs(Db, true);
  if (!rs.OpenForwardOnly(
          QStringLiteral(
              "select distinct l.id,l.department_id,t.workpiece_comment from (select distinct "
              "tool_serial_number,workpiece_comment from tests where mode<>'GRAPH' and Is_ISO_Test='N' and "
              "is_deleted is null) t join tools l on t.tool_serial_number=l.serial_number "
              "order by l.id,t.workpiece_comment"),
          kTag))
    return;
  const QString none = LoadDeptString(IDS_NONE);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    // departmentId is not used further; it takes up its column's place, because ReadRow fills the
    // variables in the order selected.
    int32_t toolId = 0, departmentId = 0;
    QString workId;
    rs.ReadRow(0, &toolId, &departmentId, &workId);
    // An empty work id would give an entry without text, so it shows the "none" label.
    AddEntry(toolId, TREE_HOLDER::GROUP_WORK_ID, workId.isEmpty() ? none : workId, 0);
  }
}

void TREE_FILL::AddCalibrations() {
  // The day is ordered last, so a calibration whose tests span several days shows its first.
  // Each serial number's distinct calibration days first (from Tests_Calibration_Day_Index
  // alone), then the tools: one tool look-up per calibration day, not per test.
  QUERY_OSTRSTREAM q(Db.Dialect());
  q << "select distinct l.id,l.department_id,t.test_day,t.calibration_id from (select distinct "
       "tool_serial_number,calibration_id,"
    << SqlText(DIALECT::DayOf(Db.Dialect(), QStringLiteral("test_time")))
    << " as test_day from tests where mode<>'GRAPH' and Is_ISO_Test='Y' and is_deleted is null) t "
       "join tools l on t.tool_serial_number=l.serial_number order by l.id,t.calibration_id,3";
  RECORDSET rs(Db, true);
  if (!rs.OpenForwardOnly(q, kTag)) return;
  int32_t previous = -1;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t toolId = 0, departmentId = 0, calibrationId = 0;
    QString day;
    rs.ReadRow(0, &toolId, &departmentId, &day, &calibrationId);
    // Rows of one calibration follow each other. Rows (tool 4, 2024-03-01, 12) and (tool 4,
    // 2024-03-02, 12) give one entry, labelled with 1 March and "#12".
    if (calibrationId == previous) continue;
    previous = calibrationId;
    // The calibration id is kept as item data too, so it can be read without parsing the label.
    AddEntry(toolId, TREE_HOLDER::GROUP_CALIBRATION,
             Day(day).Label + QStringLiteral(" #") + QString::number(calibrationId), calibrationId);
  }
}

void TREE_FILL::AddCertificates() {
  RECORDSET rs(Db, true);
  if (!rs.OpenForwardOnly(
          QStringLiteral("select l.id,l.department_id,t.certificate_number,t.test_time from "
                         "certificate_tests2 t join tools l on t.tool_serial_number=l.serial_number "
                         "where t.ExtraResultNo is null or t.ExtraResultNo=0 order by "
                         "l.id,t.test_time,t.certificate_number"),
          kTag))
    return;
  const QString word = LoadDeptString(IDS_CERTIFICATE);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t toolId = 0, departmentId = 0, number = 0;
    DATE_RECORD time;
    rs.ReadRow(0, &toolId, &departmentId, &number, &time);
    // Brought into the form the statements give for days, zeros included, so that NoonOfDay can
    // cut it and Day shares its cache with the other steps: 2024, 3, 9 becomes "2024-03-09".
    const QString day = QString::asprintf("%04d-%02d-%02d", int(time.year), int(time.month), int(time.day));
    AddEntry(toolId, TREE_HOLDER::GROUP_CERTIFICATE,
             word + QLatin1Char(' ') + QString::number(number) + QStringLiteral(", ") + Day(day).Label, 0);
  }
}

void TREE_FILL::AddGraphDays() {
  QUERY_OSTRSTREAM q(Db.Dialect());
  q << "select distinct l.id,l.department_id,"
    << SqlText(DIALECT::DayOf(Db.Dialect(), QStringLiteral("t.test_time")))
    << " from tests t join tools l on t.tool_serial_number=l.serial_number where t.mode='GRAPH' and "
       "t.is_deleted is null order by l.id,3";
  RECORDSET rs(Db, true);
  if (!rs.OpenForwardOnly(q, kTag)) return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t toolId = 0, departmentId = 0;
    QString day;
    rs.ReadRow(0, &toolId, &departmentId, &day);
    // The reference stays valid through the next call, as AddEntry does not touch Days.
    const DAY &d = Day(day);
    // The day goes into a role of its own, since the entry's item data is 0;
    // TREE_HOLDER::GetGraphDay reads it back.
    if (QTreeWidgetItem *entry = AddEntry(toolId, TREE_HOLDER::GROUP_GRAPH, d.Label, 0))
      entry->setData(0, TREE_HOLDER::GRAPH_DAY_ROLE, qlonglong(d.Noon.Seconds));
  }
}
