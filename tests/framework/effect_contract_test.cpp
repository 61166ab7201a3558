// The contract every imaging effect keeps with the host, checked for each of
// them: the order of its picture calls, nil with nothing held when the host
// cannot make a picture or the result cannot be locked, the picture an old
// host builds from the result, and the picture a newer host gets.
//
// The table below is the one list of effect calls; every check runs every
// row. A row names its call orders once: for a source it accepts (without a
// mask, with one, with one too narrow), a source of a depth it refuses, and
// a source whose pixels cannot be reached.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "effect_pictures.h"
#include "effect_test.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using Sequence = std::vector<std::string>;

// What an effect call is given. A value the row does not pass stays nil.
struct Arguments {
  Value source, mask, progress;
  ObjectRef fill;               // Blend's fill picture, the source's size
  std::vector<ObjectRef> kept;  // objects a call makes, kept until the case ends
};
using Call = std::function<Value(Host&, Arguments&)>;

enum class MaskKind { kNone, kOneBit, kColour };
// Whether a call is given a mask, and one that covers the source or not.
enum class Masking { kNone, kCovering, kTooNarrow };

// The picture calls of one row, as FrameCalls names them.
struct Calls {
  Sequence accepted;     // an accepted source, no mask
  Sequence masked;       // the same with a usable mask (rows with a mask only)
  Sequence refused;      // a source of the row's refused depth
  Sequence unreachable;  // a source whose pixels cannot be reached
  Sequence rebuilt{};    // under an old host, where it is not the usual rebuild of `accepted`
  Sequence smallMask{};  // a mask one column too narrow, where it is not `masked`
  bool smallMaskRefused = false;  // whether such a mask gives nil rather than a result
};

// Checks of a row's own pixels, made on the result in either finishing variant.
using Shows = std::function<void(const PictureView& result, const PictureView& source)>;

struct EffectCase {
  const char* name;
  const char* plugin;
  double oldestHost;  // the oldest host version the plugin registers under
  PictureShape shape;
  int32_t refusedDepth;                              // a depth the effect does not take
  std::function<uint32_t(int32_t, int32_t)> colour;  // source pixel (x, memory row y)
  MaskKind mask;
  Call call;
  Calls calls;
  Shows shows = nullptr;
};

void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name; }

// The picture an old host builds: from the locked result, which is then
// unlocked and dropped, at the place where the result would be unlocked.
Sequence Rebuilt(const EffectCase& c) {
  if (!c.calls.rebuilt.empty()) return c.calls.rebuilt;
  Sequence calls = c.calls.accepted;
  const auto unlock = std::find(calls.rbegin(), calls.rend(), "unlock result");
  if (unlock == calls.rend()) return calls;
  auto at = calls.insert(std::prev(unlock.base()), "build");
  calls.insert(at + 2, "drop result");
  return calls;
}

uint32_t Varied(int32_t x, int32_t y) { return Bgr(x * 37 + 5, y * 29 + 11, 200 - x * y, 0x3C); }
uint32_t Grey100(int32_t, int32_t) { return Bgr(100, 100, 100); }

// Sources of the rows, 32 bits deep: most rows take kShape; the others are
// the sizes their pixel checks are worked out for.
const PictureShape kShape{6, 5, 32};
const PictureShape kGreySquare{4, 3, 32};
const PictureShape kPage{20, 16, 32};
const PictureShape kSquare{30, 30, 32};
const PictureShape kLine{4, 2, 32};
const PictureShape kStrip{10, 2, 32};
const PictureShape kTwoRows{3, 2, 32};

// The effect skeleton: progress fetched, source locked, result made and
// locked, the mask taken and released, the source unlocked before the
// result is handed back.
const Calls kSkeleton = {
    {"fetch progress", "lock source", "newPicture", "lock result", "unlock source",
     "unlock result"},
    {"fetch progress", "lock source", "newPicture", "lock result", "lock mask", "unlock mask",
     "unlock source", "unlock result"},
    {"fetch progress", "lock source", "unlock source"},
    {"fetch progress", "lock source", "unlock source"},
};

