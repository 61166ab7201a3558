// How QuickTimeLibrary finds, binds and versions QuickTime.
#include <functional>

#include "quicktime_test_support.h"

namespace zelkqt::test {
namespace {

// Both registry steps use this key and value name, one under the machine's root and one under the
// user's. The value is a folder without the file name.
constexpr const char* kKey = "Software\\Apple Computer, Inc.\\QuickTime";
constexpr const char* kValue = "QuickTime.qts folder";

// Five places, one per search step, each a folder of its own.
struct Places {
  // No library is ever put into `empty`. The fixtures start the machine there, so that a search
  // can succeed only through what a test installs.
  TempDir loaded, exe, machine, user, system, empty;
};

// The order is the order of the search. EarlierStepsWinOverLaterOnes counts down through these
// values and StepName uses them as indexes, so a new step has to go in at its place in the search
// and in the list of names.
enum Step { kLoaded, kExecutable, kMachineRegistry, kUserRegistry, kSystem };

std::string Folder(const Places& p, Step step) {
  switch (step) {
    case kLoaded:
      return p.loaded.path();
    case kExecutable:
      return p.exe.path();
    case kMachineRegistry:
      return p.machine.path();
    case kUserRegistry:
      return p.user.path();
    case kSystem:
      return p.system.path();
  }
  return {};
}

// Puts a copy of QuickTime.qts where `step` looks and points the machine at
// it. The first step needs the library loaded: the returned module.
HMODULE Install(const Places& p, Step step) {
  std::string folder = Folder(p, step);
  CopyFile(StandInPath(), folder + "/QuickTime.qts");
  switch (step) {
    case kLoaded:
      // The caller owns this reference and must free it, or the library would still be loaded for
      // the next test and win its search.
      return LoadLibraryA((folder + "/QuickTime.qts").c_str());
    case kExecutable:
      // No host.exe is created: the search needs just the folder part of this path.
      zelkwin32::SetExecutablePath(folder + "/host.exe");
      break;
    case kMachineRegistry:  // no trailing separator: the binding adds one
      zelkwin32::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, kValue, folder);
      break;
    case kUserRegistry:  // with a trailing separator: none is added
      zelkwin32::SetRegistryString(HKEY_CURRENT_USER, kKey, kValue, folder + "/");
      break;
    case kSystem:
      zelkwin32::SetSystemDirectory(folder);
      break;
  }
  // Null tells the caller that nothing was loaded and there is nothing to free.
  return nullptr;
}

// Gives each step a readable test name in place of a number. The list must stay in the order of
// Step.
std::string StepName(const ::testing::TestParamInfo<Step>& info) {
  static const char* const names[] = {"AlreadyLoaded", "ExecutableFolder", "MachineRegistry",
                                      "UserRegistry", "SystemDirectory"};
  return names[info.param];
}

class LibrarySearch : public ::testing::TestWithParam<Step> {
 protected:
  void SetUp() override { ResetMachine(places.empty.path(), places.empty.path()); }
  void TearDown() override {
    // The QuickTimeLibrary is local to the test body and has been destroyed by now, so this gives
    // up the test's own reference last.
    if (preloaded) FreeLibrary(preloaded);
    zelkwin32::ClearRegistry();
    zelkwin32::SetExecutablePath("");
    zelkwin32::SetSystemDirectory("");
    // Each registry key opened during a search must have been closed again, whether or not its
    // value was of use.
    EXPECT_EQ(zelkwin32::OpenRegistryKeys(), 0u);
  }
  Places places;
  HMODULE preloaded = nullptr;
};

TEST_P(LibrarySearch, EachStepFindsQuickTimeOnItsOwn) {
  Step step = GetParam();
  // Kept in the fixture, so that TearDown frees the module even when an assertion ends the test
  // early.
  preloaded = Install(places, step);
  QuickTimeLibrary qt;
  ASSERT_TRUE(qt.Bind());
  EXPECT_EQ(ModulePath(qt.module()), RealPath(Folder(places, step) + "/QuickTime.qts"));
  // A null movie gives 0 here and leaves invalidMovie as the error. A failed binding would have
  // given quickTimeUnbound instead.
  EXPECT_EQ(GetMovieTimeScale(qt, nullptr), 0);  // a real call through the dispatcher
  EXPECT_EQ(GetMoviesError(qt), invalidMovie);
}

TEST_P(LibrarySearch, EarlierStepsWinOverLaterOnes) {
  Step first = GetParam();
  // Installs the last step first and ends with the one under test. For kUserRegistry that means
  // the system folder and then the user's registry, both valid, and the registry has to win.
  for (int s = kSystem; s >= first; --s) {
    HMODULE m = Install(places, Step(s));
    // Only kLoaded returns a module. Later passes return null and must not overwrite it.
    if (m) preloaded = m;
  }
  QuickTimeLibrary qt;
  ASSERT_TRUE(qt.Bind());
  EXPECT_EQ(ModulePath(qt.module()), RealPath(Folder(places, first) + "/QuickTime.qts"));
}

INSTANTIATE_TEST_SUITE_P(Steps, LibrarySearch,
                         ::testing::Values(kLoaded, kExecutable, kMachineRegistry, kUserRegistry,
                                           kSystem),
                         StepName);

// Begins with no QuickTime anywhere. Each test then adds just the files and settings it needs.
class QuickTimeAbsent : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(places.empty.path(), places.empty.path()); }
  void TearDown() override {
    zelkwin32::SetExecutablePath("");
    zelkwin32::SetSystemDirectory("");
  }
  Places places;
};

