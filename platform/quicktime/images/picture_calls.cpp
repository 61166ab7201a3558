#include "images/picture_calls.h"

#include <windows.h>

#include <cstring>

#include "images/image_calls.h"
#include "images/image_objects.h"

namespace zelkqt::standin {
namespace {

constexpr int kMaxSide = 8192;  // pixels, as graphics worlds

// A packed bitmap: its header, then rows of 24 or 32 bits padded to four
// bytes, bottom-up (or top-down for a negative height), B, G, R first.
int32_t DoPackedDibToPicture(const Args& a) {
  auto* out = a.PointerAt<Handle>(1);
  Put(out, Handle(nullptr));
  HGLOBAL memory = a.PointerAt<void>(0);
  if (out == nullptr || memory == nullptr) return Fail(paramErr);
  const size_t available = GlobalSize(memory);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
  if (bytes == nullptr) return Fail(nilHandleErr);
  BITMAPINFOHEADER info{};
  OSErr status = paramErr;
  if (available >= sizeof info) memcpy(&info, bytes, sizeof info);
  const int width = info.biWidth, height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  const int pixelBytes = info.biBitCount / 8;
  const size_t rowBytes = (size_t(width) * pixelBytes + 3) & ~size_t(3);
  const size_t start = info.biSize;
  if (available >= sizeof info && info.biSize >= sizeof info && info.biCompression == BI_RGB &&
      (info.biBitCount == 24 || info.biBitCount == 32) && width > 0 && width <= kMaxSide &&
      height > 0 && height <= kMaxSide && start <= available &&
      (available - start) / rowBytes >= size_t(height)) {
    PictureHeader header{width, height};
    Handle picture = NewHandle(uint32_t(sizeof header + size_t(width) * height * 4), false);
    if (picture == nullptr) {
      status = memFullErr;
    } else {
      memcpy(*picture, &header, sizeof header);
      auto* pixels = reinterpret_cast<uint8_t*>(*picture) + sizeof header;
      for (int y = 0; y < height; ++y) {
        const int row = info.biHeight < 0 ? y : height - 1 - y;
        const uint8_t* in = bytes + start + size_t(row) * rowBytes;
        for (int x = 0; x < width; ++x, in += pixelBytes, pixels += 4) {
          memcpy(pixels, in, 3);  // B, G, R
          pixels[3] = 0xFF;       // opaque: the bitmap's fourth byte is not alpha
        }
      }
      *out = picture;
      status = noErr;
    }
  }
  GlobalUnlock(memory);
  return Fail(status);
}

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
  Dispatch(Selector::GetGWorld, {uint32_t(uintptr_t(&port)), uint32_t(uintptr_t(&device))});
  auto view = ViewOf(PixMapOfWorld(port), destination);
  if (!view) return Fail(paramErr);  // the screen, or nothing of the rectangle in the world
  ArgbFrame frame;
  frame.width = header.width;
  frame.height = header.height;
  frame.pixels.resize(size_t(header.width) * header.height * 4);
  const auto* bgra = reinterpret_cast<const uint8_t*>(r->bytes) + sizeof header;
  for (size_t i = 0; i < frame.pixels.size(); i += 4) {
    frame.pixels[i] = bgra[i + 3];
    frame.pixels[i + 1] = bgra[i + 2];
    frame.pixels[i + 2] = bgra[i + 1];
    frame.pixels[i + 3] = bgra[i];
  }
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
