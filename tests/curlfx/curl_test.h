// A host with geomtypes and curlfx loaded, and helpers to read a curl result
// the way its source is shown.
#pragma once

#include <cstdint>

#include "picture_test.h"

namespace zelktest {

// Four equal bytes: blue, green, red and the fourth byte.
inline uint32_t Bytes4(uint8_t b) { return b * 0x01010101u; }

class CurlTest : public BenchTest {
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

  // Pixel (x, memory row y) of a result.
  uint32_t At(const Value& result, int32_t x, int32_t memoryRow) {
    return ViewOf(host(), result).Pixel(x, memoryRow);
  }
  // The result pixel that sits where the source shows (x, y): results pair
  // memory rows with their source.
  uint32_t Shown(const Value& result, const ObjectRef& source, int32_t x, int32_t y) {
    const PictureView s = ViewOf(host(), Value(source));
    return At(result, x, s.topDown() ? y : s.height() - 1 - y);
  }
};

}  // namespace zelktest
