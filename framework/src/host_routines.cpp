#include "zelk/host_routines.h"

#include "host_slots.h"

namespace zelk::host {

// Every slot the imaging plugins use, empty at load.
HostSlot<void(const MethodDefinition*)> gRegisterMethod("PluginRegisterMethod");
HostSlot<void(ClassDefinition*)> gRegisterClass("PluginRegisterClass");
HostSlot<void(InterfaceDefinition*)> gRegisterInterface("PluginRegisterInterface");
HostSlot<HostObject(const char*)> gNewInstance("PluginNewInstance");
HostSlot<void*(HostObject, const char*, const char*)> gInterfaceRoutine("GetInterfaceRoutine");
HostSlot<void(HostObject)> gLockObject("ZELKLockObject");
HostSlot<void(HostObject)> gUnlockObject("ZELKUnlockObject");
HostSlot<void(HostObject, PictureDescription*)> gLockDescription("lockPictureDescription");
HostSlot<bool(HostObject, PictureDescription*, int32_t)> gLockDescriptionAs(
    "ZELKLockPictureDescription");
HostSlot<void(HostObject)> gUnlockDescription("unlockPictureDescription");
HostSlot<HostObject(int32_t, int32_t, int32_t)> gNewPicture("newPicture");
HostSlot<HostObject(void*, int32_t)> gBuildPictureFromDib("ZELKBuildPictureFromDIB");
HostSlot<HostObject(HostObject)> gPictureGraphics("pluginPictureGraphicsGetter");
HostSlot<void*(HostObject)> gGraphicsDc("ZELKGraphicsDC");
HostSlot<void(void*, HostObject, const Rect16*, int32_t)> gDrawPicture("drawPicturePrimitive");

void RegisterPluginVersion(int32_t version) {
  using Fn = void(int32_t);
  if (auto* routine = reinterpret_cast<Fn*>(ResolveHostRoutine("RegisterPluginVersion")))
    routine(version);
}

void PluginRegisterMethod(const MethodDefinition* method) {
  if (auto* routine = gRegisterMethod.Bind()) routine(method);
}

void PluginRegisterClass(ClassDefinition* definition) {
  if (auto* routine = gRegisterClass.Bind()) routine(definition);
}

void PluginRegisterInterface(InterfaceDefinition* definition) {
  if (auto* routine = gRegisterInterface.Bind()) routine(definition);
}

HostObject PluginNewInstance(const char* className) {
  auto* routine = gNewInstance.Bind();
  return routine != nullptr ? routine(className) : nullptr;
}

void* GetInterfaceRoutine(HostObject object, const char* interfaceName, const char* method) {
  auto* routine = gInterfaceRoutine.Bind();
  return routine != nullptr ? routine(object, interfaceName, method) : nullptr;
}

void ZELKLockObject(HostObject object) {
  if (auto* routine = gLockObject.Bound()) routine(object);
}

void ZELKUnlockObject(HostObject object) {
  if (auto* routine = gUnlockObject.Bound()) routine(object);
}

void lockPictureDescription(HostObject picture, PictureDescription* description) {
  if (auto* routine = gLockDescription.Bind()) routine(picture, description);
}

bool ZELKLockPictureDescription(HostObject picture, PictureDescription* description, int32_t type) {
  auto* routine = gLockDescriptionAs.Bound();
  return routine != nullptr && routine(picture, description, type);
}

bool HasZELKLockPictureDescription() { return gLockDescriptionAs.Bound() != nullptr; }

void unlockPictureDescription(HostObject picture) {
  if (auto* routine = gUnlockDescription.Bind()) routine(picture);
}

HostObject newPicture(int32_t width, int32_t height, int32_t depth) {
  auto* routine = gNewPicture.Bind();
  return routine != nullptr ? routine(width, height, depth) : nullptr;
}

HostObject ZELKBuildPictureFromDIB(void* dib, int32_t form) {
  auto* routine = gBuildPictureFromDib.Bind();
  return routine != nullptr ? routine(dib, form) : nullptr;
}

HostObject pluginPictureGraphicsGetter(HostObject picture) {
  auto* routine = gPictureGraphics.Bind();
  return routine != nullptr ? routine(picture) : nullptr;
}

void* ZELKGraphicsDC(HostObject graphics) {
  auto* routine = gGraphicsDc.Bind();
  return routine != nullptr ? routine(graphics) : nullptr;
}

void drawPicturePrimitive(void* dc, HostObject picture, const Rect16* bounds, int32_t mode) {
  if (auto* routine = gDrawPicture.Bind()) routine(dc, picture, bounds, mode);
}

void BindEagerRoutines() {
  gLockObject.BindNow();
  gUnlockObject.BindNow();
  gLockDescriptionAs.BindNow();
}

}  // namespace zelk::host
