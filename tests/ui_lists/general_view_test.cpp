// The generic list view over the demo list kind: a first fill without data closing the window
// before it is seen, the colour commands (values read back by python3), find and find next,
// column sizes, copy, Esc and Enter, printing (pdftotext) and a view without a list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <functional>
#include <set>

#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"
#include "general_test_support.h"
#include "support/test_env.h"
#include "ui/controls/dialog_with_clear.h"

namespace {

using namespace GENERAL_TEST;

// Every widget that was shown while it watched.
class SHOW_WATCH : public QObject {
 public:
  // As a filter on the application object it sees the events of every widget in the GUI thread, so
  // even a window that is shown and hidden again at once is recorded.
  SHOW_WATCH() { qApp->installEventFilter(this); }
  ~SHOW_WATCH() override { qApp->removeEventFilter(this); }
  // The pointers serve only for comparison. A recorded widget may be deleted long before the set
  // is read, so none of them may be dereferenced.
  std::set<const QObject *> Shown;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // Records the show and returns false, so the event goes on to its widget and watching changes
    // nothing.
    if (event->type() == QEvent::Show) Shown.insert(watched);
    return false;
  }
};

// Runs `run` while a timer answers the first modal dialog of type T with `answer`; true when
// one came up.
template <typename T>
bool Answering(const std::function<void(T &)> &answer, const std::function<void()> &run) {
  // `run` blocks inside the modal dialog's own event loop, so the answer has to come from a timer
  // that this nested loop serves. With interval 0 it fires on each turn of the loop until a dialog
  // of type T is the active modal widget. A modal dialog of another type is left alone, and `run`
  // then waits until something else closes it.
  bool shown = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before the answer is given, so that events handled while the dialog closes can't
    // answer a second time. A later dialog of the same type within one `run` gets no answer.
    timer.stop();
    shown = true;
    answer(*dialog);
  });
  timer.start();
  run();
  return shown;
}

bool ChoosingColour(const QColor &colour, const std::function<void()> &run) {
  return Answering<QColorDialog>(
      [&](QColorDialog &dialog) {
        // The colour has to be current before accept(), because the accepted dialog hands its
        // current colour to the caller.
        dialog.setCurrentColor(colour);
        dialog.accept();
      },
      run);
}

// The find dialog answered with a text and its Find (or Next) button; an empty text cancels.
bool Finding(const QString &text, bool next, const std::function<void()> &run) {
  return Answering<FIND_DIALOG>(
      [&](FIND_DIALOG &dialog) {
        // The empty text stands for Cancel, so this helper can't be used to search for an empty
        // string.
        if (text.isEmpty()) {
          dialog.reject();
          return;
        }
        qobject_cast<QLineEdit *>(FindControl(&dialog, IDC_FIND_TEXT))->setText(text);
        // Clicks the real button instead of closing the dialog directly, so the dialog's own
        // handling of Find and Next is under test too.
        qobject_cast<QAbstractButton *>(FindControl(&dialog, next ? IDC_FIND_NEXT : 1))->click();
      },
      run);
}

// Asks the view for the state of a command. The view must claim the id, otherwise a disabled or
// unchecked result could simply mean that nobody had filled in the COMMAND_UI.
COMMAND_UI State(GENERAL_VIEW &view, int id) {
  COMMAND_UI ui(id);
  EXPECT_TRUE(view.OnUpdateCommand(ui)) << id;
  return ui;
}

class GeneralView : public testing::Test {
 protected:
  void SetUp() override {
    APP_SERVICES::SetApplicationRegistryKey(APP_KEY);
    // Stored settings outlive a test. Without this delete, colours or a find text saved by one
    // test would change the starting state of the next.
    REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Vorn")).DeleteKeyTree(QStringLiteral("ZEP"));
    Services.Area = &Area;
    Area.resize(900, 600);
    // A child widget counts as visible only while its parents are, so the isVisible() checks on
    // frames need the area shown.
    Area.show();
  }
  // A plain child window, active, as the window the user worked in before.
  QMdiSubWindow *OpenOtherWindow() {
    // The area takes ownership of the new window; the tests never delete it.
    auto *other = Area.addSubWindow(new QWidget);
    other->setWindowTitle(QStringLiteral("Other"));
    other->show();
    Area.setActiveSubWindow(other);
    return other;
  }

