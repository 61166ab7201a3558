// The cross-check of the two targets: loads every plugin of a build the way
// a host does, records what each registers under several host versions, and
// calls every effect on pictures of every storage with masks, progress
// handlers and geometry objects (random arguments from a fixed seed, and the
// hostile cases the effect tests use), writing one transcript of it all.
//
// The same source is built for Linux, on the host stand-in, and for 32-bit
// Windows, where the host stand-in's code runs on the real kernel: pictures
// are packed DIBs in GlobalAlloc memory and real DIB sections. Run on both,
// the transcripts must be identical (scripts/wine-crosscheck.sh).
//
// usage: crosscheck PLUGIN_DIR TRANSCRIPT
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "global_watch.h"
#include "zelk/host_routines.h"
#include "zelk/simhost/host.h"
#include "zelk/simhost/pictures.h"

namespace {

using zelk::simhost::ClassInfo;
using zelk::simhost::FailNextNewPictures;
using zelk::simhost::Host;
using zelk::simhost::HostError;
using zelk::simhost::HostEvent;
using zelk::simhost::HostOptions;
using zelk::simhost::MakePicture;
using zelk::simhost::MethodInfo;
using zelk::simhost::Nil;
using zelk::simhost::ObjectRef;
using zelk::simhost::PictureShape;
using zelk::simhost::PictureView;
using zelk::simhost::PixelStorage;
using zelk::simhost::Value;

#ifdef _WIN32
// PluginFiles compares this with path::extension(), which keeps the dot, so the dot belongs in the
// text.
constexpr const char* kPluginExtension = ".dll";
#else
constexpr const char* kPluginExtension = ".so";
#endif

// ---- Text ----

std::string Number(double value) {
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale. That takes at most 24 characters, so 32 suffice, and since no terminating
  // null is written the string is cut at the returned end.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Writes the high half of each byte first, so 0x1F becomes "1f" and the text is twice as long as
// the data.
std::string Hex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

class Transcript {
 public:
  void Line(const std::string& line) { text_ += line + "\n"; }
  bool WriteTo(const std::string& path) const {
    // Binary mode keeps the Windows runtime from turning each newline into CR LF, which alone
    // would make the two transcripts differ.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
    // fclose stands first so that the file is closed even after a short write; its own result
    // catches data that fails only when flushed.
    return std::fclose(file) == 0 && written;
  }

 private:
  std::string text_;
};

// ---- Random arguments: the same sequence on every target ----

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // Every draw moves the one shared state, so an extra or missing draw anywhere changes all the
  // arguments that follow it. The arithmetic is unsigned and wraps modulo 2^64 by definition.
  uint64_t Next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Takes one draw. The span is computed in 64 bits so that high - low cannot overflow: Int(-300,
  // 300) takes Next() modulo 601 and adds it to -300. low must not exceed high, as a high one
  // below low would divide by zero.
  int32_t Int(int32_t low, int32_t high) {  // inclusive
    return low + static_cast<int32_t>(Next() % uint64_t(int64_t{high} - low + 1));
  }
  double Real(double low, double high) {
    // The top 53 bits fit a double exactly, and scaling them by 2^-53 gives a fraction from 0 up
    // to but not including 1. A fraction of 0.5 between -30 and 30 gives 0.
    return low + (high - low) * (static_cast<double>(Next() >> 11) * 0x1p-53);
  }
  // Always uses up one draw, whatever the answer; n must be positive.
  bool OneIn(int n) { return Next() % uint64_t(n) == 0; }

 private:
  uint64_t state_;
};

// ---- Pictures ----

// Bytes of one row that hold pixels (the padding after them is left out).
size_t RowBytes(const PictureView& view) {
  // Rounds the bits up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24 bits.
  return (size_t(view.width()) * size_t(view.depth()) + 7) / 8;
}

// Gives text such as "64x48x32 packed top-down"; a storage that is neither packed nor a section
// reads as unreachable.
std::string Describe(const PictureView& view) {
  const char* storage = view.storage() == PixelStorage::kPackedDib    ? "packed"
                        : view.storage() == PixelStorage::kDibSection ? "section"
                                                                      : "unreachable";
  return std::to_string(view.width()) + "x" + std::to_string(view.height()) + "x" +
         std::to_string(view.depth()) + " " + storage + (view.topDown() ? " top-down" : "");
}

// Hashes the rows in screen order without their padding. A null row adds nothing, so a picture
// with no readable rows keeps the starting value and compares as unchanged.
uint64_t Fingerprint(const PictureView& view) {
  uint64_t hash = 0xCBF29CE484222325u;  // FNV-1a
  for (int32_t y = 0; y < view.height(); ++y) {
    const uint8_t* row = view.ScreenRow(y);
    for (size_t i = 0; row != nullptr && i < RowBytes(view); ++i)
      hash = (hash ^ row[i]) * 0x100000001B3u;
  }
  return hash;
}

// The global memory handle of a packed picture, for the lock watch.
HGLOBAL MemoryOf(void* picture) {
  using Lock = void (*)(void*, zelk::PictureDescription*);
  using Unlock = void (*)(void*);
  // Goes through the routines the host resolves by name, as a plugin would. The lock is given back
  // at once, so that finding the handle does not itself show up as a lock left behind.
  auto lock = reinterpret_cast<Lock>(Host::Resolve("lockPictureDescription"));
  auto unlock = reinterpret_cast<Unlock>(Host::Resolve("unlockPictureDescription"));
  zelk::PictureDescription description{};
  lock(picture, &description);
  unlock(picture);
  // Only a packed picture's handle is global memory. Other descriptions give null, which the
  // Windows watch list ignores.
  return description.type == zelk::simhost::kPackedDescriptionType
             ? static_cast<HGLOBAL>(description.handle)
             : nullptr;
}

// Hands the same reference back so that it can wrap a return value; a nil picture passes through
// unwatched.
ObjectRef Watched(ObjectRef picture) {
  if (picture) crosscheck::WatchGlobalMemory(MemoryOf(picture.get()));
  return picture;
}

// A picture of random pixels (the fourth byte of 32-bit pixels included).
ObjectRef RandomPicture(Host& host, Random& random, const PictureShape& shape) {
  ObjectRef picture = MakePicture(host, shape);
  if (!picture) return picture;
  auto view = PictureView::Of(host, picture.get());
  for (int32_t y = 0; y < shape.height; ++y)
    for (int32_t x = 0; x < shape.width; ++x) {
      // Each pixel takes one draw at every depth, so the number of draws depends only on the
      // picture's size.
      uint32_t value = static_cast<uint32_t>(random.Next());
      // At 1 and 8 bits a pixel is a palette index, so the value is cut down to 0..1 or 0..255.
      if (shape.depth == 1) value &= 1;
      if (shape.depth == 8) value &= 255;
      view->SetPixel(x, y, value);
    }
  return Watched(std::move(picture));
}

PictureShape RandomShape(Random& random, int32_t depth) {
  // Packed storage is listed twice, so two shapes in three are packed.
  static const PixelStorage kStorages[] = {PixelStorage::kPackedDib, PixelStorage::kPackedDib,
                                           PixelStorage::kDibSection};
  // DIB sections are bottom-up: GetObject on a real one reports a positive
  // biHeight whichever way it was made, so a top-down section reads flipped
  // there and not on the kernel stand-in.
  const PixelStorage storage = kStorages[random.Int(0, 2)];
  // The draw stands before the storage test so that it is made for sections too: each shape uses
  // four draws, whatever its storage.
  const bool topDown = random.OneIn(2) && storage == PixelStorage::kPackedDib;
  // A braced list is evaluated from left to right, so the width is drawn before the height with
  // every compiler. Function arguments would not promise that order.
  return {random.Int(1, 40), random.Int(1, 30), depth, topDown, storage};
}

// Rewrites a packed picture's biSizeImage, so that its rows seem `stride` long.
void SetPackedStride(Host& host, void* picture, uint32_t stride) {
  // The picture must be packed, because the header is found by stepping back from the pixels, and
  // a DIB section has no such header in front of its bits.
  auto view = PictureView::Of(host, picture);
  // The header sits before the colour table (1 and 8 bits) or the pixels.
  const size_t palette = view->depth() == 1 ? 2 : view->depth() == 8 ? 256 : 0;
  // Steps back over the colour table and the 40-byte header: 40 bytes at 32 bits, 256 * 4 + 40 =
  // 1064 bytes at 8 bits.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(
      view->MemoryRow(0) - palette * sizeof(RGBQUAD) - sizeof(BITMAPINFOHEADER));
  // Only the header field changes, not the memory: a stride of 36 over 5 rows stores 180, while
  // the pixels stay where they were.
  header->biSizeImage = stride * uint32_t(view->height());
}

// ---- Progress handlers ----

struct ProgressLog {
  // One log belongs to each handler object, as its native data. EffectCaller allocates it, reads
  // it after the call and deletes it before the handler is released.
  int32_t reports = 0;
  int32_t lastValue = 0, lastTotal = 0;
};

// Runs when an effect reports progress. The routine receives only the handler, so it reaches the
// log through the current host.
void OnProgress(void* handler, int32_t value, int32_t total) {
  auto* log = static_cast<ProgressLog*>(Host::Current().NativeData(handler));
  // EffectCaller clears the native data when it deletes a log, so a handler without one is passed
  // over.
  if (log == nullptr) return;
  ++log->reports;
  log->lastValue = value;
  log->lastTotal = total;
}

// Must run before the first effect call, since EffectCaller creates handlers by this class name.
void DefineProgressClass(Host& host) {
  zelk::simhost::NativeClass native;
  native.interfaceRoutines["IProgressHandler"]["OnProgress"] = reinterpret_cast<void*>(&OnProgress);
  host.DefineHostClass("CrossCheckProgress", 0, std::move(native));
}

// ---- Registration ----

std::string RoutineState(zelk::Routine routine) {
  // Records only the kind of routine, never its address, because addresses differ between targets
  // and between runs. kDirectAccess is a marker value, so it is told apart from a real routine by
  // comparison.
  if (routine == nullptr) return "none";
  return routine == zelk::kDirectAccess ? "direct" : "routine";
}

// Writes one line for the class and an indented line for each property, method and constant, in
// the order the host lists them. Extensions are only counted.
void RecordClass(Transcript& out, const ClassInfo& cls) {
  out.Line("  class " + cls.name + " super " +
           (cls.superclassName.empty() ? "-" : cls.superclassName) + " data " +
           std::to_string(cls.dataSize) + " at " + std::to_string(cls.dataOffset) + " flags " +
           std::to_string(cls.flags) + " method records " + std::to_string(cls.methodRecordBytes) +
           " constructor " + RoutineState(cls.constructor) + " destructor " +
           RoutineState(cls.destructor) + " extensions " + std::to_string(cls.extensions.size()));
  for (const auto& p : cls.properties)
    out.Line("    property " + p.name + " as " + p.type + " flags " + std::to_string(p.flags) +
             " get " + RoutineState(p.getter) + " set " + RoutineState(p.setter) + " param " +
             std::to_string(p.param));
  for (const MethodInfo& m : cls.methods)
    out.Line("    method " + m.text + " flags " + std::to_string(m.flags) + " " +
             RoutineState(m.routine) + " second " + RoutineState(m.secondRoutine));
  for (const auto& c : cls.constants) out.Line("    constant " + c.name + " = " + c.value);
}

void RecordRegistrations(Transcript& out, const std::string& pluginPath,
                         std::optional<double> version) {
  // The stem drops both the folder and the .dll or .so ending, so the heading reads the same on
  // both targets.
  const std::string name = std::filesystem::path(pluginPath).stem().string();
  HostOptions options;
  options.version = version;
  // A fresh host for each plugin and version keeps one registration from showing up in the record
  // of another.
  Host host(options);
  out.Line("== plugin " + name + " at host version " + (version ? Number(*version) : "none"));
  try {
    host.LoadPlugin(pluginPath);
  } catch (const HostError& e) {
    // A failed load does not end the record: the lookups and calls made up to the failure, and
    // whatever was registered by then, are still written below.
    out.Line("  load failed");
  }
  for (const HostEvent& e : host.Events())
    out.Line(std::string("  ") + (e.kind == HostEvent::Kind::kLookup ? "lookup " : "call ") +
             e.routine + (e.detail.empty() ? "" : " " + e.detail));
  const auto interfaceVersion = host.PluginInterfaceVersion();
  out.Line("  interface version " +
           (interfaceVersion ? std::to_string(*interfaceVersion) : std::string("none")));
  // Classes that have neither a record nor extensions are left out of the transcript.
  for (const ClassInfo* cls : host.Classes())
    if (cls->record != nullptr || !cls->extensions.empty()) RecordClass(out, *cls);
  for (const MethodInfo& m : host.GlobalMethods())
    out.Line("  method " + m.text + " flags " + std::to_string(m.flags) + " " +
             RoutineState(m.routine));
  for (const auto* i : host.Interfaces()) {
    out.Line("  interface " + i->name + " method records " + std::to_string(i->methodRecordBytes));
    for (const MethodInfo& m : i->methods) out.Line("    method " + m.text);
  }
  // The audit runs while the host still has the plugin loaded, so it tells of the state after
  // registration, not after unloading.
  for (const std::string& finding : host.Audit()) out.Line("  audit: " + finding);
}

// ---- Effect calls ----

// What one argument of an effect is, and how a random one is made.
enum class Kind { kSource, kMask, kProgress, kInt, kReal, kColour, kBool, kPoint, kFill, kCurl };

// For kInt and kPoint both bounds are inclusive, and a point draws its x and its y from the same
// pair. kReal stays below high apart from rounding. The other kinds ignore the bounds.
struct Param {
  Kind kind;
  double low = 0, high = 0;
};

// The name is the global method the host is asked to call, and params stand in the order of its
// arguments.
struct Effect {
  const char* name;
  std::vector<Param> params;
};

const std::vector<Effect>& Effects() {
  const Param src{Kind::kSource}, mask{Kind::kMask}, progress{Kind::kProgress},
      colour{Kind::kColour}, boolean{Kind::kBool};
  // The order of the rows and of their params is also the order of the random draws. Adding,
  // moving or removing one changes the arguments of every later random call, so both transcripts
  // must come from the same table.
  static const std::vector<Effect> effects = {
      {"InvertPicture", {src, mask, progress}},
      {"GrayScale", {src, {Kind::kInt, -1, 4}, mask, progress}},
      {"Brightness", {src, {Kind::kInt, -300, 300}, mask, progress}},
      {"Contrast", {src, {Kind::kInt, -300, 300}, mask, progress}},
      {"ColorFilter",
       {src,
        {Kind::kInt, -300, 300},
        {Kind::kInt, -300, 300},
        {Kind::kInt, -300, 300},
        mask,
        progress}},
      {"Blend",
       {src,
        {Kind::kFill},
        {Kind::kReal, -0.25, 1.25},
        mask,
        {Kind::kPoint, -20, 40},
        {Kind::kPoint, -5, 45},
        progress}},
      {"Sepia", {src, {Kind::kInt, -50, 300}, mask, progress}},
      {"EnsurePictureBits", {src, {Kind::kInt, 0, 33}}},
      {"EnsurePictureCompatible", {src}},
      {"PageCurl", {src, {Kind::kInt, -1, 4}, {Kind::kCurl}}},
      {"SurfaceWave", {src, {Kind::kReal, -30, 30}, mask, progress}},
      {"Twirl", {src, {Kind::kReal, -20, 20}, mask, progress}},
      {"RotatePicture", {src, {Kind::kReal, -720, 720}, colour, {Kind::kInt, -1, 3}, progress}},
      {"FlipHorizontal", {src, progress}},
      {"FlipVertical", {src, progress}},
      {"MotionBlur",
       {src,
        {Kind::kInt, -2, 12},
        {Kind::kReal, -400, 400},
        {Kind::kInt, -3, 12},
        {Kind::kInt, -1, 3},
        mask,
        progress}},
      {"BilinearScale", {src, {Kind::kInt, -2, 60}, {Kind::kInt, -2, 50}, progress}},
      {"StretchHorizontal", {src, {Kind::kInt, -2, 60}, progress}},
      {"StretchVertical", {src, {Kind::kInt, -2, 50}, progress}},
      {"Wave", {src, {Kind::kReal, -40, 40}, colour, mask, progress}},
      {"Pixelate", {src, {Kind::kInt, -2, 12}, boolean, colour, mask, progress}},
  };
  return effects;
}

// How a case spoils its arguments, one hostile case the effect tests give.
enum class Hostility {
  // The values index the names in NameOf, and main runs from 1 to kExtremeNumbers. So kNone must
  // stay first, kExtremeNumbers last, and a new case needs its name at the same place.
  kNone,
  kNilSource,
  kNilEverything,      // every picture and object argument nil
  kSmallMask,          // refused: fewer rows and columns than the source
  kDeepMask,           // refused: 8 bits deep
  kMaskWithoutRows,    // refused: a stride of 0
  kNoResult,           // newPicture answers nil
  kShortSourceRows,    // the source's stride cannot hold a row
  kUnreachableSource,  // no bitmap behind the source
  kRefusedSection,     // a DIB section that does not answer the type-7 lock
  kDeepSource,         // 24 bits
  kPaletteSource,      // 8 bits
  kExtremeNumbers,     // infinities, NaN and huge values where numbers go
};

// The table needs one entry per Hostility in the same order: kDeepSource is 10 and picks "24-bit".
const char* NameOf(Hostility h) {
  static const char* const kNames[] = {
      "",           "nil source",    "nil everything", "small mask",  "8-bit mask",
      "empty mask", "no result",     "short rows",     "unreachable", "refused section",
      "24-bit",     "8-bit palette", "extreme numbers"};
  return kNames[static_cast<int>(h)];
}

// A call with its picture and numbers given (in the order of the effect's
// Integer and Double parameters); its mask is nil and it reports progress.
struct ChosenCall {
  const char* effect;
  PictureShape shape;
  // Only kInt and kReal parameters use these up; colours and booleans stay random. Parameters
  // beyond the end of the list keep their random value.
  std::vector<double> numbers;
};

// Larger pictures and the arguments the effects are used with, where the
// sines, cosines, arc tangents and powers decide which pixel is sampled.
const std::vector<ChosenCall>& ChosenCalls() {
  const PictureShape packed{64, 48, 32, false, PixelStorage::kPackedDib};
  const PictureShape topDown{64, 48, 32, true, PixelStorage::kPackedDib};
  const PictureShape section{64, 48, 32, false, PixelStorage::kDibSection};
  // RotatePicture's {30, 0} gives 30 to its kReal and 0 to the kInt that follows the colour. The
  // values may leave the ranges in Effects(), as BilinearScale's 97 does with a random limit of
  // 60.
  static const std::vector<ChosenCall> calls = {
      {"MotionBlur", packed, {4, 0.5, 2, 1}},
      {"MotionBlur", topDown, {7, 33.0, 3, 1}},
      {"MotionBlur", section, {12, 0.25, 9, 1}},
      {"MotionBlur", packed, {5, 123.4, 6, 0}},
      {"MotionBlur", topDown, {9, 250.0, 4, 0}},
      {"MotionBlur", packed, {6, 0, 10, 2}},
      {"Twirl", packed, {3.14159}},
      {"Twirl", topDown, {-12.5}},
      {"Twirl", section, {1e6}},
      {"SurfaceWave", packed, {7.5}},
      {"SurfaceWave", topDown, {-3}},
      {"Wave", packed, {6.0}},
      {"Wave", section, {-17.25}},
      {"RotatePicture", packed, {30, 0}},
      {"RotatePicture", topDown, {-47.3, 1}},
      {"RotatePicture", section, {1000.5, 2}},
      {"RotatePicture", packed, {89.999, 1}},
      {"PageCurl", packed, {0}},
      {"PageCurl", topDown, {1}},
      {"PageCurl", section, {2}},
      {"PageCurl", packed, {3}},
      {"BilinearScale", packed, {97, 31}},
  };
  return calls;
}

// Runs one effect case at a time on a shared host and writes it to the transcript. The host and
// the transcript are held by reference and must outlive the caller.
class EffectCaller {
 public:
  EffectCaller(Host& host, Transcript& out) : host_(host), out_(out) {}

