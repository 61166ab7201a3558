// The host's bookkeeping of one object. The object's address is the start
// of its memory: a header of the host's own, then each class's data at the
// offset its class record received.
#pragma once

#include <cstdint>
#include <memory>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// Bytes a directly accessed field of `type` occupies in the instance data.
inline size_t DirectFieldBytes(std::string_view type) {
  if (SameName(type, "Boolean")) return 1;
  if (SameName(type, "Double")) return 8;
  return 4;  // Integer, Color, Single, or an object or string reference
}

struct Host::Object {
  std::unique_ptr<uint8_t[]> memory;
  size_t size = 0;
  const ClassInfo* cls = nullptr;
  int32_t references = 0;
  uint32_t serial = 0;
  bool dying = false;  // its destructors are running
  bool dead = false;   // kept after death so that stale pointers are caught
  void* nativeData = nullptr;
};

}  // namespace zelk::simhost
