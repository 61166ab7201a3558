// A plugin whose records contradict themselves, for the checks of
// `zelk inspect`: one record the host refuses, and members that the host
// accepts but no call could use as meant.
#include <cstdint>
#include <iterator>

#include "zelk/records.h"

namespace {

using zelk::RoutineOf;
using Resolver = void* (*)(const char*);

// Fills the routine slots below with something non-null. It takes and returns nothing, whatever
// the declaration beside it promises, so these members are for listing, not for calling.
void Nothing() {}

// Low and Wide both start at offset 0, so the 8-byte Double covers the 4-byte Integer and writing
// Low changes Wide. Size clashes with the method Size() below, and Hidden has neither getter nor
// setter.
const zelk::PropertyDefinition kProperties[] = {
    {nullptr, "Low", "Integer", 0, zelk::kDirectAccess, zelk::kDirectAccess, 0, {}},
    {nullptr, "Wide", "Double", 0, zelk::kDirectAccess, nullptr, 0, {}},  // shares Low's bytes
    {nullptr, "Size", "Integer", 0, RoutineOf(&Nothing), nullptr, 0, {}},
    {nullptr, "Hidden", "Integer", 0, nullptr, nullptr, 0, {}},
};
// The first entry bears the class's name, like a constructor, yet declares a result. The two Put
// entries differ only in parameter name and letter case, so no argument can choose between them.
const zelk::MethodDefinition kMethods[] = {
    {RoutineOf(&Nothing), nullptr, "Flawed() as Integer", 0},
    {RoutineOf(&Nothing), nullptr, "Put(x as Integer)", 0},
    {RoutineOf(&Nothing), nullptr, "Put(y as integer)", 0},
    {RoutineOf(&Nothing), nullptr, "Size() as Integer", 0},
    {RoutineOf(&Nothing), RoutineOf(&Nothing), "Reset(x as Integer)", 0},
};
// One name with two values, 1 and 2, once letter case is ignored.
const zelk::ConstantDefinition kConstants[] = {{"kTop = 1", {}}, {"KTOP = 2", {}}};

zelk::ClassDefinition gFlawed = {
    .version = zelk::kInterfaceVersion8,
    .name = "Flawed",
    .instanceDataSize = 8,
    .properties = kProperties,
    .propertyCount = std::size(kProperties),
    .methods = kMethods,
    .methodCount = std::size(kMethods),
    .constants = kConstants,
    .constantCount = std::size(kConstants),
};

// An extension whose method repeats one the class has.
const zelk::MethodDefinition kExtensionMethods[] = {
    {RoutineOf(&Nothing), nullptr, "Put(z as Integer)", 0},
};
zelk::ClassDefinition gExtension = {
    .version = zelk::kInterfaceVersion8,
    .name = "Flawed",
    .methods = kExtensionMethods,
    .methodCount = std::size(kExtensionMethods),
};

// Nothing here registers NoSuchClass, so this is the record the host refuses.
zelk::ClassDefinition gOrphan = {
    .version = zelk::kInterfaceVersion8,
    .name = "Orphan",
    .superclass = "NoSuchClass",
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZELKPluginMain(Resolver resolver) {
  auto registerClass =
      reinterpret_cast<void (*)(zelk::ClassDefinition*)>(resolver("PluginRegisterClass"));
  auto registerExtension =
      reinterpret_cast<void (*)(zelk::ClassDefinition*)>(resolver("PluginRegisterClassExtension"));
  if (registerClass == nullptr || registerExtension == nullptr) return;
  // The extension names Flawed, so that class is registered before it.
  registerClass(&gFlawed);
  registerExtension(&gExtension);
  registerClass(&gOrphan);
}
