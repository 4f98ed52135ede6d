#pragma once
// The program's own pictures, drawn in code: the command images of the toolbars and menus, the
// icons of the main and child windows, and the brand logo (bitmap 504) of the main window's
// background, the about box and the splash window. Icons come at two sizes (16 and 32 pixels),
// the logo at the screen's pixel ratio. UI thread (QPixmap).
#include <QIcon>
#include <QImage>
#include <QPixmap>

// Size of the logo in logical pixels.
constexpr int LOGO_WIDTH = 280;
constexpr int LOGO_HEIGHT = 96;
constexpr int IDB_LOGO = 504;
constexpr int IDR_MAINFRAME_ICON = 1001;

// The image of a command (toolbar button, menu item); a null icon for a command without one.
QIcon CommandIcon(int commandId);
// A window icon by resource id (1001 the program; 1005, 1007, 1017, 1020, 1023, 1025, 1027,
// 1032 the child windows); null for an unknown id.
QIcon ResourceIcon(int resourceId);
// One image of a command or window icon at a size in device pixels (null when there is none).
QImage DrawIconImage(int id, int size);
// The logo at a device pixel ratio, on a transparent ground; null for an id other than 504.
QPixmap LoadBitmapResource(int id, qreal devicePixelRatio);