  // Makes the arguments, writes the call line, calls the effect, records result, progress and
  // locks, then releases everything and audits the host. Objects are released within the same
  // case, so a leak is reported under the call that caused it.
  void Call(int number, const Effect& effect, Hostility hostility, Random& random,
            const ChosenCall* chosen = nullptr) {
    std::vector<ObjectRef> held;  // every object the case made, released at its end
    // Plain pointers for reading the reports after the call; the logs are deleted through their
    // handlers' native data, not through this list.
    std::vector<ProgressLog*> logs;
    std::string text;
    std::vector<Value> arguments;
    ObjectRef source;
    const int32_t depth = hostility == Hostility::kDeepSource      ? 24
                          : hostility == Hostility::kPaletteSource ? 8
                                                                   : 32;
    // A chosen call brings its own shape and makes no draws for one.
    PictureShape shape = chosen != nullptr ? chosen->shape : RandomShape(random, depth);
    size_t nextNumber = 0;
    // Replaces a number already drawn, so a chosen call uses up the same draws for its numbers as
    // a random one.
    const auto chosenNumber = [&](double& v) {
      if (chosen != nullptr && nextNumber < chosen->numbers.size())
        v = chosen->numbers[nextNumber++];
    };
    // Both cases rewrite biSizeImage in the header before the pixels, which only packed storage
    // has.
    if (hostility == Hostility::kShortSourceRows || hostility == Hostility::kMaskWithoutRows)
      shape.storage = PixelStorage::kPackedDib;
    // The shape is rebuilt as bottom-up because RandomShape may have chosen a top-down packed
    // picture, and sections are made bottom-up only.
    if (hostility == Hostility::kRefusedSection)
      shape = {shape.width, shape.height, depth, false, PixelStorage::kDibSection};
    if (hostility == Hostility::kUnreachableSource) shape.storage = PixelStorage::kUnreachable;
    const bool nilObjects = hostility == Hostility::kNilEverything;

    for (const Param& p : effect.params) {
      Value value;
      std::string shown;
      switch (p.kind) {
        case Kind::kSource:
          if (hostility != Hostility::kNilSource && !nilObjects) {
            source = RandomPicture(host_, random, shape);
            // Four bytes too few for a 32-bit row: a width of 10 needs 40 bytes and gets a stride
            // of 36. It is done after the pixels are filled in, which needs the true stride.
            if (hostility == Hostility::kShortSourceRows)
              SetPackedStride(host_, source.get(), shape.width * 4 - 4);
            if (hostility == Hostility::kRefusedSection)
              zelk::simhost::SetAnswersDibSectionLock(host_, source.get(), false);
            value = Value(source);
            shown = Describe(*PictureView::Of(host_, source.get()));
          }
          break;
        case Kind::kMask:
          // When the mask stays nil its text stays empty, and the loop's end shows it as "nil".
          if (chosen == nullptr) value = MaskFor(shape, hostility, random, shown);
          break;
        case Kind::kProgress:
          // Random calls get a handler two times in three, chosen calls always. OneIn is tested
          // before chosen, so both use up the draw.
          if (!nilObjects && (!random.OneIn(3) || chosen != nullptr)) {
            ObjectRef handler = host_.New("CrossCheckProgress");
            auto* log = new ProgressLog;
            host_.SetNativeData(handler.get(), log);
            logs.push_back(log);
            held.push_back(handler);
            value = Value(handler);
            shown = "progress";
          }
          break;
        case Kind::kInt: {
          double chosenValue = random.Int(int32_t(p.low), int32_t(p.high));
          chosenNumber(chosenValue);
          int32_t v = static_cast<int32_t>(chosenValue);
          // About half of the integers become extreme, so that such a value also meets ordinary
          // ones in the same call. The second draw is made only when the first one hits.
          if (hostility == Hostility::kExtremeNumbers && random.OneIn(2))
            v = random.OneIn(2) ? std::numeric_limits<int32_t>::max()
                                : std::numeric_limits<int32_t>::min();
          value = Value(v);
          shown = std::to_string(v);
          break;
        }
        case Kind::kReal: {
          double v = random.Real(p.low, p.high);
          chosenNumber(v);
          if (hostility == Hostility::kExtremeNumbers) {
            // Covers both infinities, NaN, sizes far beyond 32-bit integers and the smallest
            // positive double, 5e-324.
            static const double kExtremes[] = {std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN(),
                                               1e300,
                                               -1e18,
                                               5e-324};
            v = kExtremes[random.Int(0, 5)];
          }
          value = Value(v);
          shown = Number(v);
          break;
        }
        case Kind::kColour: {
          // Keeps all 32 bits, so a colour can be negative: 0xFFFFFFFF is shown as -1.
          const int32_t v = static_cast<int32_t>(random.Next() & 0xFFFFFFFFu);
          value = Value(v);
          shown = std::to_string(v);
          break;
        }
        case Kind::kBool: {
          const bool v = random.OneIn(2);
          value = Value(v);
          shown = v ? "true" : "false";
          break;
        }
        case Kind::kPoint:
          if (!nilObjects) {
            // x and y are drawn in statements of their own, which fixes their order on every
            // compiler.
            const int32_t x = random.Int(int32_t(p.low), int32_t(p.high));
            const int32_t y = random.Int(int32_t(p.low), int32_t(p.high));
            ObjectRef point = host_.New("Point", {Value(x), Value(y)});
            held.push_back(point);
            value = Value(point);
            shown = "Point(" + std::to_string(x) + ", " + std::to_string(y) + ")";
          }
          break;
        case Kind::kFill:
          if (!nilObjects) {
            // The fill has its own random size and storage, unrelated to the source, but is always
            // 32 bits deep.
            ObjectRef fill = RandomPicture(host_, random, RandomShape(random, 32));
            held.push_back(fill);
            value = Value(fill);
            shown = "fill " + Describe(*PictureView::Of(host_, fill.get()));
          }
          break;
        case Kind::kCurl:
          if (!nilObjects) value = CurlParams(random, held, logs, shown);
          break;
      }
      // An argument nobody filled in is passed as nil and shown as such, so the text always has
      // one entry per parameter.
      if (value.IsNil() && shown.empty()) shown = "nil";
      arguments.push_back(value);
      text += (text.empty() ? "" : ", ") + shown;
    }

    out_.Line("-- call " + std::to_string(number) + " " + effect.name + "(" + text + ")" +
              (hostility == Hostility::kNone ? "" : std::string("  [") + NameOf(hostility) + "]"));
    // Taken after the source is spoiled and just before the call, so that only the effect's own
    // writing can change it.
    const uint64_t sourceBefore = source ? Fingerprint(*PictureView::Of(host_, source.get())) : 0;
    // Armed only now, after all the arguments exist, so that the refusal meets the effect's
    // request and not a picture made for the case.
    if (hostility == Hostility::kNoResult) FailNextNewPictures(host_, 1);
    Value result;
    try {
      // If the call throws, result stays nil and is still recorded below, after the error line.
      result = host_.Call(effect.name, arguments);
    } catch (const HostError& e) {
      out_.Line("   host error: " + std::string(e.what()));
    }
    // Disarms a refusal the effect never ran into, which would otherwise hit the source of the
    // next case.
    FailNextNewPictures(host_, 0);
    // Must come before CheckLocks, because it also adds the result's memory to the watch.
    RecordResult(result, source, sourceBefore);
    for (const ProgressLog* log : logs)
      out_.Line("   progress " + std::to_string(log->reports) + " reports, last " +
                std::to_string(log->lastValue) + " of " + std::to_string(log->lastTotal));
    CheckLocks(result, arguments);

    // Everything the case made goes; what is left is a leak.
    crosscheck::ForgetGlobalMemory();
    // The watched handles are forgotten first, since releasing the pictures may free them and
    // GlobalFlags needs a live handle. The mask is not in held and goes with the arguments.
    arguments.clear();
    result = Value();
    source.Reset();
    for (ObjectRef& object : held) {
      // Only handlers carry a log. They are still alive here because held refers to them, so the
      // native data can be read, deleted and cleared before they go.
      if (host_.ClassOf(object.get()) != nullptr &&
          host_.ClassOf(object.get())->name == "CrossCheckProgress") {
        delete static_cast<ProgressLog*>(host_.NativeData(object.get()));
        host_.SetNativeData(object.get(), nullptr);
      }
    }
    held.clear();
    const auto findings = host_.Audit();
    // Writes only the findings past those counted before. reported_ is then set from the host's
    // problems, not from the whole audit, so later cases skip that many entries from the front.
    for (size_t i = reported_; i < findings.size(); ++i) out_.Line("   audit: " + findings[i]);
    reported_ = host_.Problems().size();
  }

