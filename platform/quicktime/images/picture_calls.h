// Pictures made from packed bitmaps and drawn scaled into the current
// port, for compressing, exporting and transitions of host pictures.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> PictureCalls();

}  // namespace zelkqt::standin
