// The movie atom ('moov' and its header 'mvhd'), read into the model and
// written from it side by side; its tracks are in track_atoms.h.
#pragma once

#include <memory>
#include <vector>

#include "atoms.h"
#include "model.h"
#include "track_atoms.h"

namespace zelkqt::standin {

// Fills `movie` from its movie atom; samples are read from `file`.
Status MovieFromAtom(const ContainerAtom& moov, const std::shared_ptr<FileSource>& file,
                     MovieState& movie);

// The movie atom of `movie` with the tracks `tracks` (possibly fewer than
// the movie has); `wideOffsets` gives 64-bit chunk offsets.
std::unique_ptr<ContainerAtom> MovieAtom(const MovieState& movie,
                                         const std::vector<TrackOut>& tracks, bool wideOffsets);

}  // namespace zelkqt::standin
