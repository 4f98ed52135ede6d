/*
 * Draws push buttons entirely by hand. The mouse handlers set the Pressed, Hot and PointerInside
 * flags and ask for a repaint; paintEvent then turns those flags into a frame, calls the virtual
 * DrawContent for caption and image, and adds the focus rectangle last. Each handler also passes
 * the event to QPushButton, which keeps its own down state and emits the clicks. The link variant
 * replaces the content drawing and intercepts release and keys, so that it can open its target
 * instead of emitting a click. Caption fonts and the hand cursor setting are shared by all
 * buttons.
 */
#include "ui/controls/flat_button.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "ui/controls/bitmap_helpers.h"
#include "ui/controls/gdi_draw.h"
#include "ui/controls/link_opener.h"
#include "ui/controls/sys_colours.h"

using GDI_DRAW::Shrunk;

namespace {

struct SHARED {
  // Both stay null until CreateFonts makes them together; a non-null Font means that the pair
  // exists.
  std::unique_ptr<QFont> Font;
  std::unique_ptr<QFont> Underlined;
  // Only tested against 0. It must be set before a link button is constructed, because that
  // constructor calls SetHandCursor just once.
  int HandCursorId = 0;
};

// Built on the first call rather than at program start.
SHARED &Shared() {
  static SHARED shared;
  return shared;
}

}  // namespace

// ---- FLAT_BUTTON ----

FLAT_BUTTON::FLAT_BUTTON(QWidget *parent) : QPushButton(parent) {
  // Hover is tracked from plain moves too, as the original's capture did.
  setMouseTracking(true);
  // Qt makes push buttons in a dialog auto-default; with this off, taking the focus does not turn
  // the button into the dialog's default.
  setAutoDefault(false);
}

// In a destructor the virtual call resolves to this class's FreeImages; an override in a subclass
// does not run.
FLAT_BUTTON::~FLAT_BUTTON() { FreeImages(); }

// The first caller decides the font. A caller wanting its own must come before anything is
// measured or painted, since SharedFont and UnderlinedFont fall back on the menu font.
void FLAT_BUTTON::CreateFonts(const QFont *font) {
  SHARED &s = Shared();
  if (s.Font) return;
  s.Font = std::make_unique<QFont>(font ? *font : QApplication::font("QMenu"));
  s.Underlined = std::make_unique<QFont>(*s.Font);
  s.Underlined->setUnderline(true);
}

const QFont &FLAT_BUTTON::SharedFont() {
  CreateFonts(nullptr);
  return *Shared().Font;
}

const QFont &FLAT_BUTTON::UnderlinedFont() {
  CreateFonts(nullptr);
  return *Shared().Underlined;
}

// Both image setters start here, so an icon and a bitmap are never held together. The zero size
// makes LayoutContent return an empty image rectangle.
void FLAT_BUTTON::FreeImages() {
  Icon = Bitmap = HotIcon = HotBitmap = DisabledBitmap = QImage();
  OwnsImages = false;
  ImageSz = QSize(0, 0);
}

void FLAT_BUTTON::SetIcon(const QImage &icon, bool owns, const QImage &hotIcon) {
  FreeImages();
  if (icon.isNull()) return;
  Icon = icon.convertToFormat(QImage::Format_ARGB32);
  HotIcon = hotIcon.isNull() ? QImage() : hotIcon.convertToFormat(QImage::Format_ARGB32);
  OwnsImages = owns;
  // Logical pixels: an icon made for a 200 % screen covers half its pixel size.
  ImageSz = icon.deviceIndependentSize().toSize();
  update();
}

void FLAT_BUTTON::SetBitmaps(const QImage &bitmap, bool owns, const QImage &hotBitmap) {
  FreeImages();
  if (bitmap.isNull()) return;
  Bitmap = bitmap;
  HotBitmap = hotBitmap;
  OwnsImages = owns;
  ImageSz = bitmap.deviceIndependentSize().toSize();
  // Needs Bitmap already assigned, as the disabled copy is derived from it.
  MakeDisabledBitmap();
  update();
}

void FLAT_BUTTON::LoadBitmaps(const QString &bitmap, const QString &hotBitmap) {
  SetBitmaps(QImage(bitmap), true, hotBitmap.isEmpty() ? QImage() : QImage(hotBitmap));
}

