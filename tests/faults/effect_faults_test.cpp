// Every imaging effect, given masks and a progress handler, and the geometry
// types, with each host routine, global allocation and global lock they
// make failing in turn: every call gives nil or the clean run's very result,
// and leaves no reference, lock or global handle behind.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "effect_pictures.h"
#include "effect_test.h"
#include "stand_in_faults.h"
#include "sweep.h"
#include "zelk/simhost/faults.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using zelk::simhost::RoutineFault;
using zelkwin32::KernelEvent;

// What a call is given; everything is dropped before the host is audited.
struct Inputs {
  std::vector<ObjectRef> pictures;
  std::unique_ptr<ProgressRecorder> progress;
};
using Prepared = std::function<Value()>;
// How the picture a call can do without (a mask, PageCurl's background) is
// made: as the case says, or with pixels that cannot be reached, which shows
// the result the effect documents for one it cannot read.
enum class MaskPixels { kReachable, kUnreachable };
// Makes a call's inputs in `host` and gives the call itself.
using Script = std::function<Prepared(Host&, Inputs&, MaskPixels)>;

enum class MaskKind { kNone, kOneBit, kColour };

const PictureShape kSource{7, 5, 32};

uint32_t Varied(int32_t x, int32_t y) { return Bgr(x * 37 + 5, y * 29 + 11, 200 - x * y, 0x3C); }

Value MaskFor(Host& host, Inputs& in, MaskKind kind, MaskPixels pixels) {
  const auto chosen = [](int32_t x, int32_t y) { return (x + y) % 3 != 0; };
  if (kind == MaskKind::kNone) return Value(Nil{});
  ObjectRef mask =
      pixels == MaskPixels::kUnreachable
          ? MakePicture(host, {kSource.width, kSource.height, kind == MaskKind::kOneBit ? 1 : 32,
                               false, zelk::simhost::PixelStorage::kUnreachable})
      : kind == MaskKind::kOneBit
          ? MaskPicture(host, kSource.width, kSource.height, chosen)
          : FilledPicture(host, {kSource.width, kSource.height, 32},
                          [&](int32_t x, int32_t y) { return chosen(x, y) ? 0xFFFFFFu : 0u; });
  in.pictures.push_back(mask);
  return Value(mask);
}

// A global effect called with the source, `values`, the mask (unless none is
// taken) and the progress handler.
Script Effect(std::string method, std::vector<Value> values, MaskKind mask, bool takesMask = true,
              bool takesProgress = true) {
  return [=](Host& host, Inputs& in, MaskPixels pixels) -> Prepared {
    in.progress = std::make_unique<ProgressRecorder>(host);
    in.pictures.push_back(FilledPicture(host, kSource, Varied));
    std::vector<Value> arguments{Value(in.pictures.front())};
    arguments.insert(arguments.end(), values.begin(), values.end());
    if (takesMask) arguments.push_back(MaskFor(host, in, mask, pixels));
    if (takesProgress) arguments.push_back(in.progress->value());
    return [&host, method, arguments] { return host.Call(method, arguments); };
  };
}
Script Unmasked(std::string method, std::vector<Value> values) {
  return Effect(std::move(method), std::move(values), MaskKind::kNone, false);
}

// Blend with a fill picture and a 1-bit fill mask.
Prepared Blend(Host& host, Inputs& in, MaskPixels pixels) {
  in.progress = std::make_unique<ProgressRecorder>(host);
  ObjectRef source = FilledPicture(host, kSource, Varied);
  ObjectRef fill = SolidPicture(host, kSource, Bgr(200, 150, 100));
  in.pictures = {source, fill};
  std::vector<Value> arguments{Value(source),       Value(fill),
                               Value(0.5),          MaskFor(host, in, MaskKind::kOneBit, pixels),
                               Value(Nil{}),        Value(Nil{}),
                               in.progress->value()};
  return [&host, arguments] { return host.Call("Blend", arguments); };
}

