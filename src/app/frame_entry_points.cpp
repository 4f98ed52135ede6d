/*
 * Keeps one shared set of entry points, created on first use and emptied in place.
 */
#include "app/frame_entry_points.h"

FRAME_ENTRY_POINTS &FrameEntryPoints() {
  static FRAME_ENTRY_POINTS points;
  return points;
}

void ResetFrameEntryPoints() { FrameEntryPoints() = FRAME_ENTRY_POINTS(); }
