// The image side of BUTTONST: icon and bitmap pairs, their grey and darker variants, placement
// and drawing.
#include <QPainter>

#include "ui/controls/bitmap_helpers.h"
#include "ui/controls/buttonst.h"

namespace {

// The two types hold red and blue at opposite ends, so the conversion goes channel by channel.
// qRgb also sets alpha to 255, which MapPixels masks off.
QRgb RgbOf(COLORREF c) { return qRgb(int(RgbRed(c)), int(RgbGreen(c)), int(RgbBlue(c))); }
COLORREF ColourOf(QRgb c) { return MakeRgb(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c))); }

// An image's size in logical pixels: an image made for a 200 % screen carries its device pixel
// ratio and covers half its pixel size.
QSize LogicalSize(const QImage &image) { return image.deviceIndependentSize().toSize(); }

// Maps every pixel through f, except the kept ones: the key colour of a bitmap, black of an icon.
template <typename F>
QImage MapPixels(const QImage &image, COLORREF key, bool keyed, F f) {
  // ARGB32 makes every pixel one QRgb that is not premultiplied by its alpha. If the image already
  // has this format the result shares its data until scanLine detaches it, so the caller's image
  // stays as it was.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // The comparison leaves alpha out. A key colour has to come through unchanged because SetBitmaps
  // looks for it again in the finished copy; for icons the kept value is 0, black at whatever
  // alpha.
  const QRgb keep = keyed ? (RgbOf(key) & 0xFFFFFFu) : 0u;
  for (int y = 0; y < out.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] & 0xFFFFFFu) == keep) continue;
      const COLORREF c = f(ColourOf(row[x]));
      // Alpha comes from the old pixel, so soft edges survive. With the darker mapping 0x80C86432
      // becomes 0x80964B25: 200, 100 and 50 turn into 150, 75 and 37.
      row[x] = (row[x] & 0xFF000000u) | (RgbOf(c) & 0xFFFFFFu);
    }
  }
  return out;
}

}  // namespace

// The factor is the share taken away, not the share kept: 0.25 turns a channel of 200 into 150,
// and 1.0 gives black. Fractions are cut off.
COLORREF BUTTONST::DarkenColour(COLORREF colour, double factor) {
  // Written as a negated range test so that NaN, which fails both comparisons, also returns the
  // colour unchanged.
  if (!(factor > 0.0 && factor <= 1.0)) return colour;
  auto d = [factor](unsigned c) { return unsigned(double(c) - double(c) * factor); };
  return MakeRgb(d(RgbRed(colour)), d(RgbGreen(colour)), d(RgbBlue(colour)));
}

// The weights add up to 1, so the level fits in a byte. Green counts most; pure red gives
// int(76.245) = 76.
int BUTTONST::GreyLevel(COLORREF colour) {
  return int(0.299 * RgbRed(colour) + 0.587 * RgbGreen(colour) + 0.114 * RgbBlue(colour));
}

QImage BUTTONST::MakeGreyImage(const QImage &image, COLORREF key, bool keyed) {
  return MapPixels(image, key, keyed, [](COLORREF c) {
    const unsigned g = unsigned(GreyLevel(c));
    return MakeRgb(g, g, g);
  });
}

QImage BUTTONST::MakeDarkerImage(const QImage &image, COLORREF key, bool keyed) {
  return MapPixels(image, key, keyed, [](COLORREF c) { return DarkenColour(c, 0.25); });
}

// Each record is replaced whole, so image, size and key colour go together. Both pairs are
// emptied, which is why setting icons drops the bitmaps and the other way round.
void BUTTONST::FreeImages(bool) {
  for (IMAGE_RECORD &r : Icons) r = IMAGE_RECORD();
  for (IMAGE_RECORD &r : Bitmaps) r = IMAGE_RECORD();
}

