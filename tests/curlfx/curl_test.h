// A host with geomtypes and curlfx loaded, and helpers to read a curl result
// as it shows on screen.
#pragma once

#include <cstdint>
#include <cstring>

#include "effect_test.h"

namespace zelktest {

// Four equal bytes: blue, green, red and the fourth byte.
inline uint32_t Bytes4(uint8_t b) { return b * 0x01010101u; }

// Pixel (x, y) of a 32-bit picture as shown, y counted from the top of the
// screen: 0x(4th)RRGGBB.
inline uint32_t ShownPixel(const PictureView& view, int32_t x, int32_t y) {
  const uint8_t* p = view.ScreenRow(y) + size_t(x) * 4;
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

class CurlTest : public HostTest {
 protected:
  void SetUp() override { Start({}); }
  void Start(HostOptions options) {
    StartHost(options);
    host().LoadPlugin(PluginPath("geomtypes"));
    host().LoadPlugin(PluginPath("curlfx"));
  }

  Value Curl(const ObjectRef& src, int32_t corner, const Value& params = Value(Nil{})) {
    return host().Call("PageCurl", {Value(src), Value(corner), params});
  }
  ObjectRef Params(double opacity = 0.75, bool horizontal = false, Value selection = Value(Nil{}),
                   Value progress = Value(Nil{})) {
    return host().New("PageCurlParams", {Value(opacity), Value(horizontal), selection, progress});
  }
  ObjectRef NewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return host().New("Rect", {Value(left), Value(top), Value(right), Value(bottom)});
  }
  // A 32-bit picture of one colour in every byte.
  ObjectRef Solid(int32_t width, int32_t height, uint32_t bytes, bool topDown = true) {
    return SolidPicture(host(), {width, height, 32, topDown}, bytes);
  }

  // The result pixel shown at (x, y) from the top left of the screen. A
  // result shows the way its source does, whatever the two row orders.
  uint32_t Shown(const Value& result, int32_t x, int32_t y) {
    return ShownPixel(ViewOf(host(), result), x, y);
  }
  int32_t DifferingRows(const Value& a, const Value& b) {
    return DifferingScreenRows(ViewOf(host(), a), ViewOf(host(), b));
  }
};

}  // namespace zelktest
