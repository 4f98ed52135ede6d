/*
 * Checks the conversion between RGB and an HLS scale that runs from 0 to 240, first with fixed
 * values and then over a grid of colours. The scale has fewer steps than a byte, so a round trip
 * is held to a small error and not to equality. Two smaller groups cover byte pointers and colour
 * counts.
 */
#include "foundation/colours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

struct HLS_CASE {
  COLORREF colour;
  int hue, luminance, saturation;
};

}  // namespace

TEST(Colours, RgbToHlsTable) {
  const HLS_CASE cases[] = {
      {MakeRgb(255, 0, 0), 0, 120, 240},     {MakeRgb(0, 255, 0), 80, 120, 240},
      {MakeRgb(0, 0, 255), 160, 120, 240},   {MakeRgb(255, 0, 128), 220, 120, 240},
      {MakeRgb(0, 0, 0), 160, 0, 0},         {MakeRgb(255, 255, 255), 160, 240, 0},
      {MakeRgb(128, 128, 128), 160, 120, 0}, {MakeRgb(37, 37, 37), 160, 35, 0},
  };
  for (const HLS_CASE &c : cases) {
    // Starts at 1 so that an expected 0 must really have been written.
    BYTE h = 1, l = 1, s = 1;
    RgbToHls(c.colour, h, l, s);
    EXPECT_EQ(int(h), c.hue) << std::hex << c.colour;
    EXPECT_EQ(int(l), c.luminance) << std::hex << c.colour;
    EXPECT_EQ(int(s), c.saturation) << std::hex << c.colour;
  }
}

TEST(Colours, HlsToRgbAndRoundTrip) {
  // Luminance 120 of 240 is 127.5 of 255 and comes out as 127, which is why grey 128 returns as
  // 127 below.
  EXPECT_EQ(HlsToRgb(160, 120, 0), MakeRgb(127, 127, 127));
  EXPECT_EQ(HlsToRgb(0, 120, 240), MakeRgb(255, 0, 0));
  EXPECT_EQ(HlsToRgb(80, 120, 240), MakeRgb(0, 255, 0));
  EXPECT_EQ(HlsToRgb(160, 120, 240), MakeRgb(0, 0, 255));
  EXPECT_EQ(HlsToRgb(0, 240, 0), MakeRgb(255, 255, 255));

  BYTE h, l, s;
  RgbToHls(MakeRgb(212, 208, 200), h, l, s);
  EXPECT_EQ(HlsToRgb(h, l, s), MakeRgb(213, 208, 200));
  RgbToHls(MakeRgb(128, 128, 128), h, l, s);
  EXPECT_EQ(HlsToRgb(h, l, s), MakeRgb(127, 127, 127));
}

TEST(Colours, EveryColourStaysOnScaleAndComesBackClose) {
  // The HLS scale is coarser than RGB: a round trip may move a channel by a few steps, never more.
  int worst = 0;
  // The uneven steps give 52 * 86 * 37 = 165464 colours, enough to cover the range without trying
  // all 16 million.
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 7) {
        BYTE h, l, s;
        RgbToHls(MakeRgb(r, g, b), h, l, s);
        ASSERT_LE(h, 240);
        ASSERT_LE(l, 240);
        ASSERT_LE(s, 240);
        const COLORREF back = HlsToRgb(h, l, s);
        ASSERT_EQ(back >> 24, 0u);
        worst = std::max({worst, std::abs(int(RgbRed(back)) - r), std::abs(int(RgbGreen(back)) - g),
                          std::abs(int(RgbBlue(back)) - b)});
      }
    }
  }
  EXPECT_LE(worst, 4);
}

TEST(Colours, ScaledLuminanceNeverSpillsIntoAnotherChannel) {
  // Callers lighten by scaling the luminance; past the scale's end the colour is white, not garbage.
  EXPECT_EQ(HlsToRgb(40, 360, 200), MakeRgb(255, 255, 255));
  EXPECT_EQ(HlsToRgb(40, -5, 200), MakeRgb(0, 0, 0));
}

TEST(Colours, ByteHelpersAndColourCount) {
  const BYTE a = 7, b = 7, c = 9;
  // The pointers are compared, not the values: on a tie MaxByte returns its second argument and
  // MinByte its first.
  EXPECT_EQ(MaxByte(&a, &b), &b);
  EXPECT_EQ(MinByte(&a, &b), &a);
  EXPECT_EQ(MaxByte(&a, &c), &c);
  EXPECT_EQ(MinByte(&c, &a), &a);

  EXPECT_EQ(ColourCountForDepth(32), 4294967296ull);
  EXPECT_EQ(ColourCountForDepth(24), 16777216ull);
  EXPECT_EQ(ColourCountForDepth(1), 2ull);
  // 2 to the power of 64 does not fit, so the count stops at the largest value.
  EXPECT_EQ(ColourCountForDepth(64), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(ColourCountForDepth(96), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(ColourCountForDepth(0), 1ull);
}
