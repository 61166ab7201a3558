// A media's samples and the sample table atoms ('stbl') of a movie file:
// read into sample runs with every table checked against the others and
// against the file, and written from the chunks a file lays out.
#pragma once

#include <memory>
#include <vector>

#include "atoms.h"
#include "model.h"

namespace zelkqt::standin {

// Fills `media` (descriptions and sample runs) from its sample table.
// Tables that disagree give movieFileCorrupt, tables asking for more than
// the file holds movieFileTooLarge.
Status ReadSampleTable(const ContainerAtom& stbl, const std::shared_ptr<FileSource>& file,
                       MediaState& media);

// One chunk of media data as written: consecutive samples of one sample
// description, from runs added together, of at most kChunkBytes bytes.
struct ChunkOut {
  uint32_t description = 1;
  std::vector<SampleRun> pieces;  // in order, each a part of one run
  uint64_t bytes = 0;
  uint64_t offset = 0;  // in the file, once laid out
  uint32_t samples = 0;
};
constexpr uint64_t kChunkBytes = 1u << 20;

std::vector<ChunkOut> ChunksOf(const MediaState& media);

// The sample table of `media` written as `chunks`; `wideOffsets` gives
// 64-bit chunk offsets ('co64').
std::unique_ptr<ContainerAtom> SampleTableAtom(const MediaState& media,
                                               const std::vector<ChunkOut>& chunks,
                                               bool wideOffsets);

}  // namespace zelkqt::standin
