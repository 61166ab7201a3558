/*
 * Turns packed bitmaps into picture handles and draws such handles, scaled, into the current port.
 * A picture is a PictureHeader followed by top-down B, G, R, A rows without padding, the layout
 * that image_calls.cpp also makes and checks, so pictures from either place work with the calls of
 * both. The port belongs to that file's state and is therefore asked for through Dispatch. Drawing
 * goes straight into the world's pixels by way of a view, not through World::Paint.
 */
#include "images/picture_calls.h"

#include <windows.h>

#include <cstring>
#include <optional>

#include "images/frames.h"
#include "images/image_calls.h"
#include "images/image_objects.h"

namespace zelkqt::standin {
namespace {

constexpr int kMaxSide = 8192;  // pixels, as graphics worlds

// Pixels of a packed bitmap of 1, 8, 16, 24 or 32 bits (bottom-up or
// top-down, palettes at 1 and 8 bits) as a frame; nullopt for any other.
std::optional<Frame> FrameOfDib(const uint8_t* bytes, size_t size) {
  BITMAPINFOHEADER info;
  if (size < sizeof info) return std::nullopt;
  std::memcpy(&info, bytes, sizeof info);
  const int depth = info.biBitCount;
  // The height is negated in 64 bits, as the lowest 32-bit value has no positive counterpart
  // there.
  const int64_t width = info.biWidth,
                height = info.biHeight < 0 ? -int64_t{info.biHeight} : int64_t{info.biHeight};
  // A larger biSize is allowed, since the palette is found by it. Limiting the sides here keeps
  // the size products below small.
  if (info.biSize < sizeof info || info.biCompression != BI_RGB || width <= 0 || height <= 0 ||
      width > kMaxSide || height > kMaxSide ||
      (depth != 1 && depth != 8 && depth != 16 && depth != 24 && depth != 32))
    return std::nullopt;
  // A count of 0 means the full palette: 2 entries at 1 bit, 256 at 8 bits.
  const uint64_t paletteEntries = depth > 8             ? 0
                                  : info.biClrUsed != 0 ? info.biClrUsed
                                                        : uint64_t{1} << depth;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits and take 16 bytes.
  const uint64_t rowBytes = (uint64_t(width) * depth + 31) / 32 * 4;
  const uint64_t start = info.biSize + paletteEntries * 4;
  // This one test covers every row read below, so the loops do not check again. Spare bytes at the
  // end are accepted.
  if (paletteEntries > 256 || start + rowBytes * height > size) return std::nullopt;
  const uint8_t* palette = bytes + info.biSize;
  Frame frame;
  frame.width = int32_t(width);
  frame.height = int32_t(height);
  frame.pixels.resize(size_t(width * height * 4));
  for (int64_t y = 0; y < height; ++y) {
    // A negative height means top-down rows; otherwise the last stored row is the top one.
    const uint8_t* row = bytes + start + rowBytes * (info.biHeight < 0 ? y : height - 1 - y);
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* out = frame.pixels.data() + (y * width + x) * 4;
      uint32_t index = 0;
      switch (depth) {
        case 32:
        case 24:
          // Takes B, G and R only; the fourth byte of a 32-bit pixel is ignored.
          std::memcpy(out, row + x * (depth / 8), 3);
          break;
        case 16: {  // x1R5G5B5, little-endian
          const uint16_t v = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
          // Stretches 0..31 to 0..255, rounding down: 31 gives 255 and 16 gives 131.
          out[0] = uint8_t((v & 31) * 255 / 31), out[1] = uint8_t((v >> 5 & 31) * 255 / 31);
          out[2] = uint8_t((v >> 10 & 31) * 255 / 31);
          break;
        }
        default:
          index = depth == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
          // An index past a short palette leaves the zeros from resize, which show as opaque
          // black.
          if (index < paletteEntries) std::memcpy(out, palette + index * 4, 3);
      }
      out[3] = 0xFF;
    }
  }
  return frame;
}
// The bitmap's memory stays the caller's and is only locked while it is read; the new picture
// handle becomes the caller's too.
int32_t DoPackedDibToPicture(const Args& a) {
  auto* out = a.PointerAt<Handle>(1);
  Put(out, Handle(nullptr));
  HGLOBAL memory = a.PointerAt<void>(0);
  if (out == nullptr || memory == nullptr) return Fail(paramErr);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
  if (bytes == nullptr) return Fail(nilHandleErr);
  auto frame = FrameOfDib(bytes, GlobalSize(memory));
  // Unlocked before the result is tested, so a refused bitmap does not stay locked.
  GlobalUnlock(memory);
  if (!frame) return Fail(paramErr);
  Handle h = NewHandle(uint32_t(sizeof(PictureHeader) + frame->pixels.size()), false);
  if (h == nullptr) return Fail(memFullErr);
  const PictureHeader header{frame->width, frame->height};
  memcpy(*h, &header, sizeof header);
  memcpy(*h + sizeof header, frame->pixels.data(), frame->pixels.size());
  *out = h;
  return noErr;
}

// Applies the same exact size rule as PictureHeaderOf, so any other handle is refused before its
// pixels are read.
int32_t DoDrawPicture(const Args& a) {
  HandleRecord* r = FindHandle(a.HandleAt(0));
  const QDRect* destination = a.PointerAt<const QDRect>(1);
  if (r == nullptr || r->size < sizeof(PictureHeader)) return Fail(nilHandleErr);
  PictureHeader header;
  memcpy(&header, r->bytes, sizeof header);
  if (header.width <= 0 || header.height <= 0 ||
      r->size != sizeof header + uint64_t(header.width) * header.height * 4)
    return Fail(nilHandleErr);
  uint32_t port = 0;
  void* device = nullptr;
  // Pointers travel as 32-bit words in these calls, which is why a uint32_t can receive the port.
  Dispatch(Selector::GetGWorld, {uint32_t(uintptr_t(&port)), uint32_t(uintptr_t(&device))});
  auto view = ViewOf(PixMapOfWorld(port), destination);
  if (!view) return Fail(paramErr);  // the screen, or nothing of the rectangle in the world
  ArgbFrame frame;
  frame.width = header.width;
  frame.height = header.height;
  frame.pixels.resize(size_t(header.width) * header.height * 4);
  const auto* bgra = reinterpret_cast<const uint8_t*>(r->bytes) + sizeof header;
  // Pictures hold B, G, R, A while the scaler's frame holds A, R, G, B, so each pixel is reversed.
  for (size_t i = 0; i < frame.pixels.size(); i += 4) {
    frame.pixels[i] = bgra[i + 3];
    frame.pixels[i + 1] = bgra[i + 2];
    frame.pixels[i + 2] = bgra[i + 1];
    frame.pixels[i + 3] = bgra[i];
  }
  // The view is read-only by type, but the memory is the world's own pixel buffer, so writing
  // through it is allowed.
  DrawScaled(frame, const_cast<uint8_t*>(view->base), *view);
  return noErr;
}

}  // namespace

std::span<const Call> PictureCalls() {
  static const Call calls[] = {
      {Selector::PackedDibToPicture, DoPackedDibToPicture},
      {Selector::DrawPicture, DoDrawPicture},
  };
  return calls;
}

}  // namespace zelkqt::standin
