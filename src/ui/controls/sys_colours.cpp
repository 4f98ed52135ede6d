/*
 * Turns Windows colour indexes into QPalette colours, converts them to and from COLORREF, and
 * builds a whole palette for a window with its own background. The index lookups end in one table
 * search, RoleOf, followed by a read of the widget's, the caller's or the application's palette.
 * Nothing is cached, so a changed palette shows at the next call. COLOUR_UNSET and an invalid
 * QColor stand for each other in both directions. PaletteForBackground picks a light or dark
 * scheme by contrast and writes it into the three colour groups.
 */
#include "ui/controls/sys_colours.h"

#include <QApplication>
#include <QWidget>
#include <cmath>

namespace SYS_COLOURS {

namespace {

// The group counts as much as the role: grey text and window text both use Text, and only Disabled
// against Active tells them apart.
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
  // Aliases such as COLOR_3DFACE share their number with a listed index and need no row. Index 25
  // has no row and falls through to false.
  for (const ROLE_ENTRY &e : ROLES) {
    if (e.Index == index) {
      group = e.Group;
      role = e.Role;
      return true;
    }
  }
  // The outputs are left untouched here, so a caller must test the result before using them.
  return false;
}

QColor SysQColour(int index, const QPalette &palette) {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
  // Group and role are still uninitialised when the lookup fails, so this return has to come
  // before the palette read.
  if (!RoleOf(index, group, role)) return QColor(Qt::black);
  return palette.color(group, role);
}

QColor SysQColour(int index) { return SysQColour(index, QApplication::palette()); }

QColor SysQColour(int index, const QWidget *widget) {
  return widget ? SysQColour(index, widget->palette()) : SysQColour(index);
}

COLORREF GetSysColour(int index) { return FromQColor(SysQColour(index)); }

COLORREF GetSysColour(int index, const QWidget *widget) { return FromQColor(SysQColour(index, widget)); }

QColor ToQColor(COLORREF colour) {
  // Tested before the channels are taken apart, because the low three bytes of 0xFFFFFFFF would
  // read as white. Real white, 0x00FFFFFF, is a different value and passes.
  if (colour == COLOUR_UNSET) return QColor();
  return QColor(int(RgbRed(colour)), int(RgbGreen(colour)), int(RgbBlue(colour)));
}

COLORREF FromQColor(const QColor &colour) {
  if (!colour.isValid()) return COLOUR_UNSET;
  // Only red, green and blue are carried over; alpha is lost.
  return MakeRgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue()));
}

QColor SettingOrSystem(COLORREF setting, int index) {
  // Only COLOUR_UNSET selects the system colour; a setting of 0 is a real black and is kept.
  return setting == COLOUR_UNSET ? SysQColour(index) : ToQColor(setting);
}

QColor SettingOrSystem(COLORREF setting, int index, const QWidget *widget) {
  return setting == COLOUR_UNSET ? SysQColour(index, widget) : ToQColor(setting);
}

