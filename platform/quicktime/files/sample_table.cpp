/*
 * Converts between a movie file's sample tables and a media's runs of samples. Reading swaps the
 * descriptions into memory order, checks the tables against one another and the file size, and
 * only then walks the chunks, so chunk and description numbers are known to be in range during the
 * walk. Writing starts from the runs: ChunksOf groups them into chunks, the caller sets each
 * chunk's file offset, and SampleTableAtom derives the tables from that one list, which is what
 * keeps them in agreement.
 */
#include "sample_table.h"

#include <algorithm>

#include "time_math.h"
#include "timecode_description.h"

namespace zelkqt::standin {
namespace {

// ---------------------------------------------------------------- sample description byte order

struct Field {
  // Counted from the start of the whole description, header included, so media fields begin at 16.
  uint16_t offset;
  uint8_t bytes;
};

// Numeric fields of a sample description beyond its 16-byte header, by
// media type; the rest (names, extension atoms) is kept as it is.
const Field kHeaderFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
// The gap from 50 to 81 is the compressor name, a 32-byte string with no byte order to change.
const Field kVideoFields[] = {{16, 2}, {18, 2}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
                              {36, 4}, {40, 4}, {44, 4}, {48, 2}, {82, 2}, {84, 2}};
const Field kSoundFields[] = {{16, 2}, {18, 2}, {20, 4}, {24, 2},
                              {26, 2}, {28, 2}, {30, 2}, {32, 4}};
// Versions 1 and 2 each add their fields after the 36 bytes that kSoundFields covers.
const Field kSoundV1Fields[] = {{36, 4}, {40, 4}, {44, 4}, {48, 4}};
// The 8-byte field is a single number and must be reversed as a whole; as two 4-byte fields its
// halves would stay in the wrong order.
const Field kSoundV2Fields[] = {{36, 4}, {40, 8}, {48, 4}, {52, 4},
                                {56, 4}, {60, 4}, {64, 4}, {68, 4}};
const Field kTextFields[] = {{16, 4}, {20, 4}, {24, 2}, {26, 2}, {28, 2}, {30, 2},
                             {32, 2}, {34, 2}, {36, 2}, {38, 4}, {42, 2}, {44, 2},
                             {46, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}};
// All of these lie before byte 34, where the memory layout has a word that files lack, so the
// offsets hold in both layouts.
const Field kTimeCodeFields[] = {{16, 4}, {20, 4}, {24, 4}, {28, 4}};
// 3D: version, renderer, decompressor; Flash and sprite: version, decompressor.
const Field kThreeDeeFields[] = {{16, 4}, {20, 4}, {24, 4}};
const Field kDecompressorFields[] = {{16, 4}, {20, 4}};

// A field that would run past the end is skipped, so a short description is swapped only where
// whole fields exist. With kDecompressorFields, a description of 20 bytes has bytes 16 to 19
// reversed and the field at 20 passed over.
template <size_t N>
void SwapFields(Bytes& d, const Field (&fields)[N]) {
  for (const Field& f : fields) {
    if (size_t(f.offset) + f.bytes <= d.size())
      std::reverse(d.begin() + f.offset, d.begin() + f.offset + f.bytes);
  }
}

// Turns a sample description between file order (big-endian) and memory
// order (little-endian); the same swap serves both directions.
void SwapDescription(Bytes& d, OSType mediaType, bool fromFile) {
  // The layout change writes the new size in memory order, so it has to come before the swap when
  // writing and after it when reading.
  if (!fromFile && mediaType == TimeCodeMediaType) TimeCodeDescriptionToFileLayout(d);
  int version = 0;
  // The version decides which extra fields exist and is needed before the swap, so it is read in
  // the order the bytes have now: 00 01 from a file and 01 00 from memory both give 1.
  if (mediaType == SoundMediaType && d.size() >= 18) {
    version = fromFile ? (d[16] << 8) | d[17] : d[16] | (d[17] << 8);
  }
  SwapFields(d, kHeaderFields);
  switch (mediaType) {
    case VideoMediaType:
      SwapFields(d, kVideoFields);
      break;
    case SoundMediaType:
      SwapFields(d, kSoundFields);
      if (version == 1) SwapFields(d, kSoundV1Fields);
      if (version == 2) SwapFields(d, kSoundV2Fields);
      break;
    case TextMediaType:
      SwapFields(d, kTextFields);
      break;
    case TimeCodeMediaType:
      SwapFields(d, kTimeCodeFields);
      if (fromFile) TimeCodeDescriptionFromFileLayout(d);
      break;
    case ThreeDeeMediaType:
      SwapFields(d, kThreeDeeFields);
      break;
    case FlashMediaType:
    case SpriteMediaType:
      SwapFields(d, kDecompressorFields);
      break;
    // For other media only the header is swapped; the rest stays in file order in memory and goes
    // back to a file the same way.
    default:
      break;
  }
}

// ---------------------------------------------------------------- reading

// The tables of one sample table atom; any may be missing.
struct SampleTables {
  const StsdAtom* descriptions;
  const SttsAtom* timeToSample;
  const StscAtom* sampleToChunk;
  const StszAtom* sizes;
  const StssAtom* syncSamples;  // none: every sample is a sync sample
  const ChunkOffsetAtom* chunkOffsets;
};

SampleTables FindTables(const ContainerAtom& stbl) {
  SampleTables t;
  t.descriptions = stbl.Get<StsdAtom>(FourCC("stsd"));
  t.timeToSample = stbl.Get<SttsAtom>(FourCC("stts"));
  t.sampleToChunk = stbl.Get<StscAtom>(FourCC("stsc"));
  t.sizes = stbl.Get<StszAtom>(FourCC("stsz"));
  t.syncSamples = stbl.Get<StssAtom>(FourCC("stss"));
  t.chunkOffsets = stbl.Get<ChunkOffsetAtom>(FourCC("stco"));
  // The 64-bit table is looked for only when there is no 32-bit one. Both come as the same type,
  // so the rest of the reading need not know the width.
  if (t.chunkOffsets == nullptr) t.chunkOffsets = stbl.Get<ChunkOffsetAtom>(FourCC("co64"));
  return t;
}

// As many samples as the size table, each with a duration, all of them
// lasting a media duration that fits.
Status CheckTimeToSample(const SttsAtom& stts, uint64_t count) {
  uint64_t timed = 0, totalDuration = 0;
  for (const auto& e : stts.entries) {
    // Samples without a duration are refused. An entry with no samples passes, adds nothing here,
    // and is stepped over by SampleDurations::Next.
    if (e.duration == 0 && e.count > 0) return movieFileCorrupt;
    timed += e.count;
    // The product needs 64 bits: 3,000,000 samples of 3,000 units last 9,000,000,000, which 32
    // bits would wrap to 410,065,408, a value that looks as if it fits.
    totalDuration += uint64_t(e.count) * e.duration;
  }
  if (timed != count) return movieFileCorrupt;
  if (!FitsTimeValue(totalDuration)) return movieFileTooLarge;
  return noErr;
}

// The chunk after the last one entry `i` of the sample-to-chunk table covers.
uint64_t EndChunk(const StscAtom& stsc, size_t i, uint64_t chunks) {
  // Entries give only their first chunk, so each runs up to the start of the next one and the last
  // runs through the final chunk. With 6 chunks and entries starting at 1 and 4 the results are 4
  // and 7, three chunks each.
  return i + 1 < stsc.entries.size() ? stsc.entries[i + 1].firstChunk : chunks + 1;
}

// Starts at chunk 1, increases, stays within the chunks, names existing
// descriptions and places exactly `count` samples.
Status CheckSampleToChunk(const StscAtom& stsc, uint64_t chunks, size_t descriptions,
                          uint64_t count) {
  // Chunks before the first entry would belong to no entry, so the table has to start at chunk 1.
  if (stsc.entries.empty() || stsc.entries[0].firstChunk != 1) return movieFileCorrupt;
  uint64_t chunked = 0;
  for (size_t i = 0; i < stsc.entries.size(); ++i) {
    const auto& e = stsc.entries[i];
    uint64_t end = EndChunk(stsc, i, chunks);
    // `end <= e.firstChunk` catches repeated and falling chunk numbers, and also a last entry that
    // starts past the end: first chunk 8 of 6 gives an end of 7.
    if (e.firstChunk < 1 || end <= e.firstChunk || end > chunks + 1 || e.samplesPerChunk == 0 ||
        e.description < 1 || e.description > descriptions) {
      return movieFileCorrupt;
    }
    chunked += (end - e.firstChunk) * e.samplesPerChunk;
    // Tested in each round so that the sum stays near `count` instead of growing over a long
    // table.
    if (chunked > count) return movieFileCorrupt;
  }
  return chunked == count ? Status() : Status(movieFileCorrupt);
}

// Increasing sample numbers within the table.
Status CheckSyncSamples(const StssAtom& stss, uint64_t count) {
  uint32_t last = 0;
  for (uint32_t s : stss.samples) {
    // As `last` starts at 0, the first comparison also refuses sample number 0; samples count from
    // 1.
    if (s <= last || s > count) return movieFileCorrupt;
    last = s;
  }
  return noErr;
}

// The durations of consecutive samples, from the time-to-sample table.
class SampleDurations {
 public:
  // An empty table starts with nothing left, so the first Next finds no entry and returns false.
  explicit SampleDurations(const SttsAtom& stts)
      : entries_(stts.entries), left_(entries_.empty() ? 0 : entries_[0].count) {}
  // Returns false once the table is used up and then leaves `*duration` alone.
  [[nodiscard]] bool Next(TimeValue* duration) {
    // A loop, not a single test, because entries with a count of 0 may follow one another.
    while (left_ == 0) {
      if (++entry_ >= entries_.size()) return false;
      left_ = entries_[entry_].count;
    }
    --left_;
    *duration = TimeValue(entries_[entry_].duration);
    return true;
  }

