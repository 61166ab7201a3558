// Every effect on fixed pseudo-random pictures, in both storage orders, at
// each depth it takes, without a mask and with each mask kind it reads; the
// result bytes and the progress reports are hashed and compared with pinned
// hashes. The effects run once on one thread and once on several: both must
// give the pinned bytes.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect_pictures.h"
#include "effect_test.h"

namespace zelktest {
namespace {

// FNV-1a, 64 bits: enough to tell any changed byte from the pinned result.
class Hash {
 public:
  // Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
  // their values. The product wraps modulo 2^64.
  void Add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  // Takes the eight bytes in memory order, so the pinned values belong to machines of one byte
  // order. Narrower arguments, such as an int32_t or a bool, are widened first and also count as
  // eight bytes.
  void Add(int64_t v) {
    for (int i = 0; i < 8; ++i) Add(reinterpret_cast<const uint8_t*>(&v) + i, 1);
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

// A fixed sequence (a 32-bit linear congruential generator).
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  // The low bits of such a generator repeat after short periods, so higher bits are folded into
  // the result. The state itself keeps the plain sequence. Changing either step changes the
  // pictures, and with them the pinned hashes.
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ ^ (state_ >> 15);
  }

 private:
  uint32_t state_;
};

// 53 pixels of three bytes make 159 bytes, one short of a multiple of four.
constexpr int32_t kWidth = 53, kHeight = 41;  // odd: 24-bit rows end in padding

// The lambda draws one number per call, so a pixel's value depends on the order in which
// FilledPicture visits the pixels. The same seed, shape and order give the same picture each time,
// which the pinned hashes rely on.
ObjectRef NoisePicture(Host& host, const PictureShape& shape, uint32_t seed) {
  Noise noise(seed);
  return FilledPicture(host, shape, [&](int32_t, int32_t) { return noise.Next(); });
}

// Mostly mixed weights, with full-effect (black) and no-effect (white) pixels.
ObjectRef ColourMaskPicture(Host& host, int32_t depth, bool topDown) {
  // The seed follows the depth, 101 for 24 bits and 109 for 32, so the two colour masks hold
  // different noise.
  Noise noise(77 + depth);
  return FilledPicture(host, {kWidth, kHeight, depth, topDown}, [&](int32_t, int32_t) {
    const uint32_t n = noise.Next();
    // A quarter of the draws have both low bits clear and give black. One in eight ends in binary
    // 001 and gives white. The remaining five in eight keep the noise as their weight.
    return (n & 3) == 0 ? 0u : (n & 7) == 1 ? 0xFFFFFFu : n;
  });
}

// Takes bit 7 of each draw as the pixel, which gives a mix of both values over the picture.
ObjectRef BitMaskPicture(Host& host, bool topDown, uint32_t seed = 5) {
  Noise noise(seed);
  return FilledPicture(host, {kWidth, kHeight, 1, topDown},
                       [&](int32_t, int32_t) { return (noise.Next() >> 7) & 1u; });
}

enum class MaskKind { kNone, kColour24, kColour32, kOneBit };

// The text becomes part of the key in kPinned, so rewording it would leave the variants with that
// mask unpinned. The default branch serves kOneBit.
const char* Named(MaskKind kind) {
  switch (kind) {
    case MaskKind::kNone:
      return "no mask";
    case MaskKind::kColour24:
      return "24-bit mask";
    case MaskKind::kColour32:
      return "32-bit mask";
    default:
      return "1-bit mask";
  }
}

// What a call is given besides its source: the mask (nil for none) and a
// host to make fill pictures, points and settings in.
struct CallInputs {
  Host& host;
  // The source and the handler are set in each run; an argument builder decides where they go in
  // the call.
  Value source, mask, progress;
  int32_t depth;
  bool topDown;
  // Refers to the list owned by Run. Builders add what they create, which holds it until the
  // result has been hashed.
  std::vector<ObjectRef>& keep;  // pictures and objects the call reads
};

using Arguments = std::function<std::vector<Value>(CallInputs&)>;

struct EffectCase {
  const char* label;
  const char* method;
  std::vector<int32_t> depths;
  std::vector<MaskKind> masks;
  Arguments arguments;
  int32_t width = kWidth, height = kHeight;  // of the source (masks keep the full size)
};

// Stands for an absent mask, fill mask or selection in the argument lists below.
const Value kNil = Value(Nil{});
const std::vector<int32_t> kColourDepths = {24, 32};
const std::vector<MaskKind> kColourMasks = {MaskKind::kNone, MaskKind::kColour24,
                                            MaskKind::kColour32};
const std::vector<MaskKind> kBitMasks = {MaskKind::kNone, MaskKind::kOneBit};
const std::vector<MaskKind> kNoMask = {MaskKind::kNone};

// An effect taking (source, the given values..., mask, progress).
Arguments Masked(std::vector<Value> values) {
  // The values are captured by copy, because the returned function is stored in the case table and
  // runs long after this call has ended.
  return [values](CallInputs& in) {
    std::vector<Value> args{in.source};
    args.insert(args.end(), values.begin(), values.end());
    args.push_back(in.mask);
    args.push_back(in.progress);
    return args;
  };
}

// An effect taking (source, the given values..., progress).
Arguments Unmasked(std::vector<Value> values) {
  return [values](CallInputs& in) {
    std::vector<Value> args{in.source};
    args.insert(args.end(), values.begin(), values.end());
    args.push_back(in.progress);
    return args;
  };
}

// Puts the object in the keep list first and then makes the argument from the stored reference, so
// an object created inside a builder isn't released before the effect reads it.
Value Kept(CallInputs& in, ObjectRef object) {
  in.keep.push_back(object);
  return Value(in.keep.back());
}

Value NewPoint(CallInputs& in, int32_t x, int32_t y) {
  return Kept(in, in.host.New("Point", {Value(x), Value(y)}));
}

// A smaller fill picture placed partly outside the source.
Arguments BlendOver(double opacity, MaskKind fillMask) {
  // Captures by copy for the same reason as Masked. The fill and its mask are made anew in each
  // run, in the depth and storage order under test.
  return [=](CallInputs& in) {
    // Taking (20, -6) as the fill's top left corner, its columns run from 20 to 59 and its rows
    // from -6 to 23. In a source of 53 by 41 that leaves 33 columns and 24 rows to blend, so
    // clipping is tested at the right and at the top.
    const int32_t fw = 40, fh = 30;
    Value fill = Kept(in, NoisePicture(in.host, {fw, fh, in.depth, in.topDown}, 91));
    Value mask = kNil;
    // The fill mask has the fill's size, 40 by 30, not the source's. With kNone it stays nil, and
    // the case table passes no kColour24 here.
    if (fillMask == MaskKind::kOneBit) {
      Noise noise(13);
      mask = Kept(in, FilledPicture(in.host, {fw, fh, 1, in.topDown},
                                    [&](int32_t, int32_t) { return (noise.Next() >> 9) & 1u; }));
    } else if (fillMask == MaskKind::kColour32) {
      mask = Kept(in, NoisePicture(in.host, {fw, fh, 32, in.topDown}, 17));
    }
    return std::vector<Value>{in.source, fill,       Value(opacity), mask, NewPoint(in, 20, -6),
                              kNil,      in.progress};
  };
}

// PageCurl takes its options in one PageCurlParams object, so the progress handler travels inside
// it and isn't the last argument as in the other effects.
Arguments CurlWith(int32_t corner, double opacity, bool horizontal, bool selected) {
  return [=](CallInputs& in) {
    Value selection = kNil;
    // Without a selection the parameter is nil. The rectangle used otherwise lies inside the 53 by
    // 41 source, so there are pixels outside it on each side.
    if (selected)
      selection = Kept(in, in.host.New("Rect", {Value(4), Value(3), Value(47), Value(38)}));
    Value params = Kept(in, in.host.New("PageCurlParams", {Value(opacity), Value(horizontal),
                                                           selection, in.progress}));
    return std::vector<Value>{in.source, Value(corner), params};
  };
}

// The table is built at the first call and shared afterwards. Labels must differ from each other,
// because a label starts the key of the pinned hash; two cases with one label could claim the same
// entry. The arguments are functions, not values, since the objects they pass belong to one run.
const std::vector<EffectCase>& Cases() {
  static const std::vector<EffectCase> cases = {
      {"InvertPicture", "InvertPicture", {1, 24, 32}, kBitMasks, Masked({})},
      {"GrayScale luminance", "GrayScale", kColourDepths, kColourMasks, Masked({Value(0)})},
      {"GrayScale average", "GrayScale", kColourDepths, kColourMasks, Masked({Value(2)})},
      {"GrayScale weighted", "GrayScale", kColourDepths, kColourMasks, Masked({Value(3)})},
      {"Brightness up", "Brightness", kColourDepths, kColourMasks, Masked({Value(40)})},
      {"Brightness down", "Brightness", kColourDepths, kColourMasks, Masked({Value(-70)})},
      {"Contrast", "Contrast", kColourDepths, kColourMasks, Masked({Value(30)})},
      {"Contrast down", "Contrast", kColourDepths, kNoMask, Masked({Value(-80)})},
      {"ColorFilter", "ColorFilter", kColourDepths, kColourMasks,
       Masked({Value(20), Value(-10), Value(5)})},
      {"Sepia", "Sepia", kColourDepths, kColourMasks, Masked({Value(30)})},
      {"Sepia strongest", "Sepia", kColourDepths, kNoMask, Masked({Value(55)})},
      {"Blend", "Blend", kColourDepths, kNoMask, BlendOver(0.4, MaskKind::kNone)},
      {"Blend 1-bit fill mask", "Blend", kColourDepths, kNoMask, BlendOver(0.7, MaskKind::kOneBit)},
      {"Blend 32-bit fill mask", "Blend", kColourDepths, kNoMask,
       BlendOver(0.7, MaskKind::kColour32)},
      {"FlipHorizontal", "FlipHorizontal", {1, 32}, kNoMask, Unmasked({})},
      {"FlipVertical", "FlipVertical", {32}, kNoMask, Unmasked({})},
      {"RotatePicture 90",
       "RotatePicture",
       {32},
       kNoMask,
       Unmasked({Value(90.0), Value(0x123456), Value(0)})},
      {"RotatePicture 180",
       "RotatePicture",
       {32},
       kNoMask,
       Unmasked({Value(180.0), Value(0x123456), Value(0)})},
      {"RotatePicture 270",
       "RotatePicture",
       {32},
       kNoMask,
       Unmasked({Value(-90.0), Value(0x123456), Value(0)})},
      {"RotatePicture 33 nearest",
       "RotatePicture",
       {32},
       kNoMask,
       Unmasked({Value(33.0), Value(0x123456), Value(0)})},
      {"RotatePicture 33 bilinear",
       "RotatePicture",
       {32},
       kNoMask,
       Unmasked({Value(33.0), Value(0x123456), Value(1)})},
      {"StretchHorizontal shrink", "StretchHorizontal", kColourDepths, kNoMask,
       Unmasked({Value(22)})},
      {"StretchHorizontal widen", "StretchHorizontal", kColourDepths, kNoMask,
       Unmasked({Value(90)})},
      {"StretchVertical shrink", "StretchVertical", kColourDepths, kNoMask, Unmasked({Value(17)})},
      {"StretchVertical shrink by one", "StretchVertical", kColourDepths, kNoMask,
       Unmasked({Value(40)})},
      {"StretchVertical heighten", "StretchVertical", kColourDepths, kNoMask,
       Unmasked({Value(70)})},
      {"BilinearScale shrink", "BilinearScale", kColourDepths, kNoMask,
       Unmasked({Value(26), Value(19)})},
      {"BilinearScale enlarge", "BilinearScale", kColourDepths, kNoMask,
       Unmasked({Value(80), Value(30)})},
      {"MotionBlur linear", "MotionBlur", kColourDepths, kBitMasks,
       Masked({Value(8), Value(30.0), Value(3), Value(0)})},
      {"MotionBlur rotational", "MotionBlur", kColourDepths, kBitMasks,
       Masked({Value(10), Value(0.0), Value(4), Value(1)})},
      {"MotionBlur rotational without turns",
       "MotionBlur",
       {32},
       kNoMask,
       Masked({Value(7), Value(0.0), Value(0), Value(1)})},
      {"MotionBlur rotational far turns",
       "MotionBlur",
       {32},
       kNoMask,
       Masked({Value(9), Value(0.0), Value(2000000000), Value(1)})},
      {"MotionBlur rotational many samples",
       "MotionBlur",
       {24},
       kNoMask,
       Masked({Value(4103), Value(0.0), Value(-6), Value(1)})},
      {"MotionBlur zoom", "MotionBlur", kColourDepths, kBitMasks,
       Masked({Value(6), Value(0.0), Value(5), Value(2)})},
      {"Twirl", "Twirl", {32}, kBitMasks, Masked({Value(140.0)})},
      {"Twirl square", "Twirl", {32}, kBitMasks, Masked({Value(-230.0)}), 40, 40},
      {"Twirl odd square", "Twirl", {32}, kBitMasks, Masked({Value(75.0)}), 41, 41},
      {"SurfaceWave", "SurfaceWave", {32}, kBitMasks, Masked({Value(4.0)})},
      {"Wave", "Wave", {32}, kBitMasks, Masked({Value(3.0), Value(0x345678)})},
      {"Pixelate grid",
       "Pixelate",
       {32},
       kBitMasks,
       Masked({Value(6), Value(true), Value(0x808080)})},
      {"Pixelate negative size",
       "Pixelate",
       {32},
       kBitMasks,
       Masked({Value(-5), Value(true), Value(0x808080)})},
      {"PageCurl", "PageCurl", {32}, kNoMask, CurlWith(0, 0.75, false, false)},
      {"PageCurl corner 1 sideways", "PageCurl", {32}, kNoMask, CurlWith(1, 0.5, true, false)},
      {"PageCurl corner 2 selection", "PageCurl", {32}, kNoMask, CurlWith(2, 0.9, false, true)},
      {"PageCurl corner 3 sideways selection",
       "PageCurl",
       {32},
       kNoMask,
       CurlWith(3, 0.6, true, true)},
      // Local rows longer than the passes' spans of 256 points.
      {"PageCurl wide", "PageCurl", {32}, kNoMask, CurlWith(1, 0.75, false, false), 600, 40},
      {"PageCurl tall sideways",
       "PageCurl",
       {32},
       kNoMask,
       CurlWith(2, 0.75, true, false),
       40,
       600},
  };
  return cases;
}

// The pinned hashes, by case, depth, storage order and mask.
const std::map<std::string, uint64_t> kPinned = {
#include "golden_hashes.inc"
};

// Result size, depth and every byte of every memory row, then the reports.
uint64_t HashOf(const Host& host, const Value& result, const ProgressLog& log) {
  Hash hash;
  // A nil result gets a hash of its own, so an effect that stops returning a picture shows up as a
  // changed hash.
  if (result.IsNil()) {
    hash.Add(-1);
  } else {
    const PictureView view = ViewOf(host, result);
    // Size, depth and storage order go in before the pixels; otherwise two pictures of different
    // shape with the same bytes would hash alike.
    hash.Add(view.width());
    hash.Add(view.height());
    hash.Add(view.depth());
    hash.Add(view.topDown());
    // Rows are taken in memory order over their full stride, so padding bytes count too and have
    // to come out the same in each run.
    for (int32_t y = 0; y < view.height(); ++y) hash.Add(view.MemoryRow(y), view.stride());
  }
  // The reports follow in the order they arrived, so a missing, extra or reordered report changes
  // the hash even when the picture is right.
  for (const auto& [value, total] : log) {
    hash.Add(value);
    hash.Add(total);
  }
  return hash.value();
}

std::string VariantName(const EffectCase& c, int32_t depth, bool topDown, MaskKind mask) {
  return std::string(c.label) + "/" + std::to_string(depth) + "/" +
         (topDown ? "top-down" : "bottom-up") + "/" + Named(mask);
}

// Writes the hash as a C++ literal: two characters of prefix, sixteen digits, three of suffix and
// the final zero make 22 of the 24 bytes.
std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
  return text;
}

// Thread settings every variant runs under (unset: as many as the machine has).
struct ThreadSetting {
  const char* value;
};
constexpr ThreadSetting kThreadSettings[] = {{"1"}, {"3"}, {nullptr}};

// The unset case needs its own call, because the value from the previous round would otherwise
// stay in the environment.
void SetThreads(const ThreadSetting& setting) {
  if (setting.value != nullptr)
    setenv("ZELK_THREADS", setting.value, 1);
  else
    unsetenv("ZELK_THREADS");
}

// Keeps one host with seven plugins loaded for the whole run over the variants. Only the pictures,
// the mask and the recorder are made anew for each hash.
class GoldenTest : public HostTest {
 protected:
  void SetUp() override {
    Host& host = StartHost();
    for (const char* plugin :
         {"geomtypes", "tonefx", "rotatefx", "scalefx", "distortfx", "wavefx", "curlfx"})
      host.LoadPlugin(PluginPath(plugin));
  }
  void TearDown() override {
    unsetenv("ZELK_THREADS");
    HostTest::TearDown();
  }