bool FLAT_BUTTON::MakeDisabledBitmap() {
  DisabledBitmap = QImage();
  if (Bitmap.isNull()) return false;
  // 32 bits per pixel let each row be read as QRgb below. Writing through scanLine detaches the
  // copy, so Bitmap itself keeps its pixels.
  QImage copy = Bitmap.convertToFormat(QImage::Format_RGB32);
  // The top byte is masked off here and in the comparison, so only red, green and blue decide
  // whether a pixel counts as button face.
  const QRgb face = Sys(COLOR_BTNFACE).rgb() & 0xFFFFFFu;
  for (int y = 0; y < copy.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x)
      if ((row[x] & 0xFFFFFFu) == face) row[x] = 0xFFFFFFFFu;
  }
  DisabledBitmap = copy;
  return true;
}

void FLAT_BUTTON::SetTooltipText(const QString &text) { setToolTip(text.isNull() ? QString() : text); }

void FLAT_BUTTON::SetButtonCursor(const QCursor &cursor) { setCursor(cursor); }

void FLAT_BUTTON::SetHandCursorId(int id) { Shared().HandCursorId = id; }

void FLAT_BUTTON::SetHandCursor() {
  // The shell's hand cursor resource becomes the platform's own pointing hand.
  if (Shared().HandCursorId != 0) setCursor(Qt::PointingHandCursor);
}

// For example, a 60 x 16 caption with a 16 x 16 image gives 60 + 16 + 10 + 10 = 96 by 16 + 10 =
// 26; the image alone gives 26 x 26.
QSize FLAT_BUTTON::ContentSize(QSize text, QSize image) {
  int w = text.width() + image.width() + 10;
  if (text.width() > 0) w += 10;
  return QSize(w, std::max(text.height(), image.height()) + 10);
}

QSize FLAT_BUTTON::SizeToContent(QSize *size, bool keepSize) {
  // The font must be the one DrawContent paints with, or the caption would not fit the computed
  // size.
  const QFontMetrics fm(SharedFont());
  const QSize sz = ContentSize(QSize(fm.horizontalAdvance(text()), fm.height()), ImageSz);
  if (!keepSize) resize(sz);
  if (size) *size = sz;
  return sz;
}

// Example with a 100 x 30 rectangle at 0,0 and a 16 x 16 image: on the left the image covers x 5
// to 20 and the caption 21 to 99; on the right the caption covers 0 to 78 and the image 79 to 94.
// Both images cover y 7 to 22. Without a caption the image is centred over the full width, from x
// 42.
void FLAT_BUTTON::LayoutContent(const QRect &r, QSize image, bool hasCaption, bool imageOnRight, QRect *text,
                                QRect *imageRect) {
  // Edges as GDI keeps them: right and bottom exclusive.
  int tl = r.x(), tr = r.x() + r.width();
  int il = r.x(), ir = r.x() + r.width();
  const int top = r.y(), bottom = r.y() + r.height();
  QRect img;
  if (image.width() != 0) {
    if (hasCaption) {
      if (imageOnRight) {
        tr -= image.width() + 5;
        il = tr;
        ir = r.x() + r.width() - 5;
      } else {
        tl += image.width() + 5;
        il = r.x() + 5;
        ir = tl;
      }
    }
    const int dx = ((ir - il) - image.width()) / 2;
    // Clamped, so an image that is too tall starts at the top edge. The horizontal offset is not
    // clamped: an image that is too wide sticks out on both sides.
    const int dy = std::max(0, (r.height() - image.height()) / 2);
    // QRect's corner constructor takes inclusive corners, hence the - 1 on the exclusive edges.
    img = QRect(QPoint(il + dx, top + dy), QPoint(ir - dx - 1, bottom - dy - 1));
  }
  if (text) *text = QRect(QPoint(tl, top), QPoint(tr - 1, bottom - 1));
  if (imageRect) *imageRect = img;
}

QColor FLAT_BUTTON::ParentBackground() const {
  const QWidget *parent = parentWidget();
  if (!parent) return QColor();
  return parent->palette().color(parent->backgroundRole());
}

QColor FLAT_BUTTON::Sys(int index) const { return SYS_COLOURS::SysQColour(index, this); }

bool FLAT_BUTTON::ShowsFocus() const { return hasFocus() && (DrawFocus || !FocusFromMouse); }

