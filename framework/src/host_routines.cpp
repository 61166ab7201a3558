/*
 * Wraps the host's routines as typed C++ functions, so that the rest of the framework never
 * handles raw addresses. Nearly all pass their arguments straight to CallHost, with an abi type
 * selecting the routine; the exceptions look a routine up or bind it without calling it.
 */
#include "zelk/host_routines.h"

namespace zelk::host {

void RegisterPluginVersion(int32_t version) { CallHost<abi::RegisterPluginVersion>(version); }

void PluginRegisterMethod(const MethodDefinition* method) { CallHost<abi::RegisterMethod>(method); }

void PluginRegisterClass(ClassDefinition* definition) { CallHost<abi::RegisterClass>(definition); }

void PluginRegisterInterface(InterfaceDefinition* definition) {
  CallHost<abi::RegisterInterface>(definition);
}

HostObject PluginNewInstance(const char* className) {
  return CallHost<abi::NewInstance>(className);
}

// The address comes back untyped; FetchProgressRoutine casts it to the signature it expects and
// treats null as no progress reporting.
void* GetInterfaceRoutine(HostObject object, const char* interfaceName, const char* method) {
  return CallHost<abi::GetInterfaceRoutine>(object, interfaceName, method);
}

void ZELKLockObject(HostObject object) { CallHost<abi::LockObject>(object); }

void ZELKUnlockObject(HostObject object) { CallHost<abi::UnlockObject>(object); }

void lockPictureDescription(HostObject picture, PictureDescription* description) {
  CallHost<abi::LockPictureDescription>(picture, description);
}

// Reports success in its result, whereas lockPictureDescription returns nothing and leaves its
// caller only the description to judge by.
bool ZELKLockPictureDescription(HostObject picture, PictureDescription* description, int32_t type) {
  return CallHost<abi::LockPictureDescriptionAs>(picture, description, type);
}

// Looks the routine up without calling it, so a caller can test for it before using
// ZELKLockPictureDescription.
bool HasZELKLockPictureDescription() {
  return FindHostRoutine<abi::LockPictureDescriptionAs>() != nullptr;
}

void unlockPictureDescription(HostObject picture) {
  CallHost<abi::UnlockPictureDescription>(picture);
}

HostObject newPicture(int32_t width, int32_t height, int32_t depth) {
  return CallHost<abi::NewPicture>(width, height, depth);
}

HostObject ZELKBuildPictureFromDIB(void* dib, int32_t form) {
  return CallHost<abi::BuildPictureFromDib>(dib, form);
}

HostObject pluginPictureGraphicsGetter(HostObject picture) {
  return CallHost<abi::PictureGraphics>(picture);
}

void* ZELKGraphicsDC(HostObject graphics) { return CallHost<abi::GraphicsDc>(graphics); }

void drawPicturePrimitive(void* dc, HostObject picture, const Rect16* bounds, int32_t mode) {
  CallHost<abi::DrawPicture>(dc, picture, bounds, mode);
}

// EnterImagingDeliverable calls this after its version gate, so a refused host is not asked for
// these three.
void BindEagerRoutines() {
  BindNow<abi::LockObject, abi::UnlockObject, abi::LockPictureDescriptionAs>();
}

}  // namespace zelk::host
