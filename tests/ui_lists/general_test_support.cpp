/*
 * Builds a working list window over a temporary SQLite file and reads back what the window leaves
 * in the settings. The sqlite3 tool creates and changes the table, while the view reads it through
 * its own database connection, so a refresh meets data changed from outside. DEMO_WINDOW joins
 * document, view and child frame and starts the view, whose Fill turns each record into a row of
 * tab-separated fields in the order of TITLES. Popup menus and message boxes are recorded instead
 * of shown. Closing a frame finishes through queued events, so Settle has to run before results
 * are checked.
 */
#include "general_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include "foundation/app_services.h"
#include "foundation/reg_regkey_interface.h"
#include "support/test_env.h"
#include "ui/controls/app_message_box.h"

namespace GENERAL_TEST {

const QString TITLES = QStringLiteral("Serial\tModel\tTorque\tDue\tNote");
const QString VIEW_NAME = QStringLiteral("Demo Tools");
const QString APP_KEY = QStringLiteral("Software\\Vorn\\ZEP");

// ---- services ----

int FAKE_SERVICES::TrackPopupMenu(int menuId, const QPoint &, QWidget *window, uint8_t menuData,
                                  int defaultCommand) {
  // Returns at once, where a real menu would wait for the user.
  Popups.push_back({menuId, menuData, defaultCommand, window});
  return 0;
}

void FAKE_SERVICES::SetFrameNoActivate(QWidget *frame, bool noActivate) {
  if (noActivate) NoActivateFrames.emplace_back(frame);
}

QWidget *FAKE_SERVICES::GetActiveChildFrame() const { return Area ? Area->activeSubWindow() : nullptr; }

void FAKE_SERVICES::ActivateChildFrame(QWidget *frame) {
  Activated.emplace_back(frame);
  // The request is recorded in any case, but only a child window of a known area can be made
  // active.
  if (auto *child = qobject_cast<QMdiSubWindow *>(frame); child && Area) Area->setActiveSubWindow(child);
}

MESSAGE_SPY::MESSAGE_SPY() {
  // The handler holds a pointer to this spy, which is why the destructor removes it.
  APP_MESSAGE_BOX::InstallHandler([this](const QString &text, uint32_t, uint32_t) {
    Texts << text;
    return IDOK;
  });
}

MESSAGE_SPY::~MESSAGE_SPY() { APP_MESSAGE_BOX::InstallHandler({}); }

// ---- the database ----

DEMO_DATABASE::DEMO_DATABASE() {
  // The tool creates the file together with its table, so both exist before the connection is
  // opened.
  File = TEST_ENV::MakeTempDir(QStringLiteral("demo")) + QStringLiteral("/tools.sqlite");
  Sql(
      QStringLiteral("create table Tools (Id integer primary key, Serial varchar(30), Model varchar(30), "
                     "Torque float, Due varchar(20), Note varchar(100), Position integer);"));
  Db.SetUtf8(true);
  EXPECT_TRUE(Db.OpenConnection(QStringLiteral("Driver={SQLite3};Database=") + File + QLatin1Char(';')))
      << qPrintable(Db.GetErrorText());
}

void DEMO_DATABASE::Sql(const QString &sql) const {
  // Starts at -1 so that a run which never sets it counts as failed. The ASSERT leaves only this
  // function; the calling test goes on.
  int exitCode = -1;
  TEST_ENV::RunTool(QStringLiteral("sqlite3"), {File, sql}, &exitCode);
  ASSERT_EQ(exitCode, 0) << qPrintable(sql);
}

// With 8 tools S-8 gets Position 104 mod 8 = 0 and S-5 gets 65 mod 8 = 1, so the fill begins S-8,
// S-5, S-2. Positions are distinct as long as count is no multiple of 13, and count has to be at
// least 1, since the recursion starts with row 1. QString::arg replaces only the lowest marker,
// here both %1, and so leaves %02d alone.
void DEMO_DATABASE::AddTools(int count) const {
  // Serial S-i, model M-(i*7 mod 10), torque (i*37 mod 101) + 0.5, filled in the order of
  // (i*13 mod count), which no column sorts in.
  Sql(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                     "insert into Tools (Serial, Model, Torque, Due, Note, Position) "
                     "select 'S-' || i, 'M-' || (i * 7 % 10), (i * 37 % 101) + 0.5, "
                     "'2025-' || printf('%02d', 1 + i % 12) || '-01', 'note ' || i, (i * 13) % %1 from n;")
          .arg(count));
}

// ---- the view ----

DEMO_VIEW::DEMO_VIEW(UI_DOCUMENT *document, DATABASE &db)
    : GENERAL_VIEW(document), Db(db), List(new DEMO_LIST), ViewName(VIEW_NAME), Tools(db, false) {
  // From here on the view owns the list and deletes it.
  List->setParent(this);
}

bool DEMO_VIEW::GetDefaultColumnOrder(std::vector<int32_t> &order, int count) const {
  // A list of another length is refused, as when one of five columns is hidden. The copy does not
  // resize, so order must already hold count entries.
  if (DefaultOrder.empty() || int(DefaultOrder.size()) != count) return false;
  std::copy(DefaultOrder.begin(), DefaultOrder.end(), order.begin());
  return true;
}