// PageCurl through a PageCurlParams with a progress handler and a
// background picture.
Prepared PageCurl(Host& host, Inputs& in, MaskPixels pixels) {
  in.progress = std::make_unique<ProgressRecorder>(host);
  const PictureShape page{12, 10, 32};
  ObjectRef source = FilledPicture(host, page, Varied);
  ObjectRef background = pixels == MaskPixels::kUnreachable
                             ? MakePicture(host, {page.width, page.height, 32, false,
                                                  zelk::simhost::PixelStorage::kUnreachable})
                             : SolidPicture(host, page, Bgr(10, 200, 30));
  ObjectRef params =
      host.New("PageCurlParams", {Value(0.75), Value(false), Value(Nil{}), in.progress->value()});
  host.Set(params, "BackgroundPicture", Value(background));
  host.Set(params, "UseOriginalBackground", Value(false));
  in.pictures = {source, background, params};
  return [&host, source, params] {
    return host.Call("PageCurl", {Value(source), Value(1), Value(params)});
  };
}

// Rect's members that make new objects.
Prepared RectUnion(Host& host, Inputs& in, MaskPixels) {
  ObjectRef a = host.New("Rect", {Value(0), Value(0), Value(4), Value(4)});
  ObjectRef b = host.New("Rect", {Value(2), Value(3), Value(9), Value(7)});
  in.pictures = {a, b};
  return [&host, a, b] { return host.Invoke(a, "Union", {Value(b)}); };
}
Prepared RectClone(Host& host, Inputs& in, MaskPixels) {
  ObjectRef a = host.New("Rect", {Value(1), Value(2), Value(3), Value(4)});
  in.pictures = {a};
  return [&host, a] { return host.Get(a, "Clone"); };
}

