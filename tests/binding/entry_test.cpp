// The entry sequences of the imaging plugins under hosts of every version
// that changes what they do.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "zelk/records.h"
#include "zelk/simhost/pictures.h"

namespace zelktest {
namespace {

using zelk::simhost::HostEvent;

// ZELK_PROBE_DIR is a string macro set by the build, so the probes are found whatever the working
// directory.
std::string ProbePath(const std::string& name) {
  return std::string(ZELK_PROBE_DIR) + "/" + name + ".so";
}

// Calls of registration routines, with what each registered, in order.
std::vector<std::string> Registrations(const Host& host) {
  std::vector<std::string> out;
  // rfind with position 0 matches only at the start of the name. RegisterPluginVersion does not
  // begin with "PluginRegister", so it stays out of the list and a plugin that registers nothing
  // else yields an empty one.
  for (const HostEvent& e : host.Events())
    if (e.kind == HostEvent::Kind::kCall && e.routine.rfind("PluginRegister", 0) == 0)
      out.push_back(e.routine + " " + e.detail);
  return out;
}

// Lookups are kept apart from calls: a routine found once and called five times appears here once.
std::vector<std::string> Lookups(const Host& host) {
  std::vector<std::string> out;
  for (const HostEvent& e : host.Events())
    if (e.kind == HostEvent::Kind::kLookup) out.push_back(e.routine);
  return out;
}

// Both the order and the exact text count, since tests compare this list with what the host
// recorded. Its size, 5, also serves as the expected number of methods and of repeated lookups.
const std::vector<std::string> kProbeMethods = {
    "PluginRegisterMethod ProbeGeometryOffset() as Integer",
    "PluginRegisterMethod ProbeFinishesInPlace() as Boolean",
    "PluginRegisterMethod ProbeTwice(value as Integer) as Integer",
    "PluginRegisterMethod ProbeExchange(ByRef a as Integer, ByRef b as Double, negate as "
    "Boolean = false) as Boolean",
    "PluginRegisterMethod ProbeHalf(value as Double, unused as Integer) as Double",
};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One host version and what probe_curl must do under it. In rows where `registers` is false the
// test returns early, so the fields after it are not checked.
struct VersionCase {
  std::optional<double> version;
  bool registers;  // anything beyond RegisterPluginVersion
  bool progressInterface;
  bool inPlace;
  // 28 in the 5.2 row and 24 in the others: the offset changes for a span of versions and then
  // goes back.
  int geometryOffset;
  unsigned methodRecordBytes;  // in class and interface tables
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages; it must stay in the namespace of VersionCase.
void PrintTo(const VersionCase& c, std::ostream* out) {
  *out << "host " << (c.version ? std::to_string(*c.version) : "without a version");
}

class EffectEntry : public HostTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(EffectEntry, RegistersWhatTheVersionCallsFor) {
  const VersionCase& c = GetParam();
  Host& host = StartHost({.version = c.version});
  host.LoadPlugin(ProbePath("probe_curl"));

  // Checked before the early return, so even a host without a version must be told the interface
  // version.
  EXPECT_EQ(host.PluginInterfaceVersion(), 8);
  // A host below 4.0 or without a version gets no classes or methods, so the calls and lookups
  // further down would have nothing to find.
  if (!c.registers) {
    EXPECT_EQ(Registrations(host), std::vector<std::string>{});
    EXPECT_EQ(host.LookupCount("ZELKLockObject"), 0u) << "nothing is bound eagerly";
    return;
  }
  // Registration order is part of the expectation: the interface if there is one, then the class,
  // then the global methods.
  std::vector<std::string> expected;
  if (c.progressInterface) expected.push_back("PluginRegisterInterface IProgressHandler");
  expected.push_back("PluginRegisterClass ProbeSettings");
  EXPECT_EQ(Registrations(host), Concat(expected, kProbeMethods));

  EXPECT_EQ(host.Call("ProbeFinishesInPlace"), Value(c.inPlace));
  EXPECT_EQ(host.Call("ProbeGeometryOffset"), Value(c.geometryOffset));