 private:
  // Returns a nil Value or a 1-bit mask, spoiled as the case asks. Effects without a mask
  // parameter never come here, so for them the mask cases run with ordinary arguments.
  Value MaskFor(const PictureShape& shape, Hostility hostility, Random& random,
                std::string& shown) {
    const bool refused = hostility == Hostility::kSmallMask || hostility == Hostility::kDeepMask ||
                         hostility == Hostility::kMaskWithoutRows;
    // A case about a bad mask must have one, so the draw that leaves out half of the other masks
    // is skipped for it.
    if (hostility == Hostility::kNilEverything || (!refused && random.OneIn(2))) return Value();
    const PixelStorage storage =
        random.OneIn(3) ? PixelStorage::kDibSection : PixelStorage::kPackedDib;
    // An ordinary mask is up to 3 pixels larger than the source each way, so it always covers it:
    // a 10x8 source gets 10..13 by 8..11.
    PictureShape maskShape{shape.width + random.Int(0, 3), shape.height + random.Int(0, 3), 1,
                           random.OneIn(2) && storage == PixelStorage::kPackedDib, storage};
    // One less than the source in both directions, but never below 1, as a picture needs at least
    // one pixel.
    if (hostility == Hostility::kSmallMask) {
      maskShape.width = std::max(1, shape.width - 1);
      maskShape.height = std::max(1, shape.height - 1);
    }
    if (hostility == Hostility::kDeepMask) maskShape.depth = 8;
    // SetPackedStride below works on packed storage only, so a section drawn above is replaced.
    if (hostility == Hostility::kMaskWithoutRows) maskShape.storage = PixelStorage::kPackedDib;
    ObjectRef mask = RandomPicture(host_, random, maskShape);
    if (hostility == Hostility::kMaskWithoutRows) SetPackedStride(host_, mask.get(), 0);
    shown = "mask " + Describe(*PictureView::Of(host_, mask.get()));
    return Value(mask);
  }

