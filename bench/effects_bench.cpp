// Time of each imaging effect on a 1024 x 1024 picture at 32 and 24 bits,
// called through the host by declaration as host code calls it. Effects a
// build does not register are skipped.
//
//   build/linux-i686/bin/effects_bench [--benchmark_filter=Sepia]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zelk/simhost/host.h"
#include "zelk/simhost/pictures.h"

namespace {

using zelk::simhost::Host;
using zelk::simhost::Nil;
using zelk::simhost::ObjectRef;
using zelk::simhost::Value;

// Side in pixels of the source picture. At 1024 one iteration handles 1024 * 1024 = 1,048,576
// source pixels, the number RunEffect reports as items.
constexpr int32_t kSide = 1024;

// One host with every plugin of the build, shared by all benchmarks.
Host& SharedHost() {
  // Built at the first call, which main makes through Registered before a benchmark starts, so
  // loading the plugins falls in no timing.
  static std::unique_ptr<Host> host = [] {
    auto h = std::make_unique<Host>();
    // Looks at the top level of the directory alone, in whatever order the file system gives. A
    // missing directory throws, which ends the program before a benchmark is registered.
    for (const auto& entry : std::filesystem::directory_iterator(ZELK_PLUGIN_DIR))
      if (entry.path().extension() == ".so") h->LoadPlugin(entry.path().string());
    return h;
  }();
  return *host;
}

// A picture with a gradient in every channel, so that no effect sees a flat input.
ObjectRef Gradient(Host& host, int32_t depth) {
  ObjectRef picture = zelk::simhost::MakePicture(host, {kSide, kSide, depth});
  auto view = zelk::simhost::PictureView::Of(host, picture.get());
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x)
      view->SetPixel(x, y,
                     uint32_t(x & 255) | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255) << 16);
  return picture;
}

// The name is both the method asked of the host and the first half of the benchmark's name. The
// arguments are a function of the source because the picture is made per run and depth.
struct EffectCall {
  const char* name;
  std::function<std::vector<Value>(const Value& source)> arguments;
};

// Fills the trailing parameters that these calls leave unused.
const Value kNil = Value(Nil{});

// The source comes first in each list. Count and order have to match what the method declares, so
// a changed declaration needs a change here too. The registered benchmarks keep references to
// these entries, which static storage keeps valid.
const EffectCall kCalls[] = {
    {"InvertPicture",
     [](const Value& s) {
       return std::vector<Value>{s, kNil, kNil};
     }},
    {"GrayScale",
     [](const Value& s) {
       return std::vector<Value>{s, Value(0), kNil, kNil};
     }},
    {"Brightness",
     [](const Value& s) {
       return std::vector<Value>{s, Value(40), kNil, kNil};
     }},
    {"Contrast",
     [](const Value& s) {
       return std::vector<Value>{s, Value(30), kNil, kNil};
     }},
    {"ColorFilter",
     [](const Value& s) {
       return std::vector<Value>{s, Value(20), Value(-10), Value(5), kNil, kNil};
     }},
    {"Sepia",
     [](const Value& s) {
       return std::vector<Value>{s, Value(30), kNil, kNil};
     }},
    {"FlipHorizontal",
     [](const Value& s) {
       return std::vector<Value>{s, kNil};
     }},
    {"FlipVertical",
     [](const Value& s) {
       return std::vector<Value>{s, kNil};
     }},
    {"RotatePicture",
     [](const Value& s) {
       // 30.0 goes to Value as a double, 0 and 1 as ints. Keep the decimal point when changing
       // such a number.
       return std::vector<Value>{s, Value(30.0), Value(0), Value(1), kNil};
     }},
    {"StretchHorizontal",
     [](const Value& s) {
       return std::vector<Value>{s, Value(700), kNil};
     }},
    {"StretchVertical",
     [](const Value& s) {
       return std::vector<Value>{s, Value(700), kNil};
     }},
    {"BilinearScale",
     [](const Value& s) {
       return std::vector<Value>{s, Value(1500), Value(800), kNil};
     }},
    {"MotionBlur",
     [](const Value& s) {
       return std::vector<Value>{s, Value(8), Value(30.0), Value(10), Value(0), kNil, kNil};
     }},
    {"Twirl",
     [](const Value& s) {
       return std::vector<Value>{s, Value(90.0), kNil, kNil};
     }},
    {"SurfaceWave",
     [](const Value& s) {
       return std::vector<Value>{s, Value(4.0), kNil, kNil};
     }},
    {"Wave",
     [](const Value& s) {
       return std::vector<Value>{s, Value(3.0), Value(0), kNil, kNil};
     }},
    {"Pixelate",
     [](const Value& s) {
       return std::vector<Value>{s, Value(8), Value(true), Value(0x808080), kNil, kNil};
     }},
    {"PageCurl",
     [](const Value& s) {
       return std::vector<Value>{s, Value(0), kNil};
     }},
};

void RunEffect(benchmark::State& state, const EffectCall& call, int32_t depth) {
  Host& host = SharedHost();
  // Picture and argument list are made before the timed loop, and both stay in scope until it
  // ends, so the iterations share one input.
  const Value source(Gradient(host, depth));
  const std::vector<Value> arguments = call.arguments(source);
  // One untimed call first. A nil result marks the benchmark as skipped, and the return keeps the
  // loop from timing refusals.
  if (host.Call(call.name, arguments).IsNil()) {
    state.SkipWithError("refuses this input");
    return;
  }
  for (auto _ : state) {
    // The result goes out of scope inside the loop, so letting go of it counts as part of the
    // call.
    Value result = host.Call(call.name, arguments);
    benchmark::DoNotOptimize(result);
  }
  // Counts source pixels, also for effects such as BilinearScale that are asked for a result of
  // another size.
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

bool Registered(const char* name) {
  for (const auto& m : SharedHost().GlobalMethods())
    if (zelk::simhost::SameName(m.declaration.name, name)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (const EffectCall& call : kCalls) {
    if (!Registered(call.name)) continue;
    // Gives names such as "Sepia/32" and "Sepia/24". The lambda runs long after this loop, so it
    // copies depth, which is a loop variable, and refers to call, which lives in kCalls.
    for (int32_t depth : {32, 24})
      benchmark::RegisterBenchmark(
          (std::string(call.name) + "/" + std::to_string(depth)).c_str(),
          [&call, depth](benchmark::State& s) { RunEffect(s, call, depth); })
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