TEST_F(QuickTimeAbsent, BindingFailsAndEveryCallReturnsUnbound) {
  QuickTimeLibrary qt;
  EXPECT_FALSE(qt.Bind());
  EXPECT_FALSE(qt.IsBound());
  EXPECT_EQ(qt.module(), nullptr);
  EXPECT_FALSE(qt.hasQuickTime21());
  EXPECT_FALSE(qt.hasQuickTime3());
  // No second Bind is needed: each call tries to bind by itself and returns this error when that
  // fails.
  EXPECT_EQ(GetMoviesError(qt), quickTimeUnbound);
  EXPECT_EQ(GetMovieDuration(qt, nullptr), quickTimeUnbound);
  // Results passed by address stay as they were: the version is still 0 and, below, the path still
  // empty.
  int32_t version = 0;
  EXPECT_EQ(Gestalt(qt, kGestaltQuickTime, &version), quickTimeUnbound);
  EXPECT_EQ(version, 0);
  FSSpec fileLocation{};
  EXPECT_EQ(NativePathNameToFSSpec(qt, "/tmp/x.mov", &fileLocation, 0), quickTimeUnbound);
  EXPECT_EQ(fileLocation.path[0], '\0');
  // A call that returns a pointer can't return the error code, so it gives null.
  EXPECT_EQ(NewMovie(qt, newMovieActive), nullptr);
  EXPECT_EQ(MediaGetSoundBalance(qt, nullptr, nullptr), quickTimeUnbound);
}

TEST_F(QuickTimeAbsent, EveryCallRetriesUntilQuickTimeAppears) {
  QuickTimeLibrary qt;
  // This failure must not be remembered as final, or the calls after the installation would fail
  // too.
  EXPECT_EQ(GetMoviesError(qt), quickTimeUnbound);
  // Installed after the first failure: the next call binds.
  CopyFile(StandInPath(), places.system.path() + "/QuickTime.qts");
  zelkwin32::SetSystemDirectory(places.system.path());
  // 0 is the library's own answer for a null movie, so this call has bound and gone through.
  EXPECT_EQ(GetMovieDuration(qt, nullptr), 0);
  EXPECT_TRUE(qt.IsBound());
  // The version flags are set by a late binding as well, not just by an explicit Bind.
  EXPECT_TRUE(qt.hasQuickTime21());
  EXPECT_TRUE(qt.hasQuickTime3());
}

TEST_F(QuickTimeAbsent, ALibraryWithoutAllThreeEntryPointsDoesNotBind) {
  // The impostor is found first (executable folder) and wins the search,
  // but lacks two entry points.
  CopyFile(std::string(ZELK_QUICKTIME_IMPOSTER_DIR) + "/QuickTime.qts",
           places.exe.path() + "/QuickTime.qts");
  zelkwin32::SetExecutablePath(places.exe.path() + "/host.exe");
  // A good copy waits in a later step. The search still ends at the first library found, so
  // binding fails rather than going on to this one.
  CopyFile(StandInPath(), places.system.path() + "/QuickTime.qts");
  zelkwin32::SetSystemDirectory(places.system.path());
  QuickTimeLibrary qt;
  EXPECT_FALSE(qt.Bind());
  EXPECT_EQ(GetMovieDuration(qt, nullptr), quickTimeUnbound);
  EXPECT_FALSE(qt.hasQuickTime21());
  // The rejected module has to be unloaded. Left in memory, it would be found by the already
  // loaded step of each later search.
  EXPECT_EQ(GetModuleHandleA("QuickTime.qts"), nullptr)
      << "a library that did not bind stays loaded";
}

