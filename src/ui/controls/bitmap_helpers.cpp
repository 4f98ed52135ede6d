/*
 * Turns a colour key into transparency for drawing, packs an image into an uncompressed DIB in
 * memory, and paints the embossed look of a disabled picture. The functions share no state and
 * work on copies, so the images passed in stay unchanged. For a DIB, the bit count chosen from the
 * image's format decides the pixel layout, the palette size and the row length, so these must
 * agree with each other.
 */
#include "ui/controls/bitmap_helpers.h"

#include <QApplication>
#include <QPainter>
#include <QtEndian>
#include <cstring>

#include "ui/controls/sys_colours.h"

namespace {

void PutU16(QByteArray &out, int at, uint16_t v) { qToLittleEndian(v, out.data() + at); }
void PutU32(QByteArray &out, int at, uint32_t v) { qToLittleEndian(v, out.data() + at); }

int BitCountOf(const QImage &image) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
      return 8;
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
      return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      return 24;
    // Formats not named above, those with alpha among them, go out as 32 bits; their alpha is lost
    // in the DIB.
    default:
      return 32;
  }
}

// The image in the byte layout of a DIB row of its bit count: 1-bit rows most significant bit
// first, 16-bit 5-5-5, 24-bit B,G,R and 32-bit B,G,R,0.
QImage ToDibLayout(const QImage &image, int bits) {
  switch (bits) {
    case 1:
      return image.convertToFormat(QImage::Format_Mono);
    case 8:
      // A greyscale image has no colour table; as Indexed8 it gets one, which BitmapToDib needs
      // for the palette.
      return image.format() == QImage::Format_Grayscale8 ? image.convertToFormat(QImage::Format_Indexed8)
                                                         : image;
    case 16:
      return image.convertToFormat(QImage::Format_RGB555);
    case 24:
      return image.convertToFormat(QImage::Format_BGR888);
    default:
      return image.convertToFormat(QImage::Format_RGB32);
  }
}

}  // namespace

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded up to 128, so
// 16 bytes.
int DibRowBytes(int bitCount, int width) { return ((bitCount * width + 31) & ~31) / 8; }

QImage KeyedToAlpha(const QImage &image, COLORREF key) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb k = qRgb(int(RgbRed(key)), int(RgbGreen(key)), int(RgbBlue(key)));
  for (int y = 0; y < out.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // The alpha byte is left out of the comparison, so a key pixel matches whatever its alpha;
      // other pixels keep theirs.
      if ((row[x] & 0xFFFFFFu) == (k & 0xFFFFFFu)) row[x] = 0;
    }
  }
  return out;
}

void DrawTransparent(QPainter &dest, int x, int y, int srcWidth, int srcHeight, const QImage &source,
                     int srcX, int srcY, COLORREF transparent, int destWidth, int destHeight) {
  // -1 means the source's size; any other size of 0 or below draws nothing.
  const int w = destWidth == -1 ? srcWidth : destWidth;
  const int h = destHeight == -1 ? srcHeight : destHeight;
  if (w <= 0 || h <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  QImage image = source.copy(srcX, srcY, srcWidth, srcHeight);
  // The key is applied after stretching, so a stretched key pixel stays transparent; nearest
  // neighbour keeps every stretched pixel one of the source's colours.
  if (destWidth != -1 && (w != srcWidth || h != srcHeight))
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  dest.drawImage(QPoint(x, y), KeyedToAlpha(image, transparent));
  dest.setBackground(Qt::white);
}

QByteArray BitmapToDib(const QImage &bitmap, DWORD compression, const QVector<QRgb> *palette) {
  if (compression == BI_BITFIELDS || compression != BI_RGB || bitmap.isNull()) return {};
  const int bits = BitCountOf(bitmap);
  const QImage rows = ToDibLayout(bitmap, bits);
  // Up to 8 bits the palette is written at full size: 2 entries at 1 bit (header 48 bytes), 256 at
  // 8 bits (header 1064).
  const int entries = bits <= 8 ? (1 << bits) : 0;
  const int headerLength = 40 + 4 * entries;
  const int stride = DibRowBytes(bits, rows.width());
  const int imageSize = stride * rows.height();
  // The zero fill also supplies the header fields not set below, the row padding and unused
  // palette entries.
  QByteArray out(headerLength + imageSize, '\0');
  PutU32(out, 0, 40);
  PutU32(out, 4, uint32_t(rows.width()));
  // A positive height declares the rows bottom-up, which the copy loop below must match.
  PutU32(out, 8, uint32_t(rows.height()));
  PutU16(out, 12, 1);
  PutU16(out, 14, uint16_t(bits));
  PutU32(out, 16, compression);
  PutU32(out, 20, uint32_t(imageSize));
  const QVector<QRgb> table = palette ? *palette : rows.colorTable();
  // A longer table is cut off at the palette size; a shorter one leaves the remaining entries
  // black.
  for (int i = 0; i < entries && i < table.size(); ++i) {
    uint8_t *q = reinterpret_cast<uint8_t *>(out.data()) + 40 + 4 * i;
    q[0] = uint8_t(qBlue(table[i]));
    q[1] = uint8_t(qGreen(table[i]));
    q[2] = uint8_t(qRed(table[i]));
    q[3] = 0;
  }
  // Bytes that hold pixels, without the padding: 15 of the 16 for 5 pixels of 24 bits.
  const int used = (bits * rows.width() + 7) / 8;
  for (int y = 0; y < rows.height(); ++y) {
    // DIB rows are stored bottom row first.
    char *target = out.data() + headerLength + (rows.height() - 1 - y) * stride;
    std::memcpy(target, rows.constScanLine(y), size_t(used));
  }
  if (bits == 32) {
    // Qt's RGB32 keeps 0xFF in the fourth byte; a DIB's is reserved and zero.
    for (int y = 0; y < rows.height(); ++y)
      for (int x = 0; x < rows.width(); ++x) out[headerLength + y * stride + 4 * x + 3] = 0;
  }
  return out;
}

void DrawDisabledImage(QPainter &painter, QPoint at, const QImage &image) {
  DrawDisabledImage(painter, at, image, QApplication::palette());
}

void DrawDisabledImage(QPainter &painter, QPoint at, const QImage &image, const QPalette &palette) {
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  QImage shape(src.size(), QImage::Format_ARGB32);
  // Drawn at the image's own device pixel ratio, so it covers the image's logical size.
  shape.setDevicePixelRatio(src.devicePixelRatio());
  shape.fill(0);
  for (int y = 0; y < src.height(); ++y) {
    const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
    auto *o = reinterpret_cast<QRgb *>(shape.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      // Only pixels at least half opaque and darker than light grey join the shape, so a white
      // background drops out.
      if (qAlpha(in[x]) >= 128 && qGray(in[x]) < 192) o[x] = 0xFF000000u;
    }
  }
  auto tinted = [&shape](const QColor &c) {
    QImage t = shape;
    QPainter p(&t);
    // SourceIn takes the colour from the fill and the alpha from the shape, so only the shape is
    // tinted.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(t.rect(), c);
    return t;
  };
  // The highlight goes first, one pixel right and down, so that the shadow covers it except along
  // the edges.
  painter.drawImage(at + QPoint(1, 1), tinted(SYS_COLOURS::SysQColour(COLOR_3DHILIGHT, palette)));
  painter.drawImage(at, tinted(SYS_COLOURS::SysQColour(COLOR_3DSHADOW, palette)));
}
