#pragma once
// The main window's resources as data: the buttons of the three toolbars, the accelerator tables
// of the main window and of the list templates, and the command prompts of the string table.
// Plain values; any thread.
#include <QString>
#include <Qt>
#include <vector>

// Command ids the main window itself knows.
enum : int {
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_WINDOW_ARRANGE = 57649,
  ID_WINDOW_CASCADE = 57650,
  ID_WINDOW_TILE_HORZ = 57651,
  ID_WINDOW_TILE_VERT = 57652,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_VIEW_REFRESH = 32873,
  ID_CLOSE_ALL = 33107,
  ID_SET_PRINTER_MARGINS = 34032,
  ID_LIST_ADD = 34037,
  ID_LIST_DELETE = 34038,
  ID_LIST_MODIFY = 34036,
  ID_VIEW_CLOSE = 33229,
};

// Toolbar resources: 1001 main, 1034 misc, 1035 misc2.
constexpr int IDR_MAIN_TOOLBAR = 1001;
constexpr int IDR_MISC_TOOLBAR = 1034;
constexpr int IDR_MISC2_TOOLBAR = 1035;
// The toolbar's buttons in order, 0 for a separator; empty for an unknown resource.
const std::vector<int> &ToolbarButtons(int resourceId);

// One accelerator: a key with its modifiers and the command it sends.
struct ACCELERATOR {
  int Key;
  Qt::KeyboardModifiers Modifiers;
  int Command;
};
// The accelerator table of a resource (1001 the main window; 1017, 1020, 1023 the list
// templates with their Insert and Delete); empty for a resource without one.
const std::vector<ACCELERATOR> &AcceleratorTable(int resourceId);
// The keys of the Vexa and Wev products' own menu commands (shown in their menus), which the
// main window's table does not hold; empty in the Zep product.
const std::vector<ACCELERATOR> &ProductAccelerators();
// The command of a key in a table, 0 when it has none.
int FindAccelerator(const std::vector<ACCELERATOR> &table, int key, Qt::KeyboardModifiers modifiers);

// The command's tip: the part of its string-table text after the first line break, with the
// configured department words; empty when the command has no text.
QString CommandTip(int id);
