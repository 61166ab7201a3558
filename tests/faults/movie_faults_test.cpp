// The movieedit plugin's editing paths with each host routine, global
// allocation or lock, QuickTime call and QuickTime handle they make failing
// in turn: every run ends without a crash and leaves no reference, lock,
// QuickTime object or open file behind.
#include <functional>
#include <string>
#include <vector>

#include "movieedit_test_support.h"
#include "stand_in_faults.h"
#include "sweep.h"
#include "zelk/simhost/faults.h"
#include "zelkwin32/control.h"

namespace movieedit_test {
namespace {

using zelk::simhost::RoutineFault;
using zelktest::AddKernelFaultKinds;
using zelktest::AddRoutineFaultKinds;
using zelktest::ArmedFault;
using zelktest::FaultKind;
using zelktest::RoutineFaultNamed;
using zelktest::Sweep;
using zelkwin32::KernelEvent;

ObjectRef AsObject(const Value& value) { return value.IsObject() ? value.AsObject() : ObjectRef(); }

class MovieFaults : public MovieEditTest {
 protected:
  void TearDown() override {
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalAlloc, 0);
    zelkwin32::FailNthKernelCall(KernelEvent::kGlobalLock, 0);
    ArmQuickTime(kZelkQTAnyCall, 0);
    MovieEditTest::TearDown();
  }

  void ArmQuickTime(int32_t kind, int64_t n) {
    zelkqt::test::Control<ZelkQTFailNthCallProc>(QuickTimeModule(), zelkqt::kFailNthCallExport)(
        kind, n);
  }

  std::vector<FaultKind> Kinds() {
    std::vector<FaultKind> kinds;
    AddKernelFaultKinds(kinds);
    const RoutineFaultNamed movieRoutines[] = {
        {"PluginNewInstance", RoutineFault::kNewInstance},
        {"string or memory block", RoutineFault::kHostMemory}};
    AddRoutineFaultKinds(kinds, host(), movieRoutines);
    auto events = [this] {
      return zelkqt::test::Control<ZelkQTFaultEventsProc>(QuickTimeModule(),
                                                          zelkqt::kFaultEventsExport)();
    };
    for (auto [name, kind] : {std::pair{"QuickTime call", int32_t(kZelkQTAnyCall)},
                              std::pair{"QuickTime handle", int32_t(kZelkQTHeap)}})
      kinds.push_back({name, [this, kind](int64_t n) { ArmQuickTime(kind, n); }, events});
    return kinds;
  }

  // One run of `edit` on a movie file of its own, then everything dropped
  // and the host and QuickTime checked.
  void RunOnce(ArmedFault& fault, const std::function<void(const std::string&)>& edit) {
    const std::string path = dir / ("movie" + std::to_string(runs_++) + ".mov");
    const size_t problemsBefore = host().Problems().size();
    const zelkqt::test::StandInCounts start = zelkqt::test::Counts(QuickTimeModule());
    fault.Around([&] {
      edit(path);
      return 0;
    });
    for (size_t i = problemsBefore; i < host().Problems().size(); ++i)
      ADD_FAILURE() << "problem: " << host().Problems()[i];
    EXPECT_EQ(host().LiveObjects(), 0u) << "references leaked";
    EXPECT_EQ(zelkwin32::LockedGlobalHandles(), 0u) << "global memory left locked";
    EXPECT_EQ(zelkqt::test::Counts(QuickTimeModule()), start) << "QuickTime objects left";
  }

  void SweepAll(const std::function<void(const std::string&)>& edit) {
    for (const FaultKind& kind : Kinds()) {
      SCOPED_TRACE(kind.name);
      Sweep(kind, [&](ArmedFault& fault) { RunOnce(fault, edit); });
      if (HasFatalFailure()) return;
    }
  }

  int runs_ = 0;
};

// A new movie: a sound track, its settings, user data and a title, saved
// when it closes.
TEST_F(MovieFaults, ANewMovieWithASoundTrackAndUserData) {
  SweepAll([&](const std::string& path) {
    ObjectRef movie = CreateMovie(path);
    if (!movie) return;
    ObjectRef sound = AsObject(Invoke(movie, "NewSoundTrack"));
    if (sound) {
      Set(sound, "Volume", 200);
      Set(sound, "Bass", 40);
      Get(sound, "SampleRate");
    }
    if (ObjectRef data = AsObject(Get(movie, "UserData"))) {
      Invoke(data, "AddUserData", {"Zelk", "first"});
      Invoke(data, "UserDataCount", {"Zelk"});
    }
    Get(movie, "TrackCount");
  });
}

// A clip opened, selected, copied, cut, pasted and given user data, then
// closed without saving.
TEST_F(MovieFaults, AnOpenedClipEdited) {
  if (PeersMissing()) GTEST_SKIP() << "ffmpeg is not on PATH";
  const std::string clip = MakeClip(dir / "clip.mov", Clip::kVideoAndSound, 1.0);
  SweepAll([&](const std::string&) {
    ObjectRef movie = OpenMovie(clip);
    if (!movie) return;
    Set(movie, "SaveOnClose", false);
    Set(movie, "SelStart", 0.25);
    Set(movie, "SelLength", 0.5);
    Invoke(movie, "Copy");
    Invoke(movie, "Cut");
    Invoke(movie, "Paste");
    if (ObjectRef data = AsObject(Get(movie, "UserData"))) {
      Invoke(data, "AddUserData", {"Zelk", "first"});
      std::vector<Value> read = {"Zelk", int32_t(1), Nil{}};
      host().InvokeByRef(data, "GetUserData", read);
    }
    Get(movie, "Duration");
  });
}

}  // namespace
}  // namespace movieedit_test
