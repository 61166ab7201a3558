// Video frames of a movie: raw frames ('raw ' at 24 or 32 bits per pixel)
// decoded here, every other codec by the stand-in's codecs (frames that
// stand alone; a frame that needs earlier ones is not shown).
#pragma once

#include <optional>

#include "model.h"
#include "zelk/imagefiles.h"

namespace zelkqt::standin {

using Frame = zelk::imagefiles::Image;  // rows top-down, B, G, R, A bytes

// The frame the movie shows at movie time `time`: its first enabled video
// track with a sample there; nullopt when none has one or it cannot be
// decoded.
std::optional<Frame> MovieFrameAt(const MovieState& movie, TimeValue time);

// The movie box (SetMovieBox's, else the natural bounds).
QDRect MovieBox(const MovieState& movie);

}  // namespace zelkqt::standin
