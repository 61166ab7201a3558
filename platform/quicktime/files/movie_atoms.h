// The atoms of a movie and of its tracks ('moov', 'trak' and what they
// hold above the sample table), each read into the model and written from
// it side by side.
#pragma once

#include <memory>
#include <vector>

#include "atoms.h"
#include "model.h"
#include "sample_table.h"

namespace zelkqt::standin {

// A track to be written, with its media data laid out in chunks.
struct TrackOut {
  const TrackState* track;
  std::vector<ChunkOut> chunks;
};

// Fills `movie` from its movie atom; samples are read from `file`.
Status MovieFromAtom(const ContainerAtom& moov, const std::shared_ptr<FileSource>& file,
                     MovieState& movie);

// The movie atom of `movie` with the tracks `tracks` (possibly fewer than
// the movie has); `wideOffsets` gives 64-bit chunk offsets.
std::unique_ptr<ContainerAtom> MovieAtom(const MovieState& movie,
                                         const std::vector<TrackOut>& tracks, bool wideOffsets);

}  // namespace zelkqt::standin
