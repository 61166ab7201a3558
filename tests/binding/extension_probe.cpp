// A stand-in plugin of the movie plugins' kind: version-9 records, a class of
// its own and an extension of a host class, registered through
// RegisterDefinition and RegisterExtension, with every routine bound lazily.
#include "zelk/declared.h"
#include "zelk/host_routines.h"
#include "zelk/registration.h"

namespace {

using zelk::HostObject;

extern zelk::ClassDefinition9 gCounter;

int32_t& CountOf(HostObject self) {
  return *reinterpret_cast<int32_t*>(static_cast<char*>(self) + gCounter.common.instanceDataOffset);
}
void StartAtOne(HostObject self) { CountOf(self) = 1; }
void Bump(HostObject self) { ++CountOf(self); }
int32_t Count(HostObject self) { return CountOf(self); }
void SetCount(HostObject self, int32_t count) { CountOf(self) = count; }

const zelk::PropertyDefinition kCounterProperties[] = {
    zelk::DirectProperty("Raw", "Integer", 0, zelk::FieldAccess::kReadOnly),
};
const zelk::MethodDefinition kCounterMethods[] = {
    zelk::ClassMethod(&Bump, "Bump()"),
    zelk::AssignableMethod(&Count, &SetCount, "Count as integer"),
};
const zelk::ConstantDefinition kCounterConstants[] = {
    zelk::Constant("Step = 1"),
};
zelk::ClassDefinition9 gCounter = zelk::ClassRecord9({
    .name = "ProbeCounter",
    .instanceDataSize = sizeof(int32_t),
    .constructor = &StartAtOne,
    .properties = kCounterProperties,
    .methods = kCounterMethods,
    .constants = kCounterConstants,
});

// The picture itself with one more reference, taken through a lazily bound
// ZELKLockObject (the imaging plugins bind it at entry).
HostObject Kept(HostObject self) {
  zelk::CallHost<zelk::abi::LockObject, zelk::abi::kLazy>(self);
  return self;
}

bool Same(HostObject self, HostObject other) { return self == other; }

const zelk::MethodDefinition kPictureMethods[] = {
    zelk::ClassMethod(&Kept, "Kept() As Picture"),
    zelk::ClassMethod(&Same, "Same(other As Picture) As Boolean"),
};
zelk::ClassDefinition9 gPictureExtension = zelk::ClassRecord9({
    .name = "Picture",
    .methods = kPictureMethods,
});

}  // namespace

ZELK_PLUGIN_ENTRY ZELKPluginMain(zelk::HostResolver resolver) {
  zelk::SetHostResolver(resolver);
  zelk::host::RegisterPluginVersion(9);
  zelk::RegisterDefinition(&gCounter);
  zelk::RegisterExtension(&gPictureExtension);
}
