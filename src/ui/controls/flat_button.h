#pragma once
// FLAT_BUTTON: an owner-drawn push button with its own border styles, caption, image, hot look
// and cursor (the message box's copy and pin buttons). URLLINK_BUTTON: a FLAT_BUTTON that looks
// and acts as a hyperlink (the About box's links). Owned by their parent widget; UI thread only.
#include <QFont>
#include <QImage>
#include <QPushButton>

#include "foundation/win_types.h"
#include "ui/controls/sys_colours.h"

class FLAT_BUTTON : public QPushButton {
  Q_OBJECT

 public:
  explicit FLAT_BUTTON(QWidget *parent = nullptr);
  ~FLAT_BUTTON() override;

  // Public settings, assigned directly.
  int BorderStyle = 0;    // 0 full 3D; 1 flat, thin raised while hot; 2 thin always, full while hot; 3 none
  int TextAlignment = 2;  // 0 left, 1 right, 2 centred
  bool ImageOnRight = false;
  bool DrawFocus = true;
  bool MultiLine = false;  // the caption may break into lines (BS_MULTILINE)

  void SetIcon(const QImage &icon, bool owns = true, const QImage &hotIcon = QImage());
  void SetBitmaps(const QImage &bitmap, bool owns = true, const QImage &hotBitmap = QImage());
  // Loads the two images from resource paths (empty = none).
  void LoadBitmaps(const QString &bitmap, const QString &hotBitmap = QString());
  void SetTooltipText(const QString &text);
  void SetButtonCursor(const QCursor &cursor);
  static void SetHandCursorId(int id);
  void SetHandCursor();
  void SetTextColour(COLORREF colour) { TextColour = colour; }
  void SetHotTextColour(COLORREF colour) { HotTextColour = colour; }
  void SetPressedOffset(QPoint offset) { PressedOffset = offset; }

  // The shared caption font and its underlined twin: made once from the font given (or the
  // menu font); later calls change nothing.
  static void CreateFonts(const QFont *font);
  static const QFont &SharedFont();
  static const QFont &UnderlinedFont();

  // Computes (and unless keepSize applies) the size that fits caption and image.
  virtual QSize SizeToContent(QSize *size = nullptr, bool keepSize = false);

  // Arithmetic, callable without a display.
  // Width = text + image + 10 (+10 more with text); height = max(text, image) + 10.
  static QSize ContentSize(QSize text, QSize image);
  // Splits the content rectangle into the caption's and the image's (empty without an image).
  static void LayoutContent(const QRect &r, QSize image, bool hasCaption, bool imageOnRight, QRect *text,
                            QRect *imageRect);

  // The caption's colour as drawn: the colour set (or the system colour of its role in the
  // button's palette), the hot one while hot; one that would not read on the background the
  // button stands on gives way to the palette's link or text colour.
  QColor CaptionColour(bool hot) const;

  bool IsHot() const { return Hot; }
  bool IsPressedLook() const { return (Pressed && Hot) || isDown(); }
  QSize ImageSize() const { return ImageSz; }

 protected:
  virtual void FreeImages();
  virtual void DrawFocusRect(QPainter &p, const QRect &r);
  virtual void DrawContent(QPainter &p, const QRect &r, bool disabled);
  virtual bool MakeDisabledBitmap();

  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void changeEvent(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;

  // The parent's background colour (the dialog brush); invalid without a parent.
  QColor ParentBackground() const;
  // A system colour from the button's own palette.
  QColor Sys(int index) const;
  // Whether the focus rectangle shows: always for a focus reached from the keyboard or given as
  // the window opened (so a keyboard user sees which button Enter presses); a click's focus
  // only with DrawFocus on.
  bool ShowsFocus() const;
  void DrawEmbossedText(QPainter &p, const QRect &r, int flags, const QString &text, const QColor &colour,
                        bool disabled);

  bool Pressed = false;
  bool Hot = false;
  bool PointerInside = false;
  QSize ImageSz;
  QImage Icon, Bitmap, HotIcon, HotBitmap, DisabledBitmap;
  bool OwnsImages = false;
  QPoint PressedOffset{2, 2};
  COLORREF TextColour = COLOUR_UNSET;
  COLORREF HotTextColour = COLOUR_UNSET;
  // The system colours an unset caption colour stands for (-1: none, for the hot colour).
  int TextColourIndex = COLOR_BTNTEXT;
  int HotTextColourIndex = -1;
  // A link: a caption colour that does not read gives way to the link colour first.
  bool LinkCaption = false;
  bool FocusFromMouse = false;
};

class URLLINK_BUTTON : public FLAT_BUTTON {
  Q_OBJECT

 public:
  explicit URLLINK_BUTTON(QWidget *parent = nullptr);

  bool OpenOnClick = true;

  void SetUrl(const QString &url) { Url = url; }
  void SetUrlPrefix(const QString &prefix) { Prefix = prefix; }
  void SetCaption(const QString &text);
  virtual QSize SizeToText(QSize *size, bool centreVertically, bool centreHorizontally);
  // The click: true when it was handled here (disabled, or the link opened), false when the
  // parent is to handle it.
  bool OpenLink();
  // The address a click opens: prefix + address, or prefix + caption without an address.
  QString Target() const;

 protected:
  void DrawFocusRect(QPainter &p, const QRect &r) override;
  void DrawContent(QPainter &p, const QRect &r, bool disabled) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

 private:
  int TextFlags() const;

  QString Url;
  QString Prefix;
  bool KeepFitted = false;
  bool CentreVertically = false;
  bool CentreHorizontally = false;
};
