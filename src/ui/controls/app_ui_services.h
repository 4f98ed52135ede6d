#pragma once
// The application's look as the dialog library sees it: the colour scheme, the dialog background
// colour, the symbol font and how a dialog's push buttons are shaded. The application sets these
// on the UI thread at start-up and when the scheme changes; tests set their own.
#include "foundation/win_types.h"

#include <QFont>


class QDialog;
class BUTTON_SHADER;

namespace APP_UI {

// The colour scheme ("ThemeYear"): 1995, 2001, 2002 or 2003.
int ThemeYear();
void SetThemeYear(int year);
// True in the schemes in which dialogs take the background colour and shaded buttons (2001, 2003).
bool IsShadedTheme();
// 0xEAEAEA in the shaded schemes, the system button face otherwise.
COLORREF BackgroundColour();
// "Lucida Sans Unicode" 12 points, or the nearest the machine has.
QFont SymbolFont();

// Shades the dialog's plain and default push buttons through its shader: style 5 in the shaded
// schemes, else 0 (no shading).
void ShadeButtons(QDialog *dialog, BUTTON_SHADER &shader);

}  // namespace APP_UI
