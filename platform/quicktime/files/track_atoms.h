// The atoms of a track ('trak' and what it holds above the sample table),
// each read into the model and written from it side by side.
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

// Adds the track of `trak` to `movie`, whose time scale is already read;
// samples are read from `file`.
Status ReadTrack(const ContainerAtom& trak, const std::shared_ptr<FileSource>& file,
                 MovieState& movie);

// The track atom of `out`; references name only the tracks `writtenIDs`.
std::unique_ptr<ContainerAtom> TrackAtom(const TrackOut& out, const MovieState& movie,
                                         bool wideOffsets, const std::vector<uint32_t>& writtenIDs);

}  // namespace zelkqt::standin