  // Adds the mask to keep and returns a Value for it; kNone returns early and adds nothing. The
  // mask takes the source's storage order but stays 53 by 41 whatever size the source has.
  Value MaskFor(MaskKind kind, bool topDown, std::vector<ObjectRef>& keep) {
    switch (kind) {
      case MaskKind::kNone:
        return kNil;
      case MaskKind::kColour24:
        keep.push_back(ColourMaskPicture(host(), 24, topDown));
        break;
      case MaskKind::kColour32:
        keep.push_back(ColourMaskPicture(host(), 32, topDown));
        break;
      case MaskKind::kOneBit:
        keep.push_back(BitMaskPicture(host(), topDown));
        break;
    }
    return Value(keep.back());
  }

  // Does one effect call from fresh inputs and hashes the outcome. As keep is declared first it is
  // destroyed last, so the inputs outlive the arguments and the result.
  uint64_t Run(const EffectCase& c, int32_t depth, bool topDown, MaskKind maskKind) {
    std::vector<ObjectRef> keep;
    // The seed depends on the depth alone, for example 1234 + 24 = 1258. Both storage orders and
    // the various masks therefore start from the same noise.
    keep.push_back(NoisePicture(host(), {c.width, c.height, depth, topDown}, 1234 + depth));
    ProgressRecorder recorder(host());
    // A braced list is evaluated from left to right, so the source's Value is made before MaskFor
    // adds to the same vector and may move its elements.
    CallInputs in{host(),
                  Value(keep.front()),
                  MaskFor(maskKind, topDown, keep),
                  recorder.value(),
                  depth,
                  topDown,
                  keep};
    const std::vector<Value> args = c.arguments(in);
    Value result = host().Call(c.method, args);
    // The log is read only after the call has returned, when the reports are complete.
    return HashOf(host(), result, recorder.log());
  }
};

// Tries each case at its depths, in both storage orders and with its masks, and repeats it under
// the three thread settings against the same pinned hash. A result that depends on how the rows
// are shared fails under at least one setting.
TEST_F(GoldenTest, EveryEffectWritesThePinnedBytesOnOneThreadAndOnSeveral) {
  std::string unpinned;
  for (const EffectCase& c : Cases())
    for (int32_t depth : c.depths)
      for (bool topDown : {true, false})
        for (MaskKind mask : c.masks) {
          const std::string name = VariantName(c, depth, topDown, mask);
          const auto pinned = kPinned.find(name);
          for (const ThreadSetting& threads : kThreadSettings) {
            SetThreads(threads);
            const uint64_t hash = Run(c, depth, topDown, mask);
            // A variant without an entry is run once, with one thread, and its line is collected
            // in the form kPinned is written in. The other thread settings are skipped, as there
            // is nothing to compare them with.
            if (pinned == kPinned.end()) {
              unpinned += "{\"" + name + "\", " + Hex(hash) + "},\n";
              break;
            }
            EXPECT_EQ(hash, pinned->second)
                << name << " with ZELK_THREADS=" << (threads.value ? threads.value : "(unset)");
          }
        }
  // Reported once after the loops, so that a single run lists the missing entries together.
  EXPECT_TRUE(unpinned.empty()) << "variants without a pinned hash:\n" << unpinned;
}

}  // namespace
}  // namespace zelktest
