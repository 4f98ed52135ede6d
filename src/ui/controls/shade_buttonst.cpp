/*
 * Paints a push button's background from a generated 8-bit pattern whose values index a palette
 * running from the shadow colour through the face colour to the highlight. SetShade stores the
 * settings and calls Build, which makes the pattern, colours it and derives a lighter or tinted
 * hover image from the same pixels. DrawBackground picks one of the two images and rebuilds both
 * first when the button's device size or the system colours have changed.
 */
#include "ui/controls/shade_buttonst.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

#include "ui/controls/sys_colours.h"

namespace {

std::function<int()> &RandomSource() {
  static std::function<int()> source;
  return source;
}

// The fixed seed gives the same sequence in each run. MakePattern derives its divisors from 32767,
// so a source set through SetRandomSource has to stay within 0 to 32767 as well.
int DefaultRandom() {
  static std::minstd_rand engine(12345u);
  static std::uniform_int_distribution<int> dist(0, 32767);
  return dist(engine);
}

int Rand() { return RandomSource() ? RandomSource()() : DefaultRandom(); }

// The pixel grid of the pattern: rows count from the bottom, values wrap to 8 bits on storing.
struct GRID {
  // The 8-bit wrap turns 260 into 4 and -1 into 255, so the patterns must keep their sums in range
  // to avoid specks of the opposite shade.
  QImage &Image;
  int W, H;
  int Get(int col, int row) const { return Image.constScanLine(H - 1 - row)[col]; }
  void Set(int col, int row, int v) { Image.scanLine(H - 1 - row)[col] = uchar(v & 0xFF); }
  void SetTop(int x, int yFromTop, int v) {
    if (x >= 0 && x < W && yFromTop >= 0 && yFromTop < H) Image.scanLine(yFromTop)[x] = uchar(v & 0xFF);
  }
};

// The bump of one axis: a cubic through the face value 128, scaled to the amplitude.
int Bump(int k, int amplitude) {
  // The cube keeps the middle flat and the ends steep: k = 64 becomes 16, while k = -127 becomes
  // -125. With amplitude 120 these give 143 and 11.
  k = (k * k * k / 128) / 128;
  return amplitude * k / 128 + 128;
}

}  // namespace

SHADE_BUTTONST::SHADE_BUTTONST(QWidget *parent) : BUTTONST(parent) {}

void SHADE_BUTTONST::SetRandomSource(std::function<int()> source) { RandomSource() = std::move(source); }

QVector<QRgb> SHADE_BUTTONST::ShadePalette(COLORREF shadow, COLORREF face, COLORREF light) {
  QVector<QRgb> palette(256);
  auto mix = [](COLORREF a, COLORREF b, int i) {
    auto c = [i](unsigned x, unsigned y) { return int(((128 - i) * int(x) + i * int(y)) / 128); };
    return qRgb(c(RgbRed(a), RgbRed(b)), c(RgbGreen(a), RgbGreen(b)), c(RgbBlue(a), RgbBlue(b)));
  };
  for (int i = 0; i <= 128; ++i) palette[i] = mix(shadow, face, i);
  // Starts at index 128 and overwrites the plain face colour there with the first step towards
  // light; index 255 is light itself.
  for (int i = 1; i <= 128; ++i) palette[127 + i] = mix(face, light, i);
  return palette;
}

// Changes only the colour table, so the pixels keep their pattern. At 25 percent, a channel of 200
// blended with 100 becomes 175.
void SHADE_BUTTONST::BlendPalette(QImage &image, COLORREF colour, int percent) {
  const int p = std::clamp(percent, 0, 100);
  QVector<QRgb> table = image.colorTable();
  auto b = [p](int old, unsigned c) { return (old * (100 - p) + int(c) * p) / 100; };
  for (QRgb &e : table)
    e = qRgb(b(qRed(e), RgbRed(colour)), b(qGreen(e), RgbGreen(colour)), b(qBlue(e), RgbBlue(colour)));
  image.setColorTable(table);
}

