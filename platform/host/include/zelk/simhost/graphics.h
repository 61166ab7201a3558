// Host graphics: the Graphics object of a picture and the routines that
// draw one picture into another.
//
// Routines offered to plugins (cdecl):
// - pluginPictureGraphicsGetter(picture): a new Graphics object drawing into
//   `picture`, with one reference for the caller (drop it with
//   ZELKUnlockObject). The Graphics holds one reference on its picture while
//   it lives. Nil for anything that is not a live picture.
// - ZELKGraphicsDC(graphics): the drawing context of a Graphics object, an
//   opaque pointer valid while the Graphics lives. Null for anything else.
// - drawPicturePrimitive(dc, picture, bounds, mode): draws `picture` scaled
//   into `bounds` (16-bit top, left, bottom, right, in pixels from the top
//   left of the target as shown) of the context's picture. Mode 0 is the
//   only mode; any other mode, a stale context or a non-picture draws
//   nothing and is reported as a problem.
//
// How this host draws:
// - Scaling is nearest neighbour in screen coordinates: target pixel
//   (left + i, top + j) shows source pixel (i * sourceWidth / boundsWidth,
//   j * sourceHeight / boundsHeight), integer division, both pictures taken
//   top row first whatever their storage order. Target pixels outside the
//   target picture are skipped; empty bounds draw nothing.
// - Colour is read from the source as blue, green, red: 32 and 24 bits
//   directly, 16 bits as 5-5-5 with each field widened by (f << 3) | (f >> 2),
//   1 and 8 bits through the picture's colour table (the host's own table
//   for a DIB section: black and white at 1 bit, a grey ramp at 8).
// - Colour is written into the target at 32 and 24 bits as blue, green, red
//   (the fourth byte of a 32-bit target is left as it was: drawing paints
//   colour, not the fourth byte), at 16 bits as 5-5-5 keeping each channel's
//   top five bits, and at 1 and 8 bits as the index of the nearest entry of
//   the target's colour table (least squared distance, lowest index on ties).
// - A picture whose pixels the host cannot reach (description type 0) draws
//   as solid grey of level kUnreachablePictureGrey, a level that 8, 16, 24
//   and 32 bits hold exactly (1 bit shows it as white). A target without
//   reachable pixels receives nothing.
// - A picture drawn into itself is read from a copy of its colours taken
//   first; one too large for that copy (4 bytes a pixel) draws nothing.
#pragma once

#include <cstdint>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// The grey every unreachable picture draws as.
inline constexpr uint8_t kUnreachablePictureGrey = 132;

// Adds the Graphics class and the drawing routines to `host`; Host does it
// when it starts, after the pictures.
void InstallGraphics(Host& host);

}  // namespace zelk::simhost
