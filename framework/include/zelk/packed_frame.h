// The frame of an operation that reads only packed bitmaps (the plain lock):
// the source and result locked with LockPackedPicture, released in reverse
// order on every early return, and the result handed back with the plain
// form of FinishEffect.
#pragma once

#include "zelk/effect.h"

namespace zelk {

using PackedFrame = Frame<PackedPictureLock>;

}  // namespace zelk