QImage SHADE_BUTTONST::MakePattern(int style, int W, int H, int g, const std::function<int()> &random) {
  QImage image(std::max(W, 1), std::max(H, 1), QImage::Format_Indexed8);
  image.fill(0);
  // An empty button still gets a valid 1 by 1 image, and the divisions by W and H below are not
  // reached.
  if (W <= 0 || H <= 0) return image;
  GRID grid{image, W, H};
  const int lo = g, hi = 255 - g;
  // Scales the random range to about 0 to 2g. For g = 8 the step is 2047 and n() gives 0 to 16, so
  // n() - g is -8 to 8, which fits the margin left by lo and hi.
  const int noiseStep = 32767 / std::max(1, 2 * g);
  auto n = [&] { return random() / noiseStep; };
  auto each = [&](auto f) {
    for (int row = 0; row < H; ++row)
      for (int col = 0; col < W; ++col) grid.Set(col, row, f(col, row));
  };
  switch (style) {
    case SHS_NOISE:
      each([&](int, int) { return n() + 128 - g; });
      break;
    case SHS_DIAGSHADE: {
      // Half the range for each direction, so both gradients together stay within lo to hi. Rows
      // count from the bottom, which puts the lightest corner at the top left.
      const int a = (hi - lo) / 2;
      each([&](int col, int row) { return lo + a * row / H + a * (W - col) / W + n() - g; });
      break;
    }
    case SHS_HSHADE:
      each([&](int, int row) { return (hi - lo) * row / H + lo + n() - g; });
      break;
    case SHS_VSHADE:
      each([&](int col, int) { return (W - col) * (hi - lo) / W + lo + n() - g; });
      break;
    case SHS_HBUMP:
      each([&](int, int row) { return Bump(255 * row / H - 127, 128 - g) + n() - g; });
      break;
    case SHS_VBUMP:
      each([&](int col, int) { return Bump(255 * (W - col) / W - 127, 128 - g) + n() - g; });
      break;
    case SHS_SOFTBUMP:
      each([&](int col, int row) {
        const int kr = 255 * row / H - 127, kc = 255 * (W - col) / W - 127;
        int k = (kr * kr * kr / 128) / 128 + (kc * kc * kc / 128) / 128;
        // Two cubics can add up beyond the range: for g = 8 and 100 from each, the sum is 315 and
        // is cut to 247 before the noise is added.
        k = std::clamp((128 - g) * k / 128 + 128, lo, hi);
        return k + n() - g;
      });
      break;
    case SHS_HARDBUMP: {
      // The amplitude is reduced by 2g because noise is added twice, here and in the bevel pass.
      each([&](int, int row) { return Bump(255 * row / H - 127, 128 - 2 * g) + n() - g; });
      const int e = std::min(16, W / 6), q = H * H / 4;
      for (int row = 0; row < H; ++row) {
        for (int col = 0; col < W; ++col) {
          int p = grid.Get(col, row);
          // Buttons too small for a bevel keep the plain bump.
          if (e > 0 && q > 0) {
            const int y = row - H / 2, x = col - W / 2;
            // The bevel is e wide at middle height and narrows to nothing at the top and bottom.
            // For W = 120 and H = 40, e is 16: xs is 44 in the middle row and 60 at y = -20, where
            // no column lies beyond it.
            const int xs = W / 2 - e + y * y * e / q;
            if (x > xs) p = lo + (((W - col) * 128 / e) & 0xFF);
            if (x + xs < 0) p = hi - ((col * 128 / e) & 0xFF);
          }
          grid.Set(col, row, p + n() - g);
        }
      }
      break;
    }
    case SHS_METAL: {
      // These steps scale random numbers to the button's size and scratch values to 0 to 40.
      const int sx = std::max(1, 32767 / W), sy = std::max(1, 32767 / H);
      const int sd = std::max(1, 32767 / std::min(W, H)), sv = 32767 / 40;
      for (int s = 0; s < 200; ++s) {
        const int x = random() / sx, y = random() / sy;
        const int d = (random() / sd) / 2, v = random() / sv;
        for (int i = 0; i < d; ++i) {
          if (x - i > 0 && y + i < H) grid.SetTop(x - i, y + i, v);
          if (x + i < W && y - i > 0) grid.SetTop(W - x + i, y - i, v);
        }
      }
      // Leaves room for the scratches: for g = 8, a is 99, so 40 + 198 + 16 of noise stays at 254.
      // Pixels without a scratch are still 0 from the fill.
      const int a = (hi - lo - 40) / 2;
      for (int row = 0; row < H; ++row)
        for (int col = 0; col < W; ++col)
          grid.Set(col, row, grid.Get(col, row) + a * row / H + a * (W - col) / W + n());
      break;
    }
    default:
      // An unknown style leaves index 0 throughout, the shadow end of the palette.
      break;
  }
  return image;
}

void SHADE_BUTTONST::SetShade(int style, uint8_t granularity, uint8_t highlight, uint8_t colouring,
                              COLORREF colour) {
  Style = style;
  Granularity = granularity;
  Highlight = highlight;
  Colouring = colouring;
  Colour = colour;
  Shaded = true;
  Build();
  Button()->update();
}

QSize SHADE_BUTTONST::DeviceSize() const {
  const QPushButton *b = Button();
  const qreal ratio = b->devicePixelRatioF();
  // Rounds up so that a fractional scale leaves no uncovered edge: 101 wide at 1.5 gives 152
  // pixels.
  return QSize(int(std::ceil(b->width() * ratio)), int(std::ceil(b->height() * ratio)));
}

void SHADE_BUTTONST::ImageColours(COLORREF (&colours)[3]) const {
  colours[0] = SYS_COLOURS::FromQColor(Sys(COLOR_BTNSHADOW));
  colours[1] = SYS_COLOURS::FromQColor(Sys(COLOR_BTNFACE));
  colours[2] = SYS_COLOURS::FromQColor(Sys(COLOR_BTNHIGHLIGHT));
}

// Style and blend settings need no check here, since SetShade rebuilds whenever it sets them.
bool SHADE_BUTTONST::IsBuiltFor(QSize deviceSize, const COLORREF (&colours)[3]) const {
  return Normal.size() == deviceSize && std::equal(colours, colours + 3, BuiltColours);
}

void SHADE_BUTTONST::Build() {
  const QSize size = DeviceSize();
  ImageColours(BuiltColours);
  Normal = MakePattern(Style, size.width(), size.height(), Granularity, Rand);
  Normal.setColorTable(ShadePalette(BuiltColours[0], BuiltColours[1], BuiltColours[2]));
  BlendPalette(Normal, Colour, Colouring);
  Normal.setDevicePixelRatio(Button()->devicePixelRatioF());
  // Copied after the colour blend, so hovering keeps the tint and the same noise and only the
  // highlight blend is added.
  Hover = Normal.copy();
  BlendPalette(Hover, BuiltColours[2], Highlight);
}

int SHADE_BUTTONST::DrawBackground(QPainter &p, QRect &) {
  if (!Shaded) return BTNST_OK;
  COLORREF colours[3];
  ImageColours(colours);
  if (!IsBuiltFor(DeviceSize(), colours)) Build();
  // The pressed offset of one pixel applies only while the pointer is over the button; otherwise
  // the normal image is drawn unshifted.
  if (!PointerOver)
    p.drawImage(0, 0, Normal);
  else if (Pressed)
    p.drawImage(1, 1, Hover);
  else
    p.drawImage(0, 0, Hover);
  return BTNST_OK;
}
