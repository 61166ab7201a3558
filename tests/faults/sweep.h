// The sweep every fault test runs: count the events of one kind in a clean
// run of a call, then run it again failing the first, the second... the last
// of them (a sample of them when there are many, always with the first and
// the last few), and after every run check what the caller got and that
// nothing was left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelktest {

// One kind of event a stand-in can fail: arm(n) fails the Nth from now on
// (0: none) and restarts the count; events() is the count since.
struct FaultKind {
  const char* name;
  std::function<void(int64_t n)> arm;
  std::function<int64_t()> events;
};

// Every N up to `count` when there are few; otherwise the first and last
// `ends` and an even spread between them.
inline std::vector<int64_t> FaultsToTry(int64_t count, int64_t ends = 8, int64_t between = 16) {
  std::vector<int64_t> ns;
  if (count <= 2 * ends + between) {
    for (int64_t n = 1; n <= count; ++n) ns.push_back(n);
    return ns;
  }
  for (int64_t n = 1; n <= ends; ++n) ns.push_back(n);
  const int64_t first = ends + 1, last = count - ends;
  for (int64_t i = 0; i < between; ++i) ns.push_back(first + (last - first) * i / between);
  for (int64_t n = count - ends + 1; n <= count; ++n) ns.push_back(n);
  return ns;
}

// The fault of one run of a sweep: armed only around the call itself, so
// that making the inputs and checking the result count no events.
class ArmedFault {
 public:
  ArmedFault(const FaultKind& kind, int64_t n) : kind_(kind), n_(n) {}
  int64_t n() const { return n_; }            // 0 in the clean run
  int64_t events() const { return events_; }  // events the call made

  template <class F>
  auto Around(F&& call) {
    kind_.arm(n_);
    auto result = call();
    events_ = kind_.events();
    kind_.arm(0);
    return result;
  }

 private:
  const FaultKind& kind_;
  int64_t n_;
  int64_t events_ = 0;
};

// Runs `run` once clean and once per fault to try; `run` makes its inputs,
// performs the call inside fault.Around, and checks its result and what is
// left behind.
inline void Sweep(const FaultKind& kind, const std::function<void(ArmedFault& fault)>& run) {
  ArmedFault clean(kind, 0);
  run(clean);
  const int64_t count = clean.events();
  for (int64_t n : FaultsToTry(count)) {
    SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n) + " of " + std::to_string(count));
    ArmedFault fault(kind, n);
    run(fault);
    EXPECT_GE(fault.events(), n) << "the call took another path to the failed event";
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace zelktest