QColor FLAT_BUTTON::CaptionColour(bool hot) const {
  QColor colour = SYS_COLOURS::SettingOrSystem(TextColour, TextColourIndex, this);
  if (hot) {
    // An explicit hot colour wins over the hot index; with neither set, the caption keeps its
    // normal colour while hot.
    if (HotTextColour != COLOUR_UNSET)
      colour = SYS_COLOURS::ToQColor(HotTextColour);
    else if (HotTextColourIndex >= 0)
      colour = Sys(HotTextColourIndex);
  }
  const QColor background = ParentBackground().isValid() ? ParentBackground() : Sys(COLOR_BTNFACE);
  // A link keeps a link colour if one reads; a caption falls back on the window's text colour.
  const QColor link = LinkCaption ? palette().color(QPalette::Link) : QColor();
  return SYS_COLOURS::ReadableOn(background, {colour, link, palette().color(QPalette::WindowText),
                                              palette().color(QPalette::ButtonText)});
}

void FLAT_BUTTON::focusInEvent(QFocusEvent *event) {
  FocusFromMouse = event->reason() == Qt::MouseFocusReason;
  QPushButton::focusInEvent(event);
}

void FLAT_BUTTON::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QRect r = rect();
  const QColor background = ParentBackground();
  if (background.isValid()) p.fillRect(r, background);
  using GDI_DRAW::Draw3dRect;
  // Tested before the pressed look, so a borderless button shows neither a sunken frame nor the
  // pressed offset. Every branch takes 2 pixels off the rectangle in all, so the content does not
  // jump when the hot frame comes and goes.
  if (BorderStyle == 3) {
    r = Shrunk(r, 2, 2);
  } else if (IsPressedLook()) {
    Draw3dRect(p, r, Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    r = Shrunk(r, 1, 1);
    if (BorderStyle != 1) Draw3dRect(p, r, Sys(COLOR_BTNSHADOW), Sys(COLOR_3DLIGHT));
    r = Shrunk(r, 1, 1);
    // Only the left and top edges move. A left-aligned caption shifts by the whole offset, a
    // centred one by half of it.
    r.setLeft(r.left() + PressedOffset.x());
    r.setTop(r.top() + PressedOffset.y());
  } else if (BorderStyle == 1 && !Hot) {
    r = Shrunk(r, 2, 2);
  } else {
    Draw3dRect(p, r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
    r = Shrunk(r, 1, 1);
    // The inner edge makes the frame look thick: style 0 has it at all times, style 2 only while
    // hot, and style 1 gets no more than the outer edge.
    if (BorderStyle == 0 || (BorderStyle == 2 && Hot))
      Draw3dRect(p, r, Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW));
    r = Shrunk(r, 1, 1);
  }
  DrawContent(p, r, !isEnabled());
  // Last, so that no content (the link fills its whole rectangle) can cover it.
  if (ShowsFocus()) DrawFocusRect(p, rect());
}

void FLAT_BUTTON::DrawFocusRect(QPainter &p, const QRect &r) {
  const int by = BorderStyle == 1 ? 2 : 3;
  GDI_DRAW::DrawFocusRect(p, Shrunk(r, by, by), CaptionColour(Hot));
}

void FLAT_BUTTON::DrawEmbossedText(QPainter &p, const QRect &r, int flags, const QString &text,
                                   const QColor &colour, bool disabled) {
  QColor c = colour;
  if (disabled) {
    // The light copy, one pixel down and right, must be drawn first so that the grey text lies
    // over it. The colour passed in is not used for a disabled caption.
    p.setPen(Sys(COLOR_3DHILIGHT));
    p.drawText(r.translated(1, 1), flags, text);
    c = Sys(COLOR_GRAYTEXT);
  }
  p.setPen(c);
  p.drawText(r, flags, text);
}

