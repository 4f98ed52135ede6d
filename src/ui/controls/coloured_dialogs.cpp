#include "ui/controls/coloured_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSpinBox>
#include <cstdlib>

#include "ui/controls/button_shader.h"
#include "ui/controls/sys_colours.h"

namespace COLOURED_DIALOGS {

namespace {
struct SETTINGS {
  bool Coloured = false;
  COLORREF Background = 0;
  int ShadeStyle = 0;
};
SETTINGS &Settings() {
  static SETTINGS settings;
  return settings;
}
}  // namespace

void SetButtonShade(int style) { Settings().ShadeStyle = style; }
void SetBackgroundColour(COLORREF colour) {
  Settings().Background = colour;
  Settings().Coloured = true;
}
int ButtonShade() { return Settings().ShadeStyle; }
bool IsColoured() { return Settings().Coloured; }
COLORREF BackgroundColour() { return Settings().Background; }

void Prepare(QDialog *dialog, BUTTON_SHADER &shader) {
  if (Settings().Coloured) {
    // The dialog, its labels, buttons and frames take the background colour; edit fields and
    // lists keep a white ground on a light colour, as the stock white brush gave them.
    // The text, bevel and selection colours go with the background (a light one gives white
    // fields with black text whatever the desktop's palette is).
    dialog->setPalette(SYS_COLOURS::PaletteForBackground(SYS_COLOURS::ToQColor(Settings().Background)));
    dialog->setAutoFillBackground(true);
  }
  if (Settings().ShadeStyle != 0) shader.Shade(dialog, Settings().ShadeStyle);
}

}  // namespace COLOURED_DIALOGS

// ---- print ----

COLOURED_PRINT_DIALOG::COLOURED_PRINT_DIALOG(bool printSetupOnly, QWidget *parent)
    : QPrintDialog(parent), ShaderPtr(std::make_unique<BUTTON_SHADER>()) {
  // On this platform the print dialog is always Qt's own; it owns the printer it returns.
  if (printSetupOnly) {
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  }
}

COLOURED_PRINT_DIALOG::~COLOURED_PRINT_DIALOG() { ShaderPtr->Clear(); }

void COLOURED_PRINT_DIALOG::showEvent(QShowEvent *event) {
  COLOURED_DIALOGS::Prepare(this, *ShaderPtr);
  QPrintDialog::showEvent(event);
}

int COLOURED_PRINT_DIALOG::DoModal() {
  // With 1 the copies field keeps the printer's own value.
  if (Copies > 1) printer()->setCopyCount(Copies);
  const int result = exec();
  if (result == QDialog::Accepted) Copies = printer()->copyCount();
  return result;
}

// ---- colour ----

COLOURED_COLOUR_DIALOG::COLOURED_COLOUR_DIALOG(COLORREF initial, QWidget *parent)
    : QColorDialog(SYS_COLOURS::ToQColor(initial), parent), ShaderPtr(std::make_unique<BUTTON_SHADER>()) {
  setOption(QColorDialog::DontUseNativeDialog, true);
}

COLOURED_COLOUR_DIALOG::~COLOURED_COLOUR_DIALOG() { ShaderPtr->Clear(); }

COLORREF COLOURED_COLOUR_DIALOG::GetColour() const {
  return SYS_COLOURS::FromQColor(selectedColor().isValid() ? selectedColor() : currentColor());
}

void COLOURED_COLOUR_DIALOG::showEvent(QShowEvent *event) {
  COLOURED_DIALOGS::Prepare(this, *ShaderPtr);
  QColorDialog::showEvent(event);
}

// ---- font ----

COLOURED_FONT_DIALOG::COLOURED_FONT_DIALOG(const QFont &initial, QWidget *parent)
    : QFontDialog(initial, parent), ShaderPtr(std::make_unique<BUTTON_SHADER>()) {
  setOption(QFontDialog::DontUseNativeDialog, true);
}

COLOURED_FONT_DIALOG::~COLOURED_FONT_DIALOG() { ShaderPtr->Clear(); }

void COLOURED_FONT_DIALOG::showEvent(QShowEvent *event) {
  COLOURED_DIALOGS::Prepare(this, *ShaderPtr);
  QFontDialog::showEvent(event);
}

// ---- dialog font ----

int MessageFontPointSize(int pixelHeight, int logPixelsY) {
  if (logPixelsY <= 0) return 0;
  const long long num = static_cast<long long>(std::abs(pixelHeight)) * 72;
  return int((num + logPixelsY / 2) / logPixelsY);  // MulDiv rounds to nearest
}

void InstallFontOccManager() {
  QApplication::setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), "QDialog");
}