 private:
  // Only a reference, so the table must outlive this object.
  const std::vector<SttsAtom::Entry>& entries_;
  size_t entry_ = 0;
  uint32_t left_;
};

// Whether consecutive samples are sync samples, from the sync sample table.
class SyncStates {
 public:
  explicit SyncStates(const StssAtom* stss) : stss_(stss) {}
  // The position moves on only at a match, so no sample may be skipped or asked for twice. A table
  // of 1 and 4 answers true, false, false, true, false for samples 1 to 5.
  bool Next(uint64_t sampleNumber) {  // 1-based, in order
    if (stss_ == nullptr) return true;
    bool sync = next_ < stss_->samples.size() && stss_->samples[next_] == sampleNumber;
    if (sync) ++next_;
    return sync;
  }

 private:
  const StssAtom* stss_;
  // Index of the first table entry not yet matched.
  size_t next_ = 0;
};

// Adds one sample, joining the last run when the sample continues it.
void AddSample(MediaState& media, const SampleRun& sample) {
  SampleRun* last = media.runs.empty() ? nullptr : &media.runs.back();
  // The sample must also start where the run ends: a run of 3 samples of 200 bytes at offset 1000
  // is continued only at 1600. Comparing chunk numbers keeps runs from crossing chunks, even when
  // two chunks adjoin in the file.
  if (last && last->chunk == sample.chunk && last->size == sample.size &&
      last->duration == sample.duration && last->sync == sample.sync &&
      last->description == sample.description &&
      last->offset + uint64_t(last->count) * last->size == sample.offset) {
    ++last->count;
  } else {
    media.runs.push_back(sample);
  }
}

// Walks the chunks in order, every sample checked to lie inside the file.
Status AddSampleRuns(const SampleTables& t, const std::shared_ptr<FileSource>& file,
                     MediaState& media) {
  // ReadSampleTable has made sure that the tables used here exist and that their chunk numbers lie
  // between 1 and `chunks`.
  const StscAtom& stsc = *t.sampleToChunk;
  const StszAtom& stsz = *t.sizes;
  uint64_t fileSize = file->Size();
  uint64_t chunks = t.chunkOffsets->offsets.size();
  SampleDurations durations(*t.timeToSample);
  SyncStates syncs(t.syncSamples);
  uint64_t sample = 0;  // 0-based
  for (size_t i = 0; i < stsc.entries.size(); ++i) {
    const auto& e = stsc.entries[i];
    for (uint64_t chunk = e.firstChunk; chunk < EndChunk(stsc, i, chunks); ++chunk) {
      SampleRun one;
      one.source = file;
      one.offset = t.chunkOffsets->offsets[size_t(chunk - 1)];
      one.count = 1;
      one.description = e.description;
      // A number from the media's own counter, not the file's chunk number. AddSample and ChunksOf
      // use it to tell which samples belong together.
      one.chunk = media.nextChunk++;
      for (uint32_t k = 0; k < e.samplesPerChunk; ++k, ++sample) {
        one.size = stsz.constantSize ? stsz.constantSize : stsz.sizes[size_t(sample)];
        // Compared by subtraction because offset plus size could wrap for a huge 64-bit offset;
        // the offset is tested first so that the subtraction cannot go below zero. In a file of
        // 1,000 bytes, 200 bytes at 900 are refused, as only 100 are left.
        if (one.offset > fileSize || one.size > fileSize - one.offset) return movieFileCorrupt;
        if (!durations.Next(&one.duration)) return movieFileCorrupt;
        // The sync table counts samples from 1, `sample` from 0.
        one.sync = syncs.Next(sample + 1);
        AddSample(media, one);
        one.offset += one.size;
      }
    }
  }
  return noErr;
}

}  // namespace

// `media` must come without descriptions, since the table's description numbers are used as
// positions in its list. On failure it may hold descriptions and runs already added, so the caller
// has to discard it, as ReadTrack does.
Status ReadSampleTable(const ContainerAtom& stbl, const std::shared_ptr<FileSource>& file,
                       MediaState& media) {
  SampleTables t = FindTables(stbl);
  if (t.descriptions == nullptr) return movieFileCorrupt;
  // Taken as a copy, because the swap works in place and the atom is to stay as read.
  for (Bytes entry : t.descriptions->entries) {
    SwapDescription(entry, media.type, true);
    media.descriptions.push_back(std::move(entry));
  }
  uint64_t count = t.sizes ? t.sizes->count : 0;
  // A media without samples needs no other tables, so this comes before the test for missing ones.
  // A missing size table counts as no samples.
  if (count == 0) return noErr;
  if (t.timeToSample == nullptr || t.sampleToChunk == nullptr || t.chunkOffsets == nullptr)
    return movieFileCorrupt;
  uint64_t fileSize = file->Size();
  // Refuses impossible claims before any walk over the samples. In a file of 1,000 bytes, 300
  // samples of 4 bytes need 1,200 and stop here, although the count alone would pass the next
  // test.
  if (t.sizes->constantSize != 0 && count * t.sizes->constantSize > fileSize)
    return movieFileTooLarge;
  if (count > fileSize) return movieFileTooLarge;  // every sample holds at least a byte
  Status status = CheckTimeToSample(*t.timeToSample, count);
  if (status.ok()) {
    status = CheckSampleToChunk(*t.sampleToChunk, t.chunkOffsets->offsets.size(),
                                media.descriptions.size(), count);
  }
  if (status.ok() && t.syncSamples != nullptr) status = CheckSyncSamples(*t.syncSamples, count);
  if (!status.ok()) return status;
  return AddSampleRuns(t, file, media);
}

// ---------------------------------------------------------------- writing

std::vector<ChunkOut> ChunksOf(const MediaState& media) {
  // Long runs are cut into pieces and short ones gathered. Ten samples of 300,000 bytes go 3 to a
  // piece (1,048,576 / 300,000), giving pieces of 3, 3, 3 and 1. The last would bring its chunk to
  // 1,200,000 bytes, so it starts a fourth.
  std::vector<ChunkOut> chunks;
  uint32_t lastChunk = 0;
  for (const SampleRun& run : media.runs) {
    // Samples of size 0 would divide by zero, so their run stays in one piece. The minimum of 1
    // keeps a sample larger than kChunkBytes whole, in a chunk of its own.
    uint32_t perPiece =
        run.size == 0 ? run.count : uint32_t(std::max<uint64_t>(1, kChunkBytes / run.size));
    for (uint32_t done = 0; done < run.count;) {
      uint32_t n = std::min(perPiece, run.count - done);
      SampleRun piece = run;
      // The place in the run's source to read from; the place in the new file is the chunk's own
      // offset.
      piece.offset = run.offset + uint64_t(done) * run.size;
      piece.count = n;
      uint64_t bytes = uint64_t(n) * run.size;
      bool join = !chunks.empty() && lastChunk == run.chunk &&
                  chunks.back().description == run.description &&
                  chunks.back().bytes + bytes <= kChunkBytes;
      if (!join) {
        chunks.emplace_back();
        chunks.back().description = run.description;
      }
      chunks.back().pieces.push_back(piece);
      chunks.back().bytes += bytes;
      chunks.back().samples += n;
      lastChunk = run.chunk;
      done += n;
    }
  }
  return chunks;
}

namespace {

// Visits the pieces in the order they are written, which is the order that numbers the samples, so
// tables built this way agree on which sample is which.
template <typename Visit>
void ForEachPiece(const std::vector<ChunkOut>& chunks, Visit visit) {
  for (const ChunkOut& chunk : chunks) {
    for (const SampleRun& piece : chunk.pieces) visit(piece);
  }
}

std::unique_ptr<StsdAtom> DescriptionsAtom(const MediaState& media) {
  auto stsd = std::make_unique<StsdAtom>();
  for (Bytes d : media.descriptions) {
    SwapDescription(d, media.type, false);
    stsd->entries.push_back(std::move(d));
  }
  return stsd;
}

// Equal durations are joined across pieces and chunks: pieces of 3 and 7 samples lasting 100, then
// 2 lasting 50, give the entries (10, 100) and (2, 50).
std::unique_ptr<SttsAtom> TimeToSampleAtom(const std::vector<ChunkOut>& chunks) {
  auto stts = std::make_unique<SttsAtom>();
  ForEachPiece(chunks, [&](const SampleRun& piece) {
    if (!stts->entries.empty() && stts->entries.back().duration == uint32_t(piece.duration)) {
      stts->entries.back().count += piece.count;
    } else {
      stts->entries.push_back({piece.count, uint32_t(piece.duration)});
    }
  });
  return stts;
}

// Null when every sample is a sync sample, which the table's absence says.
std::unique_ptr<StssAtom> SyncSampleAtom(const std::vector<ChunkOut>& chunks) {
  auto stss = std::make_unique<StssAtom>();
  bool allSync = true;
  uint32_t sampleNumber = 1;
  ForEachPiece(chunks, [&](const SampleRun& piece) {
    allSync = allSync && piece.sync;
    for (uint32_t k = 0; k < piece.count; ++k, ++sampleNumber) {
      if (piece.sync) stss->samples.push_back(sampleNumber);
    }
  });
  // With no sync samples at all the atom is kept though empty, because leaving it out would mean
  // the opposite. A media without samples gets none.
  if (allSync) stss.reset();
  return stss;
}

// An entry is added only where the sample count or description changes. Chunks of 3, 3, 3 and 1
// samples of one description give entries at chunks 1 and 4; EndChunk fills in the rest on
// reading.
std::unique_ptr<StscAtom> SampleToChunkAtom(const std::vector<ChunkOut>& chunks) {
  auto stsc = std::make_unique<StscAtom>();
  for (size_t c = 0; c < chunks.size(); ++c) {
    const ChunkOut& chunk = chunks[c];
    if (stsc->entries.empty() || stsc->entries.back().samplesPerChunk != chunk.samples ||
        stsc->entries.back().description != chunk.description) {
      stsc->entries.push_back({uint32_t(c + 1), chunk.samples, chunk.description});
    }
  }
  return stsc;
}

// One constant size when all samples have it, else every sample's size.
std::unique_ptr<StszAtom> SampleSizeAtom(const std::vector<ChunkOut>& chunks) {
  auto stsz = std::make_unique<StszAtom>();
  bool first = true, oneSize = true;
  uint32_t size = 0;
  uint64_t count = 0;
  ForEachPiece(chunks, [&](const SampleRun& piece) {
    if (first) size = piece.size;
    first = false;
    oneSize = oneSize && piece.size == size;
    count += piece.count;
  });
  stsz->count = uint32_t(count);
  // A constant size of 0 means that sizes are listed one by one, so samples that are all empty
  // must take the list.
  if (oneSize && size > 0) {
    stsz->constantSize = size;
  } else {
    ForEachPiece(chunks, [&](const SampleRun& piece) {
      stsz->sizes.insert(stsz->sizes.end(), piece.count, piece.size);
    });
  }
  return stsz;
}

// Copies the offsets as they stand, so the chunks must be laid out first; ChunksOf leaves them at
// 0.
std::unique_ptr<ChunkOffsetAtom> ChunkOffsetsAtom(const std::vector<ChunkOut>& chunks, bool wide) {
  auto stco = std::make_unique<ChunkOffsetAtom>(wide);
  for (const ChunkOut& chunk : chunks) stco->offsets.push_back(chunk.offset);
  return stco;
}

}  // namespace

// `chunks` must come from this same `media`, as their description numbers count its descriptions.
std::unique_ptr<ContainerAtom> SampleTableAtom(const MediaState& media,
                                               const std::vector<ChunkOut>& chunks,
                                               bool wideOffsets) {
  auto stbl = std::make_unique<ContainerAtom>(FourCC("stbl"));
  stbl->Add(DescriptionsAtom(media));
  stbl->Add(TimeToSampleAtom(chunks));
  if (auto stss = SyncSampleAtom(chunks)) stbl->Add(std::move(stss));
  stbl->Add(SampleToChunkAtom(chunks));
  stbl->Add(SampleSizeAtom(chunks));
  stbl->Add(ChunkOffsetsAtom(chunks, wideOffsets));
  return stbl;
}

}  // namespace zelkqt::standin
