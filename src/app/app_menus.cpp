/*
 * Describes the program's menus as trees of MENU_ITEM values and turns them into Qt menus.
 * LoadMenuResource builds the tree for a menu id, choosing the main menu by the edition and
 * passing ids it does not know to LoadRegisterMenu. The tree is plain data, so callers can delete
 * or look up commands before BuildQMenu or BuildMenuBar makes widgets from it; later changes to
 * the tree do not reach those widgets. The command id travels in the data of the actions made
 * here, where CommandIdOf reads it back. An ACTION_PROVIDER can supply its own actions instead.
 */
#include "app/app_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/app_images.h"
#include "app/app_register_views.h"
#include "foundation/edition.h"

namespace {

using I = MENU_ITEM;

// Menu 1001, the main window's menu (before pruning), as the Zep product has it.
MENU ZepMainFrameMenu() {
  // Made anew on each call, so a caller may change its copy freely. InstrumentMainFrameMenu builds
  // on this tree: it finds "&Define" and "&View" by their exact text and counts on Define and
  // Calibration being the first two entries.
  MENU m;
  m.Items = {
      I::Popup(QStringLiteral("&Define"), {I::Command(33981, QStringLiteral("Tool &Templates"))}),
      I::Popup(QStringLiteral("&Calibration"),
               {I::Command(33994, QStringLiteral("&Calibrate (via RS232)")),
                I::Command(33997, QStringLiteral("&Options")), I::Separator(),
                I::Command(34016, QStringLiteral("List Tools requiring &Recalibration")),
                I::Command(34030, QStringLiteral("List Tools with Calibration Data but no C&ertificate"))}),
      I::Popup(
          QStringLiteral("&Options"),
          {I::Popup(
               QStringLiteral("Certificate &Language"),
               {I::Command(33978, QStringLiteral("&English")), I::Command(33979, QStringLiteral("&French")),
                I::Command(34006, QStringLiteral("&German")), I::Command(34007, QStringLiteral("&Italian")),
                I::Command(34008, QStringLiteral("&Spanish")), I::Command(34108, QStringLiteral("&Polish")),
                I::Command(34009, QStringLiteral("&Russian"))}),
           I::Separator(), I::Command(34032, QStringLiteral("Set Printer &Margins"))}),
      I::Popup(QStringLiteral("D&atabase"),
               {I::Command(34002, QStringLiteral("&Backup")), I::Command(34003, QStringLiteral("&Restore")),
                I::Separator(), I::Command(34031, QStringLiteral("Reload &Standard Templates")),
                I::Separator(), I::Command(34072, QStringLiteral("Load &All Files...")),
                I::Command(34021, QStringLiteral("Load T&emplates File...")),
                I::Command(34040, QStringLiteral("Load Tar&gets File...")),
                I::Command(34022, QStringLiteral("Load T&ools File...")),
                I::Command(34023, QStringLiteral("Load A&udit File..."))}),
      I::Popup(QStringLiteral("&View"), {I::Command(32873, QStringLiteral("&Refresh")),
                                         I::Command(32932, QStringLiteral("&Copy to Clipboard")),
                                         I::Command(32933, QStringLiteral("&Print")),
                                         I::Command(33113, QStringLiteral("Copy &Selection to Clipboard")),
                                         I::Command(33114, QStringLiteral("Pr&int Selection"))}),
      I::Popup(QStringLiteral("&Window"), {I::Command(57650, QStringLiteral("&Cascade")),
                                           I::Command(57651, QStringLiteral("Tile &Horizontally")),
                                           I::Command(57652, QStringLiteral("Tile &Vertically")),
                                           I::Command(57649, QStringLiteral("&Arrange Icons")),
                                           I::Command(33107, QStringLiteral("C&lose All"))}),
      I::Command(57665, QStringLiteral("E&xit")),
  };
  return m;
}

// Looks at the top level only and compares the whole text, ampersand included. The pointer leads
// into menu.Items and goes stale when an entry is inserted there or removed.
MENU_ITEM *FindPopup(MENU &menu, const QString &text) {
  for (MENU_ITEM &item : menu.Items) {
    if (item.IsPopup() && item.Text == text) return &item;
  }
  return nullptr;
}

// The main menu of the Vexa and Wev products: Zep's, with the commands that reach their
// instruments and registers. Define gains the targets and transducers; a menu of the product's
// instrument (the bench tester, the serial tools) follows Calibration; View ends with the work-id
// search. The Wev product has no standard templates to reload. Keys are shown after a tab.
MENU InstrumentMainFrameMenu(bool wev) {
  MENU m = ZepMainFrameMenu();
  // The result is used without a test, so the Zep menu must keep a popup with exactly this text.
  // The reference is good only until the insert into m.Items below, which is why the additions to
  // Define come first.
  std::vector<MENU_ITEM> &define = FindPopup(m, QStringLiteral("&Define"))->Items;
  define.push_back(I::Command(33987, QStringLiteral("T&argets")));
  define.push_back(I::Command(33988, QStringLiteral("T&ransducers")));
  // These two commands stand in both the Tools and the Tester menu, so they are made once and
  // copied into whichever is built.
  const I synchronize = I::Command(33982, QStringLiteral("&Synchronize Now\tF9"));
  const I automatic = I::Command(33992, QStringLiteral("&Automatic Synchronization"));
  MENU_ITEM instrument =
      wev ? I::Popup(QStringLiteral("&Tools"),
                     {I::Command(34052, QStringLiteral("&Receive Results...\tCtrl+R")), synchronize, automatic,
                      I::Separator(), I::Command(34050, QStringLiteral("Tool &Options...")),
                      I::Command(34048, QStringLiteral("Tool &Configuration...")),
                      I::Command(34067, QStringLiteral("&Live Torque and Angle..."))})
          : I::Popup(QStringLiteral("&Tester"), {synchronize, automatic, I::Separator(),
                                                 I::Command(33995, QStringLiteral("Send &Updates Now..."))});
  // Position 2 is right behind Define (0) and Calibration (1). The insert moves the later entries
  // and may move the whole vector, so references into m.Items taken before it must not be used
  // after it.
  m.Items.insert(m.Items.begin() + 2, instrument);
  // Looked up only now because the insert above has shifted this popup.
  std::vector<MENU_ITEM> &view = FindPopup(m, QStringLiteral("&View"))->Items;
  view.push_back(I::Separator());
  view.push_back(I::Command(34027, QStringLiteral("&Find by Work Id...\tCtrl+Shift+F")));
  // Takes out just the command. The separators before and after it stay and become neighbours,
  // which a QMenu shows as one by default.
  if (wev) m.DeleteCommand(34031);
  return m;
}

// The edition is asked on each call, and one that is neither Vexa nor Wev gets the Zep menu.
MENU MainFrameMenu() {
  if (EDITION::IsVexa()) return InstrumentMainFrameMenu(false);
  if (EDITION::IsWev()) return InstrumentMainFrameMenu(true);
  return ZepMainFrameMenu();
}

// Menu 1031, the tree's popup menu (before pruning).
// Menu 1021, the recalibration lists' popup.
MENU ToolListMenu() {
  // The top level holds a single popup that wraps all the entries, as in the other popup menus
  // here. GetSubMenu with position 0 unwraps it into a menu of its own; building the tree directly
  // would show one entry with a submenu.
  MENU m;
  m.Items = {I::Popup(
      QStringLiteral("Tool List"),
      {I::Command(34028, QStringLiteral("&Select")), I::Separator(),
       I::Command(32873, QStringLiteral("&Refresh")), I::Separator(),
       I::Command(32932, QStringLiteral("&Copy All to Clipboard")),
       I::Command(32933, QStringLiteral("&Print All")),
       I::Command(33113, QStringLiteral("Copy Selection to Clipboard")),
       I::Command(33114, QStringLiteral("Print Selection")), I::Separator(),
       I::Command(33388, QStringLiteral("Reset Column Si&zes")), I::Command(117, QStringLiteral("&Find")),
       I::Separator(), I::Command(33100, QStringLiteral("Coloured &Background")),
       I::Popup(QStringLiteral("Colours"), {I::Command(33185, QStringLiteral("Colour &1")),
                                            I::Command(33186, QStringLiteral("Colour &2")),
                                            I::Command(33187, QStringLiteral("&Default")),
                                            I::Command(33486, QStringLiteral("&Set as Default"))})})};
  return m;
}

// Department, tool, test and certificate commands stand together in one list. Find and Calibrate
// have ids of their own here, 34044 and 34019, where the lists use 117 and the main menu 33994, so
// code that handles or removes one id does not cover the other.
MENU TreeMenu() {
  MENU m;
  m.Items = {
      I::Popup(QStringLiteral("Tree"), {I::Command(33991, QStringLiteral("&View Tests")),
                                        I::Command(34068, QStringLiteral("&View Certificate")),
                                        I::Command(34018, QStringLiteral("View &Graph")),
                                        I::Separator(),
                                        I::Command(33972, QStringLiteral("&Add Department")),
                                        I::Command(33973, QStringLiteral("&Rename Department")),
                                        I::Command(33974, QStringLiteral("&Delete Department")),
                                        I::Command(33993, QStringLiteral("&Synchronize Department")),
                                        I::Command(33996, QStringLiteral("Send Department &Updates Now")),
                                        I::Command(34034, QStringLiteral("Set Department &Name && Address")),
                                        I::Separator(),
                                        I::Command(33975, QStringLiteral("Add &Tool")),
                                        I::Command(33976, QStringLiteral("Rename T&ool")),
                                        I::Command(33989, QStringLiteral("Change Tool Te&mplate")),
                                        I::Command(34041, QStringLiteral("Vie&w Tool Template")),
                                        I::Command(33977, QStringLiteral("Delete Too&l")),
                                        I::Command(34106, QStringLiteral("Scrap Tool")),
                                        I::Command(34070, QStringLiteral("&Recalibration Period")),
                                        I::Command(34044, QStringLiteral("&Find")),
                                        I::Command(34104, QStringLiteral("List Tools")),
                                        I::Separator(),
                                        I::Command(34019, QStringLiteral("Calibra&te (via RS232)")),
                                        I::Separator(),
                                        I::Command(34033, QStringLiteral("R&ename")),
                                        I::Separator(),
                                        I::Command(34064, QStringLiteral("&Paste")),
                                        I::Command(34010, QStringLiteral("Delete Tests")),
                                        I::Command(34069, QStringLiteral("Delete Certificate")),
                                        I::Command(34013, QStringLiteral("&Reset Test Data Read Index")),
                                        I::Command(34071, QStringLiteral("&Find Certificate"))})};
  return m;
}

// Menu 1011, the targets window's popup menu.
MENU TargetsMenu() {
  // The copy, print and refresh commands carry the same ids as in the main menu's View popup, so
  // both places raise the same command. Export as CSV has id 604, below the range for which
  // CommandIcon draws, and so shows no picture.
  MENU m;
  m.Items = {I::Popup(
      QStringLiteral("Targets"),
      {I::Command(34037, QStringLiteral("&Add Target")), I::Command(34036, QStringLiteral("&Modify Target")),
       I::Command(34051, QStringLiteral("&Copy Target")),
       I::Command(34038, QStringLiteral("&Delete Target(s)")), I::Separator(),
       I::Command(32873, QStringLiteral("&Refresh")), I::Command(32932, QStringLiteral("Copy &to Clipboard")),
       I::Command(33113, QStringLiteral("Copy &Selection to Clipboard")),
       I::Command(32933, QStringLiteral("&Print")), I::Command(33114, QStringLiteral("Pr&int Selection")),
       I::Separator(), I::Command(117, QStringLiteral("&Find...")),
       I::Command(33388, QStringLiteral("Reset Column Si&zes")),
       I::Command(604, QStringLiteral("&Export as CSV")),
       I::Command(33732, QStringLiteral("Export as &HTML"))})};
  return m;
}

// Menu 1013, the certificate window's popup menu.
MENU CalCertMenu() {
  MENU m;
  m.Items = {
      I::Popup(QStringLiteral("Cal Cert"), {I::Command(32933, QStringLiteral("&Print")),
                                            I::Command(34105, QStringLiteral("Hide 'Set Torque' etc."))})};
  return m;
}

// Removes every command with the id at any depth and returns how many went, 0 when there was none.
// Separators stay, and so does a popup that has become empty.
int DeleteFrom(std::vector<MENU_ITEM> &items, int id) {
  int count = 0;
  for (auto it = items.begin(); it != items.end();) {
    if (it->Kind == MENU_ITEM::COMMAND && it->Id == id) {
      // Erasing makes the iterator invalid, so the loop goes on from the one erase returns. That
      // one already points to the next item; a further step would skip it, and a second command
      // with the same id right behind would survive.
      it = items.erase(it);
      ++count;
      continue;
    }
    if (it->IsPopup()) count += DeleteFrom(it->Items, id);
    ++it;
  }
  return count;
}

// A template so that both FindCommand versions share one search: the return type follows the
// vector, giving a pointer to const items for a const menu. It goes depth first in menu order, so
// the first of several equal ids wins. No match gives null.
template <typename ITEMS>
auto FindIn(ITEMS &items, int id) -> decltype(&items[0]) {
  for (auto &item : items) {
    if (item.Kind == MENU_ITEM::COMMAND && item.Id == id) return &item;
    if (item.IsPopup()) {
      // A popup without the id must not end the search, so only a hit returns here and the loop
      // otherwise goes on to the next item.
      if (auto *found = FindIn(item.Items, id)) return found;
    }
  }
  return nullptr;
}

// Lists the ids in the order in which the menu shows them, with the contents of a popup at the
// popup's place. An id used twice appears twice; popups and separators add none of their own.
void CollectIds(const std::vector<MENU_ITEM> &items, std::vector<int> &ids) {
  for (const MENU_ITEM &item : items) {
    if (item.Kind == MENU_ITEM::COMMAND) ids.push_back(item.Id);
    if (item.IsPopup()) CollectIds(item.Items, ids);
  }
}

// The id goes into the action's data, the one place from which CommandIdOf reads it. The parent
// owns the action and deletes it with itself. A command without a picture gets a null icon, which
// shows as text only.
QAction *MakeAction(const MENU_ITEM &item, QObject *parent) {
  auto *action = new QAction(item.Text, parent);
  action->setData(item.Id);
  action->setIcon(CommandIcon(item.Id));
  action->setEnabled(!item.Disabled && !item.Greyed);
  return action;
}

// With a provider the action may be shared with other places, so the item can only switch it off.
// It is never switched on here, since that would override the state the provider gave it. The
// provider is expected to return an action, not null.
QAction *ItemAction(const MENU_ITEM &item, QObject *parent, const ACTION_PROVIDER &provider) {
  if (!provider) return MakeAction(item, parent);
  QAction *action = provider(item.Id, item.Text);
  if (item.Disabled || item.Greyed) action->setEnabled(false);
  return action;
}

// Walks the tree once and adds to target in order, calling itself for each popup with the submenu
// that addMenu creates and target owns. Entries already in target stay; new ones follow them.
void FillMenu(const std::vector<MENU_ITEM> &items, QMenu *target, const ACTION_PROVIDER &provider = {}) {
  for (const MENU_ITEM &item : items) {
    if (item.IsSeparator()) {
      target->addSeparator();
    } else if (item.IsPopup()) {
      FillMenu(item.Items, target->addMenu(item.Text), provider);
    } else {
      target->addAction(ItemAction(item, target, provider));
    }
  }
}

}  // namespace

