// Helpers every class of the plugin uses: the change counter, time
// conversions, four-character codes, the bytes of host strings and the
// files folder items name.
#include <cmath>
#include <cstring>

#include "movieedit.h"

namespace movieedit {

void Bump(Object movie) {
  if (movie == nullptr) return;
  auto* counter = reinterpret_cast<uint8_t*>(&MovieData(movie)) - 16;
  int32_t count;
  std::memcpy(&count, counter, 4);
  ++count;
  std::memcpy(counter, &count, 4);
}

qt::TimeValue ToUnits(double seconds, qt::TimeScale scale) {
  const double units = std::trunc(seconds * scale);
  // Out of the 32-bit range (or not a number) clamps rather than overflowing.
  if (!(units >= -2147483648.0)) return INT32_MIN;
  if (units > 2147483647.0) return INT32_MAX;
  return qt::TimeValue(units);
}

// A movie without a time scale (none, or disposed) has no seconds either.
double ToSeconds(qt::TimeValue units, qt::TimeScale scale) {
  return scale > 0 ? double(units) / scale : 0.0;
}

HostString CodeString(qt::OSType code) {
  const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
  return CallHost<abi::BuildString>(bytes, 4);
}

StringBytes BytesOf(HostString string) {
  if (string == nullptr) return {"", 0};
  const auto* object = reinterpret_cast<const uint8_t*>(string);
  uint32_t buffer;
  uint32_t length;
  std::memcpy(&buffer, object + 4, 4);
  std::memcpy(&length, object + 12, 4);
  return {reinterpret_cast<const char*>(uintptr_t{buffer}) + 1, length};
}

qt::Handle HandleOf(StringBytes bytes) {
  if (bytes.length > uint32_t(INT32_MAX)) return nullptr;
  qt::Handle handle = qt::NewHandle(QuickTime(), int32_t(bytes.length));
  if (handle == nullptr) return nullptr;
  if (bytes.length > 0) std::memcpy(*handle, bytes.bytes, bytes.length);
  return handle;
}

HostString StringOfHandle(qt::Handle handle) {
  qt::HLock(QuickTime(), handle);
  const int32_t size = qt::GetHandleSize(QuickTime(), handle);
  HostString string = CallHost<abi::BuildString>(size > 0 ? *handle : "", size > 0 ? size : 0);
  qt::HUnlock(QuickTime(), handle);
  return string;
}

bool FileLocationOf(Object item, qt::FSSpec* location) {
  HostString path = CallHost<abi::PathFromFolderItem>(item);
  const char* text = path != nullptr ? CallHost<abi::StringGetCString>(path) : nullptr;
  const bool named =
      text != nullptr && qt::NativePathNameToFSSpec(QuickTime(), text, location, 0) == qt::noErr;
  if (path != nullptr) CallHost<abi::UnlockString>(path);
  return named;
}

void ShowDefaultProgress(qt::Movie movie) { qt::SetMovieProgressProc(QuickTime(), movie, -1, 0); }

void DrawHostPicture(Object picture, const qt::QDRect& rect) {
  zelk::PictureDescription description{};
  CallHost<abi::LockPictureDescription>(picture, &description);
  switch (description.type) {
    case 1:  // a QuickTime picture
      qt::DrawPicture(QuickTime(), static_cast<qt::PicHandle>(description.handle), &rect);
      break;
    case 4: {  // a graphics world, copied into the current port's world
      qt::CGrafPtr port = nullptr;
      qt::GetPort(QuickTime(), &port);
      qt::PixMapHandle source =
          qt::GetGWorldPixMap(QuickTime(), static_cast<qt::GWorldPtr>(description.handle));
      if (port != nullptr && qt::LockPixels(QuickTime(), source)) {
        qt::CopyBits(QuickTime(), source, qt::GetGWorldPixMap(QuickTime(), port), nullptr, &rect, 0,
                     nullptr);
        qt::UnlockPixels(QuickTime(), source);
      }
      break;
    }
    default: {  // a packed bitmap, made a QuickTime picture for the drawing
      qt::PicHandle converted = nullptr;
      if (qt::PackedDibToPicture(QuickTime(), description.handle, &converted) == qt::noErr &&
          converted != nullptr) {
        qt::DrawPicture(QuickTime(), converted, &rect);
        qt::KillPicture(QuickTime(), converted);
      }
    }
  }
  CallHost<abi::UnlockPictureDescription>(picture);
}

}  // namespace movieedit
