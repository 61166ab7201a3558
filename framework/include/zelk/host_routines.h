// Local wrappers of the host routines the imaging plugins call, under the
// host's names.
//
// Each wrapper has the host routine's arguments and result and calls it by
// its contract (zelk/host_abi.h): lazily bound wrappers look their routine up
// on first use; when the host lacks it they return the contract's missing
// answer without calling anything. The three eagerly bound ones
// (ZELKLockObject, ZELKUnlockObject, ZELKLockPictureDescription) use only
// what the entry sequence stored.
#pragma once

#include <cstdint>

#include "zelk/binding.h"
#include "zelk/records.h"

namespace zelk {

namespace host {

// Tells the host the interface version the plugin was built for. Looked up
// afresh at every call (never cached). Missing: skipped.
void RegisterPluginVersion(int32_t version);

// Missing: nothing is registered. Pointers must stay valid for the process.
void PluginRegisterMethod(const MethodDefinition* method);
void PluginRegisterClass(ClassDefinition* definition);
void PluginRegisterInterface(InterfaceDefinition* definition);

// A new object of a registered class with one reference for the caller.
// Missing: nil.
HostObject PluginNewInstance(const char* className);

// The routine implementing `method` of `interface` on `object`, or null
// (also when the host lacks the routine).
void* GetInterfaceRoutine(HostObject object, const char* interfaceName, const char* method);

// Eagerly bound. One reference more / one less. Missing: skipped.
void ZELKLockObject(HostObject object);
void ZELKUnlockObject(HostObject object);

// Fills the description; pixels stay valid until unlockPictureDescription.
// Missing: the description is left as it was.
void lockPictureDescription(HostObject picture, PictureDescription* description);
// Eagerly bound. True: filled in the requested form (type 7 asks for a DIB
// section). False, or missing: nothing locked.
bool ZELKLockPictureDescription(HostObject picture, PictureDescription* description, int32_t type);
bool HasZELKLockPictureDescription();
// Undoes either lock. Missing: nothing happens.
void unlockPictureDescription(HostObject picture);

// A new picture with one reference for the caller. Missing: nil.
HostObject newPicture(int32_t width, int32_t height, int32_t depth);
// A new picture copied from a packed DIB: form 0 takes the DIB's address,
// form 1 a global memory handle holding it. Missing: nil.
HostObject ZELKBuildPictureFromDIB(void* dib, int32_t form);

// The picture's Graphics (release with ZELKUnlockObject). Missing: nil.
HostObject pluginPictureGraphicsGetter(HostObject picture);
// The Graphics object's drawing context. Missing: null.
void* ZELKGraphicsDC(HostObject graphics);
// Draws `picture` scaled into `bounds` on `dc`. Missing: nothing is drawn.
void drawPicturePrimitive(void* dc, HostObject picture, const Rect16* bounds, int32_t mode);

// Binds the three eager slots, in the order the entry sequence requires.
void BindEagerRoutines();

}  // namespace host
}  // namespace zelk
