// A host with geomtypes and tonefx loaded, and helpers to read results as
// they show on screen.
#pragma once

#include <cstdint>
#include <cstring>

#include "effect_test.h"

namespace zelktest {

// Pixel (x, y) of a 24- or 32-bit picture as shown, y counted from the top
// of the screen: 0x(4th)RRGGBB, the fourth byte 0 at 24 bits.
inline uint32_t ShownPixel(const PictureView& view, int32_t x, int32_t y) {
  const int32_t bytes = view.depth() / 8;
  const uint8_t* p = view.ScreenRow(y) + size_t(x) * size_t(bytes);
  return p[0] | p[1] << 8 | p[2] << 16 | (bytes == 4 ? uint32_t(p[3]) << 24 : 0);
}

class ToneTest : public HostTest {
 protected:
  void SetUp() override { Start({}); }
  void Start(HostOptions options) {
    StartHost(options);
    host().LoadPlugin(PluginPath("geomtypes"));
    host().LoadPlugin(PluginPath("tonefx"));
  }

  ObjectRef NewPoint(int32_t x, int32_t y) { return host().New("Point", {Value(x), Value(y)}); }

  Value Blend(const ObjectRef& src, const ObjectRef& fill, double opacity,
              Value mask = Value(Nil{}), Value location = Value(Nil{}), Value size = Value(Nil{}),
              Value progress = Value(Nil{})) {
    return host().Call("Blend",
                       {Value(src), Value(fill), Value(opacity), mask, location, size, progress});
  }
  // The result pixel shown at (x, y) from the top left of the screen.
  uint32_t Shown(const Value& result, int32_t x, int32_t y) {
    return ShownPixel(ViewOf(host(), result), x, y);
  }
};

}  // namespace zelktest