namespace {

// Undoes the sRGB gamma for a component of 0 to 255, giving 0 to 1. Near black the curve is a
// straight line: 10 (0.039) takes the division, 11 (0.043) the power.
double Linear(int component) {
  const double c = component / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double Luminance(const QColor &c) {
  return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

// t of the way from a to b.
QColor Mix(const QColor &a, const QColor &b, double t) {
  // Each channel is rounded to nearest: 200 toward 0 at t 0.25 gives 150. Keep t within 0 to 1, or
  // a channel can leave 0 to 255.
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// Both scheme functions fill this by position, and the members are all QColor, so a changed order
// here compiles but swaps colours silently.
struct SCHEME {
  QColor Text, Base, AlternateBase, Light, Midlight, Mid, Dark, Shadow, Highlight, HighlightedText;
  QColor Link, LinkVisited, ToolTipBase, ToolTipText, Placeholder, GreyText;
};

// The system colours of a light scheme around a light face colour: black text, white fields,
// bevels from white to a dark shadow, a selection dark enough to read as text too.
SCHEME LightScheme(const QColor &face) {
  // For a grey face of 200 this gives Midlight 228, Mid 150, Dark 124 and Shadow 90, which keeps
  // the bevel order.
  return {Qt::black,
          Qt::white,
          QColor(0xF7, 0xF7, 0xF7),
          Qt::white,
          Mix(face, Qt::white, 0.5),
          Mix(face, Qt::black, 0.25),
          Mix(face, Qt::black, 0.38),
          Mix(face, Qt::black, 0.55),
          QColor(0x00, 0x54, 0xA6),
          Qt::white,
          QColor(0x00, 0x00, 0xEE),
          QColor(0x55, 0x1A, 0x8B),
          QColor(0xFF, 0xFF, 0xDC),
          Qt::black,
          QColor(0x6B, 0x6B, 0x6B),
          QColor(0x6D, 0x6D, 0x6D)};
}

// The same for a dark face colour: light text on darker fields, a light selection with black
// text.
SCHEME DarkScheme(const QColor &face) {
  // For a grey face of 40 this gives Base 30, Light 94, Midlight 66, Mid 32 and Dark 24, so fields
  // sink below the face while bevels still run from light to dark.
  return {QColor(0xF0, 0xF0, 0xF0),
          Mix(face, Qt::black, 0.25),
          face,
          Mix(face, Qt::white, 0.25),
          Mix(face, Qt::white, 0.12),
          Mix(face, Qt::black, 0.2),
          Mix(face, Qt::black, 0.4),
          Qt::black,
          QColor(0x6C, 0xB0, 0xF0),
          Qt::black,
          QColor(0x8A, 0xB4, 0xF8),
          QColor(0xC5, 0x8A, 0xF9),
          face,
          QColor(0xF0, 0xF0, 0xF0),
          QColor(0xA0, 0xA0, 0xA0),
          QColor(0x9A, 0x9A, 0x9A)};
}

// Disabled controls get grey text, fields in the face colour and a Mid selection; link, tooltip
// and bevel roles are the same in every group.
void SetGroup(QPalette &pal, QPalette::ColorGroup g, const QColor &face, const SCHEME &s, bool disabled) {
  const QColor text = disabled ? s.GreyText : s.Text;
  pal.setColor(g, QPalette::Window, face);
  pal.setColor(g, QPalette::Button, face);
  pal.setColor(g, QPalette::WindowText, text);
  pal.setColor(g, QPalette::ButtonText, text);
  pal.setColor(g, QPalette::Text, text);
  pal.setColor(g, QPalette::BrightText, disabled ? s.GreyText : s.Light);
  pal.setColor(g, QPalette::Base, disabled ? face : s.Base);
  pal.setColor(g, QPalette::AlternateBase, s.AlternateBase);
  pal.setColor(g, QPalette::Light, s.Light);
  pal.setColor(g, QPalette::Midlight, s.Midlight);
  pal.setColor(g, QPalette::Mid, s.Mid);
  pal.setColor(g, QPalette::Dark, s.Dark);
  pal.setColor(g, QPalette::Shadow, s.Shadow);
  pal.setColor(g, QPalette::Highlight, disabled ? s.Mid : s.Highlight);
  pal.setColor(g, QPalette::HighlightedText, disabled ? s.GreyText : s.HighlightedText);
  pal.setColor(g, QPalette::Link, s.Link);
  pal.setColor(g, QPalette::LinkVisited, s.LinkVisited);
  pal.setColor(g, QPalette::ToolTipBase, s.ToolTipBase);
  pal.setColor(g, QPalette::ToolTipText, s.ToolTipText);
  pal.setColor(g, QPalette::PlaceholderText, s.Placeholder);
}

}  // namespace

QColor Blend(const QColor &a, const QColor &b, double t) { return Mix(a, b, t); }

QColor VisibleLine(const QColor &line, const QColor &text, const QColor &background) {
  if (ContrastRatio(line, background) >= 2.0) return line;
  return Mix(text, background, 0.5);
}

double ContrastRatio(const QColor &a, const QColor &b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Putting the larger luminance on top makes the argument order irrelevant. Black and white give
  // 1.05 / 0.05 = 21, equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Candidates go in order of preference: the first to reach the threshold wins even if a later one
// contrasts more. With no valid candidate the result is an invalid colour.
QColor ReadableOn(const QColor &background, std::initializer_list<QColor> candidates) {
  QColor best;
  double bestRatio = 0;
  for (const QColor &c : candidates) {
    if (!c.isValid()) continue;
    const double r = ContrastRatio(c, background);
    if (r >= READABLE_CONTRAST) return c;
    if (r > bestRatio) {
      best = c;
      bestRatio = r;
    }
  }
  return best;
}

QPalette PaletteForBackground(const QColor &background) {
  const QPalette desktop = QApplication::palette();
  // Rebuilt from its RGB value so that alpha plays no part in the comparisons below.
  const QColor face(background.rgb());
  if (face == desktop.color(QPalette::Active, QPalette::Button) ||
      face == desktop.color(QPalette::Active, QPalette::Window))
    return desktop;
  // Light when black text reads better on it than white text does.
  const bool light = ContrastRatio(face, Qt::black) >= ContrastRatio(face, Qt::white);
  const SCHEME s = light ? LightScheme(face) : DarkScheme(face);
  QPalette pal;
  SetGroup(pal, QPalette::Active, face, s, false);
  // Inactive gets the same colours as Active, so the window does not change colour when it loses
  // focus.
  SetGroup(pal, QPalette::Inactive, face, s, false);
  SetGroup(pal, QPalette::Disabled, face, s, true);
  return pal;
}

}  // namespace SYS_COLOURS
