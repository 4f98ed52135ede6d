#pragma once
// The program's menus as data: each menu resource (the main menu 1001, the tree's popup 1031) is
// a table of items that the application prunes for the edition and tidies before Qt menus are
// built from it. Plain values; UI thread.
#include <QEvent>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;

struct MENU_ITEM {
  enum KIND { COMMAND, SEPARATOR, POPUP };
  KIND Kind = COMMAND;
  int Id = 0;  // the command id (0 for separators and popups)
  QString Text;
  bool Disabled = false;
  bool Greyed = false;
  std::vector<MENU_ITEM> Items;  // a popup's items

  static MENU_ITEM Command(int id, const QString &text) { return {COMMAND, id, text, false, false, {}}; }
  static MENU_ITEM Separator() { return {SEPARATOR, 0, QString(), false, false, {}}; }
  static MENU_ITEM Popup(const QString &text, std::vector<MENU_ITEM> items) {
    return {POPUP, 0, text, false, false, std::move(items)};
  }
  bool IsSeparator() const { return Kind == SEPARATOR; }
  bool IsPopup() const { return Kind == POPUP; }
};

struct MENU {
  std::vector<MENU_ITEM> Items;
  uint8_t MenuData = 0;    // non-zero: the popup's disabled items are removed when it opens
  int DefaultCommand = 0;  // shown in bold

  bool IsEmpty() const { return Items.empty(); }
  // Deletes every item with the command id, also inside popups; answers how many went.
  int DeleteCommand(int id);
  // The first item with the command id (also inside popups), or null.
  const MENU_ITEM *FindCommand(int id) const;
  MENU_ITEM *FindCommand(int id);
  // Every command id in walk order (popups entered), and the item texts at the top level.
  std::vector<int> CommandIds() const;
};

// Menu resources of the program.
constexpr int IDR_MAINFRAME_MENU = 1001;
constexpr int IDR_TREE_MENU = 1031;
constexpr int IDR_TARGETS_MENU = 1011;
constexpr int IDR_CAL_CERT_MENU = 1013;
constexpr int IDR_TOOL_LIST_MENU = 1021;

// Loads a menu resource by id; false for an id the program has no menu for.
bool LoadMenuResource(int menuId, MENU &menu);
// The first popup of a menu as a menu of its own; false when the menu has none.
bool GetSubMenu(const MENU &menu, int position, MENU &popup);

// Qt menus built from the data: every command is a QAction whose data is its command id.
void BuildQMenu(const MENU &menu, QMenu *target);
void BuildMenuBar(const MENU &menu, QMenuBar *target);
// The same with the actions a provider gives for (command id, item text): the main window's
// shared actions, one per command.
using ACTION_PROVIDER = std::function<QAction *(int id, const QString &text)>;
void BuildQMenu(const MENU &menu, QMenu *target, const ACTION_PROVIDER &provider);
void BuildMenuBar(const MENU &menu, QMenuBar *target, const ACTION_PROVIDER &provider);
int CommandIdOf(const QAction *action);

// A menu command delivered to its owner window (the command message of a popup menu).
class COMMAND_EVENT : public QEvent {
 public:
  explicit COMMAND_EVENT(int commandId) : QEvent(EventType()), CommandId(commandId) {}
  static QEvent::Type EventType();
  const int CommandId;
};
