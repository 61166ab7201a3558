/*
 * Converts between host pictures, held as packed bitmaps in Windows global memory, and QuickTime's
 * pictures, offscreen worlds and regions. Two helpers copy pixels row by row, one in each
 * direction, turning row order and channel order as they go; the public functions wrap them with
 * the set-up and the clean-up. A host picture's description has to be locked before its bitmap
 * handle is used and unlocked afterwards, and a world's pixels likewise before their base address
 * is read. Failures come back as null, after what was acquired on the way has been released.
 */
#include "pictures.h"

#include <windows.h>

#include <cstring>

namespace movieinfo {
namespace {

constexpr int32_t kDibHeaderBytes = 40;

// Row stride of a packed bitmap: whole 32-bit words.
uint32_t DibStride(int32_t width, int32_t bitCount) {
  // A 24-bit row of 5 pixels has 15 bytes; 15 + 3 = 18, and clearing the low two bits gives 16. At
  // 32 bits a row is a multiple of 4 already and stays as it is.
  return (uint32_t(width) * uint32_t(bitCount) / 8 + 3) & ~3u;
}

// Locks a global memory handle for as long as it lives.
class LockedMemory {
 public:
  explicit LockedMemory(void* handle)
      : handle_(handle), bytes_(handle ? static_cast<uint8_t*>(GlobalLock(handle)) : nullptr) {}
  ~LockedMemory() {
    // A handle that was null or could not be locked left bytes_ null, so there is no lock to give
    // back.
    if (bytes_ != nullptr) GlobalUnlock(handle_);
  }
  LockedMemory(const LockedMemory&) = delete;
  LockedMemory& operator=(const LockedMemory&) = delete;
  uint8_t* bytes() const { return bytes_; }

 private:
  void* handle_;
  uint8_t* bytes_;
};

int32_t BitCountOf(const uint8_t* header) {
  int16_t bitCount;
  // The bit count is the 16-bit field at byte 14 of a Windows bitmap header.
  std::memcpy(&bitCount, header + 14, sizeof bitCount);
  return bitCount;
}

// Copies the world's 32-bit A, R, G, B rows into the bitmap's bottom-up
// B, G, R, A rows; false when nothing could be copied.
bool CopyWorldIntoPicture(zelkqt::GWorldPtr world, HostObject picture, int32_t width,
                          int32_t height) {
  zelk::PictureDescription description{};
  Host<abi::LockPictureDescription>(picture, &description);
  zelkqt::PixMapHandle pixels = zelkqt::GetGWorldPixMap(QT(), world);
  bool copied = false;
  if (pixels != nullptr && zelkqt::LockPixels(QT(), pixels)) {
    LockedMemory bitmap(description.handle);
    // A bitmap that cannot be locked or is not 32 bits deep leaves `copied` false, and
    // PictureFromOffscreen then drops the picture.
    if (bitmap.bytes() != nullptr && BitCountOf(bitmap.bytes()) == 32) {
      const uint32_t stride = DibStride(width, 32);
      const uint8_t* source = reinterpret_cast<const uint8_t*>((*pixels)->baseAddr);
      for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = source + size_t(row) * width * 4;
        // The last stored row is the top one: with a height of 3, world row 0 goes to stored row
        // 2, which starts two strides past the header.
        uint8_t* out = bitmap.bytes() + kDibHeaderBytes + size_t(height - 1 - row) * stride;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
          out[0] = in[3], out[1] = in[2], out[2] = in[1], out[3] = in[0];
        }
      }
      copied = true;
    }
    zelkqt::UnlockPixels(QT(), pixels);
  }
  Host<abi::UnlockPictureDescription>(picture);
  return copied;
}

// Copies a host picture's packed bitmap (32 or 24 bits) into the world's
// 32-bit rows; false when the bitmap cannot be read.
bool CopyPictureIntoWorld(const zelk::PictureDescription& description, zelkqt::GWorldPtr world) {
  zelkqt::PixMapHandle pixels = zelkqt::GetGWorldPixMap(QT(), world);
  if (pixels == nullptr || !zelkqt::LockPixels(QT(), pixels)) return false;
  LockedMemory bitmap(description.handle);
  // Zero stands for a bitmap that could not be locked; it fails the depth test below, so the null
  // pointer is not read.
  const int32_t bitCount = bitmap.bytes() ? BitCountOf(bitmap.bytes()) : 0;
  const bool readable = bitCount == 32 || bitCount == 24;
  if (readable) {
    int32_t dibHeight;
    std::memcpy(&dibHeight, bitmap.bytes() + 8, sizeof dibHeight);
    const uint32_t stride = DibStride(description.width, bitCount);
    uint8_t* target = reinterpret_cast<uint8_t*>((*pixels)->baseAddr);
    for (int32_t row = 0; row < description.height; ++row) {
      // A negative height in the header marks a bitmap stored top row first, read in its own
      // order. Otherwise row 0 of a 3-row picture is stored row 2.
      const int32_t stored = dibHeight < 0 ? row : description.height - 1 - row;
      const uint8_t* in = bitmap.bytes() + kDibHeaderBytes + size_t(stored) * stride;
      uint8_t* out = target + size_t(row) * (*pixels)->rowBytes;
      for (int32_t x = 0; x < description.width; ++x, in += bitCount / 8, out += 4) {
        // Blue, green and red come first at both depths, so one line serves 3-byte and 4-byte
        // pixels. The first byte is set to 0xFF whatever a 32-bit source has in its fourth.
        out[0] = 0xFF, out[1] = in[2], out[2] = in[1], out[3] = in[0];
      }
    }
  }
  zelkqt::UnlockPixels(QT(), pixels);
  return readable;
}

}  // namespace

