// Contrast: not built yet; answers nil like an effect that refuses its input.
#include "tonefx.h"

namespace tonefx {

HostObject Contrast(HostObject, int32_t, HostObject, HostObject) { return nullptr; }

}  // namespace tonefx