// Twirl and SurfaceWave lock the source before they fetch the progress
// routine, and check its depth after.
const Calls kSourceFirst = {
    {"lock source", "fetch progress", "newPicture", "lock result", "unlock source",
     "unlock result"},
    {"lock source", "fetch progress", "newPicture", "lock result", "lock mask", "unlock mask",
     "unlock source", "unlock result"},
    {"lock source", "fetch progress", "unlock source"},
    {"lock source", "unlock source"},
};

// Wave and Pixelate do the same, and unlock the source last; a mask they
// cannot use gives nil.
const Calls kSourceFirstAndLast = {
    {"lock source", "fetch progress", "newPicture", "lock result", "unlock result",
     "unlock source"},
    {"lock source", "fetch progress", "newPicture", "lock result", "lock mask", "unlock mask",
     "unlock result", "unlock source"},
    {"lock source", "fetch progress", "unlock source"},
    {"lock source", "unlock source"},
    {},
    {"lock source", "fetch progress", "newPicture", "lock result", "lock mask", "unlock mask",
     "unlock result", "drop result", "unlock source"},
    true,
};

// MotionBlur follows the skeleton; a mask it cannot use gives nil.
const Calls kMotionBlur = {
    kSkeleton.accepted,
    kSkeleton.masked,
    kSkeleton.refused,
    kSkeleton.unreachable,
    {},
    {"fetch progress", "lock source", "newPicture", "lock result", "lock mask", "unlock mask",
     "unlock result", "drop result", "unlock source"},
    true,
};

// The rotations hand the result back before they unlock the source.
const Calls kRotation = {
    {"fetch progress", "lock source", "newPicture", "lock result", "unlock result",
     "unlock source"},
    {},
    {"fetch progress", "lock source", "unlock source"},
    {"fetch progress", "lock source", "unlock source"},
};

// Blend locks its fill after the source and releases it first; a 1-bit fill
// mask is looked at with the full lock, then taken as mask bits.
const Calls kBlend = {
    {"fetch progress", "lock source", "lock fill", "newPicture", "lock result", "unlock fill",
     "unlock source", "unlock result"},
    {"fetch progress", "lock source", "lock fill", "newPicture", "lock result", "lock mask",
     "unlock mask", "lock mask", "unlock mask", "unlock fill", "unlock source", "unlock result"},
    {"fetch progress", "lock source", "lock fill", "unlock fill", "unlock source"},
    {"fetch progress", "lock source", "unlock source"},
};

// PageCurl reads its settings, and fetches the routine, once the result is made.
const Calls kPageCurl = {
    {"lock source", "newPicture", "lock result", "fetch progress", "unlock source",
     "unlock result"},
    {},
    {"lock source", "unlock source"},
    {"lock source", "unlock source"},
};

// BilinearScale looks at the source first and fetches the routine only for
// its one bilinear pass.
const Calls kEnlarging = {
    {"lock source", "fetch progress", "newPicture", "lock result", "unlock source",
     "unlock result"},
    {},
    {"lock source", "unlock source"},
    {"lock source", "unlock source"},
};

// Shrinking both ways is the two stretches in turn: the first without
// progress, the second from the first one's result, which is then dropped.
const Calls kShrinking = {
    {"lock source", "unlock source", "lock source", "newPicture", "lock result", "unlock source",
     "unlock result", "fetch progress", "lock result", "newPicture", "lock result", "unlock result",
     "unlock result", "drop result"},
    {},
    {"lock source", "unlock source"},
    {"lock source", "unlock source"},
    {"lock source", "unlock source", "lock source", "newPicture", "lock result", "unlock source",
     "build", "unlock result", "drop result", "fetch progress", "lock result", "newPicture",
     "lock result", "unlock result", "build", "unlock result", "drop result", "drop result"},
};

// Calls of a method with the source, then `values`, then the mask (when the
// row has one) and the progress object.
Call Effect(std::string method, std::vector<Value> values, bool masked) {
  return [=](Host& host, Arguments& a) {
    std::vector<Value> arguments{a.source};
    arguments.insert(arguments.end(), values.begin(), values.end());
    if (masked) arguments.push_back(a.mask);
    arguments.push_back(a.progress);
    return host.Call(method, arguments);
  };
}

Value CallBlend(Host& host, Arguments& a) {
  return host.Call("Blend", {a.source, Value(a.fill), Value(0.5), a.mask, Value(Nil{}),
                             Value(Nil{}), a.progress});
}

