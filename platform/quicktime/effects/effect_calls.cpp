/*
 * Renders cross-fades and wipes between two pictures into a graphics world, one frame per call,
 * and keeps the time bases that can drive them. A sequence is begun with an image description
 * naming the effect and atoms holding its settings; it is then given two named sources, their
 * pixels and, if wanted, a time base. DoDecompressSequenceFrameWhen brings these together: it
 * scales both sources to the world, works out the progress and mixes or picks pixels. Sequences,
 * sources and time bases are reached by number through AllImageObjects, and a sequence looks up
 * its world and time base afresh for each frame.
 */
#include "effects/effect_calls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/atom_containers.h"
#include "images/image_calls.h"
#include "images/image_objects.h"

namespace zelkqt::standin {
namespace {

// ---------------------------------------------------------------- time bases

OwnTimeBase* FindTimeBase(uint32_t id) {
  auto it = AllImageObjects().timeBases.find(id);
  return it == AllImageObjects().timeBases.end() ? nullptr : &it->second;
}

int32_t DoNewTimeBase(const Args&) {
  uint32_t id = NewId();
  AllImageObjects().timeBases.emplace(id, OwnTimeBase{});
  return int32_t(id);
}
int32_t DoDisposeTimeBase(const Args& a) {
  // A sequence holds just the number of its time base, so after disposal the lookup in Progress
  // finds nothing and a frame without its own time is drawn at progress 0.
  if (AllImageObjects().timeBases.erase(a.UInt32At(0)) == 0) return Fail(paramErr);
  return noErr;
}
int32_t DoSetTimeBaseValue(const Args& a) {
  OwnTimeBase* tb = FindTimeBase(a.UInt32At(0));
  // The scale must stay positive because DoGetTimeBaseTime and Progress divide by it.
  if (tb == nullptr || a.Int32At(2) <= 0) return Fail(paramErr);
  tb->value = a.Int32At(1);
  tb->scale = a.Int32At(2);
  return noErr;
}
int32_t DoSetTimeBaseRate(const Args& a) {
  OwnTimeBase* tb = FindTimeBase(a.UInt32At(0));
  if (tb == nullptr) return Fail(paramErr);
  // The rate is stored for DoGetTimeBaseRate; neither DoGetTimeBaseTime nor Progress advances the
  // time by it.
  tb->rate = a.Int32At(1);
  return noErr;
}
int32_t DoGetTimeBaseTime(const Args& a) {
  OwnTimeBase* tb = FindTimeBase(a.UInt32At(0));
  TimeScale scale = a.Int32At(1);
  if (tb == nullptr || scale <= 0) return FailAnswering(paramErr, 0);
  // Converts to the caller's scale and drops the fraction: 90 at scale 30 is 1800 at scale 600,
  // while 1 at scale 30 is 0 at scale 10.
  int64_t value = tb->value * scale / tb->scale;
  if (auto* r = a.PointerAt<TimeRecord>(2)) {
    // The record carries the 64-bit value in two halves with the sign in the high one, so -1 is
    // stored as high -1 and low 0xFFFFFFFF.
    r->valueLow = uint32_t(value);
    r->valueHigh = int32_t(value >> 32);
    r->scale = scale;
    r->base = AsHandle<TimeBaseObject>(a.UInt32At(0));
  }
  return int32_t(value);
}
int32_t DoGetTimeBaseRate(const Args& a) {
  OwnTimeBase* tb = FindTimeBase(a.UInt32At(0));
  if (tb == nullptr) return FailAnswering(paramErr, 0);
  return tb->rate;
}

// ---------------------------------------------------------------- worlds and descriptions

// This system's worlds hold 32-bit pixels; a world of another layout or a
// depth of 16 or 24 is made as one of them.
int32_t DoQTNewGWorld(const Args& a) {
  OSType format = a.UInt32At(1);
  constexpr OSType kFormats[] = {16, 24, 32, k24BGRPixelFormat, FourCC("BGRA"), FourCC("RGBA")};
  if (std::find(std::begin(kFormats), std::end(kFormats), format) == std::end(kFormats))

    return Fail(paramErr);
  // The nested call must go through Dispatch, which takes no lock: theQuickTimeDispatcher already
  // holds DispatchMutex, and a std::mutex cannot be locked twice by one thread.
  return Dispatch(Selector::NewGWorld,
                  {a.UInt32At(0), 32u, a.UInt32At(2), a.UInt32At(3), a.UInt32At(4), a.UInt32At(5)});
}

int32_t DoMakeImageDescriptionForPixMap(const Args& a) {
  auto* out = a.PointerAt<Handle>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  PixMapHandle pixels = a.PointerAt<PixMap*>(0);
  auto view = ViewOf(pixels);
  if (!view) return Fail(paramErr);
  ImageDescription d{};
  d.idSize = sizeof d;
  d.cType = FourCC("raw ");
  d.version = 1;
  d.vendor = FourCC("zelk");
  d.width = int16_t(view->width);
  d.height = int16_t(view->height);
  // Resolutions are 16.16 fixed-point numbers, so 72 dots per inch is 72 shifted up by 16 bits.
  d.hRes = d.vRes = 72 << 16;
  // Row padding is included, which lets SourceFrame recover the row length: 416 bytes by 50 rows
  // is 20800, and 20800 / 50 is 416 again.
  d.dataSize = view->rowBytes * view->height;
  d.frameCount = 1;
  d.depth = int16_t(view->pixelSize);
  d.clutID = -1;
  Handle h = NewHandle(sizeof d, false);
  if (h == nullptr) return Fail(memFullErr);
  memcpy(*h, &d, sizeof d);
  *out = h;
  return noErr;
}

// ---------------------------------------------------------------- effect sequences

bool IsEffectType(OSType type) {
  return type == kCrossFadeTransitionType ||
         std::find(std::begin(kWipeTransitionTypes), std::end(kWipeTransitionTypes), type) !=
             std::end(kWipeTransitionTypes);
}

uint32_t BigEndian(std::span<const uint8_t> d) {
  // Data shorter than 4 bytes reads as 0, and bytes after the fourth are ignored.
  return d.size() < 4 ? 0
                      : uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
}

EffectSequence* FindEffect(uint32_t id) {
  auto it = AllImageObjects().effectSequences.find(id);
  return it == AllImageObjects().effectSequences.end() ? nullptr : it->second.get();
}

int32_t DoDecompressSequenceBeginS(const Args& a) {
  auto* out = a.PointerAt<ImageSequence>(0);
  if (out == nullptr) return Fail(paramErr);
  *out = 0;
  HandleRecord* description = FindHandle(a.HandleAt(1));
  if (description == nullptr || description->size < sizeof(ImageDescription))
    return Fail(badImageDescription);
  ImageDescription d;
  // Copied out so that the fields are read from an aligned structure; the handle may hold more
  // bytes than the structure does.
  memcpy(&d, description->bytes, sizeof d);
  if (!IsEffectType(d.cType)) return Fail(noCodecErr);
  const auto* data = a.PointerAt<const uint8_t>(2);
  int32_t size = a.Int32At(3);
  if (data == nullptr || size <= 0) return Fail(paramErr);
  // The atoms are views of the caller's data and are used during this call alone. The sequence
  // keeps just the type and the wipe ID, so the data may go away afterwards.
  auto atoms = TopLevelAtoms({data, size_t(size)});
  if (!atoms) return Fail(codecBadDataErr);
  auto sequence = std::make_unique<EffectSequence>();
  sequence->type = d.cType;
  for (const AtomFound& atom : *atoms) {
    // This atom may be absent, but when present it must name the same effect as the description.
    if (atom.type == kEffectWhatAtom && BigEndian(atom.data) != d.cType)
      return Fail(codecBadDataErr);
    if (atom.type == kWipeIDAtom) sequence->wipe = int32_t(BigEndian(atom.data));
  }
  sequence->destination = a.UInt32At(4);
  // The world is looked up here so that a bad one fails at the start; the sequence keeps its
  // number, not its pixels.
  if (PixMapOfWorld(sequence->destination) == nullptr) return Fail(paramErr);
  uint32_t id = NewId();
  // Registered after the last check, so an early return frees the half-built sequence and leaves
  // no entry behind.
  AllImageObjects().effectSequences.emplace(id, std::move(sequence));
  *out = id;
  return noErr;
}

int32_t DoCDSequenceNewDataSource(const Args& a) {
  EffectSequence* s = FindEffect(a.UInt32At(0));
  auto* out = a.PointerAt<ImageSequenceDataSource>(1);
  HandleRecord* description = FindHandle(a.HandleAt(4));
  Put(out, ImageSequenceDataSource(0));
  if (s == nullptr || out == nullptr) return Fail(paramErr);
  if (description == nullptr || description->size < sizeof(ImageDescription))
    return Fail(badImageDescription);
  EffectSource source;
  source.id = NewId();
  source.name = a.UInt32At(2);
  memcpy(&source.description, description->bytes, sizeof source.description);
  // Adding a source can move the others in memory, so a pointer from FindSource must not be kept
  // past the call that asked for it.
  s->sources.push_back(source);
  *out = source.id;
  return noErr;
}

// Callers pass a source's number without its sequence, hence the search through all sequences.
EffectSource* FindSource(ImageSequenceDataSource id) {
  for (auto& [sequenceId, s] : AllImageObjects().effectSequences)
    for (EffectSource& source : s->sources)
      if (source.id == id) return &source;
  return nullptr;
}

int32_t DoCDSequenceSetSourceData(const Args& a) {
  EffectSource* source = FindSource(a.UInt32At(0));
  if (source == nullptr || a.Int32At(2) < 0) return Fail(paramErr);
  // The pixels are not copied. The caller must keep the buffer alive for as long as frames are
  // drawn from it, and can change its contents between frames. SourceFrame checks the size when a
  // frame is drawn.
  source->data = a.PointerAt<const uint8_t>(1);
  source->size = size_t(a.Int32At(2));
  return noErr;
}

int32_t DoCDSequenceSetTimeBase(const Args& a) {
  EffectSequence* s = FindEffect(a.UInt32At(0));
  // A time base of 0 is allowed and detaches the sequence from the one it had.
  if (s == nullptr || (a.UInt32At(1) != 0 && FindTimeBase(a.UInt32At(1)) == nullptr))
    return Fail(paramErr);
  s->timeBase = a.UInt32At(1);
  return noErr;
}

// How far the transition has gone, 0 to 1: from the frame time when given,
// else from the time base (its time in seconds).
double Progress(const EffectSequence& s, const ICMFrameTimeRecord* when) {
  double p = 0;
  if (when != nullptr) {
    int64_t value = int64_t(uint64_t(uint32_t(when->valueHigh)) << 32 | when->valueLow);
    bool virtualTimes = (when->flags & icmFrameTimeHasVirtualStartTimeAndDuration) != 0;
    int64_t start =
        virtualTimes
            ? int64_t(uint64_t(uint32_t(when->virtualStartHigh)) << 32 | when->virtualStartLow)
            : 0;
    int64_t duration = virtualTimes ? when->virtualDuration : when->duration;
    // A value of 150 with a virtual start of 100 and a virtual duration of 200 gives 0.25. Without
    // virtual times the start is 0. A duration of 0 or less leaves the progress at 0 and does not
    // fall back to the time base.
    if (duration > 0) p = double(value - start) / double(duration);
  } else if (const OwnTimeBase* tb = FindTimeBase(s.timeBase)) {
    // The transition spans the first second of the time base: value 15 at scale 30 is 0.5.
    p = double(tb->value) / double(tb->scale);
  }
  // The finite check is needed because clamp would let a NaN through.
  return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0;
}

// Whether the wipe shows source B at the pixel centred on (x, y) of a
// w x h frame at progress p.
bool Revealed(int32_t wipe, double x, double y, double w, double h, double p) {
  const double cx = w / 2, cy = h / 2;
  // Distances from the centre as fractions of half the frame: 0 in the middle, 1 at an edge.
  const double dx = std::abs(x - cx) / cx, dy = std::abs(y - cy) / cy;
  // Each comparison is strict and scaled so that progress 0 shows no pixel of source B and
  // progress 1 shows all of them. A new wipe should keep this, or the transition will jump at its
  // ends.
  switch (wipe) {
    case 2:
      return y < p * h;
    case 3:
      return w - x < p * w && y < p * h;
    case 4:
      return w - x < p * w && h - y < p * h;
    case 5:
      return x < p * w && h - y < p * h;
    case 6:
      return x < p * w && y < p * h;
    case 21:
      return dx < p;
    case 22:
      return dy < p;
    case 101:
      return dx < p && dy < p;
    case 102:
      // The sum approaches 2 in the corners, hence the factor: at progress 0.5 the diamond touches
      // the middle of each edge.
      return dx + dy < 2 * p;
    case 119:
      // The squared distance also approaches 2 in the corners, so the ellipse has to grow beyond
      // the edges to cover them.
      return dx * dx + dy * dy < 2 * p * p;
    case 201: {
      double angle = std::atan2(x - cx, cy - y);  // clockwise from twelve
      // The left half comes out of atan2 negative. Nine o'clock turns from -90 into 270 degrees
      // and is reached at progress 0.75.
      if (angle < 0) angle += 2 * std::numbers::pi;
      return angle < p * 2 * std::numbers::pi;
    }
    case 301: {
      // In a frame 640 wide each blind is 80 wide, and progress 0.25 shows the first 20 columns of
      // each.
      double band = w / 8;
      return std::fmod(x, band) < p * band;
    }
    default:
      return x < p * w;
  }
}

// A source's pixels at the destination's size.
std::optional<ArgbFrame> SourceFrame(const EffectSource& s, int width, int height) {
  const ImageDescription& d = s.description;
  if (s.data == nullptr || d.width <= 0 || d.height <= 0) return std::nullopt;
  int32_t rowBytes = d.dataSize > 0 ? d.dataSize / d.height : d.width * (d.depth / 8);
  // A row must hold all its pixels, and all rows must fit in the buffer: 50 rows of 416 bytes need
  // 20800 bytes, and 20799 are refused.
  if (rowBytes < d.width * (d.depth / 8) || size_t(rowBytes) * d.height > s.size)
    return std::nullopt;
  ArgbFrame frame = CopyOf({s.data, rowBytes, d.width, d.height, d.depth});
  if (frame.pixels.empty()) return std::nullopt;
  if (frame.width == width && frame.height == height) return frame;
  ArgbFrame scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.pixels.resize(size_t(width) * height * 4);
  DrawScaled(frame, scaled.pixels.data(), scaled.View());
  return scaled;
}

int32_t DoDecompressSequenceFrameWhen(const Args& a) {
  EffectSequence* s = FindEffect(a.UInt32At(0));
  Put(a.PointerAt<CodecFlags>(4), CodecFlags(0));
  if (s == nullptr) return Fail(paramErr);
  PixMapHandle destination = PixMapOfWorld(s->destination);
  auto view = ViewOf(destination);
  // The loops below write 4 bytes per pixel, so no other depth can be drawn.
  if (!view || view->pixelSize != 32) return Fail(paramErr);
  const EffectSource* sources[2] = {};
  for (const EffectSource& source : s->sources) {
    // If a name was added twice, the later source is used.
    if (source.name == FourCC("srcA")) sources[0] = &source;
    if (source.name == FourCC("srcB")) sources[1] = &source;
  }
  if (sources[0] == nullptr || sources[1] == nullptr) return Fail(paramErr);
  auto from = SourceFrame(*sources[0], view->width, view->height);
  auto to = SourceFrame(*sources[1], view->width, view->height);
  if (!from || !to) return Fail(paramErr);
  double p = Progress(*s, a.PointerAt<const ICMFrameTimeRecord>(6));
  // The weight runs from 0 to 256, not 255, so both ends reproduce a source exactly. The 128 added
  // below rounds: at weight 128, values 10 and 21 give 4096 >> 8, which is 16.
  int mix = int(std::lround(p * 256));
  auto* out = const_cast<uint8_t*>(view->base);
  for (int y = 0; y < view->height; ++y) {
    // The world's rows can be padded, so they are stepped by rowBytes; the two source frames are
    // packed at 4 bytes per pixel.
    uint8_t* row = out + size_t(y) * view->rowBytes;
    for (int x = 0; x < view->width; ++x) {
      const uint8_t* pa = &from->pixels[(size_t(y) * view->width + x) * 4];
      const uint8_t* pb = &to->pixels[(size_t(y) * view->width + x) * 4];
      uint8_t* q = row + size_t(x) * 4;
      if (s->type == kCrossFadeTransitionType) {
        for (int c = 0; c < 4; ++c) q[c] = uint8_t((pa[c] * (256 - mix) + pb[c] * mix + 128) >> 8);
      } else {
        // Half is added to test the pixel's centre: in a frame 4 wide at progress 0.5, the default
        // wipe shows source B in the first 2 columns.
        bool b = Revealed(s->wipe, x + 0.5, y + 0.5, view->width, view->height, p);
        memcpy(q, b ? pb : pa, 4);
      }
    }
  }
  return noErr;
}

}  // namespace

std::span<const Call> EffectCalls() {
  static const Call calls[] = {
      {Selector::NewTimeBase, DoNewTimeBase},
      {Selector::DisposeTimeBase, DoDisposeTimeBase},
      {Selector::SetTimeBaseValue, DoSetTimeBaseValue},
      {Selector::SetTimeBaseRate, DoSetTimeBaseRate},
      {Selector::GetTimeBaseTime, DoGetTimeBaseTime},
      {Selector::GetTimeBaseRate, DoGetTimeBaseRate},
      {Selector::QTNewGWorld, DoQTNewGWorld},
      {Selector::MakeImageDescriptionForPixMap, DoMakeImageDescriptionForPixMap},
      {Selector::DecompressSequenceBeginS, DoDecompressSequenceBeginS},
      {Selector::CDSequenceNewDataSource, DoCDSequenceNewDataSource},
      {Selector::CDSequenceSetSourceData, DoCDSequenceSetSourceData},
      {Selector::CDSequenceSetTimeBase, DoCDSequenceSetTimeBase},
      {Selector::DecompressSequenceFrameWhen, DoDecompressSequenceFrameWhen},
  };
  return calls;
}

}  // namespace zelkqt::standin
