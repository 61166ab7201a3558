// Time per call of the framework's elementary functions, the table path
// (zelk::maths) beside the series path alone (zelk::maths::series, the
// functions as they were before the tables), on arguments like the
// effects': angles within a few turns, pixel offsets, cosines in [-1, 1].
//
//   build/linux-i686/bin/maths_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>
#include <vector>

#include "zelk/maths.h"

namespace {

namespace maths = zelk::maths;

// Must stay a multiple of 4: the two-lane and four-lane loops step through the arguments without
// handling a remainder, and the item counts assume that none is left over.
constexpr size_t kCount = 4096;

// Evenly spread over [lo, hi) in a scrambled order.
std::vector<double> Spread(double lo, double hi) {
  std::vector<double> values(kCount);
  // A fixed start gives the same arguments in each run, so timings of different runs compare.
  uint32_t state = 12345;
  for (double& v : values) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits of the state, scaled by 2^-24, give a fraction from 0 to just under 1. The
    // first state is 87628868; shifted it is 342300, about 0.0204, so Spread(0, 1) starts at
    // 0.0204 and Spread(-2048, 2048) near -1964.4.
    v = lo + (hi - lo) * (state >> 8) * 0x1p-24;
  }
  return values;
}

const std::vector<double>& Angles() {
  static const std::vector<double> angles = Spread(-4 * std::numbers::pi, 4 * std::numbers::pi);
  return angles;
}

const std::vector<double>& Offsets() {
  static const std::vector<double> offsets = [] {
    std::vector<double> v = Spread(-2048, 2048);
    // The cast cuts toward zero: -1964.4 becomes -1964, and what lies between -1 and 1 becomes 0.
    // The results are whole numbers from -2048 to 2047.
    for (double& x : v) x = static_cast<double>(static_cast<int32_t>(x));
    return v;
  }();
  return offsets;
}

