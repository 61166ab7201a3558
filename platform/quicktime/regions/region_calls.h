// The regions family: regions made from 1-bit pixel maps, read back by
// filling, and the clip regions of tracks.
//
// A region is a handle holding a RegionHeader and a bit mask of its
// bounding box (quicktime_types.h); a track keeps a copy of the bytes of the
// region it was given, and GetTrackClipRgn hands back a new handle with them.
#pragma once

#include <optional>
#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> RegionCalls();

// A region's mask, in the coordinates of its bounding box.
struct RegionMask {
  QDRect box{0, 0, 0, 0};
  Bytes bits;  // rows of RowBytes() bytes, most significant bit left
  int Width() const { return box.right - box.left; }
  int Height() const { return box.bottom - box.top; }
  int RowBytes() const { return (Width() + 7) / 8; }
  bool Contains(int x, int y) const;  // port coordinates
};

// The mask of a live region handle; nullopt for anything else or bytes that
// do not hold one.
std::optional<RegionMask> ReadRegion(Handle region);

}  // namespace zelkqt::standin