  // Members are destroyed in reverse order, so the area goes first and takes its remaining windows
  // along while the database, services and message spy still exist. Keep Area last.
  DEMO_DATABASE Data;
  FAKE_SERVICES Services;
  MESSAGE_SPY Messages;
  QMdiArea Area;
};

const QString NO_DATA = QStringLiteral("Sorry, cannot find any data to fit your selection.");
const QString NOT_FOUND = QStringLiteral("Cannot find the string.");

TEST_F(GeneralView, AFirstFillWithoutDataClosesTheWindowUnseenAndTheLastWindowGetsTheFocusBack) {
  // Two cases count as no data: no rows at all, and a list that holds nothing but its totals row.
  for (const bool totalsOnly : {false, true}) {
    SCOPED_TRACE(totalsOnly ? "totals row only" : "no rows");
    QMdiSubWindow *other = OpenOtherWindow();
    Services.Activated.clear();
    Messages.Texts.clear();
    // Must exist before the window is built, or a show during construction would be missed.
    SHOW_WATCH shows;
    DEMO_WINDOW window(Area, Data.Db, [&](DEMO_VIEW &view) { view.TotalsOnly = totalsOnly; });
    // window.Frame becomes null once the frame is closed, so the plain address is kept for looking
    // it up in the watcher afterwards.
    const QObject *frame = window.Frame.data();
    ASSERT_TRUE(frame);
    // This list isn't cleared between the two passes, unlike Activated and Texts, so it holds one
    // frame after the first pass and two after the second.
    ASSERT_EQ(Services.NoActivateFrames.size(), totalsOnly ? 2u : 1u);
    EXPECT_EQ(Services.NoActivateFrames.back(), window.Frame);
    EXPECT_TRUE(Messages.Texts.isEmpty());  // the check is queued
    Settle();
    EXPECT_EQ(Messages.Texts, QStringList{NO_DATA});
    EXPECT_FALSE(window.Frame);
    EXPECT_FALSE(window.View);
    EXPECT_FALSE(shows.Shown.count(frame));
    // Exactly one activation, that of the window opened in this pass. Activated was cleared after
    // that window opened, so opening it doesn't count.
    ASSERT_EQ(Services.Activated.size(), 1u);
    EXPECT_EQ(Services.Activated[0], other);
    EXPECT_EQ(Area.activeSubWindow(), other);
  }
}

TEST_F(GeneralView, AnEmptyListStaysOpenWhenTheViewSaysSoOrWhenARefreshEmptiesIt) {
  // No tools have been added yet, so this first fill is empty, and only CloseEmpty = false keeps
  // the window.
  DEMO_WINDOW keep(Area, Data.Db, [](DEMO_VIEW &view) { view.CloseEmpty = false; });
  Settle();
  ASSERT_TRUE(keep.Frame);
  EXPECT_TRUE(keep.Frame->isVisible());
  EXPECT_TRUE(keep.Frame->isMaximized());
  EXPECT_EQ(keep.List()->GetItemCount(), 0);

  Data.AddTools(5);
  DEMO_WINDOW emptied(Area, Data.Db);
  ASSERT_EQ(emptied.List()->GetItemCount(), 5);
  // The rows go after a first fill that had data. The refresh then finds none, but the rule about
  // closing applies to the first fill alone, so the window stays and no message appears.
  Data.Sql(QStringLiteral("delete from Tools;"));
  emptied.View->OnCommand(GENERAL_VIEW::ID_REFRESH);
  Settle();
  ASSERT_TRUE(emptied.Frame);
  EXPECT_TRUE(emptied.Frame->isVisible());
  EXPECT_EQ(emptied.List()->GetItemCount(), 0);
  EXPECT_TRUE(Messages.Texts.isEmpty());
  // Refresh is refused while a progress window is open.
  EXPECT_TRUE(State(*emptied.View, GENERAL_VIEW::ID_REFRESH).Enabled);
  Services.InfoWindowOpen = true;
  EXPECT_FALSE(State(*emptied.View, GENERAL_VIEW::ID_REFRESH).Enabled);
}

