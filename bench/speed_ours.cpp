// The plugin side of the comparison run (bench/compare.py drives it): each
// effect called through the host stand-in as host code calls it, and the
// floors beside them, timed one call at a time on request.
//
// Reads lines from stdin and answers each with one line of milliseconds:
//   effect NAME SIDE THREADS   one call of effect NAME on a SIDE x SIDE
//                              32-bit picture, with ZELK_THREADS=THREADS
//   floor KIND SIDE            fresh (allocate and copy the picture), warm
//                              (copy into touched memory) or newpicture
//   inside                     the milliseconds the last effect call spent in
//                              the host's newPicture (the host's time, not
//                              the effect's: its own result, whatever its size)
//   list                       the effect names, one line
// A call the build cannot make answers "nan".
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zelk/simhost/host.h"
#include "zelk/simhost/pictures.h"

namespace {

using zelk::simhost::Host;
using zelk::simhost::Nil;
using zelk::simhost::ObjectRef;
using zelk::simhost::Value;

const Value kNil = Value(Nil{});

// Noise in every byte, so that no effect sees a flat input.
ObjectRef NoisePicture(Host& host, int32_t side, uint32_t seed) {
  ObjectRef picture = zelk::simhost::MakePicture(host, {side, side, 32});
  auto view = zelk::simhost::PictureView::Of(host, picture.get());
  uint32_t state = seed;
  for (int32_t y = 0; y < side; ++y) {
    uint8_t* row = view->MemoryRow(y);
    for (int32_t x = 0; x < side * 4; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = uint8_t(state >> 24);
    }
  }
  return picture;
}

struct Inputs {
  Host& host;
  Value source, fill;
  int32_t side;
};

struct EffectCall {
  const char* name;
  const char* method;
  std::function<std::vector<Value>(Inputs&)> arguments;
};

// (source, values..., nil for each trailing mask or handler)
auto With(std::vector<Value> values, int trailingNils) {
  return [values, trailingNils](Inputs& in) {
    std::vector<Value> args{in.source};
    args.insert(args.end(), values.begin(), values.end());
    for (int i = 0; i < trailingNils; ++i) args.push_back(kNil);
    return args;
  };
}

const std::vector<EffectCall>& Calls() {
  static const std::vector<EffectCall> calls = {
      {"InvertPicture", "InvertPicture", With({}, 2)},
      {"GrayScale", "GrayScale", With({Value(0)}, 2)},
      {"Brightness", "Brightness", With({Value(40)}, 2)},
      {"Contrast", "Contrast", With({Value(30)}, 2)},
      {"ColorFilter", "ColorFilter", With({Value(20), Value(-10), Value(5)}, 2)},
      {"Sepia", "Sepia", With({Value(30)}, 2)},
      {"Blend", "Blend",
       [](Inputs& in) {
         return std::vector<Value>{in.source, in.fill, Value(0.5), kNil, kNil, kNil, kNil};
       }},
      {"FlipHorizontal", "FlipHorizontal", With({}, 1)},
      {"FlipVertical", "FlipVertical", With({}, 1)},
      {"Rotate90", "RotatePicture", With({Value(90.0), Value(0), Value(0)}, 1)},
      {"Rotate180", "RotatePicture", With({Value(180.0), Value(0), Value(0)}, 1)},
      {"Rotate33Bilinear", "RotatePicture", With({Value(33.0), Value(0), Value(1)}, 1)},
      {"StretchHorizontalHalf", "StretchHorizontal",
       [](Inputs& in) {
         return std::vector<Value>{in.source, Value(in.side / 2), kNil};
       }},
      {"StretchVerticalHalf", "StretchVertical",
       [](Inputs& in) {
         return std::vector<Value>{in.source, Value(in.side / 2), kNil};
       }},
      {"BilinearScaleHalf", "BilinearScale",
       [](Inputs& in) {
         return std::vector<Value>{in.source, Value(in.side / 2), Value(in.side / 2), kNil};
       }},
      {"BilinearScaleDouble", "BilinearScale",
       [](Inputs& in) {
         return std::vector<Value>{in.source, Value(in.side * 3 / 2), Value(in.side * 3 / 2), kNil};
       }},
      {"MotionBlurLinear", "MotionBlur", With({Value(10), Value(30.0), Value(2), Value(0)}, 2)},
      {"MotionBlurRotational", "MotionBlur", With({Value(10), Value(0.0), Value(2), Value(1)}, 2)},
      {"MotionBlurZoom", "MotionBlur", With({Value(10), Value(0.0), Value(2), Value(2)}, 2)},
      {"Twirl", "Twirl", With({Value(90.0)}, 2)},
      {"SurfaceWave", "SurfaceWave", With({Value(4.0)}, 2)},
      {"Wave", "Wave", With({Value(3.0), Value(0)}, 2)},
      {"Pixelate", "Pixelate", With({Value(8), Value(false), Value(0)}, 2)},
      {"PageCurl", "PageCurl", With({Value(0)}, 1)},
  };
  return calls;
}

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count();
}