HostObject PictureFromQuickTimePicture(zelkqt::PicHandle picture, bool dispose) {
  if (picture == nullptr) return nullptr;
  SavedGraphicsWorld saved;
  void* bitmap = nullptr;
  HostObject result = nullptr;
  if (zelkqt::PictureToPackedDib(QT(), picture, &bitmap) == zelkqt::noErr && bitmap != nullptr) {
    result = Host<abi::BuildPictureFromDib>(bitmap, 1);
    // The packed bitmap belongs to this function once the conversion has returned it, so it is
    // freed even when the host built no picture from it.
    GlobalFree(bitmap);
  }
  // Disposed whether or not a bitmap came back: nothing else would free it.
  if (dispose) zelkqt::KillPicture(QT(), picture);
  return result;
}

HostObject PictureFromOffscreen(zelkqt::GWorldPtr world, bool dispose) {
  SavedGraphicsWorld saved;
  zelkqt::QDRect bounds{};
  zelkqt::GetPortBounds(QT(), world, &bounds);
  // Right and bottom serve as width and height, which fits bounds that start at 0, 0.
  HostObject picture = Host<abi::NewPicture>(int32_t(bounds.right), int32_t(bounds.bottom), 32);
  if (picture != nullptr && !CopyWorldIntoPicture(world, picture, bounds.right, bounds.bottom)) {
    // Gives up the new picture's reference, so the caller gets nil and not a picture without the
    // world's pixels.
    Host<abi::UnlockObject>(picture);
    picture = nullptr;
  }
  // Disposed also when no picture could be made, so that the world is not lost.
  if (dispose) zelkqt::DisposeGWorld(QT(), world);
  return picture;
}

zelkqt::RgnHandle RegionFromPicture(HostObject picture) {
  if (picture == nullptr) return nullptr;
  SavedGraphicsWorld saved;
  zelk::PictureDescription description{};
  Host<abi::LockPictureDescription>(picture, &description);
  // The rectangle's order is top, left, bottom, right, so the height comes before the width.
  const zelkqt::QDRect bounds{0, 0, int16_t(description.height), int16_t(description.width)};
  zelkqt::GWorldPtr world = nullptr;
  zelkqt::RgnHandle region = nullptr;
  if (zelkqt::NewGWorld(QT(), &world, 32, &bounds, nullptr, nullptr, 0) == zelkqt::noErr &&
      world != nullptr) {
    zelkqt::SetGWorld(QT(), world, nullptr);
    // The region call needs a one-bit map, so the 32-bit copy is reduced to depth 1 first.
    // UpdateGWorld answers with flags, and a negative value means failure. It may also replace the
    // world, which is why the pixel map is fetched again below.
    if (CopyPictureIntoWorld(description, world) &&
        zelkqt::UpdateGWorld(QT(), &world, 1, &bounds, nullptr, nullptr, zelkqt::clipPix) >= 0) {
      zelkqt::PixMapHandle pixels = zelkqt::GetGWorldPixMap(QT(), world);
      if (pixels != nullptr && zelkqt::LockPixels(QT(), pixels)) {
        region = zelkqt::NewRgn(QT());
        if (region != nullptr && zelkqt::BitMapToRegion(QT(), region, *pixels) != zelkqt::noErr) {
          // A half-made region is disposed here; one that succeeds passes to the caller, who has
          // to dispose it.
          zelkqt::DisposeRgn(QT(), region);
          region = nullptr;
        }
        zelkqt::UnlockPixels(QT(), pixels);
      }
    }
    zelkqt::DisposeGWorld(QT(), world);
  }
  Host<abi::UnlockPictureDescription>(picture);
  return region;
}

}  // namespace movieinfo