TEST_F(GeneralView, ColourCommandsStoreColourNumbersAndTheBuiltInPairIsNotStored) {
  Data.AddTools(4);
  // Only colour 1 is stored, as a COLORREF with blue in the high byte, so 0x00FF0000 is pure blue.
  // Colour 2 has no value and falls back to the built-in one.
  REGKEY(HKEY_CURRENT_USER, KindKey()).WriteDword(QStringLiteral("Colour1"), 0x00FF0000);
  DEMO_WINDOW window(Area, Data.Db);
  GENERAL_LIST *list = window.List();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetRowColours(), (std::vector<COLORREF>{0x00FF0000, GENERAL_LIST::DEFAULT_COLOUR_2}));

  // Colour 2 chosen as red 1, green 2, blue 3: stored as the number 0x00030201.
  EXPECT_TRUE(ChoosingColour(QColor(1, 2, 3), [&] { window.View->OnCommand(GENERAL_VIEW::ID_COLOUR_2); }));
  // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x00030201.
  EXPECT_EQ(StoredValues(KindKey())[u"Colour2"].toInt(), 0x00030201);
  // Back to exactly the built-in pair: neither colour is stored.
  EXPECT_TRUE(
      ChoosingColour(QColor(255, 226, 213), [&] { window.View->OnCommand(GENERAL_VIEW::ID_COLOUR_2); }));
  // 255 + 226 * 256 + 213 * 65536 = 14017279, the built-in colour 2. It is still stored here
  // because colour 1 is blue, so the pair as a whole isn't the built-in one yet.
  EXPECT_EQ(StoredValues(KindKey())[u"Colour2"].toInt(), 14017279);
  EXPECT_TRUE(
      ChoosingColour(QColor(230, 230, 230), [&] { window.View->OnCommand(GENERAL_VIEW::ID_COLOUR_1); }));
  // With colour 1 at 230, 230, 230 (15132390) the pair equals the built-in one, and both values
  // are removed, including the colour 2 stored a step earlier.
  QJsonObject stored = StoredValues(KindKey());
  EXPECT_FALSE(stored.contains(u"Colour1"));
  EXPECT_FALSE(stored.contains(u"Colour2"));
  EXPECT_EQ(list->GetRowColours(), (std::vector<COLORREF>{15132390, 14017279}));

  // A cancelled dialog changes nothing.
  EXPECT_TRUE(Answering<QColorDialog>([](QColorDialog &d) { d.reject(); },
                                      [&] { window.View->OnCommand(GENERAL_VIEW::ID_COLOUR_1); }));
  EXPECT_EQ(list->Colour1, GENERAL_LIST::DEFAULT_COLOUR_1);

  // Set as Default: a list kind without colours of its own takes them.
  ChoosingColour(QColor(0, 0, 200), [&] { window.View->OnCommand(GENERAL_VIEW::ID_COLOUR_1); });
  window.View->OnCommand(GENERAL_VIEW::ID_COLOURS_SET_AS_DEFAULT);
  stored = StoredValues(APP_KEY);
  // Blue 200 is 0xC8 in the third byte. The defaults are kept under the application key, not under
  // the key of this list kind.
  EXPECT_EQ(stored[u"List Colour1"].toInt(), 0x00C80000);
  EXPECT_EQ(stored[u"List Colour2"].toInt(), 14017279);
  // Another view name means another kind, with no colours stored for it, so its list must show the
  // new defaults.
  DEMO_WINDOW other(Area, Data.Db, [](DEMO_VIEW &view) { view.ViewName = QStringLiteral("Other Tools"); });
  EXPECT_EQ(other.List()->GetRowColours(), (std::vector<COLORREF>{0x00C80000, 14017279}));

  // Coloured background off: no row colours, the colour commands disabled, the flag stored.
  EXPECT_TRUE(State(*window.View, GENERAL_VIEW::ID_COLOURED_BACKGROUND).Checked);
  window.View->OnCommand(GENERAL_VIEW::ID_COLOURED_BACKGROUND);
  EXPECT_TRUE(list->GetRowColours().empty());
  EXPECT_FALSE(State(*window.View, GENERAL_VIEW::ID_COLOURED_BACKGROUND).Checked);
  EXPECT_FALSE(State(*window.View, GENERAL_VIEW::ID_COLOUR_1).Enabled);
  EXPECT_EQ(StoredValues(KindKey())[u"Coloured Background"].toInt(), 0);
}

