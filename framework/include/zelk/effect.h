// The effect frame every imaging effect shares: progress reports, masks,
// the lock-make-finish skeleton and the hand-back of the result.
//
// An effect reads as: its argument checks (nil on failure, before anything
// is locked), a frame that locks the source and makes the result, the pixel
// loop, and frame.Finish(). Every early return releases, through
// the frame's destructor, exactly what was taken, in reverse order.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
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

// Hands a finished result back and releases the result's lock. Rebuild
// variant (hosts below 5.0): the host builds a picture from the locked
// bitmap, the result is unlocked, the final report made and the
// intermediate picture released; in place: unlocked, reported, and the
// picture itself returned with its reference.
HostObject FinishEffect(PictureLock& result, int32_t total, const Progress& progress);
// The same for a result taken with the plain lock.
HostObject FinishEffect(PackedPictureLock& result, int32_t total, const Progress& progress);

// When a frame unlocks the source: before the result is handed back (the
// usual order), or after it.
enum class SourceUnlock { kBeforeFinishing, kAfterFinishing };

// The source and result of an effect, both held with one lock form
// (PictureLock: the full lock, EffectFrame; PackedPictureLock: the plain
// lock, PackedFrame).
//
// Most effects fetch the progress routine first and pass it in. Those that
// lock the source first make the frame without one, lock with
// LockSource(source), call SetProgress, and then check the depth with
// SourceHasDepth.
template <class Lock>
class Frame {
 public:
  Frame() = default;
  explicit Frame(const Progress& progress) : progress_(progress) {}
  ~Frame() {
    // Only failure paths get here with anything held.
    if (result_.held()) {
      result_.Unlock();
      DropNewPicture();
    }
    source_.Unlock();
    // A result that could not be locked goes after the source is released.
    DropNewPicture();
  }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // Locks the source and checks its header's depth against `depths`.
  bool LockSource(HostObject source, std::initializer_list<int32_t> depths) {
    return LockSource(source) && SourceHasDepth(depths);
  }
  // The lock alone: false only when the pixels cannot be reached.
  bool LockSource(HostObject source) { return source_.Lock(source); }
  // Whether the locked source's depth is one of `depths` and its rows fit its stride.
  bool SourceHasDepth(std::initializer_list<int32_t> depths) const {
    if (!source_.layout().RowsFit()) return false;
    for (int32_t depth : depths)
      if (source_.layout().depth == depth) return true;
    return false;
  }
  // Releases the source before the frame goes, for an effect that hands the
  // work to others once it has looked at the source.
  void UnlockSource() { source_.Unlock(); }
  // The routine fetched once the source is locked, for frames made without one.
  void SetProgress(const Progress& progress) { progress_ = progress; }

  // newPicture(width, height, depth), locked with the same lock form; false
  // (and nothing new held) when the host cannot make or lock it, or makes it
  // other than asked.
  bool MakeResult(int32_t width, int32_t height, int32_t depth) {
    newPicture_ = host::newPicture(width, height, depth);
    if (newPicture_ == nullptr || !result_.Lock(newPicture_)) return false;
    // A result laid out otherwise than asked would be written past its rows.
    return result_.layout().RowsFit() && LaidOutAs(result_.layout(), width, height, depth);
  }
  // A result of the source's own size and depth.
  bool MakeResultLikeSource() {
    const PixelLayout& in = source_.layout();
    return MakeResult(in.width, in.height, in.depth);
  }

  // Runs `loop(bits)` with the 1-bit `mask` locked at the source's size, and
  // releases it right after; without a mask (nil) the bits are empty. False,
  // with no loop run and nothing held, when a mask was passed that is smaller
  // than the source, unreachable or not 1 bit deep: each effect says whether
  // that gives nil or a result left as newPicture made it.
  template <class Loop>
  bool RunMaskedBy(HostObject mask, const Loop& loop) {
    MaskBitsLock bits;
    if (mask != nullptr && !bits.Lock(mask, source_.layout().width, source_.layout().height))
      return false;
    loop(bits.bits());
    bits.Unlock();
    return true;
  }

  // Finishes the result with `total` for the last report and unlocks the source.
  HostObject Finish(int32_t total, SourceUnlock unlock = SourceUnlock::kBeforeFinishing) {
    if (unlock == SourceUnlock::kBeforeFinishing) source_.Unlock();
    newPicture_ = nullptr;  // its reference passes to FinishEffect
    HostObject finished = FinishEffect(result_, total, progress_);
    if (unlock == SourceUnlock::kAfterFinishing) source_.Unlock();
    return finished;
  }

  const PixelLayout& sourceLayout() const { return source_.layout(); }
  const PixelLayout& resultLayout() const { return result_.layout(); }
  const uint8_t* sourceBits() const { return source_.bits(); }
  uint8_t* resultBits() const { return result_.bits(); }
  const Progress& progress() const { return progress_; }

 private:
  // A new picture that is abandoned gets its reference dropped.
  void DropNewPicture() {
    if (newPicture_ != nullptr) host::ZELKUnlockObject(newPicture_);
    newPicture_ = nullptr;
  }

  Progress progress_;
  Lock source_;
  Lock result_;
  HostObject newPicture_ = nullptr;  // made and not yet handed back
};

using EffectFrame = Frame<PictureLock>;

// A colour mask (24 or 32 bits) paired pixel by pixel with the source.
class ColourMask {
 public:
  enum class State {
    kNone,      // no mask was passed
    kUsable,    // pixels reachable: mix by the mask
    kSkipLoop,  // too small, wrong depth or unreachable: write no pixel
  };
  State Lock(HostObject mask, int32_t sourceWidth, int32_t sourceHeight);
  void Unlock() { locked_.Unlock(); }

  const uint8_t* Row(int32_t y) const { return locked_.layout().Row(locked_.bits(), y); }
  int32_t bytesPerPixel() const { return locked_.layout().bytesPerPixel; }

 private:
  PictureLock locked_;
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

// A 32-bit pixel as one word: blue in the low byte, then green, red and the
// fourth byte. Whole-word loads and stores let the compiler keep a pixel in
// a register and vectorise the loops; both targets are little-endian.
static_assert(std::endian::native == std::endian::little);
inline uint32_t LoadPixelWord(const uint8_t* pixel) {
  uint32_t word;
  std::memcpy(&word, pixel, sizeof word);
  return word;
}
// Writes blue, green and red (`bgr`, fourth byte zero) and keeps the fourth
// byte as the host's newPicture made it.
inline void StoreKeepingFourthByte(uint8_t* pixel, uint32_t bgr) {
  const uint32_t word = (LoadPixelWord(pixel) & 0xFF000000u) | bgr;
  std::memcpy(pixel, &word, sizeof word);
}
// The same for four pixels: blue, green and red of each pixel of `pixels`,
// the fourth bytes of `pixel` as they are. The result's bytes are read
// whole: newPicture has just written them, and a store brings the line in
// anyway.
inline void StoreFourKeepingFourthBytes(uint8_t* pixel, __m128i pixels) {
  const __m128i fourth = _mm_set1_epi32(int32_t(0xFF000000u));
  auto* four = reinterpret_cast<__m128i*>(pixel);
  _mm_storeu_si128(four, _mm_or_si128(_mm_andnot_si128(fourth, pixels),
                                      _mm_and_si128(fourth, _mm_loadu_si128(four))));
}
inline uint32_t PackBgr(uint32_t blue, uint32_t green, uint32_t red) {
  return blue | green << 8 | red << 16;
}

}  // namespace zelk
