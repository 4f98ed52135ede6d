#pragma once
// BUTTONST: the general owner-drawn push button. It draws background, border, image, caption
// and focus through virtual steps, keeps six state colours, shows a hover look, can act as a
// check box, open a menu or a web address, and can take over a plain QPushButton of a dialog
// (SubclassWindow). Owned by its parent widget (or, when it serves another button, by whoever
// created it, e.g. BUTTON_SHADER). UI thread only.
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/win_types.h"

class QMenu;

class BUTTONST : public QPushButton {
  Q_OBJECT

 public:
  // Results of the setters.
  enum RESULT {
    BTNST_OK = 0,
    BTNST_INVALIDRESOURCE = 1,
    BTNST_FAILEDMASK = 2,
    BTNST_INVALIDINDEX = 3,
    BTNST_INVALIDALIGN = 4,
    BTNST_BADPARAM = 5,
    BTNST_INVALIDPRESSEDSTYLE = 6,
  };
  // The six state colours.
  enum COLOUR_INDEX {
    BTNST_COLOR_BK_IN = 0,
    BTNST_COLOR_FG_IN = 1,
    BTNST_COLOR_BK_OUT = 2,
    BTNST_COLOR_FG_OUT = 3,
    BTNST_COLOR_BK_FOCUS = 4,
    BTNST_COLOR_FG_FOCUS = 5,
    BTNST_MAX_COLORS = 6,
  };
  // Image alignment.
  enum ALIGN { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2, ST_ALIGN_OVERLAP = 3 };
  // Special values in place of the second image.
  enum SECOND_IMAGE { NO_SECOND_IMAGE = 0, GREY_OF_FIRST = -2, DARKER_OF_FIRST = -3 };

  explicit BUTTONST(QWidget *parent = nullptr);
  ~BUTTONST() override;

  // Takes over a plain push button: its painting, hover and clicks go through this object until
  // it is detached or destroyed. The button keeps its own text, state, default and signals.
  bool SubclassWindow(QPushButton *button);
  // Stops serving the taken-over button (it paints as a plain button again, when it still exists).
  void Detach();
  // The button drawn: the taken-over one, or this.
  QPushButton *Button() const;
  // True when some BUTTONST already serves the button.
  static bool IsServed(const QPushButton *button);

  int SetFlatLook(bool flat, bool repaint = true);
  int SetPressedShift(uint8_t style, bool repaint = true);
  int SetCheckBox(bool checkBox);
  int SetChecked(bool checked, bool repaint = true);
  bool IsChecked() const;
  int ResetColours(bool repaint = true);
  int SetColour(uint8_t index, COLORREF colour, bool repaint = true);
  int GetColour(uint8_t index, COLORREF *colour) const;
  int ShiftColour(uint8_t index, int16_t offset, bool repaint = true);
  int SetTrackAlways(bool track);
  // A cursor image (a resource path such as ":/cursors/hand.png"); empty = none.
  int SetCursorResource(const QString &path, bool repaint = true);
  int SetBorderDrawing(bool draw, bool repaint = true);
  int SetFlatFocus(bool flatFocus, bool repaint = true);
  int SetPressedBorderColours(COLORREF topLeft, COLORREF bottomRight);
  int SetMultiLine(bool multiLine, bool repaint = true);
  int SetTooltipText(const QString &text, bool activate = true);
  int SetTooltipTextId(int stringId, bool activate = true);
  int EnableTooltip(bool activate);
  int UseBalloonTooltip();
  int SetTransparent(bool repaint = true);
  // Gives a transparent button the background to draw under it; 5 unless transparent and given.
  int CaptureBackground(const QImage *background);
  int SetUrl(const QString &url);
  // The popup menu (owned) opened by a click; its actions carry their own handlers. Null = none.
  int SetMenu(QMenu *menu, bool repaint = true);
  // Called with the menu just before it opens.
  int SetMenuNotify(std::function<void(QMenu *)> notify);

  // Images.
  int SetIcons(const QImage &first, const QImage &second);
  int SetIcons(const QImage &first, SECOND_IMAGE second = NO_SECOND_IMAGE);
  int LoadIcons(const QString &first, const QString &second);
  int LoadIcons(const QString &first, SECOND_IMAGE second = NO_SECOND_IMAGE);
  int SetBitmaps(const QImage &first, COLORREF transparent, const QImage &second, COLORREF secondTransparent);
  int SetBitmaps(const QImage &first, COLORREF transparent, SECOND_IMAGE second = NO_SECOND_IMAGE);
  int LoadBitmaps(const QString &first, COLORREF transparent, const QString &second,
                  COLORREF secondTransparent);
  int SetImageAlignment(uint8_t alignment, bool repaint = true);
  void FitToImage();
  void FreeImages(bool destroy = true);
  bool HasIcon() const { return !Icons[0].Image.isNull(); }
  bool HasBitmap() const { return !Bitmaps[0].Image.isNull(); }
  void SetShowDisabledBitmap(bool show) { ShowDisabledBitmap = show; }

