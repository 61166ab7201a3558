// The movies and edits family: movies, their tracks, and edits of both
// with their undo states and the scrap.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> MovieCalls();
std::span<const Call> EditCalls();
std::span<const Call> TrackCalls();

}  // namespace zelkqt::standin