// The old images go first, so a null first image leaves the button without any, even when a second
// one is given, and still answers BTNST_OK.
int BUTTONST::SetIcons(const QImage &first, const QImage &second) {
  FreeImages();
  if (!first.isNull()) {
    Icons[0].Image = first.convertToFormat(QImage::Format_ARGB32);
    // Sizes are kept in logical pixels because placement works in them: a 64 x 64 image with a
    // device pixel ratio of 2 is stored as 32 x 32.
    Icons[0].Width = LogicalSize(first).width();
    Icons[0].Height = LogicalSize(first).height();
    if (!second.isNull()) {
      Icons[1].Image = second.convertToFormat(QImage::Format_ARGB32);
      Icons[1].Width = LogicalSize(second).width();
      Icons[1].Height = LogicalSize(second).height();
    }
  }
  Button()->update();
  return BTNST_OK;
}

// Any other value of second leaves the copy null, so the button gets one image and PickImage uses
// it in every state.
int BUTTONST::SetIcons(const QImage &first, SECOND_IMAGE second) {
  QImage copy;
  if (!first.isNull() && second == DARKER_OF_FIRST)
    copy = MakeDarkerImage(first, 0, false);
  else if (!first.isNull() && second == GREY_OF_FIRST)
    copy = MakeGreyImage(first, 0, false);
  return SetIcons(first, copy);
}

int BUTTONST::LoadIcons(const QString &first, const QString &second) {
  const QImage a(first);
  const QImage b = second.isEmpty() ? QImage() : QImage(second);
  // An empty second name means that no second image is wanted, while a name that does not load is
  // an error. Either failure clears the button's images instead of keeping the old ones or showing
  // half a pair.
  if (a.isNull() || (!second.isEmpty() && b.isNull())) {
    FreeImages();
    return BTNST_INVALIDRESOURCE;
  }
  return SetIcons(a, b);
}

int BUTTONST::LoadIcons(const QString &first, SECOND_IMAGE second) {
  const QImage a(first);
  if (a.isNull()) {
    FreeImages();
    return BTNST_INVALIDRESOURCE;
  }
  return SetIcons(a, second);
}

int BUTTONST::SetBitmaps(const QImage &first, COLORREF transparent, const QImage &second,
                         COLORREF secondTransparent) {
  FreeImages();
  if (!first.isNull()) {
    // The key colour's pixels become transparent here once, as the mask of the original did.
    Bitmaps[0] = {KeyedToAlpha(first, transparent), LogicalSize(first).width(), LogicalSize(first).height(),
                  transparent};
    // The second image has its own key colour, so the two may come from bitmaps with different
    // grounds.
    if (!second.isNull())
      Bitmaps[1] = {KeyedToAlpha(second, secondTransparent), LogicalSize(second).width(),
                    LogicalSize(second).height(), secondTransparent};
  }
  Button()->update();
  return BTNST_OK;
}

// The copy is made from the untouched first image, before its key pixels turn transparent.
// MapPixels leaves those pixels alone, so the same key colour serves for both.
int BUTTONST::SetBitmaps(const QImage &first, COLORREF transparent, SECOND_IMAGE second) {
  QImage copy;
  if (!first.isNull() && second == DARKER_OF_FIRST)
    copy = MakeDarkerImage(first, transparent, true);
  else if (!first.isNull() && second == GREY_OF_FIRST)
    copy = MakeGreyImage(first, transparent, true);
  return SetBitmaps(first, transparent, copy, transparent);
}

int BUTTONST::LoadBitmaps(const QString &first, COLORREF transparent, const QString &second,
                          COLORREF secondTransparent) {
  const QImage a(first);
  const QImage b = second.isEmpty() ? QImage() : QImage(second);
  if (a.isNull() || (!second.isEmpty() && b.isNull())) {
    FreeImages();
    return BTNST_INVALIDRESOURCE;
  }
  return SetBitmaps(a, transparent, b, secondTransparent);
}

int BUTTONST::SetImageAlignment(uint8_t alignment, bool repaint) {
  // Refused before anything is stored, so the previous alignment stays in force.
  if (alignment > ST_ALIGN_OVERLAP) return BTNST_INVALIDALIGN;
  ImageAlignment = alignment;
  Repaint(repaint);
  return BTNST_OK;
}

