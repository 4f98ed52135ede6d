/*
 * Converts colours between RGB and HLS in integer arithmetic, and adds two byte comparisons and a
 * colour count by depth. RgbToHls adds half the divisor in its scaling divisions, to round to
 * nearest. HlsToRgb derives two levels, m1 and m2, from luminance and saturation, and HueToRgb
 * picks or blends them for each channel.
 */
#include "foundation/colours.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int HLS_MAX = 240;
constexpr int RGB_MAX = 255;

// Over the hue circle the result rises from m1 to m2 in 0..40, stays at m2 up to 120, falls back
// by 160 and is m1 for the rest. Callers shift h by at most 80, so one wrap is enough.
int HueToRgb(int m1, int m2, int h) {
  if (h < 0) h += HLS_MAX;
  if (h > HLS_MAX) h -= HLS_MAX;
  if (h < HLS_MAX / 6) return m1 + ((m2 - m1) * h + HLS_MAX / 12) / (HLS_MAX / 6);
  if (h < HLS_MAX / 2) return m2;
  if (h < HLS_MAX * 2 / 3) return m1 + ((m2 - m1) * (HLS_MAX * 2 / 3 - h) + HLS_MAX / 12) / (HLS_MAX / 6);
  return m1;
}

int ToRgbChannel(int hlsValue) {
  return std::clamp((hlsValue * RGB_MAX + HLS_MAX / 2) / HLS_MAX, 0, RGB_MAX);
}

}  // namespace

void RgbToHls(COLORREF colour, BYTE &hue, BYTE &luminance, BYTE &saturation) {
  const int r = int(RgbRed(colour));
  const int g = int(RgbGreen(colour));
  const int b = int(RgbBlue(colour));
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int l = ((mx + mn) * HLS_MAX + RGB_MAX) / (2 * RGB_MAX);
  luminance = BYTE(l);
  // Greys must leave here: range is a divisor below and would be zero, as would mx + mn for black.
  if (mx == mn) {
    saturation = 0;
    hue = BYTE(HLS_MAX * 2 / 3);
    return;
  }
  const int range = mx - mn;
  int s;
  if (l <= HLS_MAX / 2) {
    s = (range * HLS_MAX + (mx + mn) / 2) / (mx + mn);
  } else {
    const int rest = 2 * RGB_MAX - mx - mn;
    s = (range * HLS_MAX + rest / 2) / rest;
  }
  saturation = BYTE(s);
  const int dr = ((mx - r) * (HLS_MAX / 6) + range / 2) / range;
  const int dg = ((mx - g) * (HLS_MAX / 6) + range / 2) / range;
  const int db = ((mx - b) * (HLS_MAX / 6) + range / 2) / range;
  int h;
  if (r == mx) {
    h = db - dg;
  } else if (g == mx) {
    h = HLS_MAX / 3 + dr - db;
  } else {
    h = HLS_MAX * 2 / 3 + dg - dr;
  }
  // (255, 0, 128) has db 20 and dg 40, so h is -20 and wraps to 220.
  if (h < 0) h += HLS_MAX;
  if (h > HLS_MAX) h -= HLS_MAX;
  hue = BYTE(h);
}

COLORREF HlsToRgb(int hue, int luminance, int saturation) {
  const int h = std::clamp(hue, 0, HLS_MAX);
  const int l = std::clamp(luminance, 0, HLS_MAX);
  const int s = std::clamp(saturation, 0, HLS_MAX);
  if (s == 0) {
    const unsigned grey = unsigned(l * RGB_MAX / HLS_MAX);
    return MakeRgb(grey, grey, grey);
  }
  // Hue 0, luminance 120, saturation 240 gives m2 240 and m1 0; the three channels look up hues
  // 80, 0 and -80, get 240, 0 and 0, and scale to pure red.
  const int m2 = l <= HLS_MAX / 2 ? (l * (HLS_MAX + s) + HLS_MAX / 2) / HLS_MAX
                                  : l + s - (l * s + HLS_MAX / 2) / HLS_MAX;
  const int m1 = 2 * l - m2;
  return MakeRgb(unsigned(ToRgbChannel(HueToRgb(m1, m2, h + HLS_MAX / 3))),
                 unsigned(ToRgbChannel(HueToRgb(m1, m2, h))),
                 unsigned(ToRgbChannel(HueToRgb(m1, m2, h - HLS_MAX / 3))));
}

const BYTE *MaxByte(const BYTE *a, const BYTE *b) { return *a > *b ? a : b; }
const BYTE *MinByte(const BYTE *a, const BYTE *b) { return *b < *a ? b : a; }

uint64_t ColourCountForDepth(int bitsTimesPlanes) {
  if (bitsTimesPlanes <= 0) return 1;
  if (bitsTimesPlanes >= 64) return std::numeric_limits<uint64_t>::max();
  return uint64_t(1) << bitsTimesPlanes;
}