  // The application's string table, for SetTooltipTextId.
  static void SetStringLoader(std::function<QString(int)> loader);

  // Colour and placement arithmetic, callable without a display.
  // The colour moved by offset on all three components, limited so that the hue is kept.
  static COLORREF ShiftedColour(COLORREF colour, int offset);
  // Each component c becomes trunc(c - c * factor) for 0 < factor <= 1; else unchanged.
  static COLORREF DarkenColour(COLORREF colour, double factor);
  // trunc(0.299 red + 0.587 green + 0.114 blue).
  static int GreyLevel(COLORREF colour);
  // Where an image of w x h goes in the item rectangle (only left and top are placed; right and
  // bottom stay the item's). shift is the pressed offset when pressed and not a check box.
  static QRect PlaceImageIn(const QRect &item, int alignment, bool hasCaption, QPoint origin, QPoint shift,
                            int w, int h);
  // The grey or darker copy of an image (pixels of the key colour are kept; keyless for icons,
  // whose black pixels are kept instead).
  static QImage MakeGreyImage(const QImage &image, COLORREF key, bool keyed);
  static QImage MakeDarkerImage(const QImage &image, COLORREF key, bool keyed);

  // State of the current drawing (read by subclasses and tests).
  bool IsPointerOver() const { return PointerOver; }
  bool IsFlat() const { return Flat; }
  bool IsCheckBox() const;
  bool IsDefaultButton() const;

 protected:
  // The drawing steps, in this order; subclasses change one of them.
  virtual int DrawBackground(QPainter &p, QRect &r);
  virtual int DrawBorder(QPainter &p, QRect &r);
  virtual bool IsDefaultBold() const { return false; }
  virtual bool IsDefaultUnderlined() const { return false; }
  virtual void DrawIcon(QPainter &p, bool hasCaption, const QRect &item, const QRect &caption, bool pressed,
                        bool disabled);
  virtual void DrawBitmap(QPainter &p, bool hasCaption, const QRect &item, const QRect &caption, bool pressed,
                          bool disabled);
  virtual void DrawCaption(QPainter &p, const QString &caption, const QRect &item, const QRect &captionRect,
                           bool pressed, bool disabled);

  void paintEvent(QPaintEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

  // The drawing of the whole button (DrawItem).
  void DrawItem(QPainter &p);
  void Repaint(bool repaint);
  // A state colour: the one the program set, else the system colour of its role in the
  // button's own palette (the scheme of the window it stands in).
  QColor Colour(int index) const;
  // A system colour from the button's own palette.
  QColor Sys(int index) const;
  // Whether the focus rectangle shows: always for a focus reached from the keyboard or given as
  // the window opened; a click's focus on a flat button only with flat focus on.
  bool ShowsFocus() const;

  bool Pressed = false;
  bool Focused = false;
  bool FocusFromMouse = false;
  bool Disabled = false;
  bool PointerOver = false;

 private:
  struct IMAGE_RECORD {
    QImage Image;  // icons: ARGB; bitmaps: ARGB with the key colour's pixels transparent
    int Width = 0;
    int Height = 0;
    COLORREF Transparent = 0;
  };

  void OnClicked();
  void OnEnter();
  void CancelHover();
  int PickImage(const IMAGE_RECORD (&records)[2]) const;
  QRect PlaceImage(bool hasCaption, const QRect &item, bool pressed, int w, int h) const;

  bool ShowDisabledBitmap = true;
  QPoint ImageOrigin{3, 3};
  QPoint PressedOffset{1, 1};
  bool Flat = true;
  bool Transparent = false;
  bool CheckBoxMode = false;
  uint8_t ImageAlignment = ST_ALIGN_HORIZ;
  bool DrawBorderWhenFlat = true;
  bool FlatFocus = false;
  bool MultiLine = false;
  // COLOUR_UNSET: the system colour of the entry's role, read when drawing.
  COLORREF Colours[BTNST_MAX_COLORS] = {};
  bool MenuShown = false;
  COLORREF PressedBorderTopLeft = COLOUR_UNSET;
  COLORREF PressedBorderBottomRight = COLOUR_UNSET;
  std::unique_ptr<QMenu> Menu;
  std::function<void(QMenu *)> MenuNotify;
  bool TrackAlways = true;
  QString TooltipText;
  bool TooltipActive = false;
  QImage SavedBackground;
  QString Url;
  IMAGE_RECORD Icons[2];
  IMAGE_RECORD Bitmaps[2];
  QPointer<QPushButton> Target;  // the taken-over button, or null when this is drawn
};