  // Builds PageCurl's parameter object: the constructor takes opacity, direction, selection and
  // progress, and the rest is set as properties. Every object made goes into held, so that Call
  // releases it.
  Value CurlParams(Random& random, std::vector<ObjectRef>& held, std::vector<ProgressLog*>& logs,
                   std::string& shown) {
    const double opacity = random.Real(-0.2, 1.2);
    const bool horizontal = random.OneIn(2);
    Value selection;
    std::string selectionText = "nil";
    if (random.OneIn(2)) {
      // The corners are drawn independently, so x2 may lie left of x1 and y2 above y1, and corners
      // may fall outside the source.
      const int32_t x1 = random.Int(-5, 30), y1 = random.Int(-5, 25);
      const int32_t x2 = random.Int(-5, 45), y2 = random.Int(-5, 35);
      ObjectRef rect = host_.New("Rect", {Value(x1), Value(y1), Value(x2), Value(y2)});
      held.push_back(rect);
      selection = Value(rect);
      selectionText = "Rect(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " +
                      std::to_string(x2) + ", " + std::to_string(y2) + ")";
    }
    Value progress;
    // PageCurl has no progress parameter of its own; its handler travels inside this object, and
    // its log joins the others for Call to report and delete.
    if (random.OneIn(2)) {
      ObjectRef handler = host_.New("CrossCheckProgress");
      auto* log = new ProgressLog;
      host_.SetNativeData(handler.get(), log);
      logs.push_back(log);
      held.push_back(handler);
      progress = Value(handler);
    }
    ObjectRef params =
        host_.New("PageCurlParams", {Value(opacity), Value(horizontal), selection, progress});
    held.push_back(params);
    shown = "PageCurlParams(" + Number(opacity) + ", " + (horizontal ? "true" : "false") + ", " +
            selectionText + (progress.IsNil() ? ", nil" : ", progress");
    // Only 24 bits are kept, so unlike the kColour arguments these colours are never negative.
    const int32_t curlColour = static_cast<int32_t>(random.Next() & 0xFFFFFF);
    host_.Set(params, "CurlColor", Value(curlColour));
    shown += ", curl " + std::to_string(curlColour);
    // This and the properties below are set only in some cases; otherwise the object keeps the
    // value its constructor left.
    if (random.OneIn(2)) {
      const int32_t back = static_cast<int32_t>(random.Next() & 0xFFFFFF);
      host_.Set(params, "BackColor", Value(back));
      shown += ", back " + std::to_string(back);
    }
    if (random.OneIn(3)) {
      host_.Set(params, "UseOriginalBackground", Value(true));
      shown += ", original background";
    }
    if (random.OneIn(3)) {
      // The background's size is drawn independently, so it may be smaller or larger than the
      // source.
      ObjectRef background = RandomPicture(host_, random, RandomShape(random, 32));
      held.push_back(background);
      host_.Set(params, "BackgroundPicture", Value(background));
      shown += ", background " + Describe(*PictureView::Of(host_, background.get()));
    }
    if (random.OneIn(2)) {
      // The lightness is set whether or not automatic shading is on, so the two also meet in one
      // call.
      const bool automatic = random.OneIn(2);
      const double lightness = random.Real(-0.5, 4.0);
      host_.Set(params, "AutomaticCurlBackShading", Value(automatic));
      host_.Set(params, "CurlBackShadingLightness", Value(lightness));
      shown += std::string(", shading ") + (automatic ? "automatic " : "") + Number(lightness);
    }
    shown += ")";
    return Value(params);
  }

