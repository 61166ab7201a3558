// InvertPicture: not built yet; answers nil like an effect that refuses its input.
#include "tonefx.h"

namespace tonefx {

HostObject InvertPicture(HostObject, HostObject, HostObject) { return nullptr; }

}  // namespace tonefx