// PageCurl takes its progress object through a PageCurlParams.
Value CallPageCurl(Host& host, Arguments& a) {
  ObjectRef params =
      host.New("PageCurlParams", {Value(0.75), Value(false), Value(Nil{}), a.progress});
  a.kept.push_back(params);
  return host.Call("PageCurl", {a.source, Value(0), Value(params)});
}

void ShowsSepiaOfGrey100(const PictureView& result, const PictureView&) {
  EXPECT_EQ(Rgb(result.Pixel(2, 1)), Bgr(128, 91, 66));
}
void ShowsInverseOfGrey100(const PictureView& result, const PictureView&) {
  EXPECT_EQ(Rgb(result.Pixel(2, 1)), Bgr(155, 155, 155));
}
void ShowsTheSourceColours(const PictureView& result, const PictureView& source) {
  EXPECT_EQ(Colours(result), Colours(source));
}
void ShowsTheRowsSwapped(const PictureView& result, const PictureView& source) {
  EXPECT_EQ(ScreenPixels(result)[0][2], ScreenPixels(source)[1][2]);
}
// Coordinates(x, y) = (6x, 6y, 7); the pixel left of the right edge takes its
// one sample 3 columns on.
uint32_t Coordinates(int32_t x, int32_t y) { return Bgr(uint8_t(6 * x), uint8_t(6 * y), 7, 0x3C); }
void ShowsTheSampleThreeColumnsOn(const PictureView& result, const PictureView&) {
  EXPECT_EQ(ColourAt(result, 0, 0), Bgr(18, 0, 7));
}
// Grey levels 10, 20, 30, 41 along each row.
uint32_t GreyLine(int32_t x, int32_t) { return Grey(uint8_t(x == 3 ? 41 : 10 * (x + 1)), 0x11); }
void ShowsPairsAveraged(const PictureView& result, const PictureView&) {
  EXPECT_EQ(ColourAt(result, 0, 0), Grey(15));
  EXPECT_EQ(ColourAt(result, 1, 0), Grey(35));
}

