#pragma once
// Colour arithmetic of the drawing code: RGB <-> HLS on the 0..240 scale the system's colour
// settings and shading use, and small byte helpers. Pure functions; any thread.
#include "foundation/win_types.h"

#include <cstdint>

// HLS scale: hue, luminance and saturation each 0..240; hue 0 red, 80 green, 160 blue; a grey
// has saturation 0 and hue 160. All arithmetic is integer, so results are exact and repeatable.
void RgbToHls(COLORREF colour, BYTE &hue, BYTE &luminance, BYTE &saturation);
// Inputs outside 0..240 are taken as the nearest end of the scale, so callers that scale a
// luminance up cannot spill one channel into the next.
COLORREF HlsToRgb(int hue, int luminance, int saturation);

// The pointer to the larger byte (the second when equal) or the smaller (the first when equal).
const BYTE *MaxByte(const BYTE *a, const BYTE *b);
const BYTE *MinByte(const BYTE *a, const BYTE *b);

// 2 to the power of the bits per pixel (times planes) of a display; a depth of 64 bits or more
// saturates at UINT64_MAX instead of wrapping to 0, and a depth of 0 or less gives 1.
uint64_t ColourCountForDepth(int bitsTimesPlanes);
