// The host stand-in's own promises: it reports leaks and double releases,
// and refuses records it cannot make sense of, naming them.
#include "zelk/simhost/host.h"

#include <gtest/gtest.h>

#include "host_routine.h"
#include "zelk/records.h"

namespace {

using zelk::ClassDefinition;
using zelk::InterfaceDefinition;
using zelk::MethodDefinition;
using zelk::PropertyDefinition;
using zelk::simhost::Host;
using zelk::simhost::NativeClass;
using zelk::simhost::ObjectRef;
using zelktest::Resolved;

// Matches a part of a line, so a test can pin the telling words of a message and leave the rest
// free.
bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Gives method records a routine address that is not null; the tests here register it without
// calling it.
void Nothing(void*) {}

// New gives the object its first reference and LockObject a second. Reset drops the one that
// `kept` owns, so exactly 1 is left for the audit to name.
TEST(HostObjects, ReportsALeakedReference) {
  Host host;
  host.DefineHostClass("Thing", 4, NativeClass{});
  ObjectRef kept = host.New("Thing");
  Resolved<zelk::abi::LockObject>()(kept.get());  // never dropped
  EXPECT_EQ(host.ReferenceCount(kept.get()), 2);
  kept.Reset();
  EXPECT_TRUE(Mentions(host.Audit(), "leaked: Thing #1 with 1 reference"));
}

TEST(HostObjects, ReportsADoubleReleaseWithoutTouchingFreedMemory) {
  Host host;
  int destroyed = 0;
  // Counts destructions, so that the second unlock below can be shown to run no second one.
  host.DefineHostClass("Thing", 4, NativeClass{.destroy = [&](void*) { ++destroyed; }});
  // Release hands over the raw pointer without dropping the reference, so the first unlock takes
  // the count from 1 to 0 and destroys the object.
  void* object = host.New("Thing").Release();
  auto unlock = Resolved<zelk::abi::UnlockObject>();
  unlock(object);
  EXPECT_EQ(destroyed, 1);
  // The object is gone by now. The host has to know the address as a former object and report it
  // by name, without running destroy again.
  unlock(object);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(Mentions(host.Audit(), "double release: Thing #1"));
  // An address that was not an object at any time gets a different message from one released
  // twice.
  unlock(reinterpret_cast<void*>(0x1234));
  EXPECT_TRUE(Mentions(host.Problems(), "unknown object"));
}

TEST(HostObjects, TearsDownAnObjectThatHoldsItselfOnce) {
  // Declared outside the host's scope because the destroy callback runs while the host is torn
  // down, and the count is read after that.
  int destroyed = 0;
  {
    Host host;
    host.DefineHostClass("Loop", 4, NativeClass{.destroy = [&](void* self) {
                           ++destroyed;
                           // Releases the object while it is already being destroyed. Were that to
                           // start a second destruction, `destroyed` would end at 2;
                           // Host::Current() must also still answer at this point.
                           Host::Current().Release(self);  // its reference on itself
                         }});
    void* loop = host.New("Loop").Release();
    // The count goes from 1 to 2 here and back to 1 on the next line. What is left is the object's
    // own reference, which no caller can drop.
    host.Retain(loop);   // the object's hold on itself
    host.Release(loop);  // the caller lets go: a leaked cycle
    EXPECT_TRUE(Mentions(host.Audit(), "leaked: Loop #1 with 1 reference"));
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(HostObjects, CleanWorkLeavesNothingToReport) {
  Host host;
  host.DefineHostClass("Thing", 4, NativeClass{});
  {
    // Both references end with this scope, before the audit; otherwise the object would count as
    // leaked.
    ObjectRef a = host.New("Thing");
    ObjectRef b = a;  // a second reference, dropped with it
    EXPECT_EQ(host.ReferenceCount(a.get()), 2);
  }
  EXPECT_TRUE(host.Audit().empty());
  EXPECT_EQ(host.LiveObjects(), 0u);
}

// Records made the way a plugin makes them, with one fault each.
const MethodDefinition kGoodMethods[] = {
    {reinterpret_cast<void*>(&Nothing), nullptr, "Poke()", 0},
    {reinterpret_cast<void*>(&Nothing), nullptr, "Prod()", 0},
};
// The "as" is missing between name and type. Both the class test and the global method test use
// this record.
const MethodDefinition kBadDeclaration[] = {
    {reinterpret_cast<void*>(&Nothing), nullptr, "Poke(x Integer)", 0},
};
// Offset 2 is itself inside the 4 bytes of instance data that the case declares, but a 4-byte
// Integer starting there would run to byte 6.
const PropertyDefinition kFieldTooFar[] = {
    {nullptr, "Level", "Integer", 0, zelk::kDirectAccess, zelk::kDirectAccess, 2, {}},
};

// The record is not const because registration takes its address and may write instanceDataOffset
// into it.
struct RecordCase {
  const char* name;
  ClassDefinition record;
  const char* message;  // what the refusal must say
};

TEST(HostRegistration, RefusesMalformedClassRecordsNamingThem) {
  RecordCase cases[] = {
      {"method count without a table",
       {.version = 8, .name = "NoTable", .methodCount = 2},
       "class 'NoTable': 2 methods but no table"},
      {"property count without a table",
       {.version = 8, .name = "NoProps", .propertyCount = 1},
       "class 'NoProps': 1 properties but no table"},
      {"declaration that does not parse",
       {.version = 8, .name = "BadDecl", .methods = kBadDeclaration, .methodCount = 1},
       "class 'BadDecl' method record 0: declaration \"Poke(x Integer)\" does not parse"},
      {"unknown version",
       {.version = 7, .name = "Old"},
       "class 'Old': version 7 is neither 8 nor 9"},
      {"direct field outside the instance data",
       {.version = 8,
        .name = "Short",
        .instanceDataSize = 4,
        .properties = kFieldTooFar,
        .propertyCount = 1},
       "class 'Short' property record 0 (Level): field offset 2 lies outside"},
      {"unknown superclass",
       {.version = 8, .name = "Orphan", .superclass = "Nowhere"},
       "unknown superclass 'Nowhere'"},
      {"absurd count",
       {.version = 8, .name = "Huge", .methods = kGoodMethods, .methodCount = 0x7fffffff},
       "class 'Huge': 2147483647 methods is more than a host takes"},
  };
  for (auto& c : cases) {
    // A new host for each case keeps Problems() to the messages of one record. Version 5.9 matters
    // as well: an older host reads method tables in another form, as the test after this one
    // shows.
    Host host({.version = 5.9});
    Resolved<zelk::abi::RegisterClass>()(&c.record);
    EXPECT_EQ(host.FindClass(c.record.name), nullptr) << c.name;
    EXPECT_TRUE(Mentions(host.Problems(), c.message))
        << c.name << ": got\n"
        << (host.Problems().empty() ? "nothing" : host.Problems()[0]);
    // The offset is an output of registration, so after a refusal it must still hold the 0 it
    // started with.
    EXPECT_EQ(c.record.instanceDataOffset, 0u) << "a refused record gets no offset";
  }
}

TEST(HostRegistration, ReadsMethodTablesInTheFormOfItsVersion) {
  // A 16-byte table handed unconverted to an old host is misread, and refused.
  ClassDefinition unconverted = {
      .version = 8, .name = "Raw", .methods = kGoodMethods, .methodCount = 2};
  // The table needs two entries to show the misreading: the first starts at the same address in
  // either form, and a wrong entry size tells from the second on. That is why the message names
  // record 1.
  Host old({.version = 5.8});
  Resolved<zelk::abi::RegisterClass>()(&unconverted);
  EXPECT_TRUE(Mentions(old.Problems(), "class 'Raw' method record 1: no declaration"));
}

// A refused global method or interface must leave no entry behind, so each refusal is checked
// twice: by what the host lists and by what it reports.
TEST(HostRegistration, RefusesGlobalMethodsAndInterfacesItCannotRead) {
  Host host;
  auto registerMethod = Resolved<zelk::abi::RegisterMethod>();
  const MethodDefinition noRoutine = {nullptr, nullptr, "Lost()", 0};
  registerMethod(&noRoutine);
  // Global methods are registered one at a time, so the index in their messages is 0 even for this
  // second call.
  registerMethod(&kBadDeclaration[0]);
  EXPECT_TRUE(host.GlobalMethods().empty());
  EXPECT_TRUE(Mentions(host.Problems(), "global method record 0 (Lost()): no routine"));
  EXPECT_TRUE(Mentions(host.Problems(), "\"Poke(x Integer)\" does not parse"));

  InterfaceDefinition noMethods = {8, "IEmpty", nullptr, 1};
  Resolved<zelk::abi::RegisterInterface>()(&noMethods);
  EXPECT_EQ(host.FindInterface("IEmpty"), nullptr);
  EXPECT_TRUE(Mentions(host.Problems(), "interface 'IEmpty': 1 methods but no table"));
}

TEST(HostRegistration, AcceptsTheSameInterfaceFromSeveralPlugins) {
  Host host({.version = 5.9});
  auto registerInterface = Resolved<zelk::abi::RegisterInterface>();
  // Interface methods carry no routine, and a null one is accepted here, though the same null
  // makes a global method fail.
  const MethodDefinition progress[] = {
      {nullptr, nullptr, "OnProgress(value as Integer,total as Integer)", 0}};
  const MethodDefinition other[] = {{nullptr, nullptr, "OnProgress(value as Double)", 0}};
  InterfaceDefinition first = {8, "IProgressHandler", progress, 1};
  // A second record at its own address with the same name and methods, as another plugin would
  // bring it. It is accepted in silence and adds no second entry.
  InterfaceDefinition again = first;
  InterfaceDefinition conflicting = {8, "IProgressHandler", other, 1};
  registerInterface(&first);
  registerInterface(&again);
  EXPECT_TRUE(host.Problems().empty());
  EXPECT_EQ(host.Interfaces().size(), 1u);
  // Name and method count agree with the first record and the declaration differs, so a comparison
  // by name or count alone would miss the conflict.
  registerInterface(&conflicting);
  EXPECT_TRUE(Mentions(host.Problems(),
                       "interface 'IProgressHandler': already registered with other methods"));
}

TEST(HostResolver, WithdrawnRoutinesResolveToNull) {
  // A host without a version offers no version routine at all, so a plugin gets null instead of a
  // number.
  Host host({.version = std::nullopt});
  EXPECT_EQ(Host::Resolve("ZELKGetZKVersion"), nullptr);
  EXPECT_NE(Host::Resolve("PluginRegisterClass"), nullptr);
  host.Withdraw("PluginRegisterClass");
  EXPECT_EQ(Host::Resolve("PluginRegisterClass"), nullptr);
  host.Restore("PluginRegisterClass");
  EXPECT_NE(Host::Resolve("PluginRegisterClass"), nullptr);
  EXPECT_EQ(Host::Resolve("NoSuchRoutine"), nullptr);
  // The three lookups above all count, including the one made while the routine was withdrawn and
  // answered with null. The count is of questions asked, not of routines found.
  EXPECT_EQ(host.LookupCount("PluginRegisterClass"), 3u);
}

}  // namespace