const EffectCase kEffects[] = {
    {"InvertPicture", "tonefx", 4.0, kGreySquare, 16, Grey100, MaskKind::kOneBit,
     Effect("InvertPicture", {}, true), kSkeleton, ShowsInverseOfGrey100},
    {"GrayScale", "tonefx", 4.0, kShape, 16, Varied, MaskKind::kColour,
     Effect("GrayScale", {Value(2)}, true), kSkeleton},
    {"Brightness", "tonefx", 4.0, kShape, 16, Varied, MaskKind::kColour,
     Effect("Brightness", {Value(40)}, true), kSkeleton},
    {"Contrast", "tonefx", 4.0, kShape, 16, Varied, MaskKind::kColour,
     Effect("Contrast", {Value(50)}, true), kSkeleton},
    {"ColorFilter", "tonefx", 4.0, kShape, 16, Varied, MaskKind::kColour,
     Effect("ColorFilter", {Value(10), Value(-20), Value(30)}, true), kSkeleton},
    {"Sepia", "tonefx", 4.0, kGreySquare, 16, Grey100, MaskKind::kColour,
     Effect("Sepia", {Value(30)}, true), kSkeleton, ShowsSepiaOfGrey100},
    {"Blend", "tonefx", 4.0, kShape, 16, Varied, MaskKind::kOneBit, CallBlend, kBlend},
    {"PageCurl", "curlfx", 4.0, kPage, 24, Varied, MaskKind::kNone, CallPageCurl, kPageCurl},
    {"TwirlByNothing", "distortfx", 4.0, kSquare, 24, Varied, MaskKind::kOneBit,
     Effect("Twirl", {Value(0.0)}, true), kSourceFirst, ShowsTheSourceColours},
    {"SurfaceWave", "distortfx", 4.0, kShape, 24, Varied, MaskKind::kOneBit,
     Effect("SurfaceWave", {Value(2.0)}, true), kSourceFirst},
    {"StretchHorizontalNarrowing", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("StretchHorizontal", {Value(3)}, false), kSkeleton},
    {"StretchHorizontalWidening", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("StretchHorizontal", {Value(9)}, false), kSkeleton},
    {"StretchVerticalShortening", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("StretchVertical", {Value(3)}, false), kSkeleton},
    {"StretchVerticalLengthening", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("StretchVertical", {Value(9)}, false), kSkeleton},
    {"BilinearScaleEnlarging", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("BilinearScale", {Value(9), Value(9)}, false), kEnlarging},
    {"BilinearScaleWideningOnly", "scalefx", 4.0, kShape, 16, Varied, MaskKind::kNone,
     Effect("BilinearScale", {Value(9), Value(2)}, false), kEnlarging},
    {"BilinearScaleShrinking", "scalefx", 4.0, kLine, 16, GreyLine, MaskKind::kNone,
     Effect("BilinearScale", {Value(2), Value(1)}, false), kShrinking, ShowsPairsAveraged},
    {"MotionBlur", "scalefx", 4.0, kStrip, 16, Coordinates, MaskKind::kOneBit,
     Effect("MotionBlur", {Value(2), Value(90.0), Value(3), Value(0)}, true), kMotionBlur,
     ShowsTheSampleThreeColumnsOn},
    {"FlipHorizontal", "rotatefx", 4.0, kShape, 24, Varied, MaskKind::kNone,
     Effect("FlipHorizontal", {}, false), kSkeleton},
    {"FlipVertical", "rotatefx", 4.0, kTwoRows, 24, Varied, MaskKind::kNone,
     Effect("FlipVertical", {}, false), kSkeleton, ShowsTheRowsSwapped},
    {"RotatePicture90", "rotatefx", 4.0, kShape, 24, Varied, MaskKind::kNone,
     Effect("RotatePicture", {Value(90.0), Value(0x102030), Value(1)}, false), kRotation},
    {"RotatePicture180", "rotatefx", 4.0, kShape, 24, Varied, MaskKind::kNone,
     Effect("RotatePicture", {Value(180.0), Value(0x102030), Value(1)}, false), kRotation},
    {"RotatePicture270", "rotatefx", 4.0, kShape, 24, Varied, MaskKind::kNone,
     Effect("RotatePicture", {Value(270.0), Value(0x102030), Value(0)}, false), kRotation},
    {"RotatePicture30", "rotatefx", 4.0, kShape, 24, Varied, MaskKind::kNone,
     Effect("RotatePicture", {Value(30.0), Value(0x102030), Value(1)}, false), kRotation},
    {"Wave", "wavefx", 5.5, kShape, 24, Varied, MaskKind::kOneBit,
     Effect("Wave", {Value(7.0), Value(0x102030)}, true), kSourceFirstAndLast},
    {"Pixelate", "wavefx", 5.5, kShape, 24, Varied, MaskKind::kOneBit,
     Effect("Pixelate", {Value(3), Value(true), Value(0xABCDEF)}, true), kSourceFirstAndLast},
};

// Host versions of both finishing variants.
const double kRebuildingHosts[] = {4.0, 4.5, 4.99};
const double kInPlaceHosts[] = {5.0, 5.2, 5.5, 2007.04};

class EffectContract : public EffectTest, public testing::WithParamInterface<EffectCase> {
 protected:
  const EffectCase& effect() const { return GetParam(); }

  // A host with the row's plugin loaded, and a watch on newPicture.
  void Start(double version) {
    Forget();
    Load(effect().plugin, {.version = version});
    watch_ = std::make_unique<NewPictureWatch>(host());
  }
  void TearDown() override {
    Forget();
    EffectTest::TearDown();
  }
  // Lets go of everything taken from the current host, before it stops.
  void Forget() {
    arguments_ = {};
    source_ = {};
    mask_ = {};
    recorder_.reset();
    watch_.reset();
  }
  NewPictureWatch& watch() { return *watch_; }
  PictureView Source() { return ViewOf(host(), Value(source_)); }

  // Calls the row's effect with its source (or `shape`, when that is
  // another), a mask as `masking` says, and a progress recorder; host events
  // are cleared just before the call.
  Value Run(const PictureShape& shape, Masking masking) {
    Host& h = host();
    const EffectCase& c = effect();
    arguments_ = {};
    recorder_ = std::make_unique<ProgressRecorder>(h);
    source_ = shape.storage == PixelStorage::kUnreachable || shape.depth != c.shape.depth
                  ? MakePicture(h, shape)
                  : FilledPicture(h, shape, c.colour);
    arguments_.source = Value(source_);
    arguments_.fill = SolidPicture(h, c.shape, Bgr(200, 150, 100));
    mask_ = masking == Masking::kNone ? ObjectRef() : MakeMask(masking == Masking::kTooNarrow);
    arguments_.mask = mask_ ? Value(mask_) : Value(Nil{});
    arguments_.progress = recorder_->value();
    liveBefore_ = h.LiveObjects();
    h.ClearEvents();
    return c.call(h, arguments_);
  }
  Value Run() { return Run(effect().shape, Masking::kNone); }

