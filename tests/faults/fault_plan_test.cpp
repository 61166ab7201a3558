// The fault plans themselves: armed for the Nth event of a kind, the
// routine or kernel call answers its documented failure that one time, does
// nothing else, and the events around it go through as usual.
#include <windows.h>

#include <functional>
#include <string>

#include "effect_test.h"
#include "host_routine.h"
#include "sweep.h"
#include "zelk/simhost/faults.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

namespace abi = zelk::abi;
using zelk::PictureDescription;
using zelk::simhost::RoutineFault;
using zelkwin32::KernelEvent;

// One event of a kind: true when it answered success (whatever it made is
// released again), false when it answered the documented failure with
// nothing filled and nothing held.
using Event = std::function<bool(Host&, const ObjectRef& picture)>;

// A null object is the routine's failure answer. Anything else is released at once, so one event
// leaves nothing alive for the next.
bool Made(Host& host, void* object) {
  if (object == nullptr) return false;
  host.Release(object);
  return true;
}

// A marker put in the type field before a lock, so that a description the routine never filled can
// be told from a filled one.
constexpr uint32_t kUntouched = 0xABCD;

// The routine's answer is not looked at here; the lock counts as refused when the type still holds
// the marker. Only a lock that was taken is unlocked, which keeps the picture's lock count
// balanced.
bool PlainLock(Host&, const ObjectRef& picture) {
  PictureDescription d{kUntouched, nullptr, 0, 0, 0, 0};
  Resolved<abi::LockPictureDescription>()(picture.get(), &d);
  if (d.type == kUntouched) return false;
  Resolved<abi::UnlockPictureDescription>()(picture.get());
  return true;
}

// Here the routine answers whether it locked, so the marker serves a second purpose: a refusal
// must also leave the description as it was.
bool LockAs(Host&, const ObjectRef& picture) {
  PictureDescription d{kUntouched, nullptr, 0, 0, 0, 0};
  if (!Resolved<abi::LockPictureDescriptionAs>()(picture.get(), &d, 7)) {
    EXPECT_EQ(d.type, kUntouched) << "a refused lock filled the description";
    return false;
  }
  Resolved<abi::UnlockPictureDescription>()(picture.get());
  return true;
}

bool Allocated(Host&, const ObjectRef&) {
  HGLOBAL memory = GlobalAlloc(GHND, 64);
  if (memory == nullptr) {
    // The last error is read straight after the failed call, before another call can replace it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    return false;
  }
  GlobalFree(memory);
  return true;
}

// Only the lock is meant to fail, so the block is allocated first and freed whichever way the lock
// went.
bool Locked(Host&, const ObjectRef&) {
  HGLOBAL memory = GlobalAlloc(GHND, 64);
  void* bytes = GlobalLock(memory);
  if (bytes != nullptr) GlobalUnlock(memory);
  // The count has to be read while the handle still exists. Zero is right on both paths: a taken
  // lock was undone above, and a refused one must not have counted.
  EXPECT_EQ(zelkwin32::GlobalLockCount(memory), 0);
  GlobalFree(memory);
  return bytes != nullptr;
}