void FLAT_BUTTON::DrawContent(QPainter &p, const QRect &r, bool disabled) {
  const QString caption = text();
  QRect textRect, imageRect;
  LayoutContent(r, ImageSz, !caption.isEmpty(), ImageOnRight, &textRect, &imageRect);
  if (!caption.isEmpty()) {
    p.setFont(SharedFont());
    const QColor colour = CaptionColour(Hot);
    // No word-wrap flag is given, so a multi-line caption breaks only at its own newlines.
    int flags =
        Qt::TextShowMnemonic | (MultiLine ? int(Qt::AlignTop) : int(Qt::AlignVCenter | Qt::TextSingleLine));
    if (TextAlignment == 0) {
      // The extra margin is added after the layout's split: with a 16-pixel image on the left, the
      // caption area starts at 21 and the text at 31.
      if (!ImageOnRight) textRect.setLeft(textRect.left() + 10);
      flags |= Qt::AlignLeft;
    } else if (TextAlignment == 1) {
      flags |= Qt::AlignRight;
      if (ImageOnRight) textRect.setRight(textRect.right() - 10);
    } else {
      flags |= Qt::AlignHCenter;
    }
    DrawEmbossedText(p, textRect, flags, caption, colour, disabled);
  }
  if (imageRect.isEmpty()) return;
  const QPoint at = imageRect.topLeft();
  if (!Icon.isNull()) {
    const QImage &icon = (Hot && !HotIcon.isNull()) ? HotIcon : Icon;
    if (disabled)
      DrawDisabledImage(p, at, icon, palette());
    else
      p.drawImage(at, icon);
  } else if (disabled) {
    if (!DisabledBitmap.isNull()) DrawDisabledImage(p, at, DisabledBitmap, palette());
  } else {
    p.drawImage(at, (Hot && !HotBitmap.isNull()) ? HotBitmap : Bitmap);
  }
}

void FLAT_BUTTON::mouseMoveEvent(QMouseEvent *event) {
  PointerInside = false;
  const bool leftDown = event->buttons() & Qt::LeftButton;
  // Style 0 looks the same hot or not, so its moves matter only with the left button held.
  if (leftDown || BorderStyle != 0) {
    bool changed = false;
    if (rect().contains(event->position().toPoint())) {
      PointerInside = true;
      if (!Hot) Hot = changed = true;
      if (leftDown && !Pressed) Pressed = changed = true;
    } else if (leftDown) {
      // Dragging out with the button held drops Pressed but keeps Hot: the sunken look ends, and
      // moving back in sets Pressed again.
      if (Pressed) {
        Pressed = false;
        changed = true;
      }
    } else if (Hot) {
      Hot = false;
      changed = true;
    }
    if (changed) update();
  }
  QPushButton::mouseMoveEvent(event);
}

void FLAT_BUTTON::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // IsPressedLook needs both flags, so a press sets Hot even if no move came before it.
    Pressed = Hot = true;
    update();
  }
  QPushButton::mousePressEvent(event);
}

void FLAT_BUTTON::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // Hot is cleared even over the button; the next move sets it again.
    Pressed = Hot = false;
    update();
  }
  QPushButton::mouseReleaseEvent(event);
}

void FLAT_BUTTON::leaveEvent(QEvent *event) {
  // Without a button held, leaving ends the hot look (the original's release of its capture).
  if (!(QApplication::mouseButtons() & Qt::LeftButton) && (Hot || PointerInside)) {
    Hot = PointerInside = false;
    update();
  }
  QPushButton::leaveEvent(event);
}

void FLAT_BUTTON::changeEvent(QEvent *event) {
  // A disabled widget receives no mouse release, so the flags would otherwise still be set when it
  // is enabled again.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) Pressed = Hot = false;
  QPushButton::changeEvent(event);
}

// ---- URLLINK_BUTTON ----

URLLINK_BUTTON::URLLINK_BUTTON(QWidget *parent) : FLAT_BUTTON(parent) {
  // Being non-zero, this style also makes mouseMoveEvent track plain moves, which the link's hot
  // colour depends on.
  BorderStyle = 3;
  PressedOffset = QPoint(0, 0);
  // The highlight and hot-light colours, read from the link's palette as it draws.
  TextColourIndex = COLOR_HIGHLIGHT;
  HotTextColourIndex = COLOR_HOTLIGHT;
  LinkCaption = true;
  SetHandCursor();
}

QString URLLINK_BUTTON::Target() const { return Prefix + (Url.isEmpty() ? text() : Url); }

void URLLINK_BUTTON::SetCaption(const QString &caption) {
  setText(caption);
  // Fits again with the centring last given to SizeToText. KeepFitted is set only if that call
  // asked for centring, so other links keep their size.
  if (KeepFitted) SizeToText(nullptr, CentreVertically, CentreHorizontally);
}