  // A mask as large as the source (or one column narrower) choosing about
  // half of its pixels.
  ObjectRef MakeMask(bool tooNarrow) {
    PictureShape s = effect().shape;
    if (tooNarrow) s.width -= 1;
    const auto chosen = [](int32_t x, int32_t y) { return (x + y) % 2 == 0; };
    if (effect().mask == MaskKind::kColour)
      return FilledPicture(host(), {s.width, s.height, 32},
                           [&](int32_t x, int32_t y) { return chosen(x, y) ? 0xFFFFFFu : 0u; });
    return MaskPicture(host(), s.width, s.height, chosen);
  }

  Sequence PictureCalls() {
    std::map<std::string, std::string> roles = {{host().NameOf(source_.get()), "source"},
                                                {host().NameOf(arguments_.fill.get()), "fill"}};
    if (mask_) roles[host().NameOf(mask_.get())] = "mask";
    return FrameCalls(host(), roles);
  }
  // Objects the call left behind, besides those it was given to keep.
  size_t NewObjects() { return host().LiveObjects() - liveBefore_ - arguments_.kept.size(); }

  // Nothing of the source is still held and no memory is left locked.
  void ExpectNothingHeld(const std::string& label) {
    EXPECT_EQ(zelk::simhost::DescriptionLocks(host(), source_.get()), 0) << label;
    EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u) << label;
  }

  const ProgressLog& ProgressOf() const { return recorder_->log(); }
  // The finishing step reports (total, total) once the result is handed over.
  void ExpectTheLastReportIsTheTotal() {
    ASSERT_FALSE(ProgressOf().empty());
    EXPECT_EQ(ProgressOf().back().first, ProgressOf().back().second);
  }

 private:
  ObjectRef source_, mask_;
  Arguments arguments_;
  std::unique_ptr<ProgressRecorder> recorder_;
  std::unique_ptr<NewPictureWatch> watch_;
  size_t liveBefore_ = 0;
};

TEST_P(EffectContract, CallsComeInTheFrameOrder) {
  const EffectCase& c = effect();
  Start(2007.04);
  struct Situation {
    const char* what;
    PictureShape source;
    Masking mask;
    const Sequence& calls;
    bool accepted;
  };
  const PictureShape shape = c.shape;
  const bool masked = c.mask != MaskKind::kNone;
  const Situation situations[] = {
      {"an accepted source", shape, Masking::kNone, c.calls.accepted, true},
      {"an accepted source and a mask", shape, Masking::kCovering, c.calls.masked, true},
      {"an accepted source and a mask too narrow", shape, Masking::kTooNarrow,
       c.calls.smallMask.empty() ? c.calls.masked : c.calls.smallMask, !c.calls.smallMaskRefused},
      {"a source of a refused depth",
       {shape.width, shape.height, c.refusedDepth},
       masked ? Masking::kCovering : Masking::kNone,
       c.calls.refused,
       false},
      {"a source out of reach",
       {shape.width, shape.height, 32, false, PixelStorage::kUnreachable},
       masked ? Masking::kCovering : Masking::kNone,
       c.calls.unreachable,
       false},
  };
  for (const Situation& s : situations) {
    if (s.mask != Masking::kNone && !masked) continue;
    const Value result = Run(s.source, s.mask);
    EXPECT_EQ(PictureCalls(), s.calls) << s.what;
    EXPECT_EQ(result.IsObject(), s.accepted) << s.what;
    if (!s.accepted) {
      EXPECT_TRUE(ProgressOf().empty()) << s.what << ": nothing reported";
      EXPECT_EQ(NewObjects(), 0u) << s.what;
    }
    ExpectNothingHeld(s.what);
  }
}