  // Writes the result as text when it is no picture, and otherwise as its description and all its
  // pixels in hex.
  void RecordResult(const Value& result, const ObjectRef& source, uint64_t sourceBefore) {
    if (source && Fingerprint(*PictureView::Of(host_, source.get())) != sourceBefore)
      out_.Line("   the source changed");
    if (!result.IsObject()) {
      out_.Line("   result " + result.ToString());
      return;
    }
    auto view = PictureView::Of(host_, result.Object());
    // An object that is not a picture is recorded by its kind alone.
    if (!view) {
      out_.Line("   result " + result.KindName());
      return;
    }
    // RandomPicture watches only the pictures it makes, so one made by the effect is added here
    // for the lock count that follows.
    crosscheck::WatchGlobalMemory(MemoryOf(result.Object()));
    // Compares identity, not content: an equal copy of the source is not marked.
    out_.Line("   result " + Describe(*view) +
              (result.Object() == source.get() ? " (the source)" : ""));
    for (int32_t y = 0; y < view->height(); ++y) {
      // Rows come in screen order, so top-down and bottom-up pictures with the same image give the
      // same lines. Padding is left out, and a row that cannot be reached is written as "-".
      const uint8_t* row = view->ScreenRow(y);
      out_.Line("   " + (row != nullptr ? Hex(row, RowBytes(*view)) : std::string("-")));
    }
  }

