// Sepia: not built yet; answers nil like an effect that refuses its input.
#include "tonefx.h"

namespace tonefx {

HostObject Sepia(HostObject, int32_t, HostObject, HostObject) { return nullptr; }

}  // namespace tonefx
