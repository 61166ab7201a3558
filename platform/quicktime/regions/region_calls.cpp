/*
 * Converts regions between three forms: a `RegionMask` in memory, the header-plus-bits bytes of a
 * handle, and the copy a track keeps. `MaskOf` and `BytesOf` build the bytes, and `ReadRegion`
 * checks them on the way back. The calls that take a region handle run `ReadRegion` first, so a
 * handle that holds something else is refused before it is changed, freed or copied.
 */
#include "regions/region_calls.h"

#include <cstring>

namespace zelkqt::standin {

// The right and bottom edges lie outside the box. This test also keeps the lookup below within
// `bits`, and makes an empty mask contain nothing.
bool RegionMask::Contains(int x, int y) const {
  if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return false;
  const int column = x - box.left;
  // Column 10 is in byte 1 of its row, shifted right by 5, because bit 7 is the leftmost pixel.
  return (bits[size_t(y - box.top) * RowBytes() + column / 8] >> (7 - column % 8)) & 1;
}

namespace {

Bytes BytesOf(const RegionMask& mask) {
  RegionHeader header{int32_t(sizeof(RegionHeader) + mask.bits.size()), mask.box};
  Bytes bytes(sizeof header + mask.bits.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  // An empty mask is written as the header alone.
  if (!mask.bits.empty())
    std::memcpy(bytes.data() + sizeof header, mask.bits.data(), mask.bits.size());
  return bytes;
}

// The smallest mask holding the set pixels of a 1-bit map; empty when none is set.
RegionMask MaskOf(const PixMap& bits) {
  const int width = bits.bounds.right - bits.bounds.left;
  const int height = bits.bounds.bottom - bits.bounds.top;
  auto set = [&](int x, int y) {
    return (uint8_t(bits.baseAddr[size_t(y) * bits.rowBytes + x / 8]) >> (7 - x % 8)) & 1;
  };
  // The bounds start inside out so that the first set pixel fixes all four.
  int left = width, top = height, right = 0, bottom = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (set(x, y)) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
  RegionMask mask;
  // Any set pixel makes `right` at least 1, so 0 means that none was found.
  if (right == 0) return mask;
  // The scan counts from 0, so the map's own origin is added back here.
  mask.box = QDRect{int16_t(bits.bounds.top + top), int16_t(bits.bounds.left + left),
                    int16_t(bits.bounds.top + bottom), int16_t(bits.bounds.left + right)};
  mask.bits.assign(size_t(mask.RowBytes()) * mask.Height(), 0);
  // Bits are shifted to start at the new left edge: with `left` 3, pixel 12 becomes column 9,
  // which is byte 1, mask 0x40.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (set(x, y))
        mask.bits[size_t(y - top) * mask.RowBytes() + (x - left) / 8] |=
            uint8_t(0x80 >> ((x - left) % 8));
  return mask;
}

int32_t DoNewRgn(const Args&) {
  // A new region is a header with an empty box, which `ReadRegion` accepts.
  Bytes bytes = BytesOf(RegionMask{});
  Handle h = NewHandle(uint32_t(bytes.size()), false);
  if (h == nullptr) return FailAnswering(memFullErr, 0);
  std::memcpy(*h, bytes.data(), bytes.size());
  return Word(h);
}
int32_t DoDisposeRgn(const Args& a) {
  if (!ReadRegion(a.HandleAt(0))) return Fail(nilHandleErr);
  return Fail(DisposeHandle(a.HandleAt(0)).code);
}
int32_t DoBitMapToRegion(const Args& a) {
  Handle region = a.HandleAt(0);
  const PixMap* bits = a.PointerAt<const PixMap>(1);
  if (!ReadRegion(region)) return Fail(nilHandleErr);
  if (bits == nullptr || bits->baseAddr == nullptr || bits->pixelSize != 1) return Fail(paramErr);
  Bytes bytes = BytesOf(MaskOf(*bits));
  return Fail(HandleFromBytes(region, bytes.data(), bytes.size()).code);
}
int32_t DoGetTrackClipRgn(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  // No clip region is not an error: the answer is 0 and no error is set here.
  if (t->clipRegion.empty()) return 0;
  Handle h = NewHandle(uint32_t(t->clipRegion.size()), false);
  if (h == nullptr) return FailAnswering(memFullErr, 0);
  std::memcpy(*h, t->clipRegion.data(), t->clipRegion.size());
  return Word(h);
}
int32_t DoSetTrackClipRgn(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  // A null handle removes the clip region.
  if (a.HandleAt(1) == nullptr) {
    t->clipRegion.clear();
  } else {
    if (!ReadRegion(a.HandleAt(1))) return Fail(nilHandleErr);
    // Not tested for null, since `ReadRegion` has just found this same handle.
    HandleRecord* r = FindHandle(a.HandleAt(1));
    t->clipRegion.assign(r->bytes, r->bytes + r->size);
  }
  Touch(*t->movie);
  return noErr;
}

}  // namespace

std::optional<RegionMask> ReadRegion(Handle region) {
  HandleRecord* r = FindHandle(region);
  if (r == nullptr || r->size < sizeof(RegionHeader)) return std::nullopt;
  RegionHeader header;
  std::memcpy(&header, r->bytes, sizeof header);
  RegionMask mask;
  mask.box = header.rgnBBox;
  if (mask.Width() < 0 || mask.Height() < 0) return std::nullopt;
  // A box 10 wide and 3 high needs 2 bytes a row, so 6 in all. Both the handle's size and the size
  // in the header must equal header plus mask exactly.
  const size_t maskBytes = size_t(mask.RowBytes()) * mask.Height();
  if (r->size != sizeof header + maskBytes || header.rgnSize != int32_t(r->size))
    return std::nullopt;
  mask.bits.assign(r->bytes + sizeof header, r->bytes + r->size);
  return mask;
}

std::span<const Call> RegionCalls() {
  static const Call calls[] = {
      {Selector::NewRgn, DoNewRgn},
      {Selector::DisposeRgn, DoDisposeRgn},
      {Selector::BitMapToRegion, DoBitMapToRegion},
      {Selector::GetTrackClipRgn, DoGetTrackClipRgn},
      {Selector::SetTrackClipRgn, DoSetTrackClipRgn},
  };
  return calls;
}

}  // namespace zelkqt::standin
