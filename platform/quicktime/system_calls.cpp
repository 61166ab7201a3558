// Calls of the system and of memory handles.
#include <algorithm>
#include <cstring>

#include "objects.h"

namespace zelkqt::standin {
namespace {

int32_t DoGestalt(const Args& a) {
  int32_t* response = a.PointerAt<int32_t>(1);
  if (response == nullptr) return Fail(paramErr);
  // An absent QuickTime gives the same error as an unknown selector, and the response is left
  // unwritten.
  if (a.UInt32At(0) != kGestaltQuickTime || !Version().present)
    return Fail(gestaltUndefSelectorErr);
  *response = Version().version;
  return noErr;
}
// Reads the status without resetting it. It also answers MemError, so memory and movie errors
// share one value.
int32_t DoGetMoviesError(const Args&) { return LastError(); }

int32_t DoNewHandle(const Args& a, bool clear) {
  // The size is tested as signed, so 0x80000000 and above count as negative and are refused before
  // any allocation.
  if (a.Int32At(0) < 0) return FailAnswering(memFullErr, 0);
  Handle h = NewHandle(a.UInt32At(0), clear);
  if (h == nullptr) return FailAnswering(memFullErr, 0);
  return Word(h);
}
int32_t DoNewHandlePlain(const Args& a) { return DoNewHandle(a, false); }
int32_t DoNewHandleClear(const Args& a) { return DoNewHandle(a, true); }
int32_t DoDisposeHandle(const Args& a) { return Fail(DisposeHandle(a.HandleAt(0)).code); }
int32_t DoGetHandleSize(const Args& a) {
  HandleRecord* r = FindHandle(a.HandleAt(0));
  if (r == nullptr) return FailAnswering(nilHandleErr, 0);
  // An empty handle also answers 0. Only the failing case above sets `nilHandleErr`.
  return int32_t(r->size);
}
int32_t DoSetHandleSize(const Args& a) {
  // A negative size would turn into a huge one when read unsigned below.
  if (a.Int32At(1) < 0) return Fail(memFullErr);
  return Fail(SetHandleSize(a.HandleAt(0), a.UInt32At(1)).code);
}
int32_t DoHLock(const Args& a) {
  HandleRecord* r = FindHandle(a.HandleAt(0));
  if (r == nullptr) return Fail(nilHandleErr);
  r->locks = 1;  // handle locks do not nest
  return noErr;
}
int32_t DoHUnlock(const Args& a) {
  HandleRecord* r = FindHandle(a.HandleAt(0));
  if (r == nullptr) return Fail(nilHandleErr);
  // One unlock is enough however often the handle was locked.
  r->locks = 0;
  return noErr;
}

}  // namespace

std::span<const Call> SystemCalls() {
  // Static because the returned span only points at the table and must stay valid after the
  // return.
  static const Call calls[] = {
      {Selector::Gestalt, DoGestalt},
      {Selector::GetMoviesError, DoGetMoviesError},
      {Selector::NewHandle, DoNewHandlePlain},
      {Selector::NewHandleClear, DoNewHandleClear},
      {Selector::DisposeHandle, DoDisposeHandle},
      {Selector::GetHandleSize, DoGetHandleSize},
      {Selector::SetHandleSize, DoSetHandleSize},
      {Selector::HLock, DoHLock},
      {Selector::HUnlock, DoHUnlock},
      {Selector::MemError, DoGetMoviesError},
  };
  return calls;
}

}  // namespace zelkqt::standin
