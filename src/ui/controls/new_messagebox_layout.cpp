// The message box's arithmetic: button sets, texts, icons and the layout formulas.
#include <QFontMetrics>
#include <algorithm>

#include "ui/controls/new_messagebox.h"

namespace {

// Works out which buttons a message box has and where its parts go, without needing an open box.
// BuildButtonSet turns a style word into ordered buttons, taking the captions of standard ids from
// ButtonText, where a caption stored by SetButtonText wins over the built-in one. DialogUnits
// measures a font, and its result is the scale by which MaxTextWidth, ButtonSize and LayOut turn
// dialog units into pixels. LayOut comes last, since it needs the finished text and button sizes.
// The stored captions are one list shared by the whole program and have no lock.
struct BUTTON_TEXT {
  int Id;
  QString Text;
};

// A static inside the function exists from the first call on, so captions can be set even during
// static initialisation. SetButtonText replaces an existing entry, which keeps the list to one
// entry per id.
std::vector<BUTTON_TEXT> &ButtonTexts() {
  static std::vector<BUTTON_TEXT> texts;
  return texts;
}

}  // namespace

void NEW_MESSAGEBOX::SetButtonText(int id, const QString &text) {
  for (BUTTON_TEXT &t : ButtonTexts()) {
    if (t.Id == id) {
      t.Text = text;
      return;
    }
  }
  ButtonTexts().push_back({id, text});
}

void NEW_MESSAGEBOX::ResetButtonTexts() { ButtonTexts().clear(); }

// A stored caption is returned even when it is empty. An id that is neither stored nor listed here
// gives "?".
QString NEW_MESSAGEBOX::ButtonText(int id) {
  for (const BUTTON_TEXT &t : ButtonTexts())
    if (t.Id == id) return t.Text;
  switch (id) {
    case IDOK:
      return QStringLiteral("&OK");
    case IDCANCEL:
      return QStringLiteral("&Cancel");
    case IDABORT:
      return QStringLiteral("&Abort");
    case IDRETRY:
      return QStringLiteral("&Retry");
    case IDIGNORE:
      return QStringLiteral("&Ignore");
    case IDYES:
      return QStringLiteral("&Yes");
    case IDNO:
      return QStringLiteral("&No");
    case IDHELP:
      return QStringLiteral("&Help");
    case IDTRYAGAIN:
      return QStringLiteral("&Try Again");
    case IDCONTINUE:
      return QStringLiteral("C&ontinue");
    case IDYESTOALL:
      return QStringLiteral("Yes to &All");
    case IDNOTOALL:
      return QStringLiteral("No to A&ll");
    case IDSKIP:
      return QStringLiteral("Skip");
    case IDSKIPALL:
      return QStringLiteral("Skip All");
    case IDIGNOREALL:
      return QStringLiteral("Ignore All");
    default:
      return QStringLiteral("?");
  }
}

uint32_t NEW_MESSAGEBOX::EffectiveIconBits(uint32_t style) {
  // A box that asks for no icon shows the information icon.
  const uint32_t icon = style & MB_ICONMASK;
  return icon == 0 ? MB_ICONINFORMATION : icon;
}