// The host's newPicture, timed, in place of the one the host offers: an
// effect's own work is its time less what it spent waiting for its result.
using NewPictureRoutine = zelk::abi::NewPicture::Fn;
NewPictureRoutine* gHostNewPicture = nullptr;
double gInsideNewPictureMs = 0;

void* TimedNewPicture(int32_t width, int32_t height, int32_t depth) {
  const auto start = std::chrono::steady_clock::now();
  void* picture = gHostNewPicture(width, height, depth);
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  gInsideNewPictureMs += spent.count();
  return picture;
}

class Bench {
 public:
  explicit Bench(const std::string& pluginDir) {
    gHostNewPicture = reinterpret_cast<NewPictureRoutine*>(Host::Resolve("newPicture"));
    host_.Offer<zelk::abi::NewPicture>(&TimedNewPicture);
    for (const auto& entry : std::filesystem::directory_iterator(pluginDir))
      if (entry.path().extension() == ".so") host_.LoadPlugin(entry.path().string());
  }

  double Effect(const std::string& name, int32_t side, const std::string& threads) {
    const EffectCall* call = nullptr;
    for (const EffectCall& c : Calls())
      if (name == c.name) call = &c;
    if (call == nullptr) return NAN;
    setenv("ZELK_THREADS", threads.c_str(), 1);
    Inputs in{host_, Value(Source(side, 1)), Value(Source(side, 2)), side};
    const std::vector<Value> args = call->arguments(in);
    bool made = false;
    gInsideNewPictureMs = 0;
    const double ms = Milliseconds([&] {
      Value result = host_.Call(call->method, args);
      made = !result.IsNil();
    });
    host_.ClearEvents();
    return made ? ms : NAN;
  }

  double Floor(const std::string& kind, int32_t side) {
    const size_t bytes = size_t(side) * side * 4;
    const ObjectRef& source = Source(side, 1);
    const uint8_t* pixels = zelk::simhost::PictureView::Of(host_, source.get())->MemoryRow(0);
    if (kind == "fresh")
      return Milliseconds([&] {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
        std::memcpy(copy.get(), pixels, bytes);
        Keep(copy[bytes / 2]);
      });
    if (kind == "warm") {
      if (warm_.size() != bytes) warm_.assign(bytes, 1);
      return Milliseconds([&] {
        std::memcpy(warm_.data(), pixels, bytes);
        Keep(warm_[bytes / 2]);
      });
    }
    if (kind == "newpicture") {
      using NewPicture = void*(int32_t, int32_t, int32_t);
      auto* newPicture = reinterpret_cast<NewPicture*>(Host::Resolve("newPicture"));
      const double ms = Milliseconds([&] { ObjectRef::Adopt(newPicture(side, side, 32)); });
      host_.ClearEvents();
      return ms;
    }
    return NAN;
  }

 private:
  // One source per side and seed, made at its first use.
  const ObjectRef& Source(int32_t side, uint32_t seed) {
    ObjectRef& picture = sources_[{side, seed}];
    if (!picture) picture = NoisePicture(host_, side, seed);
    return picture;
  }
  void Keep(uint8_t byte) { kept_ ^= byte; }

  Host host_;
  std::map<std::pair<int32_t, uint32_t>, ObjectRef> sources_;
  std::vector<uint8_t> warm_;
  uint8_t kept_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Bench bench(argc > 1 ? argv[1] : ZELK_PLUGIN_DIR);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, name, threads;
    int32_t side = 0;
    words >> command;
    double ms = NAN;
    if (command == "list") {
      for (const EffectCall& c : Calls()) std::cout << c.name << ' ';
      std::cout << std::endl;
      continue;
    }
    if (command == "effect" && words >> name >> side >> threads)
      ms = bench.Effect(name, side, threads);
    if (command == "floor" && words >> name >> side) ms = bench.Floor(name, side);
    if (command == "inside") ms = gInsideNewPictureMs;
    std::cout << ms << std::endl;
  }
  return 0;
}