struct FaultCase {
  const char* name;
  const char* plugin;
  Script script;
  const char* resultClass;  // what a successful call gives
  // Whether the result may come back as newPicture made it: the host draws
  // nothing when its own memory fails it.
  bool mayComeBackUndrawn = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

const FaultCase kCases[] = {
    {"InvertPictureOneBitMask", "tonefx", Effect("InvertPicture", {}, MaskKind::kOneBit),
     "Picture"},
    {"InvertPictureColourMask", "tonefx", Effect("InvertPicture", {}, MaskKind::kColour),
     "Picture"},
    {"GrayScaleOneBitMask", "tonefx", Effect("GrayScale", {Value(2)}, MaskKind::kOneBit),
     "Picture"},
    {"GrayScaleColourMask", "tonefx", Effect("GrayScale", {Value(2)}, MaskKind::kColour),
     "Picture"},
    {"BrightnessOneBitMask", "tonefx", Effect("Brightness", {Value(40)}, MaskKind::kOneBit),
     "Picture"},
    {"BrightnessColourMask", "tonefx", Effect("Brightness", {Value(40)}, MaskKind::kColour),
     "Picture"},
    {"ContrastOneBitMask", "tonefx", Effect("Contrast", {Value(50)}, MaskKind::kOneBit), "Picture"},
    {"ContrastColourMask", "tonefx", Effect("Contrast", {Value(50)}, MaskKind::kColour), "Picture"},
    {"ColorFilterOneBitMask", "tonefx",
     Effect("ColorFilter", {Value(10), Value(-20), Value(30)}, MaskKind::kOneBit), "Picture"},
    {"ColorFilterColourMask", "tonefx",
     Effect("ColorFilter", {Value(10), Value(-20), Value(30)}, MaskKind::kColour), "Picture"},
    {"SepiaOneBitMask", "tonefx", Effect("Sepia", {Value(30)}, MaskKind::kOneBit), "Picture"},
    {"SepiaColourMask", "tonefx", Effect("Sepia", {Value(30)}, MaskKind::kColour), "Picture"},
    {"BlendFillMask", "tonefx", Blend, "Picture"},
    {"PageCurlWithBackground", "curlfx", PageCurl, "Picture"},
    {"TwirlOneBitMask", "distortfx", Effect("Twirl", {Value(1.5)}, MaskKind::kOneBit), "Picture"},
    {"TwirlColourMask", "distortfx", Effect("Twirl", {Value(1.5)}, MaskKind::kColour), "Picture"},
    {"SurfaceWaveOneBitMask", "distortfx", Effect("SurfaceWave", {Value(2.0)}, MaskKind::kOneBit),
     "Picture"},
    {"SurfaceWaveColourMask", "distortfx", Effect("SurfaceWave", {Value(2.0)}, MaskKind::kColour),
     "Picture"},
    {"MotionBlurOneBitMask", "scalefx",
     Effect("MotionBlur", {Value(2), Value(90.0), Value(3), Value(0)}, MaskKind::kOneBit),
     "Picture"},
    {"StretchHorizontal", "scalefx", Unmasked("StretchHorizontal", {Value(11)}), "Picture"},
    {"StretchVertical", "scalefx", Unmasked("StretchVertical", {Value(3)}), "Picture"},
    {"BilinearScaleEnlarging", "scalefx", Unmasked("BilinearScale", {Value(9), Value(8)}),
     "Picture"},
    {"BilinearScaleShrinking", "scalefx", Unmasked("BilinearScale", {Value(3), Value(2)}),
     "Picture"},
    {"FlipHorizontal", "rotatefx", Unmasked("FlipHorizontal", {}), "Picture"},
    {"FlipVertical", "rotatefx", Unmasked("FlipVertical", {}), "Picture"},
    {"RotatePicture90", "rotatefx",
     Unmasked("RotatePicture", {Value(90.0), Value(0x102030), Value(1)}), "Picture"},
    {"RotatePicture30", "rotatefx",
     Unmasked("RotatePicture", {Value(30.0), Value(0x102030), Value(1)}), "Picture"},
    {"WaveOneBitMask", "wavefx", Effect("Wave", {Value(7.0), Value(0x102030)}, MaskKind::kOneBit),
     "Picture"},
    {"PixelateOneBitMask", "wavefx",
     Effect("Pixelate", {Value(3), Value(true), Value(0xABCDEF)}, MaskKind::kOneBit), "Picture"},
    {"EnsurePictureBits", "tonefx",
     Effect("EnsurePictureBits", {Value(24)}, MaskKind::kNone, false, false), "Picture", true},
    {"RectUnion", "geomtypes", RectUnion, "Rect"},
    {"RectClone", "geomtypes", RectClone, "Rect"},
};

// The pixels of a picture result, or its members for another object.
using Contents = std::vector<std::vector<uint32_t>>;
Contents ContentsOf(Host& host, const Value& result) {
  if (host.ClassOf(result.Object())->IsA("Picture")) return ScreenPixels(ViewOf(host, result));
  std::vector<uint32_t> edges;
  for (const char* edge : {"Left", "Top", "Right", "Bottom"})
    edges.push_back(uint32_t(host.Get(result.AsObject(), edge).AsInteger()));
  return {edges};
}

const FaultCase& CaseNamed(std::string_view name) {
  for (const FaultCase& c : kCases)
    if (name == c.name) return c;
  throw std::invalid_argument("no fault case " + std::string(name));
}

class FaultTest : public EffectTest {
 protected:
  void Start(const FaultCase& c) {
    case_ = &c;
    Load(c.plugin);
  }
  void TearDown() override {
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalAlloc, 0);
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalLock, 0);
    EffectTest::TearDown();
  }

  std::vector<FaultKind> Kinds() {
    std::vector<FaultKind> kinds;
    AddKernelFaultKinds(kinds);
    AddRoutineFaultKinds(kinds, host(), kEveryRoutineFault);
    return kinds;
  }

  // The results a failing call may give besides nil: the clean run's, and
  // the one the same call gives with a mask it cannot read.
  void Expect(ArmedFault& clean) {
    const std::optional<Contents> result = RunOnce(clean, MaskPixels::kReachable);
    ASSERT_TRUE(result) << "the clean run gave nil";
    expected_ = {*result};
    ArmedFault unarmed(clean);
    if (auto unusable = RunOnce(unarmed, MaskPixels::kUnreachable); unusable)
      expected_.push_back(*unusable);
  }

  // One run: inputs made, the call made with the fault armed, and everything
  // dropped; gives the result's contents, nullopt for nil.
  std::optional<Contents> RunOnce(ArmedFault& fault, MaskPixels pixels = MaskPixels::kReachable) {
    const FaultCase& c = *case_;
    Host& h = host();
    const size_t problemsBefore = h.Problems().size();
    std::optional<Contents> contents;
    {
      Inputs in;
      Prepared call = c.script(h, in, pixels);
      Value result = fault.Around(call);
      if (!result.IsNil()) {
        EXPECT_TRUE(result.IsObject() && h.ClassOf(result.Object())->IsA(c.resultClass));
        if (result.IsObject()) contents = ContentsOf(h, result);
        undrawn_ = c.mayComeBackUndrawn && Unwritten(ViewOf(h, result));
      }
    }
    for (size_t i = problemsBefore; i < h.Problems().size(); ++i)
      ADD_FAILURE() << "problem: " << h.Problems()[i];
    EXPECT_EQ(h.LiveObjects(), 0u) << "references leaked";
    EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u) << "global memory left locked";
    return contents;
  }

  // Checks a failing run's result against what it may give.
  void RunFailing(ArmedFault& fault) {
    const std::optional<Contents> result = RunOnce(fault);
    if (result && !undrawn_) {
      EXPECT_NE(std::find(expected_.begin(), expected_.end(), *result), expected_.end())
          << "a failure was reported as success";
    }
  }

  const FaultCase* case_ = nullptr;
  std::vector<Contents> expected_;
  bool undrawn_ = false;  // the last result came back as newPicture made it
};