TEST_F(QuickTimeAbsent, PathsLongerThanTheLimitAreSkipped) {
  // A registry folder whose full library path would pass 260 bytes is not
  // tried (and nothing overflows); the search goes on to the system folder.
  std::string longFolder = places.machine.path() + "/" + std::string(250, 'd');
  // The 250 letters and the 14 of "/QuickTime.qts" already make 264, before the temporary folder
  // is counted.
  zelkwin32::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, kValue, longFolder);
  // The executable's path is too long as well, so that step has to be passed over in the same way.
  zelkwin32::SetExecutablePath("/" + std::string(300, 'e') + "/host.exe");
  CopyFile(StandInPath(), places.system.path() + "/QuickTime.qts");
  zelkwin32::SetSystemDirectory(places.system.path());
  QuickTimeLibrary qt;
  ASSERT_TRUE(qt.Bind());
  EXPECT_EQ(ModulePath(qt.module()), RealPath(places.system.path() + "/QuickTime.qts"));
}

TEST_F(QuickTimeAbsent, RegistryValuesOfTheWrongTypeAreIgnored) {
  // The machine's value exists but is a number, not a string. The search must treat it as missing
  // and go on to the user's value.
  zelkwin32::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, kValue, 7);
  CopyFile(StandInPath(), places.user.path() + "/QuickTime.qts");
  zelkwin32::SetRegistryString(HKEY_CURRENT_USER, kKey, kValue, places.user.path());
  QuickTimeLibrary qt;
  ASSERT_TRUE(qt.Bind());
  EXPECT_EQ(ModulePath(qt.module()), RealPath(places.user.path() + "/QuickTime.qts"));
  // The key with the unusable value was opened too, and has to be closed on that path as well.
  EXPECT_EQ(zelkwin32::OpenRegistryKeys(), 0u);
}

// The 'qtim' answer and the two version flags.
struct VersionCase {
  // `version` is the number the library answers with, and `present` says whether it knows the
  // question at all.
  int32_t version;
  bool present;
  bool has21;
  bool has3;
};

// Named by its answer: the record's padding bytes would otherwise make the
// test's name differ from build to build.
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << std::hex << std::showbase << c.version << (c.present ? "" : " absent");
}

class VersionFlags : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFlags, FollowTheVersionQuery) {
  const VersionCase& c = GetParam();
  TempDir system;
  ResetMachine(system.path(), system.path());
  CopyFile(StandInPath(), system.path() + "/QuickTime.qts");
  // Set the answer in the very instance the binding will find (step 1).
  HMODULE standIn = LoadLibraryA((system.path() + "/QuickTime.qts").c_str());
  ASSERT_NE(standIn, nullptr);
  // The answer is kept inside the loaded library, so it has to be set through this very module.
  auto setVersion = Control<ZelkQTSetVersionProc>(standIn, kSetVersionExport);
  ASSERT_NE(setVersion, nullptr);
  setVersion(c.version, c.present);
  {
    // The inner block destroys the QuickTimeLibrary before the version is put back and the module
    // freed.
    QuickTimeLibrary qt;
    ASSERT_TRUE(qt.Bind());
    // If another copy had been bound, the version set above would not apply and the checks below
    // would mean nothing.
    EXPECT_EQ(qt.module(), standIn);
    EXPECT_EQ(qt.hasQuickTime21(), c.has21);
    EXPECT_EQ(qt.hasQuickTime3(), c.has3);
    int32_t answer = 0;
    EXPECT_EQ(Gestalt(qt, kGestaltQuickTime, &answer), c.present ? noErr : gestaltUndefSelectorErr);
  }
  // Puts the usual answer back before the instance is released, in case something else still has
  // it loaded.
  setVersion(kDefaultVersion, 1);
  FreeLibrary(standIn);
  zelkwin32::SetExecutablePath("");
  zelkwin32::SetSystemDirectory("");
}

// The cases stand in pairs around each limit: 0x020FFFFF is the last value below 2.1, and
// 0x02FFFFFF the last below 3. The final case has a high number but no answer, and both flags must
// stay false.
INSTANTIATE_TEST_SUITE_P(Thresholds, VersionFlags,
                         ::testing::Values(VersionCase{0x02000000, true, false, false},
                                           VersionCase{0x020FFFFF, true, false, false},
                                           VersionCase{0x02100000, true, true, false},
                                           VersionCase{0x02FFFFFF, true, true, false},
                                           VersionCase{0x03000000, true, true, true},
                                           VersionCase{0x07108000, true, true, true},
                                           VersionCase{0x7FFFFFFF, false, false, false}));

}  // namespace
}  // namespace zelkqt::test
