// The host's routines as the host contract describes them: the names it
// offers, what each answers when no host runs, and what the call record
// keeps of each call (tests across the suites read it).
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "host_routine.h"
#include "zelk/declared.h"
#include "zelk/host_abi.h"

namespace zelktest {
namespace {

namespace abi = zelk::abi;
using zelk::simhost::HostEvent;
using zelk::simhost::NativeClass;

// Turns a list of contract types into their names, in list order. The argument is there to let the
// compiler deduce C.
template <class... C>
std::vector<std::string> ContractNames(abi::RoutineList<C...>) {
  return {C::kName...};
}

// Checks one direction: a name the host offers must be in the contract. A contract routine that
// the host does not offer passes unnoticed.
TEST(HostContract, OffersOnlyRoutinesOfTheContract) {
  Host host;
  const std::vector<std::string> contract = ContractNames(abi::AllRoutines{});
  for (const std::string& name : host.RoutineNames())
    EXPECT_NE(std::find(contract.begin(), contract.end(), name), contract.end())
        << name << " is offered but not in the host contract";
}

// Deduces the parameter types from the routine's own pointer type and passes a zero of each: null
// for pointers, 0 for numbers.
template <class R, class... A>
R CallWithZeros(R (*routine)(A...)) {
  return routine(A{}...);
}

// Calls each offered routine of `C...` after its host stopped.
template <class... C>
void ExpectMissingAnswersWithoutAHost(abi::RoutineList<C...>) {
  // The addresses are taken while a host runs and called after the inner scope has destroyed it,
  // as a plugin would that kept a routine past its host's end.
  std::vector<void*> addresses;
  {
    Host host;
    addresses = {Host::Resolve(C::kName)...};
  }
  size_t i = 0;
  // The null pointer argument carries a type and is not read. Calls run in list order, since a
  // comma fold goes from left to right, so addresses[i] belongs to the matching Contract.
  auto check = [&]<class Contract>(Contract*) {
    // The index moves on before the null check below; otherwise one routine that is not offered
    // would shift all the later pairs.
    auto* routine = reinterpret_cast<typename Contract::Fn*>(addresses[i++]);
    if (routine == nullptr) return;
    SCOPED_TRACE(Contract::kName);
    // A void routine has no answer to compare, so for it the test is that the call returns at all.
    if constexpr (std::is_void_v<typename Contract::Result>)
      CallWithZeros(routine);
    else
      EXPECT_EQ(CallWithZeros(routine), abi::MissingAnswer<Contract>());
  };
  (check(static_cast<C*>(nullptr)), ...);
}

TEST(HostContract, ARoutineCalledWhenNoHostRunsGivesItsMissingAnswer) {
  ExpectMissingAnswersWithoutAHost(abi::AllRoutines{});
}

class CallRecord : public HostTest {
 protected:
  // "Thing" must be defined before the test body runs, because one of its steps makes an instance
  // by that name.
  void SetUp() override {
    StartHost();
    host().DefineHostClass("Thing", 4, NativeClass{});
  }
  // The calls recorded while `calls` runs, as "routine detail".
  std::vector<std::string> Recorded(const std::function<void()>& calls) {
    // Drops what set-up and earlier steps recorded, so each step sees its own calls. Objects are
    // not touched and live on from step to step.
    host().ClearEvents();
    calls();
    std::vector<std::string> out;
    // Events of other kinds are left out. The space is added even when a routine has no detail,
    // which is why the version call is expected with one at its end.
    for (const HostEvent& e : host().Events())
      if (e.kind == HostEvent::Kind::kCall) out.push_back(e.routine + " " + e.detail);
    return out;
  }
};

// Supplies a routine for the record below; the test registers it and does not call it.
int32_t RecordedMethod() { return 0; }

TEST_F(CallRecord, KeepsEachRoutineWithWhatItWasAbout) {
  // These records are static so that the lambdas below can name them without capturing anything.
  static const zelk::MethodDefinition kMethod =
      zelk::GlobalMethod(&RecordedMethod, "Recorded() as Integer");
  static zelk::ClassDefinition recordedClass = {.version = 8, .name = "Recorded"};
  static zelk::InterfaceDefinition recordedInterface = {8, "IRecorded", nullptr, 0};
  // Filled by one step and used by later ones, so the order of the steps matters. It also fixes
  // the numbers in the expected texts: objects count up as they are made, the thing as #1, the
  // picture as #2 and the graphics as #3.
  void* thing = nullptr;
  void* picture = nullptr;
  void* graphics = nullptr;
  zelk::PictureDescription description{};
  const zelk::Rect16 bounds{0, 0, 1, 1};
  struct Step {
    std::function<void()> calls;
    std::vector<std::string> recorded;
  };
  // The references balance across the steps: the thing starts with 1, gains 1 and loses 2, and the
  // last step drops the graphics and then the picture. Calls that get nothing are recorded too,
  // such as the build from a null bitmap.
  const Step steps[] = {
      {[] { Resolved<abi::RegisterPluginVersion>()(8); }, {"RegisterPluginVersion 8"}},
      {[] { Resolved<abi::GetZKVersion>()(); }, {"ZELKGetZKVersion "}},
      {[] { Resolved<abi::RegisterMethod>()(&kMethod); },
       {"PluginRegisterMethod Recorded() as Integer"}},
      {[] { Resolved<abi::RegisterClass>()(&recordedClass); }, {"PluginRegisterClass Recorded"}},
      {[] { Resolved<abi::RegisterInterface>()(&recordedInterface); },
       {"PluginRegisterInterface IRecorded"}},
      {[&] { thing = Resolved<abi::NewInstance>()("Thing"); }, {"PluginNewInstance Thing"}},
      {[&] { Resolved<abi::GetInterfaceRoutine>()(thing, "IProgressHandler", "OnProgress"); },
       {"GetInterfaceRoutine IProgressHandler.OnProgress"}},
      // A reference taken or dropped on nil is no call at all.
      {[] {
         Resolved<abi::LockObject>()(nullptr);
         Resolved<abi::UnlockObject>()(nullptr);
       },
       {}},
      {[&] {
         Resolved<abi::LockObject>()(thing);
         Resolved<abi::UnlockObject>()(thing);
         Resolved<abi::UnlockObject>()(thing);
       },
       {"ZELKLockObject Thing #1", "ZELKUnlockObject Thing #1", "ZELKUnlockObject Thing #1"}},
      {[&] { picture = Resolved<abi::NewPicture>()(3, 2, 32); }, {"newPicture 3x2x32"}},
      {[&] {
         Resolved<abi::LockPictureDescription>()(picture, &description);
         Resolved<abi::LockPictureDescriptionAs>()(picture, &description, 7);
         Resolved<abi::UnlockPictureDescription>()(picture);
       },
       {"lockPictureDescription Picture #2", "ZELKLockPictureDescription Picture #2",
        "unlockPictureDescription Picture #2"}},
      {[] { Resolved<abi::BuildPictureFromDib>()(nullptr, 1); }, {"ZELKBuildPictureFromDIB 1"}},
      {[&] {
         graphics = Resolved<abi::PictureGraphics>()(picture);
         void* dc = Resolved<abi::GraphicsDc>()(graphics);
         Resolved<abi::DrawPicture>()(dc, picture, &bounds, 0);
         Resolved<abi::UnlockObject>()(graphics);
         Resolved<abi::UnlockObject>()(picture);
       },
       {"pluginPictureGraphicsGetter Picture #2", "ZELKGraphicsDC Graphics #3",
        "drawPicturePrimitive Picture #2", "ZELKUnlockObject Graphics #3",
        "ZELKUnlockObject Picture #2"}},
  };
  // The steps run here, not where the table is built. EXPECT lets the later ones go on after a
  // mismatch, so one wrong text does not hide the rest.
  for (const Step& step : steps) EXPECT_EQ(Recorded(step.calls), step.recorded);
}

}  // namespace
}  // namespace zelktest
