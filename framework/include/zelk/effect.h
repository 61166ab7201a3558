// The effect frame every imaging effect shares: progress reports, masks,
// the lock-make-finish skeleton and the hand-back of the result.
//
// An effect reads as: its argument checks (nil on failure, before anything
// is locked), an EffectFrame that locks the source and makes the result,
// the pixel loop, and frame.Finish(). Every early return releases, through
// the frame's destructor, exactly what was taken, in reverse order.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "zelk/picture.h"

namespace zelk {

// The OnProgress routine of a handler implementing IProgressHandler.
struct Progress {
  ProgressRoutine routine = nullptr;
  HostObject handler = nullptr;

  void Report(int32_t value, int32_t total) const {
    if (routine != nullptr) routine(handler, value, total);
  }
  // After finishing row `row` of `total`: a report on every `every`-th row.
  void AfterRow(int32_t row, int32_t total, int32_t every = 20) const {
    if (routine != nullptr && row % every == 0) routine(handler, row, total);
  }
};

// Nil gives no routine; otherwise GetInterfaceRoutine(progress,
// "IProgressHandler", "OnProgress"), whose null also means none.
Progress FetchProgressRoutine(HostObject progress);

// Hands a finished result back. Rebuild variant (hosts below 5.0): the host
// builds a picture from the locked bitmap, the result is unlocked, the final
// report made and the intermediate picture released; in place: unlocked,
// reported, and the picture itself returned with its reference.
HostObject FinishEffect(LockedPicture& result, int32_t total, const Progress& progress);
// The same for a result taken with the plain lock.
HostObject FinishEffect(HostObject picture, const PictureDescription& description,
                        const BITMAPINFOHEADER* header, int32_t total, const Progress& progress);

// When a frame unlocks the source: before the result is handed back (the
// usual order), or after it.
enum class SourceUnlock { kBeforeFinishing, kAfterFinishing };

// The source and result of an effect that uses the full lock.
class EffectFrame {
 public:
  explicit EffectFrame(const Progress& progress) : progress_(progress) {}
  ~EffectFrame();
  EffectFrame(const EffectFrame&) = delete;
  EffectFrame& operator=(const EffectFrame&) = delete;

  // Locks the source and checks its header's depth against `depths`.
  bool LockSource(HostObject source, std::initializer_list<int32_t> depths);
  // newPicture(width, height, depth), locked with the same lock form; false
  // (and nothing new held) when the host cannot make or lock it, or makes it
  // other than asked.
  bool MakeResult(int32_t width, int32_t height, int32_t depth);
  // A result of the source's own size and depth.
  bool MakeResultLikeSource();

  // Finishes the result with `total` for the last report and unlocks the source.
  HostObject Finish(int32_t total, SourceUnlock unlock = SourceUnlock::kBeforeFinishing);

  const LockedPicture& source() const { return source_; }
  const PixelLayout& sourceLayout() const { return sourceLayout_; }
  const PixelLayout& resultLayout() const { return resultLayout_; }
  const uint8_t* sourceBits() const { return source_.bits; }
  uint8_t* resultBits() const { return result_.bits; }
  const Progress& progress() const { return progress_; }

 private:
  Progress progress_;
  LockedPicture source_;
  LockedPicture result_;
  PixelLayout sourceLayout_;
  PixelLayout resultLayout_;
  bool sourceLocked_ = false;
  bool resultLocked_ = false;
  HostObject unlockableResult_ = nullptr;  // made but not lockable: dropped after the source
};

// A colour mask (24 or 32 bits) paired pixel by pixel with the source.
class ColourMask {
 public:
  enum class State {
    kNone,      // no mask was passed
    kUsable,    // pixels reachable: mix by the mask
    kSkipLoop,  // too small, wrong depth or unreachable: write no pixel
  };
  ColourMask() = default;
  ~ColourMask() { Unlock(); }
  ColourMask(const ColourMask&) = delete;
  ColourMask& operator=(const ColourMask&) = delete;

  State Lock(HostObject mask, int32_t sourceWidth, int32_t sourceHeight);
  void Unlock();

  const uint8_t* Row(int32_t y) const { return layout_.Row(locked_.bits, y); }
  int32_t bytesPerPixel() const { return layout_.bytesPerPixel; }

 private:
  LockedPicture locked_;
  PixelLayout layout_;
  bool maskLocked_ = false;
};

// Effect value e and source value s of one channel mixed by mask byte m.
inline uint8_t MixByMask(int32_t e, int32_t s, int32_t m) {
  return static_cast<uint8_t>((e * (255 - m) + s * m) >> 8);
}

// trunc(v) as an index in 0 .. limit - 1; false when trunc(v) lies outside
// (NaN included), so that no out-of-range value is ever converted to int.
inline bool TruncatedIndex(double v, int32_t limit, int32_t& index) {
  if (!(v > -1.0 && v < static_cast<double>(limit))) return false;
  index = static_cast<int32_t>(v);  // truncates toward zero
  return true;
}

// clamp(v) to 0..255.
inline int32_t ClampChannel(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace zelk