// An icon goes before a bitmap, and the size is that of the first image of the pair. Clearing the
// origin drops the caption-side offset that PlaceImageIn would add. Without an image neither
// origin nor size changes.
void BUTTONST::FitToImage() {
  const IMAGE_RECORD *r = HasIcon() ? &Icons[0] : HasBitmap() ? &Bitmaps[0] : nullptr;
  if (!r) return;
  ImageOrigin = QPoint(0, 0);
  Button()->resize(r->Width, r->Height);
}

// Image 0 is for the active state and image 1 for the button at rest. A check box ignores the
// pointer and goes by Pressed alone.
int BUTTONST::PickImage(const IMAGE_RECORD (&records)[2]) const {
  const bool checkBox = IsCheckBox();
  const bool active = checkBox ? Pressed : (Pressed || PointerOver);
  if (active) return 0;
  return records[1].Image.isNull() ? 0 : 1;
}

// The top left corner is where the image is drawn; the rectangle then runs to the item's far
// edges, not to the image's. For a 100 x 30 item at 0,0, a 16 x 16 image and an origin of 4 with a
// caption, ST_ALIGN_HORIZ gives left 4 and ST_ALIGN_HORIZ_RIGHT gives 100 - 16 - 4 = 80, both with
// top 7.
QRect BUTTONST::PlaceImageIn(const QRect &item, int alignment, bool hasCaption, QPoint origin, QPoint shift,
                             int w, int h) {
  const int W = item.width(), H = item.height();
  // These edges lie one past the last pixel, unlike QRect::right() and bottom(), hence the - 1
  // when the result is built.
  const int right = item.x() + item.width(), bottom = item.y() + item.height();
  int left = item.x(), top = item.y();
  switch (alignment) {
    case ST_ALIGN_HORIZ:
      left += hasCaption ? origin.x() : (W - w) / 2;
      top += (H - h) / 2;
      break;
    case ST_ALIGN_VERT:
      left += (W - w) / 2;
      top = hasCaption ? origin.y() : top + (H - h) / 2;
      break;
    case ST_ALIGN_HORIZ_RIGHT:
      if (!hasCaption) {
        left += (W - w) / 2;
      } else {
        left = right - w - origin.x();
        top += (H - h) / 2;
      }
      break;
    // The remaining alignments, ST_ALIGN_OVERLAP among them, keep the item's own top left corner.
    default:
      break;
  }
  // The shift moves only the top left corner; the right and bottom edges stay with the item.
  left += shift.x();
  top += shift.y();
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect BUTTONST::PlaceImage(bool hasCaption, const QRect &item, bool pressed, int w, int h) const {
  // An ordinary button's image moves while it is pressed. A check box shows its state by the
  // choice of image, so its image stays in place.
  const QPoint shift = (pressed && !IsCheckBox()) ? PressedOffset : QPoint();
  // The item rectangle is the whole button, so its right edge is the client rectangle's.
  return PlaceImageIn(item, ImageAlignment, hasCaption, ImageOrigin, shift, w, h);
}

void BUTTONST::DrawIcon(QPainter &p, bool hasCaption, const QRect &item, const QRect &, bool pressed,
                        bool disabled) {
  // The size must come from the record picked, since the two images of a pair may differ in size
  // and would otherwise be centred wrongly.
  const IMAGE_RECORD &icon = Icons[PickImage(Icons)];
  const QRect at = PlaceImage(hasCaption, item, pressed, icon.Width, icon.Height);
  if (disabled)
    DrawDisabledImage(p, at.topLeft(), icon.Image, Button()->palette());
  else
    p.drawImage(at.topLeft(), icon.Image);
}

void BUTTONST::DrawBitmap(QPainter &p, bool hasCaption, const QRect &item, const QRect &, bool pressed,
                          bool disabled) {
  const IMAGE_RECORD &bitmap = Bitmaps[PickImage(Bitmaps)];
  const QRect at = PlaceImage(hasCaption, item, pressed, bitmap.Width, bitmap.Height);
  // Unlike an icon, a bitmap is drawn in its normal colours on a disabled button unless
  // ShowDisabledBitmap is set.
  if (disabled && ShowDisabledBitmap)
    DrawDisabledImage(p, at.topLeft(), bitmap.Image, Button()->palette());
  else
    p.drawImage(at.topLeft(), bitmap.Image);
}