TEST_P(EffectContract, NoNewPictureMeansNilWithNothingHeld) {
  Start(2007.04);
  zelk::simhost::FailNextNewPictures(host(), 1);
  EXPECT_TRUE(Run().IsNil());
  EXPECT_TRUE(ProgressOf().empty());
  EXPECT_EQ(NewObjects(), 0u);
  ExpectNothingHeld("no new picture");
}

TEST_P(EffectContract, AResultThatCannotBeLockedIsDroppedAfterTheSourceIsReleased) {
  Start(2007.04);
  watch().MakeUnreachable(1);
  EXPECT_TRUE(Run().IsNil());
  EXPECT_TRUE(ProgressOf().empty());
  ASSERT_EQ(watch().made().size(), 1u);
  EXPECT_FALSE(host().IsLive(watch().made()[0])) << "the abandoned result is released";
  EXPECT_EQ(NewObjects(), 0u);
  ExpectNothingHeld("an unlockable result");
  // The source is released first, then the reference on the new picture.
  Sequence releases;
  for (const std::string& call : PictureCalls())
    if (call.rfind("unlock ", 0) == 0 || call.rfind("drop ", 0) == 0) releases.push_back(call);
  ASSERT_GE(releases.size(), 2u);
  EXPECT_EQ(Sequence(releases.end() - 2, releases.end()),
            (Sequence{"unlock source", "drop result"}));
}

// The result a newer host gets, for comparison with what an old host builds.
struct InPlaceResult {
  std::vector<std::vector<uint32_t>> pixels;
  ProgressLog progress;
};

// The rows of plugins that register under hosts older than 5.0 (wavefx does not).
class OldHostContract : public EffectContract {};

TEST_P(OldHostContract, OldHostsGetThePictureTheyBuildAndTheIntermediateIsReleased) {
  const EffectCase& c = effect();
  Start(2007.04);
  InPlaceResult inPlace;
  {
    const Value result = Run();
    ASSERT_TRUE(result.IsObject());
    inPlace = {ScreenPixels(ViewOf(host(), result)), ProgressOf()};
  }
  for (double version : kRebuildingHosts) {
    SCOPED_TRACE(testing::Message() << "host " << version);
    Start(version);
    const Value result = Run();
    ASSERT_TRUE(result.IsObject());
    ASSERT_FALSE(watch().made().empty());
    EXPECT_NE(result.Object(), watch().made().back());
    for (void* made : watch().made())
      EXPECT_FALSE(host().IsLive(made)) << "intermediate picture released";
    EXPECT_EQ(host().ReferenceCount(result.Object()), 1);
    EXPECT_EQ(NewObjects(), 1u) << "the built picture alone";
    EXPECT_EQ(PictureCalls(), Rebuilt(c));
    EXPECT_EQ(ProgressOf(), inPlace.progress);
    ExpectTheLastReportIsTheTotal();
    EXPECT_EQ(ScreenPixels(ViewOf(host(), result)), inPlace.pixels);
    if (c.shows) c.shows(ViewOf(host(), result), Source());
  }
}

TEST_P(EffectContract, NewerHostsGetThePictureNewPictureMade) {
  const EffectCase& c = effect();
  for (double version : kInPlaceHosts) {
    if (version < c.oldestHost) continue;
    SCOPED_TRACE(testing::Message() << "host " << version);
    Start(version);
    const Value result = Run();
    ASSERT_TRUE(result.IsObject());
    ASSERT_FALSE(watch().made().empty());
    EXPECT_EQ(result.Object(), watch().made().back());
    EXPECT_EQ(host().ReferenceCount(result.Object()), 1);
    EXPECT_EQ(NewObjects(), 1u);
    EXPECT_EQ(PictureCalls(), c.calls.accepted);
    ExpectTheLastReportIsTheTotal();
    if (c.shows) c.shows(ViewOf(host(), result), Source());
  }
}

std::string CaseName(const testing::TestParamInfo<EffectCase>& info) { return info.param.name; }

std::vector<EffectCase> RegisteredUnderOldHosts() {
  std::vector<EffectCase> rows;
  for (const EffectCase& c : kEffects)
    if (c.oldestHost < 5.0) rows.push_back(c);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, EffectContract, testing::ValuesIn(kEffects), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryEffect, OldHostContract, testing::ValuesIn(RegisteredUnderOldHosts()),
                         CaseName);

}  // namespace
}  // namespace zelktest