TEST_F(GeneralView, OnA256ColourDisplayTheListIsPlainAndTheColourCommandsAreDisabled) {
  Data.AddTools(2);
  for (const bool deep : {true, false}) {
    SCOPED_TRACE(deep);
    // Set before the window is created, so the list is built under the display depth being tested.
    Services.DeepColour = deep;
    DEMO_WINDOW window(Area, Data.Db);
    ASSERT_TRUE(window.View);
    EXPECT_EQ(window.List()->GetRowColours().empty(), !deep);
    for (const int id :
         {GENERAL_VIEW::ID_COLOURED_BACKGROUND, GENERAL_VIEW::ID_COLOUR_1, GENERAL_VIEW::ID_COLOUR_2,
          GENERAL_VIEW::ID_COLOURS_DEFAULT, GENERAL_VIEW::ID_COLOURS_SET_AS_DEFAULT}) {
      const COMMAND_UI ui = State(*window.View, id);
      EXPECT_EQ(ui.Enabled, deep) << id;
      // Only the background command carries a check mark, and on a plain display it loses that as
      // well.
      EXPECT_EQ(ui.Checked, deep && id == GENERAL_VIEW::ID_COLOURED_BACKGROUND) << id;
    }
    window.Close();
  }
}

TEST_F(GeneralView, FindAndFindNextAskStoreAndReportWhatTheyCannotFind) {
  Data.AddTools(12);
  DEMO_WINDOW window(Area, Data.Db);
  GENERAL_VIEW &view = *window.View;
  GENERAL_LIST *list = window.List();
  // Find Next before any Find, with no stored text: the find dialog asks.
  EXPECT_TRUE(Finding(QStringLiteral("S-1"), false, [&] { view.OnCommand(GENERAL_VIEW::ID_FIND_NEXT); }));
  EXPECT_TRUE(view.LastFindSucceeded());
  EXPECT_EQ(StoredValues(APP_KEY)[u"FindStr"].toString(), QStringLiteral("S-1"));
  // The found row is where the next search starts, and the loop below relies on it.
  const int first = list->GetFoundRow();
  EXPECT_TRUE(list->GetItemText(first, 0).startsWith(QStringLiteral("S-1")));
  // F3 goes on from there; past the last match it says so.
  QStringList found{list->GetItemText(first, 0)};
  // Of the serials S-1 to S-12 four contain "S-1". The first find and three repeats collect them,
  // and the fourth repeat fails and ends the loop. The limit of 5 stops the test if the search
  // should wrap round to the top.
  for (int i = 0; i < 5 && view.LastFindSucceeded(); ++i) {
    view.OnCommand(GENERAL_VIEW::ID_FIND_NEXT);
    if (view.LastFindSucceeded()) found << list->GetItemText(list->GetFoundRow(), 0);
  }
  // Sorted because the test doesn't depend on the order in which the list shows its rows.
  found.sort();
  EXPECT_EQ(found, (QStringList{"S-1", "S-10", "S-11", "S-12"}));
  EXPECT_EQ(Messages.Texts, QStringList{NOT_FOUND});

  // A text no cell holds.
  Messages.Texts.clear();
  EXPECT_TRUE(Finding(QStringLiteral("zzz"), false, [&] { view.OnCommand(GENERAL_VIEW::ID_FIND); }));
  EXPECT_FALSE(view.LastFindSucceeded());
  EXPECT_EQ(Messages.Texts, QStringList{NOT_FOUND});
  // The dialog's Next after a failed find searches again from the first row.
  list->EnsureVisible(list->GetItemCount() - 1);
  EXPECT_TRUE(Finding(QStringLiteral("note 2"), true, [&] { view.OnCommand(GENERAL_VIEW::ID_FIND); }));
  EXPECT_TRUE(view.LastFindSucceeded());
  // Cancel ends the command with nothing stored or searched.
  Messages.Texts.clear();
  EXPECT_TRUE(Finding(QString(), false, [&] { view.OnCommand(GENERAL_VIEW::ID_FIND); }));
  // The text of the previous find is still the stored one, so the cancelled dialog wrote nothing.
  EXPECT_EQ(StoredValues(APP_KEY)[u"FindStr"].toString(), QStringLiteral("note 2"));
  EXPECT_TRUE(Messages.Texts.isEmpty());
}