class EffectFaults : public FaultTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(EffectFaults, EveryFailureGivesNilOrTheResultAndLeavesNothing) {
  Start(GetParam());
  for (const FaultKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Sweep(kind, [&](ArmedFault& fault) { fault.n() == 0 ? Expect(fault) : RunFailing(fault); });
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectFaults, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults the sweep found, each alone: the call, the event that fails, and
// the result it gives now.
struct Regression {
  const char* name;
  const char* call;  // a row of kCases
  const char* kind;  // a FaultKind's name
  int64_t n;
  bool givesNil;
};

void PrintTo(const Regression& r, std::ostream* out) { *out << r.name; }

const Regression kRegressions[] = {
    // newPicture went on writing its header through a failed GlobalLock.
    {"NewPictureCannotLockItsMemory", "InvertPictureOneBitMask", "GlobalLock", 2, true},
    // ... and marked 32-bit pixels through another.
    {"NewPictureCannotMarkItsPixels", "InvertPictureOneBitMask", "GlobalLock", 3, true},
    // A plain lock that filled nothing was unlocked all the same: the source,
    {"SourceDescriptionNotFilled", "InvertPictureOneBitMask", "lock picture", 1, true},
    // a 1-bit mask,
    {"MaskDescriptionNotFilled", "InvertPictureOneBitMask", "lock picture", 3, false},
    // a colour mask,
    {"ColourMaskDescriptionNotFilled", "SepiaColourMask", "lock picture", 6, false},
    // PageCurl's background,
    {"BackgroundDescriptionNotFilled", "PageCurlWithBackground", "lock picture", 3, false},
    // and the picture EnsurePictureBits converts.
    {"ConvertedDescriptionNotFilled", "EnsurePictureBits", "lock picture", 2, true},
    // drawPicturePrimitive read through a failed GlobalLock of its own.
    {"DrawingCannotLockThePicture", "EnsurePictureBits", "GlobalLock", 3, false},
};

class FaultRegressions : public FaultTest, public testing::WithParamInterface<Regression> {};

TEST_P(FaultRegressions, GiveTheirDocumentedResultAndLeaveNothing) {
  const Regression& r = GetParam();
  Start(CaseNamed(r.call));
  for (const FaultKind& kind : Kinds()) {
    if (kind.name != std::string_view(r.kind)) continue;
    ArmedFault clean(kind, 0);
    Expect(clean);
    ASSERT_GE(clean.events(), r.n);
    ArmedFault fault(kind, r.n);
    EXPECT_EQ(!RunOnce(fault).has_value(), r.givesNil);
  }
}

INSTANTIATE_TEST_SUITE_P(Found, FaultRegressions, testing::ValuesIn(kRegressions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelktest
