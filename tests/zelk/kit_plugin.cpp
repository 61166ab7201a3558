// A plugin for the language's tests: the kinds of member geomtypes lacks
// (ByRef parameters, overloads by type, defaults, getter methods with
// setters, constants, a subclass, a class extension, an interface with a
// result, and a method that calls a progress handler back).
#include <cstdint>
#include <iterator>

#include "zelk/records.h"

namespace {

using zelk::RoutineOf;
using Resolver = void* (*)(const char*);
using Object = void*;

// Set first thing in ZELKPluginMain. Bind calls through it without a check, so no routine here may
// use Bind before that.
Resolver gResolve = nullptr;

// Looks a host function up by name on every call. The cast checks nothing, so Fn must match the
// host function's real signature, and callers test the result for null before using it.
template <class Fn>
Fn Bind(const char* name) {
  return reinterpret_cast<Fn>(gResolve(name));
}

// ---- Global methods ----

void Split(int32_t value, int32_t* high, int32_t* low) {
  *high = static_cast<int32_t>(static_cast<uint32_t>(value) >> 16);
  *low = value & 0xFFFF;
}

// Reports (0, steps), (1, steps) ... (steps, steps) to the handler.
int32_t CountDown(int32_t steps, Object progress) {
  using Progress = void (*)(Object, int32_t, int32_t);
  auto getRoutine = Bind<void* (*)(Object, const char*, const char*)>("GetInterfaceRoutine");
  // -1 means there was no handler to call, which is what a script passing Nil gets; -2 below means
  // the object has no such interface routine.
  if (progress == nullptr || getRoutine == nullptr) return -1;
  auto routine = reinterpret_cast<Progress>(getRoutine(progress, "IProgressHandler", "OnProgress"));
  if (routine == nullptr) return -2;
  // Both ends are reported, so steps = 4 makes five calls, from (0, 4) to (4, 4), with (2, 4) as
  // the halfway point. A negative count makes none.
  for (int32_t i = 0; i <= steps; ++i) routine(progress, i, steps);
  return steps;
}

// Sum of visitor.Visit(i) for i from 1 to count.
int32_t VisitAll(Object visitor, int32_t count) {
  using Visit = int32_t (*)(Object, int32_t);
  auto getRoutine = Bind<void* (*)(Object, const char*, const char*)>("GetInterfaceRoutine");
  if (visitor == nullptr || getRoutine == nullptr) return -1;
  auto routine = reinterpret_cast<Visit>(getRoutine(visitor, "IKitVisitor", "Visit"));
  if (routine == nullptr) return -2;
  uint32_t sum = 0;  // wraps, as Integer arithmetic does
  // A visitor that returns its argument gives 1 + 2 + 3 = 6 for a count of 3. A count of zero or
  // less never calls it and gives 0.
  for (int32_t i = 1; i <= count; ++i) sum += static_cast<uint32_t>(routine(visitor, i));
  return static_cast<int32_t>(sum);
}

// Calls each method of a mixer once and encodes what came back: 1 for
// Mix's True, 10 when Halve(3) gave 1.5, 100 when Pick gave an object (whose
// reference, handed over with the result, is dropped again).
int32_t MixAll(Object mixer, double scale, bool flag, Object item) {
  auto getRoutine = Bind<void* (*)(Object, const char*, const char*)>("GetInterfaceRoutine");
  auto unlock = Bind<void (*)(Object)>("ZELKUnlockObject");
  if (mixer == nullptr || getRoutine == nullptr || unlock == nullptr) return -1;
  // These pointer types mirror the declarations in kMixerMethods with the object put first:
  // Boolean is bool, Single is float, Double is double. Change one side and the other must follow,
  // since nothing compares them.
  auto mix = reinterpret_cast<bool (*)(Object, double, bool, Object)>(
      getRoutine(mixer, "IKitMixer", "Mix"));
  auto halve = reinterpret_cast<float (*)(Object, float)>(getRoutine(mixer, "IKitMixer", "Halve"));
  auto pick = reinterpret_cast<Object (*)(Object)>(getRoutine(mixer, "IKitMixer", "Pick"));
  if (mix == nullptr || halve == nullptr || pick == nullptr) return -2;
  // Each check adds its own decimal digit, so 111 means that all three worked and 101 that only
  // Halve went wrong.
  int32_t result = mix(mixer, scale, flag, item) ? 1 : 0;
  // 1.5 has an exact binary form, so comparing floats with == is sound here.
  if (halve(mixer, 3.0f) == 1.5f) result += 10;
  if (Object picked = pick(mixer)) {
    result += 100;
    unlock(picked);
  }
  return result;
}

// Locks a picture's description and never unlocks it: a plugin's fault
// that the host's checks must find.
void KeepLocked(Object picture) {
  auto lock = Bind<void (*)(Object, void*)>("lockPictureDescription");
  uint32_t description[6] = {};  // the host's 24-byte picture description
  if (lock != nullptr && picture != nullptr) lock(picture, description);
}

// The two KitScale overloads compute different things so that the result tells which one was
// chosen: 4 gives 40 as an Integer and 2.0 as a Double. The product is taken unsigned so that it
// wraps on overflow.
int32_t ScaleInteger(int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) * 10u); }
double ScaleDouble(double x) { return x * 0.5; }
// The default of 10 for b stands only in the declaration text in gGlobals. This routine takes both
// arguments, so the caller has to fill in the missing one: KitAdd(5) should arrive as (5, 10).
int32_t AddDefault(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
bool IsNilObject(Object o) { return o == nullptr; }

// Each declaration text must agree by hand with the C++ signature of its routine; a ByRef Integer,
// for one, is an int32_t pointer. The two KitScale rows share a name and differ only in parameter
// type.
zelk::MethodDefinition gGlobals[] = {
    {RoutineOf(&Split), nullptr,
     "KitSplit(value as Integer, ByRef high as Integer, ByRef low as Integer)", 0},
    {RoutineOf(&CountDown), nullptr,
     "KitCountDown(steps as Integer, progress as IProgressHandler) as Integer", 0},
    {RoutineOf(&VisitAll), nullptr,
     "KitVisitAll(visitor as IKitVisitor, count as Integer) as Integer", 0},
    {RoutineOf(&MixAll), nullptr,
     "KitMix(mixer as IKitMixer, scale as Double, flag as Boolean, item as Object) as Integer", 0},
    {RoutineOf(&KeepLocked), nullptr, "KitKeepLocked(p as Picture)", 0},
    {RoutineOf(&ScaleInteger), nullptr, "KitScale(x as Integer) as Integer", 0},
    {RoutineOf(&ScaleDouble), nullptr, "KitScale(x as Double) as Double", 0},
    {RoutineOf(&AddDefault), nullptr, "KitAdd(a as Integer, b as Integer = 10) as Integer", 0},
    {RoutineOf(&IsNilObject), nullptr, "KitIsNil(o as Object) as Boolean", 0},
};

// ---- Class KitCounter: a count, a level behind a getter method with a setter ----

struct CounterData {
  // Stays the first field: the Count property reads and writes offset 0 of the instance data
  // directly, without going through a routine.
  int32_t count;
  int32_t level;
};

// Declared ahead because the routines below read instanceDataOffset from these records, while the
// records' own tables point back at the routines.
extern zelk::ClassDefinition gCounterClass;
extern zelk::ClassDefinition gSubClass;

// Finds the counter's part of an object. No initializer here sets instanceDataOffset; the host
// supplies it, so this works only once the class is registered. Methods that KitSub inherits come
// through here too and still use the counter's offset, not the subclass's.
CounterData& CounterOf(Object self) {
  return *reinterpret_cast<CounterData*>(static_cast<char*>(self) +
                                         gCounterClass.instanceDataOffset);
}

// Runs as the constructor, since its declaration bears the class's name. It sets the count only
// and leaves level as the host made it.
void CounterStart(Object self, int32_t count) { CounterOf(self).count = count; }
// Keeps the low 32 bits. Callers compute in 64 bits first, where their sums and products cannot
// overflow, so a count of 2147483647 bumped once becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
void Bump(Object self) { CounterOf(self).count = Wrap(int64_t{CounterOf(self).count} + 1); }
int32_t LevelGetter(Object self) { return CounterOf(self).level; }
// Stores twice the value, so a script that sets Level to 5 reads back 10 and thereby shows that
// the setter ran.
void LevelSetter(Object self, int32_t value) { CounterOf(self).level = Wrap(int64_t{value} * 2); }
int32_t Doubled(Object self) { return Wrap(int64_t{CounterOf(self).count} * 2); }

const zelk::PropertyDefinition kCounterProperties[] = {
    {nullptr, "Count", "Integer", 0, zelk::kDirectAccess, zelk::kDirectAccess, 0, {}},
};
// Level is declared without parentheses and has a second routine, the setter, so scripts read and
// assign it like a property.
const zelk::MethodDefinition kCounterMethods[] = {
    {RoutineOf(&CounterStart), nullptr, "KitCounter(count as Integer)", 0},
    {RoutineOf(&Bump), nullptr, "Bump()", 0},
    {RoutineOf(&LevelGetter), RoutineOf(&LevelSetter), "Level as Integer", 0},
};
const zelk::ConstantDefinition kCounterConstants[] = {
    {"kLimit = 100", {}},
    {"kName = \"kit\"", {}},
};

zelk::ClassDefinition gCounterClass = {
    .version = zelk::kInterfaceVersion8,
    .name = "KitCounter",
    .instanceDataSize = sizeof(CounterData),
    .properties = kCounterProperties,
    .propertyCount = std::size(kCounterProperties),
    .methods = kCounterMethods,
    .methodCount = std::size(kCounterMethods),
    .constants = kCounterConstants,
    .constantCount = std::size(kCounterConstants),
};

// ---- KitSub inherits KitCounter ----

int32_t Extra(Object self) {
  // Reads the four bytes that KitSub adds, at the subclass's own offset, not the counter's.
  // Nothing in this plugin writes them, so the result is 7 as long as they are zero.
  return Wrap(int64_t{*reinterpret_cast<int32_t*>(static_cast<char*>(self) +
                                                  gSubClass.instanceDataOffset)} +
              7);
}
const zelk::MethodDefinition kSubMethods[] = {
    {RoutineOf(&Extra), nullptr, "Extra() as Integer", 0},
};
// The size counts only what KitSub adds, one int32_t; the inherited CounterData is not included.
zelk::ClassDefinition gSubClass = {
    .version = zelk::kInterfaceVersion8,
    .name = "KitSub",
    .superclass = "KitCounter",
    .instanceDataSize = 4,
    .methods = kSubMethods,
    .methodCount = std::size(kSubMethods),
};

// ---- An extension of KitCounter ----

const zelk::MethodDefinition kExtensionMethods[] = {
    {RoutineOf(&Doubled), nullptr, "Doubled() as Integer", 0},
};
// The name is that of the class being extended. There is no instance data here: Doubled works on
// the counter's own fields through CounterOf.
zelk::ClassDefinition gExtension = {
    .version = zelk::kInterfaceVersion8,
    .name = "KitCounter",
    .methods = kExtensionMethods,
    .methodCount = std::size(kExtensionMethods),
};

// ---- The interface IKitVisitor ----

const zelk::MethodDefinition kVisitorMethods[] = {
    {nullptr, nullptr, "Visit(n as Integer) as Integer", 0},
};
// The routine slots of an interface are null because the implementing class supplies the code;
// VisitAll asks the host for it by interface and method name.
zelk::InterfaceDefinition gVisitor = {zelk::kInterfaceVersion8, "IKitVisitor", kVisitorMethods,
                                      std::size(kVisitorMethods)};

// ---- The interface IKitMixer: every kind of raw value a routine passes ----

const zelk::MethodDefinition kMixerMethods[] = {
    {nullptr, nullptr, "Mix(scale as Double, flag as Boolean, item as Object) as Boolean", 0},
    {nullptr, nullptr, "Halve(s as Single) as Single", 0},
    {nullptr, nullptr, "Pick() as Object", 0},
};
zelk::InterfaceDefinition gMixer = {zelk::kInterfaceVersion8, "IKitMixer", kMixerMethods,
                                    std::size(kMixerMethods)};

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZELKPluginMain(Resolver resolver) {
  // Must come before the first Bind, which calls through this pointer.
  gResolve = resolver;
  auto registerInterface = Bind<void (*)(zelk::InterfaceDefinition*)>("PluginRegisterInterface");
  auto registerClass = Bind<void (*)(zelk::ClassDefinition*)>("PluginRegisterClass");
  auto registerExtension = Bind<void (*)(zelk::ClassDefinition*)>("PluginRegisterClassExtension");
  auto registerMethod = Bind<void (*)(const zelk::MethodDefinition*)>("PluginRegisterMethod");
  // All or nothing: if the host lacks one of these functions, no record at all is registered.
  if (!registerInterface || !registerClass || !registerExtension || !registerMethod) return;
  // Names are registered before the records that use them: the interfaces before the global
  // methods that take them as parameters, and KitCounter before its subclass and its extension.
  registerInterface(&gVisitor);
  registerInterface(&gMixer);
  registerClass(&gCounterClass);
  registerClass(&gSubClass);
  registerExtension(&gExtension);
  for (const auto& m : gGlobals) registerMethod(&m);
}