// Returns the number of commands removed; 0 means that the id was not in the menu.
int MENU::DeleteCommand(int id) { return DeleteFrom(Items, id); }
const MENU_ITEM *MENU::FindCommand(int id) const { return FindIn(Items, id); }
// The pointer leads into this menu's own items, so changes through it alter the menu. It holds
// only until items are added or removed.
MENU_ITEM *MENU::FindCommand(int id) { return FindIn(Items, id); }

std::vector<int> MENU::CommandIds() const {
  std::vector<int> ids;
  CollectIds(Items, ids);
  return ids;
}

// The popups of the curve window (1006), the statistics page (1015) and the histograms and
// setting graph (1016).
static MENU ChartMenu(int menuId) {
  using I = MENU_ITEM;
  // The three items shared by these menus are made once, so their ids and texts stay the same in
  // each menu that shows them.
  const I print = I::Command(32933, QStringLiteral("&Print"));
  const I copy = I::Command(32932, QStringLiteral("&Copy to Clipboard"));
  const I exportData = I::Command(34103, QStringLiteral("Export Data"));
  MENU m;
  // Ids 1006 and 1015 have branches of their own and any other id gets the Chart popup.
  // LoadMenuResource calls this with 1016 as the only other one, so a new id needs a branch here
  // as well as a case there.
  if (menuId == 1006)
    m.Items = {
        I::Popup(QStringLiteral("Graph"), {I::Command(34011, QStringLiteral("View as Torque/Angle v Time")),
                                           I::Command(34012, QStringLiteral("View as Torque v Angle")),
                                           I::Command(34026, QStringLiteral("View as Torque v Speed")),
                                           I::Separator(), exportData, I::Separator(), print, copy})};
  else if (menuId == 1015)
    m.Items = {
        I::Popup(QStringLiteral("Statistics"),
                 {I::Command(34017, QStringLiteral("View Histogram - &Torque")),
                  I::Command(34059, QStringLiteral("View Histogram - &Angle")), I::Separator(), print})};
  else
    m.Items = {I::Popup(QStringLiteral("Chart"), {print, copy, exportData})};
  return m;
}

// Menu 1014 "Tests Popup", of the tests lists and the graph tests list.
static MENU TestsPopupMenu() {
  using I = MENU_ITEM;
  // The colour commands have the same ids as in ToolListMenu but lie directly in the list instead
  // of in a Colours popup. Id 34017 also opens the torque histogram from the Statistics popup, so
  // its handler serves both menus.
  MENU m;
  m.Items = {I::Popup(
      QStringLiteral("Tests Popup"),
      {I::Command(34004, QStringLiteral("View &Statistics")), I::Command(34017, QStringLiteral("View &Histogram")),
       I::Command(33998, QStringLiteral("View &Graph")), I::Separator(),
       I::Command(34005, QStringLiteral("Create Ca&libration Certificate")),
       I::Command(34035, QStringLiteral("View Calibration Certifica&te")), I::Separator(),
       I::Command(34020, QStringLiteral("&Delete")), I::Separator(), I::Command(32873, QStringLiteral("&Refresh")),
       I::Command(32932, QStringLiteral("&Copy to Clipboard")),
       I::Command(33113, QStringLiteral("Copy &Selection to Clipboard")), I::Command(32933, QStringLiteral("&Print")),
       I::Command(33114, QStringLiteral("Pr&int Selection")), I::Separator(),
       I::Command(33388, QStringLiteral("Reset Column Si&zes")), I::Command(117, QStringLiteral("&Find...")),
       I::Separator(), I::Command(33100, QStringLiteral("C&oloured Background")),
       I::Command(33185, QStringLiteral("Colour &1...")), I::Command(33186, QStringLiteral("Colour &2...")),
       I::Command(33187, QStringLiteral("Default C&olours")),
       I::Command(33486, QStringLiteral("Set Colours as Defa&ult"))})};
  return m;
}

