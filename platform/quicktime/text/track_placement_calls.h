// Finding and placing the tracks that go with a movie's pictures (chapter
// text, time code text): tracks by media type or characteristic, and moving
// a track's matrix.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> TrackPlacementCalls();

}  // namespace zelkqt::standin