void DEMO_VIEW::Fill() {
  ++Fills;
  if (DuringFill) DuringFill();
  if (TotalsOnly) {
    List->AddTotalsRow(QStringLiteral("Total\t\t0.00\t\t"));
    return;
  }
  // The statement runs at every refresh: prepared once, opened with its value each time.
  if (!Tools.IsPrepared() &&
      !Tools.Prepare(QStringLiteral("select Id, Serial, Model, Torque, Due, Note from Tools where Id >= ? "
                                    "order by Position"),
                     QStringLiteral("DEMO-1")))
    return;
  // SQLite numbers the rows from 1, so the value 1 lets every tool through.
  if (!Tools.OpenPrepared({1})) return;
  double total = 0;
  for (; !Tools.IsEOF(); Tools.MoveNext()) {
    int32_t id = 0;
    double torque = 0;
    QString serial, model, due, note;
    // The targets have to follow the select list in order, number and type.
    Tools.ReadRow(6, &id, &serial, &model, &torque, &due, &note);
    total += torque;
    const int row = List->AddRow(serial + u'\t' + model + u'\t' + QString::number(torque, 'f', 2) + u'\t' +
                                 due + u'\t' + note);
    // The Id is no column of the list; it travels as the row's data.
    List->SetItemData(row, id);
  }
  // Added after the loop, when the sum is complete and the row comes last; the empty field puts
  // the sum under Torque.
  if (WithTotals)
    List->AddTotalsRow(QStringLiteral("Total\t\t") + QString::number(total, 'f', 2) + QStringLiteral("\t\t"));
}

DEMO_WINDOW::DEMO_WINDOW(QMdiArea &area, DATABASE &db, const std::function<void(DEMO_VIEW &)> &before,
                         const QString &titles) {
  auto *doc = new DEMO_DOC;
  doc->SetTitle(QStringLiteral("Tools"));
  auto *view = new DEMO_VIEW(doc, db);
  // Runs before the view is started, so its settings already apply to the first layout and fill.
  if (before) before(*view);
  auto *frame = new QMdiSubWindow;
  // Closing deletes the frame and the view inside it; the QPointer members then turn null by
  // themselves.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWidget(view);
  frame->setWindowTitle(doc->GetTitle());
  area.addSubWindow(frame);
  Frame = frame;
  View = view;
  Doc = doc;
  view->OnInitialUpdate();
  view->SetColumnsAndShow(titles);
}

void DEMO_WINDOW::Close() {
  // A frame that is already gone is skipped, so closing twice does no harm.
  if (Frame) Frame->close();
  Settle();
}

// ---- reading back ----

QJsonObject StoredValues(const QString &keyPath) {
  // Parses the settings file without REGKEY, so a mistake in writing is not hidden by the same
  // mistake in reading. Key paths are compared in lower case, a line is split at its first '='
  // only, and escapes such as %41 or %u0041 both become "A".
  static const QString script = QStringLiteral(
      "import json, re, sys\n"
      "def unescape(t):\n"
      "    return re.sub(r'%u([0-9a-fA-F]{4})|%([0-9a-fA-F]{2})',\n"
      "                  lambda m: chr(int(m.group(1) or m.group(2), 16)), t)\n"
      "path, key = sys.argv[1], sys.argv[2].lower()\n"
      "out, inside = {}, False\n"
      "for line in open(path, encoding='utf-8').read().split('\\n'):\n"
      "    if line.startswith('['):\n"
      "        inside = unescape(line[1:-1]).lower() == key\n"
      "        continue\n"
      "    if not inside or '=' not in line:\n"
      "        continue\n"
      "    name, data = line.split('=', 1)\n"
      "    name = unescape(name)\n"
      "    if data.startswith('sz:'):\n"
      "        out[name] = unescape(data[3:])\n"
      "    elif data.startswith('dword:'):\n"
      "        out[name] = int(data[6:], 16)\n"
      "    elif data.startswith('hex('):\n"
      "        out[name] = list(bytes.fromhex(data[data.index('):') + 2:]))\n"
      "print(json.dumps(out))\n");
  const QString file = REG_REGKEY_INTERFACE::Instance().StoreFile(HKEY_CURRENT_USER);
  int exitCode = -1;
  const QByteArray out =
      TEST_ENV::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, file, keyPath}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  return QJsonDocument::fromJson(out).object();
}

QString KindKey(const QString &viewName) { return APP_KEY + u'\\' + viewName; }

QStringList ColumnTexts(const GENERAL_LIST &list, int column) {
  QStringList texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts << list.GetItemText(row, column);
  return texts;
}

std::vector<int> Widths(const GENERAL_LIST &list) {
  std::vector<int> widths;
  for (int column = 0; column < list.GetColumnCount(); ++column)
    widths.push_back(list.GetColumnWidth(column));
  return widths;
}

void Settle() {
  // processEvents alone does not carry out deferred deletions, so they are sent explicitly.
  // Deleting a window can queue further events, hence several rounds.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace GENERAL_TEST
