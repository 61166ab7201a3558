// A host with geomtypes and tonefx loaded.
#pragma once

#include <cstdint>

#include "picture_test.h"

namespace zelktest {

class ToneTest : public BenchTest {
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
    return host().Call("Blend", {Value(src), Value(fill), Value(opacity), mask, location, size,
                                 progress});
  }
};

}  // namespace zelktest
