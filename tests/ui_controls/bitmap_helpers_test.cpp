/*
 * Checks the bytes BitmapToDib produces and the pixels DrawTransparent leaves, on images small
 * enough to work out by hand. Header fields are read at their byte offsets as little-endian
 * numbers, whatever the machine. The drawing tests end the painter before they look at the
 * destination.
 */
#include "ui/controls/bitmap_helpers.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QtEndian>

namespace {

// Does not check the range, so the tests assert the size of the array before they read from it.
uint32_t U32(const QByteArray &b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
uint16_t U16(const QByteArray &b, int at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }

TEST(BitmapToDib, TwentyFourBitRowsArePaddedToFourBytesBottomRowFirst) {
  QImage img(3, 2, QImage::Format_RGB888);
  img.fill(QColor(1, 2, 3));
  img.setPixelColor(0, 0, QColor(10, 20, 30));  // top-left
  const QByteArray dib = BitmapToDib(img, BI_RGB, nullptr);
  // Three pixels of 3 bytes make 9, padded to 12 per row; two rows after the 40-byte header give
  // 64.
  ASSERT_EQ(dib.size(), 40 + 2 * 12);
  EXPECT_EQ(U32(dib, 0), 40u);
  EXPECT_EQ(U32(dib, 4), 3u);
  // A positive height is what tells a reader of the format that the bottom row comes first.
  EXPECT_EQ(U32(dib, 8), 2u);
  EXPECT_EQ(U16(dib, 12), 1u);
  EXPECT_EQ(U16(dib, 14), 24u);
  EXPECT_EQ(U32(dib, 16), BI_RGB);
  EXPECT_EQ(U32(dib, 20), 24u);
  // Top row is stored second; pixels are blue, green, red; three pad bytes end each row.
  const auto *bottom = reinterpret_cast<const uint8_t *>(dib.constData()) + 40;
  const auto *top = bottom + 12;
  EXPECT_EQ(bottom[0], 3);
  EXPECT_EQ(bottom[2], 1);
  EXPECT_EQ(top[0], 30);
  EXPECT_EQ(top[1], 20);
  EXPECT_EQ(top[2], 10);
  EXPECT_EQ(top[9], 0);
  EXPECT_EQ(top[11], 0);
}

TEST(BitmapToDib, EightBitHasFullColourTableAndBitfieldsOrCompressionFail) {
  QImage img(5, 1, QImage::Format_Indexed8);
  img.setColorTable({qRgb(0, 0, 0), qRgb(255, 128, 1)});
  img.fill(1);
  const QByteArray dib = BitmapToDib(img);
  // The table has all 256 entries of 4 bytes although the image defines two colours; the five
  // one-byte pixels are padded to 8.
  ASSERT_EQ(dib.size(), 40 + 1024 + 8);
  EXPECT_EQ(U16(dib, 14), 8u);
  EXPECT_EQ(uint8_t(dib[40 + 4 + 0]), 1);    // blue of entry 1
  EXPECT_EQ(uint8_t(dib[40 + 4 + 2]), 255);  // red of entry 1
  EXPECT_EQ(uint8_t(dib[40 + 1024]), 1);
  EXPECT_TRUE(BitmapToDib(img, BI_BITFIELDS).isEmpty());
  EXPECT_TRUE(BitmapToDib(img, BI_RLE8).isEmpty());
  EXPECT_TRUE(BitmapToDib(QImage()).isEmpty());
  // 33 bits need two 32-bit words, hence 8 bytes.
  EXPECT_EQ(DibRowBytes(1, 33), 8);
}

TEST(DrawTransparent, KeyColourPixelsLeaveDestinationUntouched) {
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(QColor(255, 0, 255));
  src.setPixelColor(1, 1, QColor(0, 0, 200));
  src.setPixelColor(2, 1, QColor(0, 0, 200));
  QImage dest(10, 10, QImage::Format_RGB32);
  dest.fill(QColor(7, 77, 177));
  {
    QPainter p(&dest);
    DrawTransparent(p, 3, 3, 4, 4, src, 0, 0, MakeRgb(255, 0, 255));
  }
  // Source pixel (0, 0) lands here and has the key colour; (4, 4) and (5, 4) receive the two blue
  // ones.
  EXPECT_EQ(dest.pixelColor(3, 3), QColor(7, 77, 177));
  EXPECT_EQ(dest.pixelColor(4, 4), QColor(0, 0, 200));
  EXPECT_EQ(dest.pixelColor(5, 4), QColor(0, 0, 200));
  EXPECT_EQ(dest.pixelColor(6, 6), QColor(7, 77, 177));
}

TEST(DrawTransparent, StretchesOnlyWhenTheDestinationSizeDiffers) {
  QImage src(2, 2, QImage::Format_RGB32);
  src.fill(QColor(212, 208, 200));
  src.setPixelColor(1, 1, Qt::red);
  QImage dest(8, 8, QImage::Format_RGB32);
  dest.fill(Qt::white);
  {
    QPainter p(&dest);
    // Each source pixel covers 2 x 2 here, so the red one at (1, 1) fills 2 to 3 both ways. The
    // next call asks for the source's own size, and its red pixel lands at (7, 7).
    DrawTransparent(p, 0, 0, 2, 2, src, 0, 0, MakeRgb(212, 208, 200), 4, 4);
    DrawTransparent(p, 6, 6, 2, 2, src, 0, 0, MakeRgb(212, 208, 200), 2, 2);
  }
  EXPECT_EQ(dest.pixelColor(1, 1), QColor(Qt::white));
  EXPECT_EQ(dest.pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(dest.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(dest.pixelColor(6, 6), QColor(Qt::white));
  EXPECT_EQ(dest.pixelColor(7, 7), QColor(Qt::red));
  EXPECT_EQ(dest.pixelColor(4, 4), QColor(Qt::white));
}

}  // namespace
