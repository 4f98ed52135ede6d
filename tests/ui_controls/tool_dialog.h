#pragma once
// The tool dialog the look tests (and the screenshots) are made of: the library's controls as the
// program's dialogs use them - labels, masked date and time fields, an overtype decimal field, a
// filtering combo with columns, a check box, a tree, a link and shaded OK/Cancel - and the main
// window with its tool-tree docking bar; with the desktop palettes and the schemes they are
// looked at under. UI thread; the caller owns the windows.
#include <QList>
#include <QMainWindow>
#include <QPalette>

#include "ui/controls/dialog_with_clear.h"

class QCheckBox;
class QLabel;
class DATE_FIELD;
class TIME_FIELD;
class EDIT_WITH_OVERTYPE_FOR_DECIMALS;
class COMBOBOX_WITH_FILTER;
class TREE_CONTROL;
class URLLINK_BUTTON;
class SIZEABLE_TOOLBAR;

class TOOL_DIALOG : public DIALOG_WITH_CLEAR {
 public:
  explicit TOOL_DIALOG(QWidget *parent = nullptr);

  QList<QLabel *> Labels;
  DATE_FIELD *Date = nullptr;
  TIME_FIELD *Time = nullptr;
  EDIT_WITH_OVERTYPE_FOR_DECIMALS *Torque = nullptr;
  COMBOBOX_WITH_FILTER *Tool = nullptr;
  QCheckBox *Calibrated = nullptr;
  TREE_CONTROL *Tree = nullptr;
  URLLINK_BUTTON *Manual = nullptr;
  QPushButton *Ok = nullptr;
  QPushButton *Cancel = nullptr;
};

// The main window with the tool tree in its sizeable bar at the left.
class TOOL_MAIN_WINDOW : public QMainWindow {
 public:
  TOOL_MAIN_WINDOW();

  SIZEABLE_TOOLBAR *Bar = nullptr;
  TREE_CONTROL *Tree = nullptr;
};

namespace LOOK {

// The desktop palettes the look is checked under: every pair of colours a desktop offers for
// text (text on window, field, button and selection) reads in them, so what does not read is
// of the program's making. The dark one: light text on dark faces and fields.
QPalette DarkDesktopPalette();
// The style's own light palette, with a selection dark enough for its white text.
QPalette LightDesktopPalette();
// Installs the desktop palette and the colour scheme (1995 or 2003) the way the application
// sets them at start-up: the scheme year, the message box's background colour and shading.
void SetLook(bool dark, int themeYear);
// The rows of the tool combo: serial, then description.
QStringList ToolRows();

}  // namespace LOOK
