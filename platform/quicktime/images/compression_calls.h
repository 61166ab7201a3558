// The image compression family: the codec name list, compression
// sequences, decompressing one image, and opening and closing components
// (the standard compression component and the graphics exporters).
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> CompressionCalls();

// A component call to an instance of these families; badComponentSelector
// for an instance that is not one of theirs.
int32_t CallImageComponent(const Args& a);

}  // namespace zelkqt::standin