// Captions are copied into the set as it is built, so a later SetButtonText does not change it. An
// escape id of -1 means that the set has no escape button.
NEW_MESSAGEBOX::BUTTON_SET NEW_MESSAGEBOX::BuildButtonSet(uint32_t style,
                                                          const std::vector<USER_BUTTON> &user) {
  BUTTON_SET set;
  auto add = [&set](int id) { set.Buttons.push_back({id, ButtonText(id)}); };
  auto ids = [&](std::initializer_list<int> list, int def, int esc) {
    for (int id : list) add(id);
    set.DefaultId = def;
    set.EscapeId = esc;
  };
  const uint32_t type = style & MB_TYPEMASK;
  switch (type) {
    case MB_OKCANCEL:
      ids({IDOK, IDCANCEL}, IDOK, IDCANCEL);
      break;
    case MB_ABORTRETRYIGNORE:
      ids({IDABORT, IDRETRY, IDIGNORE}, IDABORT, -1);
      break;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      // The "to all" buttons stand directly after their plain forms: MB_YESNO with both extra bits
      // gives Yes, Yes to All, No, No to All.
      add(IDYES);
      if (style & MB_YESTOALL) add(IDYESTOALL);
      add(IDNO);
      if (style & MB_NOTOALL) add(IDNOTOALL);
      if (type == MB_YESNOCANCEL) add(IDCANCEL);
      set.DefaultId = IDYES;
      set.EscapeId = type == MB_YESNOCANCEL ? IDCANCEL : -1;
      break;
    case MB_RETRYCANCEL:
      ids({IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL);
      break;
    case MB_CANCELTRYCONTINUE:
      ids({IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCANCEL);
      break;
    case MB_CONTINUEABORT:
      ids({IDCONTINUE, IDABORT}, IDCONTINUE, -1);
      break;
    case MB_SKIPSKIPALLCANCEL:
      ids({IDSKIP, IDSKIPALL, IDCANCEL}, IDSKIP, IDCANCEL);
      break;
    case MB_IGNOREIGNOREALLCANCEL:
      ids({IDIGNORE, IDIGNOREALL, IDCANCEL}, IDIGNORE, IDCANCEL);
      break;
    case MB_USERBUTTONS2:
    case MB_USERBUTTONS3:
    case MB_USERBUTTONS4: {
      // This relies on the three user-button types having consecutive values, which makes the
      // count 2, 3 or 4. A shorter user list gives fewer buttons, and if several entries are
      // marked as escape the last one wins.
      const size_t count = type - MB_USERBUTTONS2 + 2;
      for (size_t i = 0; i < count && i < user.size(); ++i) {
        set.Buttons.push_back({user[i].Id, user[i].Text});
        if (user[i].IsDefault) set.DefaultId = user[i].Id;
        if (user[i].IsEscape) set.EscapeId = user[i].Id;
      }
      break;
    }
    default:
      ids({IDOK}, IDOK, IDOK);
      break;  // set 0 and the unused 13-15
  }
  // Help is added before the index is applied, so it counts as a position: with MB_OKCANCEL it is
  // index 2.
  if (style & MB_HELP) add(IDHELP);
  // The default-button index applies only when the box has that many buttons.
  size_t index = (style & MB_DEFMASK) >> 8;
  if (index > 5) index = 0;
  if (index < set.Buttons.size()) set.DefaultId = set.Buttons[index].Id;
  return set;
}

// For a 1920-pixel screen, a 32-pixel icon and 1500 units, the limit is 1060 - (32 + 24) = 1004. A
// pin reserve of 68 lowers it to 936.
int NEW_MESSAGEBOX::MaxTextWidth(int screenWidth, int iconWidth, int unitsX, int pinReserve) {
  auto H = [unitsX](int v) { return v * unitsX / 1000; };
  int w = screenWidth / 2 + 100;
  if (iconWidth > 0) w -= iconWidth + 2 * H(8);
  w -= pinReserve;
  return w;
}

// One size serves all the buttons, so it is taken from the largest caption. At 1500 and 1625 units
// the smallest button is 66 + 12 = 78 by 22 + 2 = 24, and a caption 90 pixels wide makes it 102
// wide.
QSize NEW_MESSAGEBOX::ButtonSize(int unitsX, int unitsY, QSize largestText) {
  auto H = [unitsX](int v) { return v * unitsX / 1000; };
  auto V = [unitsY](int v) { return v * unitsY / 1000; };
  const int w = std::max(H(44), largestText.width()) + 2 * H(4);
  // The height grows by the horizontal unit, as the original measured it.
  const int h = std::max(V(14), largestText.height()) + 2 * H(1);
  return QSize(w, h);
}

QSize NEW_MESSAGEBOX::DialogUnits(const QFont &font) {
  // The dialog base units of the font: the average width of the alphabet and the line height;
  // one horizontal dialog unit is a quarter of the first, one vertical an eighth of the second.
  const QFontMetrics fm(font);
  const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The string has 52 letters, so dividing by 26 and then halving gives the average, with the 1
  // added for rounding. A width of 312 gives 6 and so 1500 units; a line height of 13 gives 1625.
  const int baseX = (cx / 26 + 1) / 2;
  const int baseY = fm.height();
  return QSize(1000 * baseX / 4, 1000 * baseY / 8);
}

NEW_MESSAGEBOX::LAYOUT NEW_MESSAGEBOX::LayOut(const LAYOUT_INPUT &in) {
  auto H = [&in](int v) { return v * in.UnitsX / 1000; };
  auto V = [&in](int v) { return v * in.UnitsY / 1000; };
  LAYOUT out;
  const bool icon = in.Icon.width() > 0;
  const bool check = in.CheckBox.width() > 0 || in.CheckBox.height() > 0;
  // W and Y grow into the client size while x becomes the left edge of the text. With 1500 and
  // 1625 units, a 32 x 32 icon and a 200 x 16 text, x is 56, W reaches 280 and Y 71.
  int W = 2 * H(8), Y = 2 * V(8), x = H(8);
  if (icon) {
    out.Icon = QPoint(H(8), V(8));
    W += in.Icon.width() + H(8);
    Y += in.Icon.height() + V(8);
    x += in.Icon.width() + H(8);
  }
  W += std::max(in.Text.width(), in.CheckBox.width()) + H(8);
  Y = std::max(Y, in.Text.height() + 2 * V(8) + V(4));
  // The Pin button stands at the top right (8 pixels in): the text ends H(8) before it, in
  // every form of the button (icon or caption), so no part of the text lies under it.
  if (in.CopyAndPin) W += PinReserve(in.PinWidth);
  int textTop = V(8);
  // A text lower than the icon is centred against it: 13 + (32 - 16) / 2 = 21.
  if (icon && in.Icon.height() > in.Text.height()) textTop = V(8) + (in.Icon.height() - in.Text.height()) / 2;
  out.Text = QPoint(x, textTop);
  const int n = in.ButtonCount;
  const int B = (n - 1) * H(4) + n * in.Button.width();
  const int E = in.CopyAndPin ? in.Button.width() + H(4) + 50 : 0;
  // The width must be final here, because the check box and the buttons are placed from it. Two
  // 78-pixel buttons make B 162 and need 186; copy and pin add 78 + 6 + 50, so 320.
  W = std::max(W, B + 2 * H(8) + E);
  if (check) {
    if (icon && in.Text.height() >= in.Icon.height()) Y += in.CheckBox.height() / 2;
    Y += in.CheckBox.height() / 2;
    // The check box is centred across the whole box, not under the text. In the example a 150 x 18
    // one lands at (65, 62) and Y becomes 98.
    out.CheckBox = QPoint((W - in.CheckBox.width()) / 2, Y - in.CheckBox.height());
    Y += in.CheckBox.height();
  }
  Y += in.Button.height() + 4;
  int left = in.RightButtons ? W - B - H(8) : (W - B) / 2;
  // The row ends 10 pixels above the bottom edge. Without a check box the example gives Y = 99,
  // top = 65 and buttons at x = 59 and 143, or starting at 106 when right-aligned.
  const int top = Y - 10 - in.Button.height();
  for (int i = 0; i < n; ++i) {
    out.Buttons.push_back(QPoint(left, top));
    left += in.Button.width() + H(4);
  }
  out.Client = QSize(W, Y);
  return out;
}
