#include "fault_option.h"

#include <windows.h>
#include <zelkqt/stand_in_control.h>
#include <zelkwin32/control.h>

#include <cstdlib>
#include <string_view>

#include "zelk/simhost/faults.h"

namespace zelk::tool {
namespace {

using simhost::RoutineFault;
using zelkwin32::KernelEvent;

// Where a kind's events happen and which of them it counts.
struct Kind {
  std::string_view name;
  enum class In { kKernel, kHost, kQuickTime } in;
  int32_t code;  // a KernelEvent, RoutineFault or QuickTime fault kind
};

// A new row is enough to make a kind parse, arm and appear in the usage list, provided its place
// is one of the three.
constexpr Kind kKinds[] = {
    {"globalalloc", Kind::In::kKernel, int32_t(KernelEvent::kGlobalAlloc)},
    {"globallock", Kind::In::kKernel, int32_t(KernelEvent::kGlobalLock)},
    {"newpicture", Kind::In::kHost, int32_t(RoutineFault::kNewPicture)},
    {"newinstance", Kind::In::kHost, int32_t(RoutineFault::kNewInstance)},
    {"lockpicture", Kind::In::kHost, int32_t(RoutineFault::kLockPicture)},
    {"hostmemory", Kind::In::kHost, int32_t(RoutineFault::kHostMemory)},
    {"qt", Kind::In::kQuickTime, kZelkQTAnyCall},
    {"qt-heap", Kind::In::kQuickTime, kZelkQTHeap},
    {"qt-system", Kind::In::kQuickTime, 0x00},
    {"qt-files", Kind::In::kQuickTime, 0x01},
    {"qt-movies", Kind::In::kQuickTime, 0x02},
    {"qt-edits", Kind::In::kQuickTime, 0x03},
    {"qt-tracks", Kind::In::kQuickTime, 0x04},
    {"qt-media", Kind::In::kQuickTime, 0x05},
    {"qt-userdata", Kind::In::kQuickTime, 0x06},
    {"qt-graphics", Kind::In::kQuickTime, 0x0C},
    {"qt-regions", Kind::In::kQuickTime, 0x0D},
    {"qt-fonts", Kind::In::kQuickTime, 0x1D},
    {"qt-metadata", Kind::In::kQuickTime, 0x1E},
    {"qt-components", Kind::In::kQuickTime, 0x100},
};

const Kind* FindKind(std::string_view name) {
  // The comparison is exact, so "QT" is not found although "qt" is.
  for (const Kind& k : kKinds)
    if (k.name == name) return &k;
  return nullptr;
}

// The stand-in's control, when QuickTime.qts is loaded.
template <class Proc>
Proc QuickTimeControl(const char* name) {
  // GetModuleHandleA only finds a module that is already loaded and does not load it. The result
  // is null both without the module and without the export.
  HMODULE module = GetModuleHandleA("QuickTime.qts");
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// An n of 0 disarms the kind.
void Arm(simhost::Host& host, const Kind& kind, int64_t n) {
  switch (kind.in) {
    case Kind::In::kKernel:
      return zelkwin32::FailNthKernelCall(KernelEvent(kind.code), n);
    case Kind::In::kHost:
      return simhost::FailNthRoutineCall(host, RoutineFault(kind.code), n);
    case Kind::In::kQuickTime:
      if (auto arm = QuickTimeControl<ZelkQTFailNthCallProc>(zelkqt::kFailNthCallExport))
        return arm(kind.code, n);
      if (n == 0) {
        unsetenv(zelkqt::kFailEnvironment);
      } else {
        const std::string plan = std::to_string(kind.code) + ":" + std::to_string(n);
        setenv(zelkqt::kFailEnvironment, plan.c_str(), 1);
      }
      return;
  }
}

int64_t Events(simhost::Host& host, const Kind& kind) {
  switch (kind.in) {
    case Kind::In::kKernel:
      return zelkwin32::KernelCalls(KernelEvent(kind.code));
    case Kind::In::kHost:
      return simhost::RoutineCalls(host, RoutineFault(kind.code));
    case Kind::In::kQuickTime:
      if (auto events = QuickTimeControl<ZelkQTFaultEventsProc>(zelkqt::kFaultEventsExport))
        return events();
      return 0;
  }
  return 0;
}

}  // namespace

std::optional<FaultOption> ParseFaultOption(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || FindKind(text.substr(0, colon)) == nullptr) return std::nullopt;
  const std::string count = text.substr(colon + 1);
  char* end = nullptr;
  const long long n = std::strtoll(count.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so "2x" fails on *end. An empty count
  // needs its own test, because there *end is already the terminator. 0 and negative counts are
  // refused, which keeps 0 free for disarming.
  if (count.empty() || *end != '\0' || n < 1) return std::nullopt;
  return FaultOption{text.substr(0, colon), n};
}

std::string FaultKinds() {
  std::string names;
  for (const Kind& k : kKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
  return names;
}

void ArmFault(simhost::Host& host, const FaultOption& fault) {
  Arm(host, *FindKind(fault.kind), fault.n);
}

std::string DisarmFault(simhost::Host& host, const FaultOption& fault) {
  const Kind& kind = *FindKind(fault.kind);
  // The count is taken while the fault is still armed, before the call that disarms it.
  const int64_t events = Events(host, kind);
  Arm(host, kind, 0);
  const std::string head = "fail " + fault.kind + ":" + std::to_string(fault.n) + ": ";
  // With n 2, a run of 3 events reached the fault, while a run of 1 is reported as not reached.
  if (events >= fault.n)
    return head + "event " + std::to_string(fault.n) + " of " + std::to_string(events) + " failed";
  return head + "not reached, the run made " + std::to_string(events) + " such event(s)";
}

}  // namespace zelk::tool
