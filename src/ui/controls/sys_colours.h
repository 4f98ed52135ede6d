#pragma once
// The Windows system colour indexes (COLOR_BTNFACE ...) and the one map from them to QPalette
// roles that every control of the dialog library draws with. UI thread only (reads the
// application palette).
#include <QColor>
#include <QPalette>
#include <initializer_list>

#include "foundation/win_types.h"

class QWidget;

// The indexes keep their Windows numbers: colour settings and callers pass them as numbers.
enum SYS_COLOUR : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  // Windows' own aliases.
  COLOR_DESKTOP = COLOR_BACKGROUND,
  COLOR_3DFACE = COLOR_BTNFACE,
  COLOR_3DSHADOW = COLOR_BTNSHADOW,
  COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT,
  COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT,
  COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT,
};

namespace SYS_COLOURS {

// The palette group and role that stand for a system colour index; false for an unknown index.
bool RoleOf(int index, QPalette::ColorGroup &group, QPalette::ColorRole &role);

// The system colour of the index from the given palette (the application palette when none);
// an unknown index answers black, as GetSysColor answers 0.
QColor SysQColour(int index);
QColor SysQColour(int index, const QPalette &palette);
// The system colour as the widget paints it: from its own palette, which a coloured dialog gives
// its children, so a control draws in the scheme of the window it stands in.
QColor SysQColour(int index, const QWidget *widget);
COLORREF GetSysColour(int index);
COLORREF GetSysColour(int index, const QWidget *widget);

// COLORREF (0x00BBGGRR) <-> QColor. An unset colour (0xFFFFFFFF) reads as invalid.
QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor &colour);

// A colour setting that may be unset: the setting, or the system colour of the index.
QColor SettingOrSystem(COLORREF setting, int index);
QColor SettingOrSystem(COLORREF setting, int index, const QWidget *widget);

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21), from
// their relative luminance; 4.5 is what ordinary text needs.
double ContrastRatio(const QColor &a, const QColor &b);
constexpr double READABLE_CONTRAST = 4.5;
// The first candidate that reads on the background (ContrastRatio at least 4.5), else the
// candidate that reads best.
QColor ReadableOn(const QColor &background, std::initializer_list<QColor> candidates);

// The colour t of the way from a to b (0 gives a, 1 gives b).
QColor Blend(const QColor &a, const QColor &b, double t);
// A line colour that stays visible on the background: the colour given while its contrast is at
// least 2, else the text colour halfway into the background.
QColor VisibleLine(const QColor &line, const QColor &text, const QColor &background);

// The whole palette of a window the program paints in a background colour of its own: that
// colour for the window and button faces and, with it, the text, field, bevel, selection and
// link colours of a light scheme (on a light colour) or a dark one (on a dark colour), so every
// text reads whatever the desktop's palette is. The colour of the desktop's own faces gives the
// desktop's palette unchanged.
QPalette PaletteForBackground(const QColor &background);

}  // namespace SYS_COLOURS