struct PlanCase {
  const char* name;
  // Arms the Nth event from now on; 0 arms none. Both values restart the count that events
  // answers.
  std::function<void(Host&, int64_t)> arm;
  std::function<int64_t(Host&)> events;
  Event event;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

// The host is a parameter of the stored functions rather than captured, because the table of cases
// is built before any test has a host. The kind is captured by value since the functions outlive
// this call.
PlanCase Routine(const char* name, RoutineFault kind, Event event) {
  return {name, [kind](Host& h, int64_t n) { FailNthRoutineCall(h, kind, n); },
          [kind](Host& h) { return RoutineCalls(h, kind); }, std::move(event)};
}
// The kernel plan is not tied to a host, so the host argument is ignored.
PlanCase Kernel(const char* name, KernelEvent kind, Event event) {
  return {name, [kind](Host&, int64_t n) { zelkwin32::FailNthKernelCall(kind, n); },
          [kind](Host&) { return zelkwin32::KernelCalls(kind); }, std::move(event)};
}

// Two rows may share one kind: both ways of locking draw on kLockPicture, and strings and memory
// blocks on kHostMemory. Each row still performs exactly one event of its kind per call, which the
// counts in the test rely on.
const PlanCase kPlans[] = {
    Routine(
        "NewPicture", RoutineFault::kNewPicture,
        [](Host& h, const ObjectRef&) { return Made(h, Resolved<abi::NewPicture>()(4, 3, 32)); }),
    Routine(
        "NewInstance", RoutineFault::kNewInstance,
        [](Host& h, const ObjectRef&) { return Made(h, Resolved<abi::NewInstance>()("Rect")); }),
    Routine("LockPictureDescription", RoutineFault::kLockPicture, PlainLock),
    Routine("LockPictureDescriptionAs", RoutineFault::kLockPicture, LockAs),
    Routine(
        "BuildString", RoutineFault::kHostMemory,
        [](Host& h, const ObjectRef&) { return Made(h, Resolved<abi::BuildString>()("abc", 3)); }),
    Routine("NewMemoryBlock", RoutineFault::kHostMemory,
            [](Host& h, const ObjectRef&) { return Made(h, Resolved<abi::NewMemoryBlock>()(16)); }),
    Kernel("GlobalAlloc", KernelEvent::kGlobalAlloc, Allocated),
    Kernel("GlobalLock", KernelEvent::kGlobalLock, Locked),
};

class FaultPlans : public EffectTest, public testing::WithParamInterface<PlanCase> {
 protected:
  // Kernel plans do not belong to the host, so they are disarmed here in case a test stopped while
  // one was armed.
  void TearDown() override {
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalAlloc, 0);
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalLock, 0);
    EffectTest::TearDown();
  }
};

TEST_P(FaultPlans, FailOnlyTheNthEventAndCountEveryOne) {
  const PlanCase& c = GetParam();
  Host& h = Load("geomtypes");
  // Made before arming, so that building the picture cannot use up an event of the kind under
  // test.
  ObjectRef picture = MakePicture(h, {4, 3, 32, false, zelk::simhost::PixelStorage::kDibSection});
  // With 2 armed, the first event succeeds, the second fails and the third succeeds again. The
  // count then reads 3, because the failed event is counted too.
  c.arm(h, 2);
  EXPECT_TRUE(c.event(h, picture));
  EXPECT_FALSE(c.event(h, picture));
  EXPECT_TRUE(c.event(h, picture));
  EXPECT_EQ(c.events(h), 3);
  // Arming restarts the count, so the 3 had to be read before this line.
  c.arm(h, 0);
  EXPECT_EQ(c.events(h), 0);
  EXPECT_TRUE(c.event(h, picture));
  EXPECT_EQ(zelk::simhost::DescriptionLocks(h, picture.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultPlans, testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

// ZELKBuildPictureFromDIB read its new picture through a failed GlobalLock;
// each of its locks failing now gives nil and keeps nothing.
TEST_F(FaultPlans, PictureFromADibUnderEachFailedLockIsNil) {
  Host& h = StartHost();
  struct {
    BITMAPINFOHEADER header;
    uint32_t pixels[6];
  } dib{{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 24, 0, 0, 0, 0}, {}};
  const FaultKind locks{
      "GlobalLock", [](int64_t n) { zelkwin32::FailNthKernelCall(KernelEvent::kGlobalLock, n); },
      [] { return zelkwin32::KernelCalls(KernelEvent::kGlobalLock); }};
  // The clean run, where n is 0, must give a picture; that shows the nil of the other runs comes
  // from the fault. The picture is released before the live objects are counted, so anything above
  // 0 was left by the call.
  Sweep(locks, [&](ArmedFault& fault) {
    void* picture = fault.Around([&] { return Resolved<abi::BuildPictureFromDib>()(&dib, 0); });
    EXPECT_EQ(picture == nullptr, fault.n() != 0);
    if (picture != nullptr) h.Release(picture);
    EXPECT_EQ(h.LiveObjects(), 0u);
  });
}

}  // namespace
}  // namespace zelktest
