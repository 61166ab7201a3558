// EnsurePictureBits: not built yet; answers nil like an effect that refuses its input.
#include "tonefx.h"

namespace tonefx {

HostObject EnsurePictureBits(HostObject, int32_t) { return nullptr; }

}  // namespace tonefx

namespace tonefx {

HostObject EnsurePictureCompatible(HostObject) { return nullptr; }

}  // namespace tonefx