// A known id replaces the whole of menu, including its MenuData and DefaultCommand, so set those
// after loading, not before.
bool LoadMenuResource(int menuId, MENU &menu) {
  switch (menuId) {
    case 1006:
    case 1015:
    case 1016:
      menu = ChartMenu(menuId);
      return true;
    case 1014:
      menu = TestsPopupMenu();
      return true;
    case IDR_MAINFRAME_MENU:
      menu = MainFrameMenu();
      return true;
    case IDR_TREE_MENU:
      menu = TreeMenu();
      return true;
    case IDR_TARGETS_MENU:
      menu = TargetsMenu();
      return true;
    case IDR_CAL_CERT_MENU:
      menu = CalCertMenu();
      return true;
    case IDR_TOOL_LIST_MENU:
      menu = ToolListMenu();
      return true;
    default:
      // Ids not listed above are left to the register views, whose answer becomes the result.
      return LoadRegisterMenu(menuId, menu);
  }
}

bool GetSubMenu(const MENU &menu, int position, MENU &popup) {
  // The bounds are tested before the item is read, so any position may be asked for. A position
  // out of range, a command or a separator gives false and leaves popup as it was.
  if (position < 0 || position >= int(menu.Items.size()) || !menu.Items[position].IsPopup()) return false;
  // Resets popup completely, so no default command or menu data from an earlier use remains. It
  // must be a different object from menu: this line would otherwise empty the items that the next
  // one copies. The copy is deep, and changes to popup do not reach menu.
  popup = MENU();
  popup.Items = menu.Items[position].Items;
  return true;
}