  const auto* settings = host.FindClass("ProbeSettings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->methodRecordBytes, c.methodRecordBytes);
  // Ties the two sides together: under 5.2 the class record must say 28, the same number
  // ProbeGeometryOffset returned above.
  EXPECT_EQ(settings->record->instanceDataOffset, unsigned(c.geometryOffset))
      << "the host's instance-data offset and the plugin's geometry offset agree";
  ASSERT_EQ(settings->methods.size(), 2u);
  EXPECT_EQ(settings->methods[1].text, "Reset(level as Integer)");
  if (c.progressInterface) {
    const auto* progress = host.FindInterface("IProgressHandler");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->methodRecordBytes, 12u) << "registered only below 5.5, so always converted";
    ASSERT_EQ(progress->methods.size(), 1u);
    EXPECT_EQ(progress->methods[0].text, "OnProgress(value as Integer,total as Integer)");
  } else {
    EXPECT_EQ(host.FindInterface("IProgressHandler"), nullptr);
  }
  // Comes last so that problems the host noted during the probe calls count too, not just those
  // from loading.
  EXPECT_TRUE(host.Problems().empty()) << Lines(host.Problems());
}

// The rows sit on both sides of each change: 3.9 and 4.0 for registering at all, 4.5 and 5.0 for
// finishing in place, 5.2 and 5.5 for the interface, 5.8 and 5.9 for the method record size. When
// a threshold moves, its pair of rows must move with it.
INSTANTIATE_TEST_SUITE_P(HostVersions, EffectEntry,
                         testing::Values(VersionCase{std::nullopt, false, false, false, 24, 0},
                                         VersionCase{3.9, false, false, false, 24, 0},
                                         VersionCase{4.0, true, true, false, 24, 12},
                                         VersionCase{4.5, true, true, false, 24, 12},
                                         VersionCase{5.0, true, true, true, 24, 12},
                                         VersionCase{5.2, true, true, true, 28, 12},
                                         VersionCase{5.5, true, false, true, 24, 12},
                                         VersionCase{5.8, true, false, true, 24, 12},
                                         VersionCase{5.9, true, false, true, 24, 16},
                                         VersionCase{2007.04, true, false, true, 24, 16},
                                         // Not below 4.0, 5.0, 5.5 or 5.9, and not between.
                                         VersionCase{std::nan(""), true, false, true, 24, 16}),
                         [](const auto& info) {
                           std::string name = info.param.version
                                                  ? std::to_string(info.param.version.value())
                                                  : "none";
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so the decimal point has to go.
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           // Keeps two decimals: 4.5 prints as "4.500000", becomes "4_500000" and
                           // is cut to "4_50", giving "v4_50". Names must differ between rows, so
                           // versions that agree to two decimals would clash.
                           return "v" + name.substr(0, name.find('_') + 3);
                         });

using EntrySequence = HostTest;

// Version 4.5 is in the range where both the interface and the class are registered, so the
// sequence covers all three kinds of registration.
TEST_F(EntrySequence, FollowsTheDocumentedOrderOfLookups) {
  Host& host = StartHost({.version = 4.5});
  host.LoadPlugin(ProbePath("probe_curl"));
  const std::vector<std::string> expected = {
      "RegisterPluginVersion",   "ZELKGetZKVersion",           "ZELKLockObject",
      "ZELKUnlockObject",        "ZELKLockPictureDescription",
      "PluginRegisterInterface",  // RegisterDefinition binds before it reads the version
      "PluginRegisterClass",     "PluginRegisterMethod",  // found once, then kept
  };
  // ZELKLockObject, ZELKUnlockObject and ZELKLockPictureDescription are looked up here but missing
  // from the calls below: they are bound on entry whether or not they get used.
  EXPECT_EQ(Lookups(host), expected);
  // The version is asked for three times: once on entry, then again before the interface and
  // before the class. The five methods follow without asking again.
  EXPECT_EQ(host.CalledRoutines(),
            (std::vector<std::string>{
                "RegisterPluginVersion", "ZELKGetZKVersion", "ZELKGetZKVersion",
                "PluginRegisterInterface", "ZELKGetZKVersion", "PluginRegisterClass",
                "PluginRegisterMethod", "PluginRegisterMethod", "PluginRegisterMethod",
                "PluginRegisterMethod", "PluginRegisterMethod"}));
}

TEST_F(EntrySequence, LooksUpAMissingRegisterMethodAgainForEveryMethod) {
  Host& host = StartHost({.version = 5.0});
  // Routines must be withdrawn before LoadPlugin, because the lookups under test happen while the
  // plugin loads.
  host.Withdraw("PluginRegisterMethod");
  host.LoadPlugin(ProbePath("probe_curl"));
  // A failed lookup is not remembered, so five methods cause five lookups, against one when the
  // routine exists.
  EXPECT_EQ(host.LookupCount("PluginRegisterMethod"), kProbeMethods.size());
  EXPECT_TRUE(host.GlobalMethods().empty());
  // The interface and the class still arrive: the missing method routine costs only the methods.
  EXPECT_NE(host.FindInterface("IProgressHandler"), nullptr);
  EXPECT_NE(host.FindClass("ProbeSettings"), nullptr);
}

TEST_F(EntrySequence, SkipsARegistrationRoutineTheHostLacks) {
  Host& host = StartHost({.version = 4.5});
  host.Withdraw("PluginRegisterInterface");
  host.Withdraw("ZELKLockObject");
  host.LoadPlugin(ProbePath("probe_curl"));
  // Without its routine the interface is dropped silently, and the class and the methods that come
  // after it are registered all the same.
  EXPECT_EQ(host.FindInterface("IProgressHandler"), nullptr);
  EXPECT_NE(host.FindClass("ProbeSettings"), nullptr);
  EXPECT_EQ(host.GlobalMethods().size(), kProbeMethods.size());
  EXPECT_EQ(host.LookupCount("ZELKLockObject"), 1u) << "eager slots are looked up once";
}

// Uses 5.2 because that is the version where probe_curl reports 28; the 24 expected below would
// prove nothing under a version where both plugins agree.
TEST_F(EntrySequence, PlainEffectPluginRegistersNoClass) {
  Host& host = StartHost({.version = 5.2});
  host.LoadPlugin(ProbePath("probe_effect"));
  EXPECT_EQ(Registrations(host),
            Concat({"PluginRegisterInterface IProgressHandler"}, kProbeMethods));
  EXPECT_EQ(host.Call("ProbeGeometryOffset"), Value(24)) << "only geometry readers choose it";
}

TEST_F(EntrySequence, ProgressFreePluginNeedsAVersion55Host) {
  // A NaN version registers nothing here, yet probe_curl registers its class and methods under it.
  // That plugin asks whether the version is below a limit, this one whether it is at least 5.5,
  // and NaN fails both comparisons.
  for (double version : {4.5, 5.4, std::nan("")}) {  // NaN is not >= 5.5
    Host& host = StartHost({.version = version});
    host.LoadPlugin(ProbePath("probe_wave"));
    EXPECT_EQ(Registrations(host), std::vector<std::string>{}) << "version " << version;
  }
  Host& host = StartHost({.version = 5.5});
  host.LoadPlugin(ProbePath("probe_wave"));
  EXPECT_EQ(Registrations(host), kProbeMethods);
  // The plugin never asks for the interface routine, which is stronger than finding it and leaving
  // it uncalled.
  EXPECT_EQ(host.LookupCount("PluginRegisterInterface"), 0u);
  EXPECT_EQ(host.Call("ProbeFinishesInPlace"), Value(true));
}

TEST_F(EntrySequence, SettingsClassIsUsableThroughItsDeclarations) {
  // These two versions lie on either side of the change from 12-byte to 16-byte method records, so
  // the class must work both from converted records and from unconverted ones.
  for (double version : {5.8, 5.9}) {
    Host& host = StartHost({.version = version});
    host.LoadPlugin(ProbePath("probe_curl"));
    ObjectRef settings = host.New("ProbeSettings");
    // "Level" cannot be read back, so the stored value is observed through the CurrentLevel
    // method.
    host.Set(settings, "Level", Value(7));
    EXPECT_EQ(host.Invoke(settings, "CurrentLevel"), Value(7));
    // Uses a value other than 7, so the next check cannot pass on what was stored before.
    host.Invoke(settings, "Reset", {Value(3)});
    EXPECT_EQ(host.Invoke(settings, "currentlevel"), Value(3)) << "names are case-insensitive";
    EXPECT_THROW(host.Get(settings, "Level"), zelk::simhost::HostError) << "write-only";
    EXPECT_EQ(host.Call("ProbeTwice", {Value(21)}), Value(42));
  }
}

TEST_F(EntrySequence, CallsPassEachKindOfArgumentAsDeclared) {
  Host& host = StartHost();
  host.LoadPlugin(ProbePath("probe_effect"));
  // The vector is both input and output. The two values change places: 7 comes back as the Double
  // 7.0, and 2.5 comes back as the Integer 2, losing its fraction.
  std::vector<Value> args = {Value(7), Value(2.5)};
  EXPECT_EQ(host.CallByRef("ProbeExchange", args), Value(false)) << "the default is passed";
  EXPECT_EQ(args[0], Value(2)) << "ByRef Integer written back";
  EXPECT_EQ(args[1], Value(7.0)) << "ByRef Double written back";
  // Filled afresh because the first call overwrote it. With negate true, the 1 arrives in the
  // Double as -1.0, and the result again equals the flag passed.
  args = {Value(1), Value(4.0), Value(true)};
  EXPECT_EQ(host.CallByRef("ProbeExchange", args), Value(true));
  EXPECT_EQ(args[1], Value(-1.0));
  EXPECT_EQ(host.Call("ProbeHalf", {Value(5), Value(0)}), Value(2.5)) << "Integer widens to Double";
  // Boolean does not widen to Double as Integer does, so the host refuses the call.
  EXPECT_THROW(host.Call("ProbeHalf", {Value(true), Value(0)}), zelk::simhost::HostError);
  EXPECT_THROW(host.Call("ProbeTwice"), zelk::simhost::HostError) << "too few arguments";
  EXPECT_THROW(host.Call("NoSuchMethod"), zelk::simhost::HostError);
}

// Plugins of version-9 records register classes and extensions of host
// classes by the same rule as the imaging plugins' classes.
TEST_F(EntrySequence, VersionNineClassesAndExtensionsAreConvertedForOldHosts) {
  struct Case {
    std::optional<double> version;
    unsigned methodRecordBytes;
  };
  // Unlike probe_curl, this plugin registers even on a host without a version, which is treated as
  // an old one and gets 12-byte records.
  for (const Case c : {Case{std::nullopt, 12}, Case{5.8, 12}, Case{5.9, 16}, Case{2007.04, 16}}) {
    // Names the version in failure messages; 0 stands for a host without one.
    SCOPED_TRACE(c.version.value_or(0.0));
    Host& host = StartHost({.version = c.version});
    host.LoadPlugin(ProbePath("probe_extension"));
    EXPECT_EQ(Registrations(host),
              (std::vector<std::string>{"PluginRegisterClass ProbeCounter",
                                        "PluginRegisterClassExtension Picture"}));
    const zelk::simhost::ClassInfo* counterClass = host.FindClass("ProbeCounter");
    ASSERT_NE(counterClass, nullptr);
    EXPECT_EQ(counterClass->methodRecordBytes, c.methodRecordBytes);
    // Picture belongs to the host, so the size recorded for it shows that the extension's methods
    // were converted by the same rule as the class.
    EXPECT_EQ(host.FindClass("Picture")->methodRecordBytes, c.methodRecordBytes);
    ASSERT_EQ(counterClass->constants.size(), 1u);
    EXPECT_EQ(counterClass->constants[0].value, "1");

    ObjectRef counter = host.New("ProbeCounter");
    EXPECT_EQ(host.Invoke(counter, "Count"), Value(1)) << "the constructor ran";
    host.Invoke(counter, "Bump");
    // Bump takes the constructor's 1 to 2, and "Raw" reads that through a property instead of the
    // Count method.
    EXPECT_EQ(host.Get(counter, "Raw"), Value(2));
    host.Set(counter, "count", Value(5));
    EXPECT_EQ(host.Invoke(counter, "Count"), Value(5)) << "assigned through the second routine";

    ObjectRef picture = zelk::simhost::MakePicture(host, {2, 2, 32});
    // The second call runs with ZELKLockObject already bound, which gives the lookup count below
    // its meaning. Comparing pointers shows that the very same object comes back.
    for (int call = 0; call < 2; ++call)
      EXPECT_EQ(host.Invoke(picture, "Kept").Object(), picture.get());
    EXPECT_EQ(host.Invoke(picture, "Same", {Value(picture)}), Value(true));
    // probe_curl looks this routine up while loading; here the lookup waits for a call that needs
    // it.
    EXPECT_EQ(host.LookupCount("ZELKLockObject"), 1u) << "bound lazily on first use, then kept";
  }
}

}  // namespace
}  // namespace zelktest
