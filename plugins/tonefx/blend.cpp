// Blend: not built yet; answers nil like an effect that refuses its input.
#include "tonefx.h"

namespace tonefx {

HostObject Blend(HostObject, HostObject, double, HostObject, HostObject, HostObject, HostObject) { return nullptr; }

}  // namespace tonefx