TEST_F(GeneralView, ResetColumnSizesKeepsUntitledColumnsHiddenAndCopyLeavesThemOut) {
  Data.AddTools(3);
  // The two tabs in a row give column 2 an empty title, which is what marks it as untitled.
  DEMO_WINDOW window(Area, Data.Db, {}, QStringLiteral("Serial\tModel\t\tDue\tNote"));
  GENERAL_LIST *list = window.List();
  ASSERT_TRUE(list);
  // Squeezed to 3 pixels, so the reset has a change to make that can be measured.
  list->SetColumnWidth(0, 3);
  window.View->OnCommand(GENERAL_VIEW::ID_RESET_COLUMN_SIZES);
  EXPECT_EQ(list->GetColumnWidth(2), 0);
  EXPECT_GT(list->GetColumnWidth(0), 3);
  EXPECT_GT(list->GetColumnWidth(4), 0);
  window.View->OnCommand(GENERAL_VIEW::ID_COPY_ALL);
  const QStringList lines =
      QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // One heading line and three tools. Empty parts are skipped because the text ends with a line
  // break.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("Serial\tModel\tDue\tNote"));
  EXPECT_EQ(lines[1].count(u'\t'), 3);
}

TEST_F(GeneralView, EnterOpensOnlyASelectedRowAndEscClosesTheWindow) {
  Data.AddTools(3);
  DEMO_WINDOW window(Area, Data.Db);
  GENERAL_LIST *list = window.List();
  ASSERT_TRUE(list);
  // Clears whatever is selected after the fill, so that Enter has no row to open.
  list->ClearSelection();
  window.View->OnCommand(GENERAL_VIEW::ID_OPEN_ITEM);
  EXPECT_EQ(window.View->Opened, 0);
  list->SelectItem(1, true);
  window.View->OnCommand(GENERAL_VIEW::ID_OPEN_ITEM);
  EXPECT_EQ(window.View->Opened, 1);
  const QRect cell = list->visualRect(list->model()->index(2, 0));
  // A double click arrives as press, release, double click, release. The whole sequence must open
  // the row once, taking Opened from 1 to 2; the first press alone opens nothing.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // On a release the button is no longer held, so the event reports no pressed buttons.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, cell.center(), list->viewport()->mapToGlobal(cell.center()), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &event);
  }
  EXPECT_EQ(window.View->Opened, 2);
  // The exports by mail are offered while the list has data rows.
  EXPECT_TRUE(State(*window.View, GENERAL_VIEW::ID_EXPORT_CSV).Enabled);
  EXPECT_TRUE(State(*window.View, GENERAL_VIEW::ID_EXPORT_HTML).Enabled);

  window.View->OnCommand(GENERAL_VIEW::ID_CLOSE_VIEW);
  EXPECT_TRUE(window.Frame);  // the close is posted
  Settle();
  EXPECT_FALSE(window.Frame);
  // By the time the window is gone its column settings are stored, with one flag for each of the
  // five columns.
  EXPECT_EQ(StoredValues(KindKey())[u"Column Show"].toString(), QStringLiteral("1,1,1,1,1"));
}

