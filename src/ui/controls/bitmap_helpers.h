#pragma once
// Bitmap drawing helpers shared by the buttons, the picture control and the shell's paint
// handlers: colour-keyed drawing, packed device-independent bitmaps and the system's disabled
// ("embossed") image look. Free functions; UI thread for the painter ones, any thread otherwise.
#include <QByteArray>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QRgb>
#include <QVector>

#include "foundation/win_types.h"

class QPainter;

// Compression values of a DIB header (biCompression).
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;

// Draws the rectangle (srcX, srcY, srcWidth, srcHeight) of the source at (x, y), stretched to
// destWidth x destHeight (-1: the source's size), leaving the destination unchanged wherever the
// (stretched) source has the transparent colour.
void DrawTransparent(QPainter &dest, int x, int y, int srcWidth, int srcHeight, const QImage &source,
                     int srcX, int srcY, COLORREF transparent, int destWidth = -1, int destHeight = -1);

// The bitmap as a packed DIB: a 40-byte BITMAPINFOHEADER, the colour table (2^bits entries for 8
// bits or fewer) and the pixel rows bottom row first, each padded to a multiple of 4 bytes. The
// palette, when given, replaces the image's own colour table. Empty on failure: BI_BITFIELDS, a
// null image, or a compression other than BI_RGB (no compressed rows are produced).
QByteArray BitmapToDib(const QImage &bitmap, DWORD compression = BI_RGB,
                       const QVector<QRgb> *palette = nullptr);

// Bytes per DIB row: the bit count times the width, rounded up to 32 bits.
int DibRowBytes(int bitCount, int width);

// The image with every pixel of the key colour made fully transparent (ARGB32).
QImage KeyedToAlpha(const QImage &image, COLORREF key);

// Draws an image as the system draws a disabled state image: its opaque, not-light pixels as an
// embossed shape, highlight colour one pixel down and right, then the shadow colour.
void DrawDisabledImage(QPainter &painter, QPoint at, const QImage &image);
// The same in the highlight and shadow colours of a palette (a control passes its own).
void DrawDisabledImage(QPainter &painter, QPoint at, const QImage &image, const QPalette &palette);
