#include "ui/controls/sys_colours.h"

#include <QApplication>

namespace SYS_COLOURS {

namespace {

struct ROLE_ENTRY {
  int Index;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// Qt's bevel roles run Light > Midlight > Button > Mid > Dark > Shadow, which is the order of the
// Windows 3D colours: highlight, 3D light, face, (between), shadow, dark shadow.
constexpr ROLE_ENTRY ROLES[] = {
    {COLOR_SCROLLBAR, QPalette::Active, QPalette::Mid},
    {COLOR_BACKGROUND, QPalette::Active, QPalette::Dark},
    {COLOR_ACTIVECAPTION, QPalette::Active, QPalette::Highlight},
    {COLOR_INACTIVECAPTION, QPalette::Inactive, QPalette::Mid},
    {COLOR_MENU, QPalette::Active, QPalette::Window},
    {COLOR_WINDOW, QPalette::Active, QPalette::Base},
    {COLOR_WINDOWFRAME, QPalette::Active, QPalette::Shadow},
    {COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText},
    {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text},
    {COLOR_CAPTIONTEXT, QPalette::Active, QPalette::HighlightedText},
    {COLOR_ACTIVEBORDER, QPalette::Active, QPalette::Window},
    {COLOR_INACTIVEBORDER, QPalette::Inactive, QPalette::Window},
    {COLOR_APPWORKSPACE, QPalette::Active, QPalette::Dark},
    {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight},
    {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText},
    {COLOR_BTNFACE, QPalette::Active, QPalette::Button},
    {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark},
    {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
    {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText},
    {COLOR_INACTIVECAPTIONTEXT, QPalette::Inactive, QPalette::WindowText},
    {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light},
    {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
    {COLOR_3DLIGHT, QPalette::Active, QPalette::Midlight},
    {COLOR_INFOTEXT, QPalette::Active, QPalette::ToolTipText},
    {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
    {COLOR_HOTLIGHT, QPalette::Active, QPalette::Link},
    {COLOR_GRADIENTACTIVECAPTION, QPalette::Active, QPalette::Highlight},
    {COLOR_GRADIENTINACTIVECAPTION, QPalette::Inactive, QPalette::Mid},
    {COLOR_MENUHILIGHT, QPalette::Active, QPalette::Highlight},
    {COLOR_MENUBAR, QPalette::Active, QPalette::Window},
};

}  // namespace

bool RoleOf(int index, QPalette::ColorGroup &group, QPalette::ColorRole &role) {
  for (const ROLE_ENTRY &e : ROLES) {
    if (e.Index == index) {
      group = e.Group;
      role = e.Role;
      return true;
    }
  }
  return false;
}

QColor SysQColour(int index, const QPalette &palette) {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  if (!RoleOf(index, group, role)) return QColor(Qt::black);
  return palette.color(group, role);
}

QColor SysQColour(int index) { return SysQColour(index, QApplication::palette()); }

COLORREF GetSysColour(int index) { return FromQColor(SysQColour(index)); }

QColor ToQColor(COLORREF colour) {
  if (colour == COLOUR_UNSET) return QColor();
  return QColor(int(RgbRed(colour)), int(RgbGreen(colour)), int(RgbBlue(colour)));
}

COLORREF FromQColor(const QColor &colour) {
  if (!colour.isValid()) return COLOUR_UNSET;
  return MakeRgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue()));
}

QColor SettingOrSystem(COLORREF setting, int index) {
  return setting == COLOUR_UNSET ? SysQColour(index) : ToQColor(setting);
}

}  // namespace SYS_COLOURS
