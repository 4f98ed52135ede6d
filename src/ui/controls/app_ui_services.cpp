/*
 * Holds the scheme year in one variable from which the background colour and button style are
 * worked out anew at each call, so a changed year counts from the next call on.
 */
#include "ui/controls/app_ui_services.h"

#include "ui/controls/button_shader.h"

#include <QApplication>
#include <QDialog>
#include <QPalette>

namespace APP_UI {
namespace {
int Year = 2003;
}  // namespace

int ThemeYear() { return Year; }
void SetThemeYear(int year) { Year = year; }
bool IsShadedTheme() { return Year == 2001 || Year == 2003; }

COLORREF BackgroundColour() {
  if (IsShadedTheme()) return 0xEAEAEAu;
  const QColor face = QApplication::palette().color(QPalette::Button);
  // COLORREF keeps red in its low byte, unlike QRgb, hence the rebuild from single channels.
  return MakeRgb(face.red(), face.green(), face.blue());
}

QFont SymbolFont() {
  QFont f(QStringLiteral("Lucida Sans Unicode"));
  f.setPointSize(12);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

void ShadeButtons(QDialog *dialog, BUTTON_SHADER &shader) { shader.Shade(dialog, IsShadedTheme() ? 5 : 0); }

}  // namespace APP_UI
