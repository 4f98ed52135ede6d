#pragma once
// The common print, colour and font dialogs in the application's look: Qt's own (non-native)
// dialogs painted in the application's background colour, with edit fields and lists kept
// white, and their push buttons shaded in the shaded themes. One set of colouring settings is
// shared by the three classes. Local objects of their callers; UI thread only.
#include "foundation/win_types.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

class BUTTON_SHADER;

namespace COLOURED_DIALOGS {

// The shared settings: the shade style of their buttons (0 = none) and the background colour
// (setting it switches colouring on for good).
void SetButtonShade(int style);
void SetBackgroundColour(COLORREF colour);
int ButtonShade();
bool IsColoured();
COLORREF BackgroundColour();
// Colours and shades a dialog as the three classes do when they open.
void Prepare(QDialog *dialog, BUTTON_SHADER &shader);

}  // namespace COLOURED_DIALOGS

class COLOURED_PRINT_DIALOG : public QPrintDialog {
  Q_OBJECT

 public:
  // printSetupOnly: only the printer and its settings are chosen (no page range).
  COLOURED_PRINT_DIALOG(bool printSetupOnly, QWidget *parent = nullptr);
  ~COLOURED_PRINT_DIALOG() override;

  static void SetButtonShade(int style) { COLOURED_DIALOGS::SetButtonShade(style); }
  static void SetBackgroundColour(COLORREF colour) { COLOURED_DIALOGS::SetBackgroundColour(colour); }

  // Copies shown when the dialog opens (when above 1), and read back after it.
  int Copies = 1;
  // The printer with the choices made: its name (or output file), copies and page settings.
  QPrinter *Printer() { return printer(); }
  int DoModal();
  BUTTON_SHADER &Shader() { return *ShaderPtr; }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  std::unique_ptr<BUTTON_SHADER> ShaderPtr;
};

class COLOURED_COLOUR_DIALOG : public QColorDialog {
  Q_OBJECT

 public:
  COLOURED_COLOUR_DIALOG(COLORREF initial, QWidget *parent = nullptr);
  ~COLOURED_COLOUR_DIALOG() override;
  static void SetButtonShade(int style) { COLOURED_DIALOGS::SetButtonShade(style); }
  static void SetBackgroundColour(COLORREF colour) { COLOURED_DIALOGS::SetBackgroundColour(colour); }
  // The colour chosen (valid after an accepted run).
  COLORREF GetColour() const;
  BUTTON_SHADER &Shader() { return *ShaderPtr; }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  std::unique_ptr<BUTTON_SHADER> ShaderPtr;
};

class COLOURED_FONT_DIALOG : public QFontDialog {
  Q_OBJECT

 public:
  explicit COLOURED_FONT_DIALOG(const QFont &initial, QWidget *parent = nullptr);
  ~COLOURED_FONT_DIALOG() override;
  static void SetButtonShade(int style) { COLOURED_DIALOGS::SetButtonShade(style); }
  static void SetBackgroundColour(COLORREF colour) { COLOURED_DIALOGS::SetBackgroundColour(colour); }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  std::unique_ptr<BUTTON_SHADER> ShaderPtr;
};

// The visual-style library is not there on this platform: every operation answers as the
// original did with the library missing (false or none), so lists keep the classic look and tab
// dialogs get no texture.
class THEME_LIBRARY {
 public:
  bool IsThemeActive() const { return false; }
  bool IsAppThemed() const { return false; }
  bool EnableThemeDialogTexture(QWidget *) const { return false; }
  bool SetWindowTheme(QWidget *, const QString &) const { return false; }
  bool DrawThemeParentBackground(QWidget *) const { return false; }
  void *OpenThemeData(QWidget *, const QString &) const { return nullptr; }
  bool CloseThemeData(void *) const { return false; }
  static bool IsThemeActiveNow() { return false; }
};

// The dialog font: the point size a message font of the given pixel height has at the screen's
// resolution (a 12-pixel font at 96 dpi is 9 points), and the switch that gives every dialog the
// system's message font (available; the application does not call it).
int MessageFontPointSize(int pixelHeight, int logPixelsY);
void InstallFontOccManager();