int URLLINK_BUTTON::TextFlags() const {
  int flags = MultiLine ? int(Qt::AlignTop) : int(Qt::TextSingleLine | Qt::AlignVCenter);
  if (TextAlignment == 1)
    flags |= Qt::AlignRight;
  else if (TextAlignment == 0)
    flags |= Qt::AlignLeft;
  else
    flags |= Qt::AlignHCenter;
  return flags;
}

// Records the centring for later captions, then fits the button to its underlined text. Example: a
// centred 200 x 30 link whose text measures 94 x 14 becomes 100 x 20 and moves 50 right and 5
// down, keeping its middle in place. Without any centring the top left corner stays put.
QSize URLLINK_BUTTON::SizeToText(QSize *size, bool centreVertically, bool centreHorizontally) {
  CentreVertically = centreVertically;
  CentreHorizontally = centreHorizontally;
  KeepFitted = centreVertically || centreHorizontally;
  if (!ImageSz.isEmpty()) return SizeToContent(size, false);
  const QFontMetrics fm(UnderlinedFont());
  const QRect measured = fm.boundingRect(rect(), TextFlags(), text());
  const QSize sz(measured.width() + 6, measured.height() + 6);
  if (centreVertically || centreHorizontally) {
    const QRect old = geometry();
    int dx = centreHorizontally ? (old.width() - sz.width()) / 2 : 0;
    // The text alignment overrides the horizontal centring: right-aligned links keep their right
    // edge, left-aligned ones their left edge.
    if (TextAlignment == 1)
      dx = old.width() - sz.width();
    else if (TextAlignment == 0)
      dx = 0;
    const int dy = centreVertically ? (old.height() - sz.height()) / 2 : 0;
    setGeometry(old.x() + dx, old.y() + dy, sz.width(), sz.height());
  } else {
    resize(sz);
  }
  if (size) *size = sz;
  return sz;
}

void URLLINK_BUTTON::DrawFocusRect(QPainter &p, const QRect &r) {
  // A link has no frame to stay clear of, so the rectangle follows the widget's outer edge.
  GDI_DRAW::DrawFocusRect(p, r, CaptionColour(PointerInside));
}

void URLLINK_BUTTON::DrawContent(QPainter &p, const QRect &r, bool) {
  p.setFont(UnderlinedFont());
  const QColor background = ParentBackground();
  // The negative amounts undo the 2 pixels paintEvent took off, so the background fills the whole
  // button.
  if (background.isValid()) p.fillRect(Shrunk(r, -2, -2), background);
  // The hot colour while the pointer is inside, as a link shows.
  DrawEmbossedText(p, r, TextFlags(), text(), CaptionColour(PointerInside), !isEnabled());
}

bool URLLINK_BUTTON::OpenLink() {
  if (!isEnabled()) return true;
  // Returns the caption to its normal colour until the next mouse move inside the link.
  PointerInside = false;
  update();
  // The false result sends mouseReleaseEvent on to the base class, which emits the ordinary click.
  if (!OpenOnClick) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LINK_OPENER::Open(Target());  // a link the desktop cannot open fails silently
  QApplication::restoreOverrideCursor();
  return true;
}

void URLLINK_BUTTON::mouseReleaseEvent(QMouseEvent *event) {
  // A click counts only if the press began on this button and the pointer is still over it on
  // release.
  if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint())) {
    if (OpenLink()) {
      // Handled here: the parent sees no click.
      Pressed = Hot = false;
      // The base class's release handling is skipped on this path, so the down state it would
      // clear has to be cleared here.
      setDown(false);
      event->accept();
      return;
    }
  }
  FLAT_BUTTON::mouseReleaseEvent(event);
}

void URLLINK_BUTTON::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  // Accepting the press keeps Enter from travelling up to the dialog and triggering its default
  // button, and keeps Space from pressing this one.
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    return;
  }
  FLAT_BUTTON::keyPressEvent(event);
}

void URLLINK_BUTTON::keyReleaseEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter acts on release, not on press, so a held key's repeated presses do not themselves open
    // the link.
    OpenLink();
    event->accept();
    return;
  }
  // Swallowed as the press was, so Space does not activate a link.
  if (key == Qt::Key_Space) {
    event->accept();
    return;
  }
  FLAT_BUTTON::keyReleaseEvent(event);
}