// The empty provider makes ItemAction create a fresh action for each command, owned by the menu it
// stands in.
void BuildQMenu(const MENU &menu, QMenu *target) { BuildQMenu(menu, target, ACTION_PROVIDER()); }

void BuildQMenu(const MENU &menu, QMenu *target, const ACTION_PROVIDER &provider) {
  FillMenu(menu.Items, target, provider);
  target->setProperty("menuData", int(menu.MenuData));
  // A default command of 0 stands for none. It also could not be matched below, because separators
  // and submenus carry no data and CommandIdOf reads them as 0.
  if (menu.DefaultCommand == 0) return;
  // Only the top level of target is searched, so a default command inside a submenu is not marked.
  // Actions from a provider are matched by their data too, so they must carry the command id
  // there.
  for (QAction *action : target->actions()) {
    if (CommandIdOf(action) == menu.DefaultCommand) target->setDefaultAction(action);
  }
}

void BuildMenuBar(const MENU &menu, QMenuBar *target) { BuildMenuBar(menu, target, ACTION_PROVIDER()); }

// Repeats the top level of FillMenu because a QMenuBar is not a QMenu; everything below the bar
// goes through FillMenu itself. A command directly on the bar, such as Exit, becomes a plain
// action. The menu's DefaultCommand and MenuData are not used for a bar.
void BuildMenuBar(const MENU &menu, QMenuBar *target, const ACTION_PROVIDER &provider) {
  for (const MENU_ITEM &item : menu.Items) {
    if (item.IsSeparator()) {
      target->addSeparator();
    } else if (item.IsPopup()) {
      FillMenu(item.Items, target->addMenu(item.Text), provider);
    } else {
      target->addAction(ItemAction(item, target, provider));
    }
  }
}

// Null and an action without data both give 0, so 0 must not be used as a command id.
int CommandIdOf(const QAction *action) { return action ? action->data().toInt() : 0; }

QEvent::Type COMMAND_EVENT::EventType() {
  // The static registers the type on the first call and keeps it, so senders and receivers compare
  // the same number. Registering on each call would give a new type every time, and no event would
  // be recognised.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