TEST_F(GeneralView, PrintAllHeadsEveryPageWithTheShortTitleAndTheWindowText) {
  // Enough rows to need more than one page, or the check of every page's heading would prove
  // little.
  Data.AddTools(150);
  DEMO_WINDOW window(Area, Data.Db);
  ASSERT_TRUE(window.View);
  const QString path = TEST_ENV::MakeTempDir(QStringLiteral("print")) + QStringLiteral("/tools.pdf");
  const bool asked = Answering<QPrintDialog>(
      [&](QPrintDialog &dialog) {
        // The output settings go to the dialog's own printer, the one the view then prints on.
        // done() ends the dialog with these settings without passing through accept().
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(path);
        dialog.printer()->setPageSize(QPageSize(QPageSize::A4));
        dialog.done(QDialog::Accepted);
      },
      [&] { window.View->OnCommand(GENERAL_VIEW::ID_PRINT_ALL); });
  ASSERT_TRUE(asked);
  int exitCode = -1;
  const QString text = QString::fromUtf8(TEST_ENV::RunTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &exitCode));
  ASSERT_EQ(exitCode, 0);
  // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
  // page, which the loop below removes.
  QStringList pages = text.split(u'\f');
  while (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  ASSERT_GE(pages.size(), 2);
  for (const QString &page : pages) {
    const QString firstLine = page.trimmed().section(u'\n', 0, 0).trimmed();
    EXPECT_TRUE(firstLine.startsWith(QStringLiteral("Vorn ZEP - Tools"))) << qPrintable(firstLine);
  }
  EXPECT_TRUE(text.contains(QStringLiteral("S-150")));
}

// A view that shows no list: the commands that need one are disabled, Refresh has its own.
class LISTLESS_VIEW : public GENERAL_VIEW {
 public:
  using GENERAL_VIEW::GENERAL_VIEW;
  // Replaces the refresh of the list and counts the calls, so the test can tell that the command
  // reached it.
  void RefreshWithoutList() override { ++Refreshed; }
  int Refreshed = 0;
};

TEST_F(GeneralView, AViewWithoutAListDisablesTheListCommands) {
  auto *doc = new DEMO_DOC;
  auto *view = new LISTLESS_VIEW(doc);
  QMdiSubWindow *frame = Area.addSubWindow(view);
  // The initial update comes before the columns are set; the frame is expected to be visible after
  // the second call.
  view->OnInitialUpdate();
  view->SetColumnsAndShow(TITLES);
  EXPECT_TRUE(frame->isVisible());
  for (const int id : {GENERAL_VIEW::ID_PRINT_ALL, GENERAL_VIEW::ID_COPY_SELECTION, GENERAL_VIEW::ID_FIND,
                       GENERAL_VIEW::ID_COLOUR_1, GENERAL_VIEW::ID_OPEN_ITEM}) {
    EXPECT_FALSE(State(*view, id).Enabled) << id;
    // A disabled command that is sent all the same still counts as handled and must do no harm
    // without a list.
    EXPECT_TRUE(view->OnCommand(id));
  }
  Services.StatusUpdates.clear();
  view->OnCommand(GENERAL_VIEW::ID_REFRESH);
  EXPECT_EQ(view->Refreshed, 1);
  // The load time is set and the status pane updated after the view's own refresh too, not only
  // when a list was filled.
  EXPECT_GT(doc->LoadTime.Seconds, 0);
  EXPECT_EQ(Services.StatusUpdates, std::vector<int>{1});
  // Activating its frame brings the status pane up to date.
  OpenOtherWindow();
  // Opening the other window took the activation away, so the frame really changes state below.
  // Clearing afterwards leaves only the update caused by its return.
  Services.StatusUpdates.clear();
  Area.setActiveSubWindow(frame);
  EXPECT_EQ(Services.StatusUpdates, std::vector<int>{1});
}

}  // namespace