// Takes the arguments as a function, so the table is filled when the benchmark runs, ahead of the
// timed loop, and not while the benchmarks are being registered.
void OneArgument(benchmark::State& state, double (*f)(double),
                 const std::vector<double>& (*arguments)()) {
  const std::vector<double>& x = arguments();
  for (auto _ : state)
    for (double v : x) benchmark::DoNotOptimize(f(v));
  // One item is one argument, so the inverse of the reported rate is the time per call.
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

void SinCos(benchmark::State& state) {
  const std::vector<double>& x = Angles();
  // One item is one angle with both its results, which makes the rate comparable with
  // SinAndCosSeries, where an angle costs two calls.
  for (auto _ : state)
    for (double v : x) benchmark::DoNotOptimize(maths::SinCos(v));
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

// Neighbouring arguments two at a time through a two-lane form,
// call(x0, x1, first, second).
template <class Result, class Call>
void PairsOf(benchmark::State& state, const std::vector<double>& x, Call call) {
  // i + 1 stays in range because kCount is even. Items are arguments and not calls, so the rate
  // stands directly beside that of the one-argument form.
  for (auto _ : state)
    for (size_t i = 0; i < kCount; i += 2) {
      // Left uninitialised, so call has to write both.
      Result first, second;
      call(x[i], x[i + 1], first, second);
      benchmark::DoNotOptimize(first);
      benchmark::DoNotOptimize(second);
    }
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

void SinCosOfTwo(benchmark::State& state) {
  // Result appears in no parameter and cannot be deduced, so it is named here.
  PairsOf<maths::SineAndCosine>(state, Angles(),
                                [](double x0, double x1, auto& first, auto& second) {
                                  maths::SinCos(x0, x1, first, second);
                                });
}

void SinAndCosSeries(benchmark::State& state) {
  const std::vector<double>& x = Angles();
  for (auto _ : state)
    for (double v : x) {
      benchmark::DoNotOptimize(maths::series::Sin(v));
      benchmark::DoNotOptimize(maths::series::Cos(v));
    }
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

void TwoArguments(benchmark::State& state, double (*f)(double, double)) {
  const std::vector<double>& a = Offsets();
  // Pairs the table with its own reverse: a[0] goes with a[4095], a[1] with a[4094]. Both signs
  // and many ratios occur without a second table.
  for (auto _ : state)
    for (size_t i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(a[i], a[kCount - 1 - i]));
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

void Atan2OfTwo(benchmark::State& state) {
  const std::vector<double>& a = Offsets();
  for (auto _ : state)
    for (size_t i = 0; i < kCount; i += 2) {
      double first, second;
      // The same pairs as in TwoArguments, two per call: at i = 0 these are (a[0], a[4095]) and
      // (a[1], a[4094]). At the last i, 4094, the index kCount - 2 - i is 0, so it does not wrap.
      maths::Atan2(a[i], a[kCount - 1 - i], a[i + 1], a[kCount - 2 - i], first, second);
      benchmark::DoNotOptimize(first);
      benchmark::DoNotOptimize(second);
    }
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

const std::vector<double>& Cosines() {
  static const std::vector<double> cosines = Spread(-1, 1);
  return cosines;
}

void AcosOfTwo(benchmark::State& state) {
  PairsOf<double>(state, Cosines(), [](double x0, double x1, double& first, double& second) {
    maths::Acos(x0, x1, first, second);
  });
}

void AcosOfFour(benchmark::State& state) {
  const std::vector<double>& x = Cosines();
  for (auto _ : state)
    for (size_t i = 0; i + 4 <= kCount; i += 4) {
      // Gathering the four lanes into an array is inside the timed loop and counts toward the
      // four-lane form.
      const double in[4] = {x[i], x[i + 1], x[i + 2], x[i + 3]};
      double out[4];
      maths::Acos(in, out);
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * int64_t{kCount});
}

const std::vector<double>& Bases() {
  static const std::vector<double> bases = Spread(0, 1);
  return bases;
}

// Fixes the exponent, so that Pow fits the one-argument signature OneArgument expects.
double PowThreeHalves(double x) { return maths::Pow(x, 1.5); }

void PowThreeHalvesOfTwo(benchmark::State& state) {
  PairsOf<double>(state, Bases(), [](double x0, double x1, double& first, double& second) {
    maths::Pow(x0, x1, 1.5, first, second);
  });
}

const std::vector<double>& Ratios() {
  static const std::vector<double> ratios = Spread(0, 4);
  return ratios;
}

// The second macro argument becomes the suffix of the name, here OneArgument/Sin. The rest are
// passed on to the function.
BENCHMARK_CAPTURE(OneArgument, Sin, maths::Sin, Angles);
BENCHMARK_CAPTURE(OneArgument, SinSeries, maths::series::Sin, Angles);
BENCHMARK_CAPTURE(OneArgument, Cos, maths::Cos, Angles);
BENCHMARK_CAPTURE(OneArgument, CosSeries, maths::series::Cos, Angles);
BENCHMARK(SinCos);
BENCHMARK(SinCosOfTwo);
BENCHMARK(SinAndCosSeries);
BENCHMARK_CAPTURE(TwoArguments, Atan2, maths::Atan2);
BENCHMARK(Atan2OfTwo);
BENCHMARK_CAPTURE(TwoArguments, Atan2Series, maths::series::Atan2);
BENCHMARK_CAPTURE(OneArgument, Atan, maths::Atan, Ratios);
BENCHMARK_CAPTURE(OneArgument, AtanSeries, maths::series::Atan, Ratios);
// Acos also has two-lane and four-lane overloads; the parameter type double (*)(double) in
// OneArgument selects the single one.
BENCHMARK_CAPTURE(OneArgument, Acos, maths::Acos, Cosines);
BENCHMARK_CAPTURE(OneArgument, AcosSeries, maths::series::Acos, Cosines);
BENCHMARK(AcosOfTwo);
BENCHMARK(AcosOfFour);
BENCHMARK_CAPTURE(OneArgument, PowThreeHalves, PowThreeHalves, Bases);
BENCHMARK(PowThreeHalvesOfTwo);

}  // namespace

BENCHMARK_MAIN();
