// Pieces shared by the effect tests: a fixture that starts a host with one
// effect plugin, a watch on newPicture that remembers what it made (and can
// hand out a picture whose pixels cannot be reached), and pixel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_test.h"

namespace zelktest {

using zelk::simhost::HostEvent;

// Watches newPicture in the current host. Install it before the plugin's
// first newPicture call: plugins keep the routine's address once found.
class NewPictureWatch {
 public:
  explicit NewPictureWatch(Host& host) : host_(host) {
    original_ = reinterpret_cast<NewPictureFn*>(Host::Resolve("newPicture"));
    active_ = this;
    host.OfferRoutine("newPicture", reinterpret_cast<void*>(&Watched));
  }
  ~NewPictureWatch() {
    host_.OfferRoutine("newPicture", reinterpret_cast<void*>(original_));
    active_ = nullptr;
  }
  NewPictureWatch(const NewPictureWatch&) = delete;
  NewPictureWatch& operator=(const NewPictureWatch&) = delete;

  // The next `count` pictures are made with no reachable pixels (type 0).
  void MakeUnreachable(int count) { unreachable_ = count; }
  // Every picture handed out, in order (not references: they may be dead).
  const std::vector<void*>& made() const { return made_; }

 private:
  using NewPictureFn = void*(int32_t, int32_t, int32_t);
  static void* Watched(int32_t width, int32_t height, int32_t depth) {
    NewPictureWatch& self = *active_;
    void* picture = nullptr;
    if (self.unreachable_ > 0) {
      --self.unreachable_;
      picture = MakePicture(self.host_, {width, height, depth, false, PixelStorage::kUnreachable})
                    .Release();
    } else {
      picture = self.original_(width, height, depth);
    }
    self.made_.push_back(picture);
    return picture;
  }

  static inline NewPictureWatch* active_ = nullptr;
  Host& host_;
  NewPictureFn* original_ = nullptr;
  int unreachable_ = 0;
  std::vector<void*> made_;
};

// A host with one plugin loaded.
class EffectTest : public HostTest {
 protected:
  Host& Load(const std::string& plugin, HostOptions options = {}) {
    Host& host = StartHost(options);
    host.LoadPlugin(PluginPath(plugin));
    return host;
  }
};

// The pixels of a picture by screen position (0, 0 the top left), 0x(4th)RRGGBB.
inline std::vector<std::vector<uint32_t>> ScreenPixels(const PictureView& view) {
  std::vector<std::vector<uint32_t>> rows(view.height(), std::vector<uint32_t>(view.width()));
  for (int32_t y = 0; y < view.height(); ++y) {
    const int32_t memoryRow = view.topDown() ? y : view.height() - 1 - y;
    for (int32_t x = 0; x < view.width(); ++x) rows[y][x] = view.Pixel(x, memoryRow);
  }
  return rows;
}

// A picture whose pixel at screen position (x, y) is fill(x, y).
inline ObjectRef ScreenFilledPicture(Host& host, const PictureShape& shape,
                                     const std::function<uint32_t(int32_t, int32_t)>& fill) {
  return FilledPicture(host, shape, [&](int32_t x, int32_t memoryRow) {
    return fill(x, shape.topDown ? memoryRow : shape.height - 1 - memoryRow);
  });
}

// A picture newPicture made and no effect has written: zero in blue, green
// and red, and the host's fourth byte at 32 bits.
inline bool Unwritten(const PictureView& view) {
  const uint32_t expected =
      view.depth() == 32 ? uint32_t(zelk::simhost::kNewPictureFourthByte) << 24 : 0;
  for (int32_t y = 0; y < view.height(); ++y)
    for (int32_t x = 0; x < view.width(); ++x)
      if (view.Pixel(x, y) != expected) return false;
  return true;
}

inline uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

}  // namespace zelktest