  // Locks the call left on its pictures and their memory.
  void CheckLocks(const Value& result, const std::vector<Value>& arguments) {
    // Asks about every object argument and the result. Both checks write a line only when
    // something is still locked, so a balanced call adds nothing.
    int32_t described = 0;
    for (const Value& v : arguments)
      if (v.IsObject()) described += zelk::simhost::DescriptionLocks(host_, v.Object());
    if (result.IsObject()) described += zelk::simhost::DescriptionLocks(host_, result.Object());
    if (described != 0) out_.Line("   description locks left: " + std::to_string(described));
    if (size_t locked = crosscheck::GlobalMemoryLeftLocked())
      out_.Line("   global memory left locked: " + std::to_string(locked));
  }

  Host& host_;
  Transcript& out_;
  size_t reported_ = 0;
};

// Returns an empty list when the folder cannot be read, because the error code keeps the iterator
// from throwing; main then reports that there are no plugins.
std::vector<std::string> PluginFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == kPluginExtension) files.push_back(entry.path().string());
  // The order of directory entries is unspecified and differs between file systems, while the
  // transcripts need the same plugin order.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Returns 2 for wrong usage, 1 when there are no plugins or the transcript cannot be written, and
// 0 otherwise. Differences and audit findings do not change the exit code; they are in the
// transcript.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crosscheck PLUGIN_DIR TRANSCRIPT\n");
    return 2;
  }
  const std::vector<std::string> plugins = PluginFiles(argv[1]);
  if (plugins.empty()) {
    std::fprintf(stderr, "crosscheck: no %s plugins in %s\n", kPluginExtension, argv[1]);
    return 1;
  }
  Transcript out;
  // nullopt stands for a host with no version set, and every plugin is loaded once per entry.
  const std::optional<double> versions[] = {std::nullopt, 4.5, 5.0, 5.2, 5.5, 5.9, 2005.1, 2007.04};
  for (const std::string& plugin : plugins)
    for (const auto& version : versions) RecordRegistrations(out, plugin, version);

  // Numbers the random and the chosen calls in one sequence, so a number names one call in the
  // transcript.
  int calls = 0;
  {
    Host host;
    // All plugins share this one host, so effects can use classes that another plugin registered.
    for (const std::string& plugin : plugins) host.LoadPlugin(plugin);
    DefineProgressClass(host);
    EffectCaller caller(host, out);
    // One generator serves the whole run, so a call's arguments depend on every call before it.
    Random random(20261231);
    constexpr int kRandomCallsPerEffect = 12;
    for (const Effect& effect : Effects()) {
      if (host.GlobalMethods().end() ==
          std::find_if(host.GlobalMethods().begin(), host.GlobalMethods().end(),
                       [&](const MethodInfo& m) { return m.declaration.name == effect.name; })) {
        // A missing effect uses no draws, so the calls after it get other arguments than they
        // would with it present.
        out.Line("-- " + std::string(effect.name) + " is not registered");
        continue;
      }
      for (int i = 0; i < kRandomCallsPerEffect; ++i)
        caller.Call(++calls, effect, Hostility::kNone, random);
      // Starts at 1 to skip kNone. With the 12 random calls and the 12 hostile cases each
      // registered effect gets 24 calls.
      for (int h = 1; h <= static_cast<int>(Hostility::kExtremeNumbers); ++h)
        caller.Call(++calls, effect, static_cast<Hostility>(h), random);
    }
    for (const ChosenCall& call : ChosenCalls())
      for (const Effect& effect : Effects())
        if (effect.name == std::string(call.effect))
          caller.Call(++calls, effect, Hostility::kNone, random, &call);
    out.Line("== " + std::to_string(calls) + " calls");
    // Runs after the last case has released its objects, so it covers what the whole run left
    // behind.
    for (const std::string& finding : host.Audit()) out.Line("audit at the end: " + finding);
  }
  if (!out.WriteTo(argv[2])) {
    std::fprintf(stderr, "crosscheck: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("crosscheck: %zu plugins, %d effect calls, transcript in %s\n", plugins.size(), calls,
              argv[2]);
  return 0;
}
