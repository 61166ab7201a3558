// QTUserData: the user data list of a movie, by type and 1-based index.
// It neither owns the list nor keeps the movie alive, and no method marks
// any movie changed.
#include "movieedit.h"

namespace movieedit {
namespace {

qt::UserData ListOf(Object self) { return UserDataOf(self).list; }
qt::OSType CodeOf(HostString type) { return CallHost<abi::StringToOSType>(type); }

// Fetches an item with `fetch` into a new handle; on success `value` takes a
// new string of its bytes (its old string released).
template <class Fetch>
bool FetchInto(HostString* value, Fetch fetch) {
  qt::Handle handle = qt::NewHandle(QuickTime(), 0);
  if (handle == nullptr) return false;
  const bool found = fetch(handle) == qt::noErr;
  if (found && value != nullptr) {
    CallHost<abi::UnlockString>(*value);
    *value = StringOfHandle(handle);
  }
  qt::DisposeHandle(QuickTime(), handle);
  return found;
}

}  // namespace

int32_t UserDataCount(Object self, HostString type) {
  return int16_t(qt::CountUserDataType(QuickTime(), ListOf(self), CodeOf(type)));
}

bool GetUserDataItem(Object self, HostString type, int32_t index, HostString* value) {
  return FetchInto(value, [&](qt::Handle handle) {
    return qt::GetUserData(QuickTime(), ListOf(self), handle, CodeOf(type), index);
  });
}

void AddUserDataItem(Object self, HostString type, HostString value) {
  qt::Handle handle = HandleOf(BytesOf(value));
  if (handle == nullptr) return;
  qt::AddUserData(QuickTime(), ListOf(self), handle, CodeOf(type));
  qt::DisposeHandle(QuickTime(), handle);
}

void RemoveUserDataItem(Object self, HostString type, int32_t index) {
  qt::RemoveUserData(QuickTime(), ListOf(self), CodeOf(type), index);
}

bool GetUserDataText(Object self, HostString type, int32_t index, HostString* value,
                     int32_t region) {
  return FetchInto(value, [&](qt::Handle handle) {
    return qt::GetUserDataText(QuickTime(), ListOf(self), handle, CodeOf(type), index,
                               int16_t(region));
  });
}

void SetUserDataText(Object self, HostString type, int32_t index, HostString value,
                     int32_t region) {
  qt::Handle handle = HandleOf(BytesOf(value));
  if (handle == nullptr) return;
  qt::AddUserDataText(QuickTime(), ListOf(self), handle, CodeOf(type), index, int16_t(region));
  qt::DisposeHandle(QuickTime(), handle);
}

}  // namespace movieedit
