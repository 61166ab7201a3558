// Helpers of the effect tests: 1-bit masks, colours read back without the
// fourth byte, what a plugin registered, and the picture calls of an effect.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "picture_test.h"

namespace zelktest {

// Blue, green and red of a pixel, without the fourth byte.
inline uint32_t ColourAt(const PictureView& view, int32_t x, int32_t memoryRow) {
  return view.Pixel(x, memoryRow) & 0xFFFFFFu;
}

// Blue, green and red of every pixel, row by row in memory order.
inline std::vector<uint32_t> Colours(const PictureView& view) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < view.height(); ++y)
    for (int32_t x = 0; x < view.width(); ++x) colours.push_back(ColourAt(view, x, y));
  return colours;
}

// The fourth bytes of every pixel of a 32-bit picture.
inline std::vector<uint8_t> FourthBytes(const PictureView& view) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < view.height(); ++y)
    for (int32_t x = 0; x < view.width(); ++x) bytes.push_back(uint8_t(view.Pixel(x, y) >> 24));
  return bytes;
}

// A grey of level v in all three channels.
inline uint32_t Grey(uint8_t v, uint8_t fourth = 0) { return Bgr(v, v, v, fourth); }

// A packed 1-bit picture whose bit (x, memory row y) is set(x, y).
inline ObjectRef MaskPicture(Host& host, int32_t width, int32_t height,
                             const std::function<bool(int32_t, int32_t)>& set) {
  return FilledPicture(host, {width, height, 1},
                       [&](int32_t x, int32_t y) { return set(x, y) ? 1u : 0u; });
}

// The registration calls a plugin made, in order ("PluginRegisterMethod Wave(...)").
inline std::vector<std::string> Registrations(const Host& host) {
  std::vector<std::string> out;
  for (const auto& e : host.Events())
    if (e.kind == zelk::simhost::HostEvent::Kind::kCall &&
        e.routine.rfind("PluginRegister", 0) == 0)
      out.push_back(e.routine + " " + e.detail);
  return out;
}

// A packed 1-bit mask whose host left biSizeImage 0: a row stride of 0,
// too short for any width, which LockMaskBits refuses.
inline ObjectRef MaskWithEmptyRows(Host& host, int32_t width, int32_t height) {
  ObjectRef mask = MakePicture(host, {width, height, 1});
  // In a packed 1-bit picture the header comes just before the two colours.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(
      reinterpret_cast<uint8_t*>(PictureView::Of(host, mask.get())->palette()) -
      sizeof(BITMAPINFOHEADER));
  header->biSizeImage = 0;
  return mask;
}

// The picture calls of an effect, in order, with each picture named by its
// role; a picture not named in `roles` is the result. References dropped
// ("drop result") and pictures an old host builds ("build") are listed too.
inline std::vector<std::string> FrameCalls(const Host& host,
                                           const std::map<std::string, std::string>& roles) {
  const auto role = [&](const std::string& name) {
    const auto found = roles.find(name);
    return found != roles.end() ? found->second : std::string("result");
  };
  std::vector<std::string> calls;
  for (const auto& e : host.Events()) {
    if (e.kind != zelk::simhost::HostEvent::Kind::kCall) continue;
    if (e.routine == "GetInterfaceRoutine") {
      calls.push_back("fetch progress");
    } else if (e.routine == "newPicture") {
      calls.push_back("newPicture");
    } else if (e.routine == "ZELKBuildPictureFromDIB") {
      calls.push_back("build");
    } else if (e.routine == "ZELKUnlockObject") {
      calls.push_back("drop " + role(e.detail));
    } else if (e.routine == "lockPictureDescription" || e.routine == "unlockPictureDescription") {
      calls.push_back(std::string(e.routine[0] == 'l' ? "lock " : "unlock ") + role(e.detail));
    }
  }
  return calls;
}

}  // namespace zelktest
