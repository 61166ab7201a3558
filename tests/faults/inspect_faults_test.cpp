// The movieinspect plugin's inspection paths (pictures of frames, the
// poster, a track's strings and values) with each host routine, global
// allocation or lock, QuickTime call and QuickTime handle they make failing
// in turn: a picture asked for is a picture or nil, and nothing is left
// behind.
#include <string>
#include <vector>

#include "movie_inspect_test.h"
#include "stand_in_faults.h"
#include "sweep.h"
#include "zelk/simhost/faults.h"
#include "zelkwin32/control.h"

namespace zelktest {
namespace {

using zelk::simhost::RoutineFault;
using zelkwin32::KernelEvent;

class InspectFaults : public MovieInspectTest {
 protected:
  // Disarms while the module can still be asked for, before the base class tears down. Without the
  // peers there is no module and no QuickTime plan to reset.
  void TearDown() override {
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalAlloc, 0);
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalLock, 0);
    if (HMODULE module = Module()) ArmQuickTime(module, kZelkQTAnyCall, 0);
    MovieInspectTest::TearDown();
  }
  HMODULE Module() { return Peers() != nullptr ? qt().module() : nullptr; }
  // Static, with the module passed in, so the fault kinds can hold the module handle alone and
  // need no fixture.
  static void ArmQuickTime(HMODULE module, int32_t kind, int64_t n) {
    zelkqt::test::Control<ZelkQTFailNthCallProc>(module, zelkqt::kFailNthCallExport)(kind, n);
  }

  std::vector<FaultKind> Kinds() {
    HMODULE module = Module();
    std::vector<FaultKind> kinds;
    AddKernelFaultKinds(kinds);
    AddRoutineFaultKinds(kinds, host(), kEveryRoutineFault);
    // The count export takes no kind, so both QuickTime kinds share this function; a sweep arms
    // its kind before it reads the count.
    auto events = [module] {
      return zelkqt::test::Control<ZelkQTFaultEventsProc>(module, zelkqt::kFaultEventsExport)();
    };
    for (auto [name, kind] : {std::pair{"QuickTime call", int32_t(kZelkQTAnyCall)},
                              std::pair{"QuickTime handle", int32_t(kZelkQTHeap)}})
      kinds.push_back({name, [module, kind](int64_t n) { ArmQuickTime(module, kind, n); }, events});
    return kinds;
  }
};

TEST_F(InspectFaults, PicturesAndTrackValuesOfAMovie) {
  if (Peers() == nullptr) GTEST_SKIP() << "ffmpeg is not on PATH";
  ObjectRef movie = Open(Peers()->lossless);
  ASSERT_TRUE(movie);
  // The movie stays open across all sweeps, so leaks are measured against this baseline rather
  // than against zero.
  const size_t liveBefore = host().LiveObjects();
  const zelkqt::test::StandInCounts start = zelkqt::test::Counts(Module());
  for (const FaultKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    Sweep(kind, [&](ArmedFault& fault) {
      // The host's problem list keeps growing over the runs; remembering its size lets each run
      // report only its own entries.
      const size_t problemsBefore = host().Problems().size();
      // Pictures and the track are locals of this function, so they are dropped before the checks
      // below. It returns 0 because Around stores the call's result and cannot store void.
      fault.Around([&] {
        for (Value picture :
             {Call(movie, "MoviePictureFramesXKT", {120.0}), Call(movie, "PosterPictureXKT")})
          EXPECT_TRUE(picture.IsNil() ||
                      (picture.IsObject() && host().ClassOf(picture.Object())->IsA("Picture")));
        // A fault may leave no track to read; the run then skips these values and is still checked
        // for leftovers.
        if (ObjectRef track = Track(movie, 1)) {
          Call(track, "MediaType");
          Call(track, "Duration");
          Call(track, "Width");
        }
        return 0;
      });
      for (size_t i = problemsBefore; i < host().Problems().size(); ++i)
        ADD_FAILURE() << "problem: " << host().Problems()[i];
      EXPECT_EQ(host().LiveObjects(), liveBefore) << "references leaked";
      EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u) << "global memory left locked";
      EXPECT_EQ(zelkqt::test::Counts(Module()), start) << "QuickTime objects left";
    });
    // Sweep returns early on a fatal failure, but only from itself, so the loop over kinds has to
    // stop here.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zelktest
