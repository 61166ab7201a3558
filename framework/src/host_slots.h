// The routine slots of the host wrappers, shared by the framework's own
// sources (registration binds a slot before it reads the host version).
#pragma once

#include "zelk/binding.h"
#include "zelk/host_routines.h"

namespace zelk::host {

extern HostSlot<void(const MethodDefinition*)> gRegisterMethod;
extern HostSlot<void(ClassDefinition*)> gRegisterClass;
extern HostSlot<void(InterfaceDefinition*)> gRegisterInterface;
extern HostSlot<HostObject(const char*)> gNewInstance;
extern HostSlot<void*(HostObject, const char*, const char*)> gInterfaceRoutine;
extern HostSlot<void(HostObject)> gLockObject;
extern HostSlot<void(HostObject)> gUnlockObject;
extern HostSlot<void(HostObject, PictureDescription*)> gLockDescription;
extern HostSlot<bool(HostObject, PictureDescription*, int32_t)> gLockDescriptionAs;
extern HostSlot<void(HostObject)> gUnlockDescription;
extern HostSlot<HostObject(int32_t, int32_t, int32_t)> gNewPicture;
extern HostSlot<HostObject(void*, int32_t)> gBuildPictureFromDib;
extern HostSlot<HostObject(HostObject)> gPictureGraphics;
extern HostSlot<void*(HostObject)> gGraphicsDc;
extern HostSlot<void(void*, HostObject, const Rect16*, int32_t)> gDrawPicture;

}  // namespace zelk::host
