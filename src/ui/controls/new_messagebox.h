#pragma once
// NEW_MESSAGEBOX: the program's own message box, through which every question and error
// reaches the user: the style word's button sets, icon and default button, the optional check
// box that remembers an answer, copying its text and pinning it in a window of its own. A local
// object of its caller, shown once with DoModal. UI thread only; the shared settings are written
// at start-up and on theme changes.
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/win_types.h"
#include "ui/controls/msgbox_styles.h"

class QCheckBox;
class QLabel;
class QPushButton;
class BUTTON_SHADER;
class FLAT_BUTTON;

class NEW_MESSAGEBOX : public QDialog {
  Q_OBJECT

 public:
  struct MSGBOXBTN {
    int Id = 0;
    QString Text;
  };
  struct USER_BUTTON {
    int Id = 0;
    QString Text;
    bool IsDefault = false;
    bool IsEscape = false;
  };
  // The buttons of a style in display order, with the default and escape ids (-1 = none).
  struct BUTTON_SET {
    std::vector<MSGBOXBTN> Buttons;
    int DefaultId = -1;
    int EscapeId = -1;
  };
  // What the layout needs, in pixels; UnitsX/UnitsY are pixels per 1,000 dialog units.
  struct LAYOUT_INPUT {
    int UnitsX = 1500;
    int UnitsY = 1625;
    QSize Icon;  // 0 x 0 = no icon
    QSize Text;
    QSize CheckBox;  // 0 x 0 = no check box
    QSize Button;
    int ButtonCount = 1;
    bool CopyAndPin = false;
    // The Pin button's width: with copy and pin the box keeps that much (and a margin) free at
    // the right of the text, beside the button standing at the top right.
    int PinWidth = 0;
    bool RightButtons = false;
  };
  struct LAYOUT {
    QSize Client;
    QPoint Icon;
    QPoint Text;
    QPoint CheckBox;
    std::vector<QPoint> Buttons;
  };

  NEW_MESSAGEBOX(QWidget *owner, const QString &text, const QString &caption, uint32_t style,
                 uint32_t helpId = 0);
  ~NEW_MESSAGEBOX() override;

  // Shows the box and answers the id of the button that ended it.
  int DoModal();
  // As DoModal with a check box labelled with the text, ticked from *state and written back.
  int DoModalWithCheckBox(const QString &checkText, bool *state);
  void SetBackgroundColour(COLORREF colour);

  // Shared settings.
  static void SetDefaultFont(const QFont *font);
  static void SetDefaultBackgroundColour(COLORREF colour);  // 0xFFFFFFFF = none
  static void SetButtonShade(int style);
  static void SetDefaultIcon(const QIcon &icon);
  // Offers the copy and pin buttons; the icons are resource paths (empty = text buttons) and the
  // key path (under HKEY_CURRENT_USER) keeps the pinned window's "Position".
  static void EnableCopyAndPin(const QString &pinIcon, const QString &copyIcon, const QString &registryKey);
  static void DisableCopyAndPin();
  static void SetButtonText(int id, const QString &text);
  static void ResetButtonTexts();
  // The framework's help, called with the help context id when Help is pressed.
  static void SetHelpHandler(std::function<void(uint32_t)> handler);

  // Arithmetic, callable without a display.
  static QString ButtonText(int id);
  static BUTTON_SET BuildButtonSet(uint32_t style, const std::vector<USER_BUTTON> &user);
  static uint32_t EffectiveIconBits(uint32_t style);
  static LAYOUT LayOut(const LAYOUT_INPUT &in);
  static int MaxTextWidth(int screenWidth, int iconWidth, int unitsX, int pinReserve);
  // The room the Pin button takes beside the text: its width and its 8-pixel margin.
  static int PinReserve(int pinWidth) { return pinWidth > 0 ? pinWidth + 8 : 0; }
  static QSize ButtonSize(int unitsX, int unitsY, QSize largestText);
  // Pixels per 1,000 dialog units of a font (the dialog base units).
  static QSize DialogUnits(const QFont &font);

  // The box while it is open (tests and subclasses).
  const QString &MessageText() const { return Text; }
  QPushButton *ButtonById(int id) const;
  QCheckBox *CheckBoxControl() const { return CheckBox; }
  QLabel *TextControl() const { return TextLabel; }
  FLAT_BUTTON *CopyButton() const { return CopyBtn; }
  FLAT_BUTTON *PinButton() const { return PinBtn; }
  int DefaultId() const { return Set.DefaultId; }
  int EscapeId() const { return Set.EscapeId; }
  const std::vector<MSGBOXBTN> &Buttons() const { return Set.Buttons; }
  BUTTON_SHADER &Shader() { return *ShaderPtr; }
  void Copy();
  void Pin();

 protected:
  // Sets 10-12: the user buttons, asked once per index from 1. The base supplies none.
  virtual void GetUserButton(int index, int &id, QString &text, bool &isDefault, bool &isEscape);

  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

 private:
  void Initialise();
  // Made before the layout, which needs the Pin button's size; placed after it.
  void CreateCopyAndPin();
  void PlaceCopyAndPin(const LAYOUT &layout, int buttonsTop);
  void OnCommand(int id);
  void End(int id);

  QString Text;
  QString Caption;
  QString CheckText;
  uint32_t Style;
  uint32_t HelpId;
  QWidget *Owner;
  int Result = 0;
  BUTTON_SET Set;
  std::vector<QPushButton *> ButtonControls;
  QLabel *IconLabel = nullptr;
  QLabel *TextLabel = nullptr;
  QCheckBox *CheckBox = nullptr;
  FLAT_BUTTON *CopyBtn = nullptr;
  FLAT_BUTTON *PinBtn = nullptr;
  std::optional<QFont> BoxFont;
  std::optional<COLORREF> Background;
  bool *CheckState = nullptr;
  std::unique_ptr<BUTTON_SHADER> ShaderPtr;
};

// The pinned-message window: the message text in a frame with a copy button, kept open after the
// box and placed where it was last closed. Deletes itself when closed; UI thread.
class NEW_MESSAGEBOX_FLOAT_WND : public QWidget {
  Q_OBJECT

 public:
  NEW_MESSAGEBOX_FLOAT_WND(const QString &text, const QFont &font, COLORREF background,
                           const QString &registryKey, const QString &pinIcon, const QString &copyIcon);
  ~NEW_MESSAGEBOX_FLOAT_WND() override;
  const QString &MessageText() const { return Text; }
  FLAT_BUTTON *CopyButton() const { return CopyBtn; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void SavePosition();

  bool Saved = false;
  QString Text;
  QString RegistryKey;
  COLORREF BackgroundColour;
  QWidget *Frame = nullptr;
  FLAT_BUTTON *CopyBtn = nullptr;
};
