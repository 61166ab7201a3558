/*
 * Turns a QuickTime movie file into a MovieState and writes one back out. Reading scans the
 * top-level atoms, parses the one movie atom, then builds the movie, its tracks and their sample
 * runs, which point into the open file rather than holding sample bytes. Writing goes the other
 * way: runs are cut into chunks, the chunks get file offsets, the atom tree is built from those
 * offsets, and the sample bytes are copied in the same order. The layout step and the copying step
 * must agree on track, chunk and piece order, because the offsets are fixed before any sample byte
 * is written.
 */
#include "movie_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "atoms.h"
#include "time_math.h"

namespace zelkqt::standin {
namespace {

// Largest movie atom read into memory (bytes); larger ones are refused.
constexpr uint64_t kMaxMovieAtomBytes = 256u << 20;
// Media data is written in chunks of at most this many bytes.
constexpr uint64_t kChunkBytes = 1u << 20;

// ---------------------------------------------------------------- sample description byte order

struct Field {
  // Counted from the start of the whole description, so the 16-byte header is included.
  uint16_t offset;
  uint8_t bytes;
};

// Numeric fields of a sample description beyond its 16-byte header, by
// media type; the rest (names, extension atoms) is kept as it is.
const Field kHeaderFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
// Bytes 50 to 81 are left out on purpose: they hold a name, and reversing text would damage it.
const Field kVideoFields[] = {{16, 2}, {18, 2}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
                              {36, 4}, {40, 4}, {44, 4}, {48, 2}, {82, 2}, {84, 2}};
const Field kSoundFields[] = {{16, 2}, {18, 2}, {20, 4}, {24, 2},
                              {26, 2}, {28, 2}, {30, 2}, {32, 4}};
// Swapped in addition to kSoundFields when the description's version is 1; version 2 uses the next
// table instead.
const Field kSoundV1Fields[] = {{36, 4}, {40, 4}, {44, 4}, {48, 4}};
// The field at 40 is one 8-byte number, so it is reversed as a whole and not as two 4-byte halves.
const Field kSoundV2Fields[] = {{36, 4}, {40, 8}, {48, 4}, {52, 4},
                                {56, 4}, {60, 4}, {64, 4}, {68, 4}};
// Bytes 48 and 49 are in no entry and keep their file order.
const Field kTextFields[] = {{16, 4}, {20, 4}, {24, 2}, {26, 2}, {28, 2}, {30, 2},
                             {32, 2}, {34, 2}, {36, 2}, {38, 4}, {42, 2}, {44, 2},
                             {46, 2}, {50, 2}, {52, 2}, {54, 2}, {56, 2}};
const Field kTimeCodeFields[] = {{16, 4}, {20, 4}, {24, 4}, {28, 4}};

// Reverses the bytes of each listed field in place, so a second call with the same table restores
// the original.
template <size_t N>
void SwapFields(Bytes& d, const Field (&fields)[N]) {
  for (const Field& f : fields) {
    // A description shorter than its table is legal here: fields that would run past the end are
    // skipped, and those that fit are still swapped.
    if (size_t(f.offset) + f.bytes <= d.size())
      std::reverse(d.begin() + f.offset, d.begin() + f.offset + f.bytes);
  }
}

// Turns a sample description between file order (big-endian) and memory
// order (little-endian); the same swap serves both directions.
void SwapDescription(Bytes& d, OSType mediaType, bool fromFile) {
  int version = 0;
  // The version decides which extra table applies, so it must be read before kSoundFields reverses
  // bytes 16 and 17. Version 1 is stored as 00 01 in file order and 01 00 in memory order, hence
  // the two ways of reading it. A description under 18 bytes counts as version 0.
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
      break;
    // Other media types get only their header swapped; the rest of the description stays in file
    // order in memory too.
    default:
      break;
  }
}

// ---------------------------------------------------------------- reading

Status ReadUserData(const ContainerAtom* udta, UserDataList* list) {
  // A missing user data atom means no items, which is not an error.
  if (udta == nullptr) return noErr;
  for (const AtomPtr& child : udta->children) {
    // Children that were parsed into some other atom class are passed over, so the list receives
    // raw payloads only, in file order.
    auto* raw = dynamic_cast<const RawAtom*>(child.get());
    if (raw != nullptr) list->items.emplace_back(raw->type(), raw->payload);
  }
  return noErr;
}

// The limit is the signed maximum because the model keeps times and scales in signed 32-bit
// values, where a larger number would turn negative.
bool Fits32(uint64_t v) { return v <= uint64_t(INT32_MAX); }

// The children of `parent` of types this code does not interpret, so that
// a rewrite keeps them.
std::vector<std::pair<OSType, Bytes>> OtherAtoms(const ContainerAtom& parent) {
  std::vector<std::pair<OSType, Bytes>> others;
  for (const AtomPtr& child : parent.children) {
    if (auto* raw = dynamic_cast<const RawAtom*>(child.get()))
      others.emplace_back(raw->type(), raw->payload);
  }
  return others;
}

// Builds the sample runs of a media from its sample table, checking every
// table against the others and every sample against the file.
Status ReadSampleTable(const ContainerAtom& stbl, const std::shared_ptr<FileSource>& file,
                       MediaState& media) {
  auto* stsd = stbl.Get<StsdAtom>(FourCC("stsd"));
  auto* stts = stbl.Get<SttsAtom>(FourCC("stts"));
  auto* stsc = stbl.Get<StscAtom>(FourCC("stsc"));
  auto* stsz = stbl.Get<StszAtom>(FourCC("stsz"));
  auto* stss = stbl.Get<StssAtom>(FourCC("stss"));
  auto* stco = stbl.Get<ChunkOffsetAtom>(FourCC("stco"));
  // The 64-bit offset table is consulted only when there is no 32-bit one; both are read through
  // the same class.
  if (stco == nullptr) stco = stbl.Get<ChunkOffsetAtom>(FourCC("co64"));
  if (stsd == nullptr) return movieFileCorrupt;
  // Each entry is taken by value because the swap works in place and the parsed atom is const.
  for (Bytes entry : stsd->entries) {
    SwapDescription(entry, media.type, true);
    media.descriptions.push_back(std::move(entry));
  }
  uint64_t count = stsz ? stsz->count : 0;
  // A media without samples keeps its descriptions and gets no runs, and the other tables are then
  // not required.
  if (count == 0) return noErr;
  if (stts == nullptr || stsc == nullptr || stco == nullptr) return movieFileCorrupt;
  uint64_t fileSize = file->Size();
  // These two limits come before the loops below, so a small file claiming a huge number of
  // samples is refused before work is done for each of them.
  if (stsz->constantSize != 0 && count * stsz->constantSize > fileSize) return movieFileTooLarge;
  if (count > fileSize) return movieFileTooLarge;  // every sample holds at least a byte

  // Time-to-sample: as many samples as the size table, a duration that fits.
  uint64_t timed = 0, totalDuration = 0;
  for (const auto& e : stts->entries) {
    // Samples that last no time are refused, so every run gets a duration above zero; an entry
    // with a zero count is harmless and passes.
    if (e.duration == 0 && e.count > 0) return movieFileCorrupt;
    timed += e.count;
    totalDuration += uint64_t(e.count) * e.duration;
  }
  if (timed != count) return movieFileCorrupt;
  // Checked on the 64-bit sum, which also means each duration in use fits the TimeValue cast
  // further down.
  if (!Fits32(totalDuration)) return movieFileTooLarge;

  // Sample-to-chunk: starts at chunk 1, increases, names existing descriptions.
  uint64_t chunks = stco->offsets.size();
  if (stsc->entries.empty() || stsc->entries[0].firstChunk != 1) return movieFileCorrupt;
  uint64_t chunked = 0;
  // An entry covers the chunks up to the next entry's first chunk, and the last one runs through
  // the final chunk. With 5 chunks and entries starting at 1 (3 samples each) and 4 (2 samples
  // each), the first covers 3 chunks and 9 samples, the second 2 chunks and 4 samples, so the size
  // table must count 13.
  for (size_t i = 0; i < stsc->entries.size(); ++i) {
    const auto& e = stsc->entries[i];
    uint64_t next = i + 1 < stsc->entries.size() ? stsc->entries[i + 1].firstChunk : chunks + 1;
    if (e.firstChunk < 1 || next <= e.firstChunk || next > chunks + 1 || e.samplesPerChunk == 0 ||
        e.description < 1 || e.description > media.descriptions.size()) {
      return movieFileCorrupt;
    }
    chunked += (next - e.firstChunk) * e.samplesPerChunk;
    // Stopping as soon as the total passes the sample count keeps the running sum small before the
    // next product is added.
    if (chunked > count) return movieFileCorrupt;
  }
  if (chunked != count) return movieFileCorrupt;

  // Sync samples: increasing sample numbers within the table.
  if (stss != nullptr) {
    // Starting from 0 makes the first comparison reject sample number 0, since the table counts
    // from 1.
    uint32_t last = 0;
    for (uint32_t s : stss->samples) {
      if (s <= last || s > count) return movieFileCorrupt;
      last = s;
    }
  }

  // From here all tables are walked in step: timeEntry and timeLeft follow the durations,
  // syncIndex the sync list, and sample the size table. The checks above make the chunk walk visit
  // exactly count samples.
  size_t timeEntry = 0;
  uint32_t timeLeft = stts->entries.empty() ? 0 : stts->entries[0].count;
  size_t syncIndex = 0;
  uint64_t sample = 0;  // 0-based
  for (size_t i = 0; i < stsc->entries.size(); ++i) {
    const auto& e = stsc->entries[i];
    uint64_t next = i + 1 < stsc->entries.size() ? stsc->entries[i + 1].firstChunk : chunks + 1;
    for (uint64_t chunk = e.firstChunk; chunk < next; ++chunk) {
      uint64_t offset = stco->offsets[size_t(chunk - 1)];
      // Every file chunk gets its own number, so runs from different chunks stay apart even when
      // their bytes touch. ChunksOf later uses the number to put the runs of one chunk back
      // together.
      uint32_t chunkId = media.nextChunk++;
      for (uint32_t k = 0; k < e.samplesPerChunk; ++k, ++sample) {
        uint32_t size = stsz->constantSize ? stsz->constantSize : stsz->sizes[size_t(sample)];
        // The offset is compared first so that the subtraction cannot wrap around, and adding
        // offset and size is avoided because that sum could overflow.
        if (offset > fileSize || size > fileSize - offset) return movieFileCorrupt;
        // A loop rather than a single step, because entries with a count of zero may follow one
        // another.
        while (timeLeft == 0) {
          if (++timeEntry >= stts->entries.size()) return movieFileCorrupt;
          timeLeft = stts->entries[timeEntry].count;
        }
        --timeLeft;
        TimeValue duration = TimeValue(stts->entries[timeEntry].duration);
        bool sync = true;
        // No sync table means every sample is a sync sample. With a table listing 1 and 4, samples
        // 2 and 3 are not; the cursor waits at 4 until that sample comes up.
        if (stss != nullptr) {
          sync = syncIndex < stss->samples.size() && stss->samples[syncIndex] == sample + 1;
          if (sync) ++syncIndex;
        }
        SampleRun* last = media.runs.empty() ? nullptr : &media.runs.back();
        // A sample extends the last run only if it matches in every property and starts exactly
        // where that run ends. The run's sample positions are computed from its offset and size,
        // so a gap would make later reads return the wrong bytes.
        if (last && last->chunk == chunkId && last->size == size && last->duration == duration &&
            last->sync == sync && last->description == e.description &&
            last->offset + uint64_t(last->count) * last->size == offset) {
          ++last->count;
        } else {
          SampleRun run;
          run.source = file;
          run.offset = offset;
          run.count = 1;
          run.size = size;
          run.duration = duration;
          run.description = e.description;
          run.sync = sync;
          run.chunk = chunkId;
          media.runs.push_back(run);
        }
        offset += size;
      }
    }
  }
  return noErr;
}

// Needs movie.timeScale already set, since edits are converted between movie and media time. The
// track joins the movie only in the last step, so a failure on the way leaves no half-built track
// behind.
Status ReadTrack(const ContainerAtom& trak, const std::shared_ptr<FileSource>& file,
                 MovieState& movie) {
  auto* tkhd = trak.Get<TkhdAtom>(FourCC("tkhd"));
  auto* mdia = trak.Get<ContainerAtom>(FourCC("mdia"));
  if (tkhd == nullptr || mdia == nullptr) return movieFileCorrupt;
  // Track IDs must be unique and fit a positive signed 32-bit value; the lookup sees the tracks
  // read before this one.
  if (tkhd->trackID == 0 || tkhd->trackID > uint32_t(INT32_MAX) || movie.TrackByID(tkhd->trackID)) {
    return movieFileCorrupt;
  }
  auto* mdhd = mdia->Get<MdhdAtom>(FourCC("mdhd"));
  auto* hdlr = mdia->Get<HdlrAtom>(FourCC("hdlr"));
  if (mdhd == nullptr || hdlr == nullptr || !Fits32(mdhd->timeScale)) return movieFileCorrupt;

  auto track = std::make_unique<TrackState>();
  track->movie = &movie;
  track->id = tkhd->trackID;
  // Bit 0 of the track header flags marks an enabled track; the other bits are not kept.
  track->enabled = (tkhd->header.flags & 1) != 0;
  track->layer = tkhd->layer;
  track->alternateGroup = tkhd->alternateGroup;
  track->volume = tkhd->volume;
  track->matrix = tkhd->matrix;
  track->width = tkhd->width;
  track->height = tkhd->height;
  track->creationTime = uint32_t(tkhd->creationTime);
  track->modificationTime = uint32_t(tkhd->modificationTime);

  auto media = std::make_unique<MediaState>();
  media->track = track.get();
  media->type = hdlr->componentSubtype;
  media->timeScale = TimeScale(mdhd->timeScale);
  media->language = mdhd->language;
  media->quality = mdhd->quality;
  media->handlerName = hdlr->name;
  media->creationTime = uint32_t(mdhd->creationTime);
  media->modificationTime = uint32_t(mdhd->modificationTime);
  if (auto* minf = mdia->Get<ContainerAtom>(FourCC("minf"))) {
    // Samples are read from this file only: a reference to another file
    // would make every chunk offset point into the wrong bytes.
    auto* dinf = minf->Get<ContainerAtom>(FourCC("dinf"));
    auto* dref = dinf ? dinf->Get<DrefAtom>(FourCC("dref")) : nullptr;
    if (dref != nullptr) {
      for (const AtomPtr& entry : dref->children) {
        auto* raw = dynamic_cast<const RawAtom*>(entry.get());
        // The fourth payload byte is the low byte of the flags, and its lowest bit says that the
        // data is in this same file. One entry without it is enough to refuse the movie.
        bool self = raw != nullptr && raw->payload.size() >= 4 && (raw->payload[3] & 1) != 0;
        if (!self) return invalidDataRef;
      }
    }
    if (auto* smhd = minf->Get<SmhdAtom>(FourCC("smhd"))) media->balance = smhd->balance;
    if (auto* vmhd = minf->Get<VmhdAtom>(FourCC("vmhd"))) {
      media->graphicsMode = vmhd->graphicsMode;
      media->opColor = RGBColor{vmhd->opColor[0], vmhd->opColor[1], vmhd->opColor[2]};
    }
    if (auto* stbl = minf->Get<ContainerAtom>(FourCC("stbl"))) {
      Status status = ReadSampleTable(*stbl, file, *media);
      if (!status.ok()) return status;
    }
  }

  // Edits: the edit list, or the whole media when there is none.
  auto* edts = trak.Get<ContainerAtom>(FourCC("edts"));
  auto* elst = edts ? edts->Get<ElstAtom>(FourCC("elst")) : nullptr;
  // Taken only after the sample table has been read, because the duration comes from the runs.
  // Without a sample table it is 0.
  TimeValue mediaDuration = media->Duration();
  if (elst != nullptr) {
    for (const auto& e : elst->entries) {
      if (!Fits32(e.duration)) return movieFileTooLarge;
      // Entries that take no movie time are dropped, so a stored edit has a duration above zero.
      if (e.duration == 0) continue;
      Edit edit;
      edit.duration = TimeValue(e.duration);
      if (e.mediaTime >= 0) {
        if (e.mediaTime > mediaDuration) return movieFileCorrupt;
        // A rate of zero or below is read as normal speed, 1.0 in 16.16 form.
        Fixed rate = e.rate > 0 ? e.rate : 0x10000;
        // Media time covered is the edit's duration converted to media units and scaled by the
        // rate. In a movie of scale 600 and a media of scale 44100, a duration of 1200 covers
        // 88200 units at rate 0x10000 and 44100 at rate 0x8000.
        uint64_t covered = uint64_t(std::max<int64_t>(
            0,
            MulDiv(MulDiv(int64_t(e.duration), media->timeScale, movie.timeScale), rate, 65536)));
        edit.mediaTime = TimeValue(e.mediaTime);
        // The covered span is cut off at the end of the media. The subtraction cannot go below
        // zero because a start past the end was refused above.
        edit.mediaDuration =
            TimeValue(std::min<uint64_t>(covered, uint64_t(mediaDuration - edit.mediaTime)));
        // A very short edit can round down to nothing, so it is given one media unit if any is
        // left. An edit that starts exactly at the media's end has none left and is dropped.
        if (edit.mediaDuration <= 0)
          edit.mediaDuration = std::min<TimeValue>(1, mediaDuration - edit.mediaTime);
        if (edit.mediaDuration <= 0) continue;
      } else if (e.mediaTime != -1) {
        return movieFileCorrupt;
      }
      track->edits.push_back(edit);
    }
  } else if (mediaDuration > 0) {
    // One edit plays the whole media: 88200 units at scale 44100 become 1200 in a movie of scale
    // 600. An edit list that is present but has no entries does not come here and leaves the track
    // without edits.
    uint64_t duration = uint64_t(MulDiv(mediaDuration, movie.timeScale, media->timeScale));
    if (!Fits32(duration)) return movieFileTooLarge;
    if (duration > 0) track->edits.push_back(Edit{TimeValue(duration), 0, mediaDuration});
  }
  track->media = std::move(media);

  if (auto* tref = trak.Get<ContainerAtom>(FourCC("tref"))) {
    for (const AtomPtr& child : tref->children) {
      if (auto* ref = dynamic_cast<const TrackReferenceAtom*>(child.get())) {
        track->references.emplace_back(ref->type(), ref->trackIDs);
      }
    }
  }
  (void)ReadUserData(trak.Get<ContainerAtom>(FourCC("udta")), &track->userData);
  track->otherAtoms = OtherAtoms(trak);
  movie.tracks.push_back(std::move(track));
  return noErr;
}

// The order matters: the time scale is set before the tracks are read, and the next track ID and
// current time are settled after, as both depend on the finished tracks.
Status MovieFromAtoms(const ContainerAtom& moov, const std::shared_ptr<FileSource>& file,
                      MovieState& movie) {
  auto* mvhd = moov.Get<MvhdAtom>(FourCC("mvhd"));
  if (mvhd == nullptr || !Fits32(mvhd->timeScale)) return movieFileCorrupt;
  movie.timeScale = TimeScale(mvhd->timeScale);
  movie.creationTime = uint32_t(mvhd->creationTime);
  movie.modificationTime = uint32_t(mvhd->modificationTime);
  movie.preferredRate = mvhd->preferredRate;
  movie.preferredVolume = mvhd->preferredVolume;
  // The file holds no separate current volume, so playback starts from the preferred one.
  movie.volume = mvhd->preferredVolume;
  movie.matrix = mvhd->matrix;
  movie.previewTime = mvhd->previewTime;
  movie.previewDuration = mvhd->previewDuration;
  movie.posterTime = mvhd->posterTime;
  // Negative selection values are raised to zero rather than refused.
  movie.selectionStart = std::max(0, mvhd->selectionTime);
  movie.selectionDuration = std::max(0, mvhd->selectionDuration);
  for (const AtomPtr& child : moov.children) {
    if (child->type() != FourCC("trak")) continue;
    auto* trak = dynamic_cast<const ContainerAtom*>(child.get());
    if (trak == nullptr) return movieFileCorrupt;
    Status status = ReadTrack(*trak, file, movie);
    if (!status.ok()) return status;
  }
  uint32_t highest = 0;
  for (const auto& track : movie.tracks) highest = std::max(highest, track->id);
  // The stored number is trusted only if it is above every ID in use: with a highest ID of 3 and a
  // stored 2, the next is 4. A value outside the positive signed range is replaced as well.
  movie.nextTrackID = std::max<uint32_t>(mvhd->nextTrackID, highest + 1);
  if (movie.nextTrackID == 0 || movie.nextTrackID > uint32_t(INT32_MAX))
    movie.nextTrackID = highest + 1;
  // Clamped to the duration of the edits just read, not to the duration stated in the movie
  // header.
  movie.currentTime = std::clamp<TimeValue>(mvhd->currentTime, 0, movie.Duration());
  movie.otherAtoms = OtherAtoms(moov);
  return ReadUserData(moov.Get<ContainerAtom>(FourCC("udta")), &movie.userData);
}

// ---------------------------------------------------------------- writing

struct ChunkOut {
  // One description serves the whole chunk, because the sample-to-chunk table names one per chunk.
  uint32_t description = 1;
  std::vector<SampleRun> pieces;  // in order, each a part of one run
  uint64_t bytes = 0;
  uint64_t offset = 0;  // in the file
  uint32_t samples = 0;
};

// Points into the movie being written and owns nothing of it, so the movie must stay unchanged
// until writing is done.
struct TrackOut {
  const TrackState* track;
  std::vector<ChunkOut> chunks;
};

// Splits runs into pieces and gathers the pieces into chunks of at most kChunkBytes. A run of 100
// samples of 300000 bytes yields pieces of 3 samples, since 1048576 / 300000 is 3, and so 34
// chunks, the last with a single sample.
std::vector<ChunkOut> ChunksOf(const MediaState& media) {
  std::vector<ChunkOut> chunks;
  uint32_t lastChunk = 0;
  for (const SampleRun& run : media.runs) {
    // Empty samples would divide by zero, so such a run stays in one piece. A sample larger than
    // the limit still gets a piece of its own, which makes that chunk exceed kChunkBytes.
    uint32_t perPiece =
        run.size == 0 ? run.count : uint32_t(std::max<uint64_t>(1, kChunkBytes / run.size));
    for (uint32_t done = 0; done < run.count;) {
      uint32_t n = std::min(perPiece, run.count - done);
      SampleRun piece = run;
      piece.offset = run.offset + uint64_t(done) * run.size;
      piece.count = n;
      uint64_t bytes = uint64_t(n) * run.size;
      // Runs that were added together share a chunk again when descriptions match and the size
      // limit allows. This undoes the splitting of a chunk into runs that differ only in size,
      // duration or sync state.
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

// Gives the 16.16 rate from which ReadTrack recomputes the media span: 44100 units at scale 44100
// played over 1200 at scale 600 is half speed, 0x8000. Empty edits are written with rate 1.0, and
// the cap keeps the result within Fixed.
Fixed ElstRate(const Edit& e, TimeScale movieScale, TimeScale mediaScale) {
  if (e.empty() || e.duration == 0) return 0x10000;
  int64_t rate =
      std::min<int64_t>(EditRate(e.mediaDuration, e.duration, movieScale, mediaScale), INT32_MAX);
  if (std::abs(rate - 0x10000) <= 2) rate = 0x10000;  // rounding of the split, not a real change
  return Fixed(rate);
}

std::unique_ptr<ContainerAtom> UserDataAtom(const UserDataList& list) {
  auto udta = std::make_unique<ContainerAtom>(FourCC("udta"));
  for (const auto& [type, bytes] : list.items) udta->Add(std::make_unique<RawAtom>(type, bytes));
  return udta;
}

// Builds a payload of a zero version byte, 24 bits of flags and big-endian words. Flags 1 without
// words gives 00 00 00 01.
Bytes FullAtomPayload(uint32_t flags, std::initializer_list<uint16_t> words) {
  Bytes b = {0, uint8_t(flags >> 16), uint8_t(flags >> 8), uint8_t(flags)};
  for (uint16_t w : words) {
    b.push_back(uint8_t(w >> 8));
    b.push_back(uint8_t(w));
  }
  return b;
}

// The reverse of ReadSampleTable, filling all tables in one pass over the chunks. Chunk offsets
// are copied as they stand, so the chunks must have been laid out first for the result to be
// usable.
std::unique_ptr<ContainerAtom> SampleTableAtom(const TrackOut& out, bool wide) {
  const MediaState& media = *out.track->media;
  auto stbl = std::make_unique<ContainerAtom>(FourCC("stbl"));
  auto& stsd = stbl->Add(std::make_unique<StsdAtom>());
  for (Bytes d : media.descriptions) {
    SwapDescription(d, media.type, false);
    stsd.entries.push_back(std::move(d));
  }
  auto& stts = stbl->Add(std::make_unique<SttsAtom>());
  // Held outside the table until the pass is over, because only then is it known whether it is
  // needed.
  auto stss = std::make_unique<StssAtom>();
  auto& stsc = stbl->Add(std::make_unique<StscAtom>());
  auto& stsz = stbl->Add(std::make_unique<StszAtom>());
  auto& stco = stbl->Add(std::make_unique<ChunkOffsetAtom>(wide));
  bool allSync = true;
  bool oneSize = true;
  uint32_t size = 0;
  uint64_t sample = 0;
  for (size_t c = 0; c < out.chunks.size(); ++c) {
    const ChunkOut& chunk = out.chunks[c];
    stco.offsets.push_back(chunk.offset);
    // An entry is added only when the samples per chunk or the description change. Chunks of 3, 3,
    // 3 and 2 samples give two entries, starting at chunks 1 and 4.
    if (stsc.entries.empty() || stsc.entries.back().samplesPerChunk != chunk.samples ||
        stsc.entries.back().description != chunk.description) {
      stsc.entries.push_back({uint32_t(c + 1), chunk.samples, chunk.description});
    }
    for (const SampleRun& piece : chunk.pieces) {
      // Neighbouring pieces of equal duration share one entry, even across chunk borders.
      if (!stts.entries.empty() && stts.entries.back().duration == uint32_t(piece.duration)) {
        stts.entries.back().count += piece.count;
      } else {
        stts.entries.push_back({piece.count, uint32_t(piece.duration)});
      }
      if (sample == 0) size = piece.size;
      if (piece.size != size) oneSize = false;
      allSync = allSync && piece.sync;
      for (uint32_t k = 0; k < piece.count; ++k) {
        if (piece.sync) stss->samples.push_back(uint32_t(sample + k + 1));
      }
      sample += piece.count;
    }
  }
  stsz.count = uint32_t(sample);
  // A constant size of 0 means that sizes are listed one by one, so samples that are all empty
  // must take the list form too.
  if (oneSize && size > 0) {
    stsz.constantSize = size;
  } else {
    for (const ChunkOut& chunk : out.chunks) {
      for (const SampleRun& piece : chunk.pieces)
        stsz.sizes.insert(stsz.sizes.end(), piece.count, piece.size);
    }
  }
  // Leaving the table out says that every sample is sync. If none is, an empty table is still
  // written, since its absence would mean the opposite.
  if (!allSync) {
    // Keep the table order: stsd, stts, stss, stsc, stsz, stco.
    stbl->children.insert(stbl->children.begin() + 2, std::move(stss));
  }
  return stbl;
}

std::unique_ptr<ContainerAtom> TrackAtom(const TrackOut& out, const MovieState& movie, bool wide,
                                         const std::vector<uint32_t>& writtenIDs) {
  const TrackState& track = *out.track;
  const MediaState& media = *track.media;
  auto trak = std::make_unique<ContainerAtom>(FourCC("trak"));

  auto& tkhd = trak->Add(std::make_unique<TkhdAtom>());
  // Only bit 0 depends on the enabled state; the other three flags are always set.
  tkhd.header.flags = track.enabled ? 0xF : 0xE;
  tkhd.creationTime = track.creationTime;
  tkhd.modificationTime = track.modificationTime;
  tkhd.trackID = track.id;
  tkhd.duration = uint32_t(track.Duration());
  tkhd.layer = track.layer;
  tkhd.alternateGroup = track.alternateGroup;
  tkhd.volume = track.volume;
  tkhd.matrix = track.matrix;
  tkhd.width = track.width;
  tkhd.height = track.height;

  auto& edts = trak->Add(std::make_unique<ContainerAtom>(FourCC("edts")));
  auto& elst = edts.Add(std::make_unique<ElstAtom>());
  // The edit list is written even when it has no entries, because ReadTrack gives a track without
  // one an edit over its whole media.
  for (const Edit& e : track.edits) {
    elst.entries.push_back({uint64_t(e.duration), e.empty() ? -1 : int64_t(e.mediaTime),
                            ElstRate(e, movie.timeScale, media.timeScale)});
  }

  bool anyReference = false;
  auto tref = std::make_unique<ContainerAtom>(FourCC("tref"));
  for (const auto& [type, ids] : track.references) {
    auto ref = std::make_unique<TrackReferenceAtom>(type);
    for (uint32_t id : ids) {
      // References to tracks left out of this file are dropped, and a reference type with no IDs
      // remaining is not written at all.
      if (std::find(writtenIDs.begin(), writtenIDs.end(), id) != writtenIDs.end())
        ref->trackIDs.push_back(id);
    }
    if (ref->trackIDs.empty()) continue;
    anyReference = true;
    tref->Add(std::move(ref));
  }
  if (anyReference) trak->Add(std::move(tref));

  auto& mdia = trak->Add(std::make_unique<ContainerAtom>(FourCC("mdia")));
  auto& mdhd = mdia.Add(std::make_unique<MdhdAtom>());
  mdhd.creationTime = media.creationTime;
  mdhd.modificationTime = media.modificationTime;
  mdhd.timeScale = uint32_t(media.timeScale);
  // In media units, whereas the track header's duration is in movie units.
  mdhd.duration = uint32_t(media.Duration());
  mdhd.language = media.language;
  mdhd.quality = media.quality;
  auto& hdlr = mdia.Add(std::make_unique<HdlrAtom>());
  hdlr.componentType = MediaHandlerType;
  hdlr.componentSubtype = media.type;
  hdlr.manufacturer = FourCC("appl");
  hdlr.name = media.handlerName;

  auto& minf = mdia.Add(std::make_unique<ContainerAtom>(FourCC("minf")));
  if (media.type == VideoMediaType) {
    auto& vmhd = minf.Add(std::make_unique<VmhdAtom>());
    vmhd.graphicsMode = uint16_t(media.graphicsMode);
    vmhd.opColor[0] = media.opColor.red;
    vmhd.opColor[1] = media.opColor.green;
    vmhd.opColor[2] = media.opColor.blue;
  } else if (media.type == SoundMediaType) {
    minf.Add(std::make_unique<SmhdAtom>()).balance = media.balance;
  } else {
    // Media other than video and sound get a generic header. Its graphics mode and colour are the
    // defaults of MediaState, not the values set on this media.
    auto& gmhd = minf.Add(std::make_unique<ContainerAtom>(FourCC("gmhd")));
    gmhd.Add(std::make_unique<RawAtom>(FourCC("gmin"),
                                       FullAtomPayload(0, {0x40, 0x8000, 0x8000, 0x8000, 0, 0})));
  }
  auto& dataHandler = minf.Add(std::make_unique<HdlrAtom>());
  dataHandler.componentType = DataHandlerType;
  dataHandler.componentSubtype = AliasDataHandlerSubType;
  dataHandler.manufacturer = FourCC("appl");
  dataHandler.name = "Alias Data Handler";
  auto& dinf = minf.Add(std::make_unique<ContainerAtom>(FourCC("dinf")));
  auto& dref = dinf.Add(std::make_unique<DrefAtom>());
  // Flag 1 is the same-file mark that ReadTrack insists on. It holds whatever dataRef the media
  // carries, because WriteMediaData copies all sample bytes into the new file.
  dref.Add(
      std::make_unique<RawAtom>(AliasDataHandlerSubType, FullAtomPayload(1, {})));  // this file
  minf.Add(SampleTableAtom(out, wide));

  if (!track.userData.items.empty()) trak->Add(UserDataAtom(track.userData));
  for (const auto& [type, payload] : track.otherAtoms)
    trak->Add(std::make_unique<RawAtom>(type, payload));
  return trak;
}

std::unique_ptr<ContainerAtom> MovieAtom(const MovieState& movie,
                                         const std::vector<TrackOut>& tracks, bool wide) {
  auto moov = std::make_unique<ContainerAtom>(FourCC("moov"));
  auto& mvhd = moov->Add(std::make_unique<MvhdAtom>());
  mvhd.creationTime = movie.creationTime;
  mvhd.modificationTime = movie.modificationTime;
  mvhd.timeScale = uint32_t(movie.timeScale);
  // The IDs are complete before the first TrackAtom call, since a track may refer to one that
  // comes after it.
  std::vector<uint32_t> ids;
  TimeValue duration = 0;
  for (const TrackOut& t : tracks) {
    ids.push_back(t.track->id);
    duration = std::max(duration, t.track->Duration());
  }
  mvhd.duration = uint32_t(duration);
  mvhd.preferredRate = movie.preferredRate;
  mvhd.preferredVolume = movie.preferredVolume;
  mvhd.matrix = movie.matrix;
  mvhd.previewTime = movie.previewTime;
  mvhd.previewDuration = movie.previewDuration;
  mvhd.posterTime = movie.posterTime;
  mvhd.selectionTime = movie.selectionStart;
  mvhd.selectionDuration = movie.selectionDuration;
  mvhd.currentTime = movie.currentTime;
  uint32_t highest = 0;
  // Goes over all tracks of the movie, including those not written, so the next ID also lies above
  // theirs.
  for (const auto& t : movie.tracks) highest = std::max(highest, t->id);
  mvhd.nextTrackID = std::max(movie.nextTrackID, highest + 1);
  for (const TrackOut& t : tracks) moov->Add(TrackAtom(t, movie, wide, ids));
  if (!movie.userData.items.empty()) moov->Add(UserDataAtom(movie.userData));
  for (const auto& [type, payload] : movie.otherAtoms)
    moov->Add(std::make_unique<RawAtom>(type, payload));
  return moov;
}

bool WriteAll(FILE* f, const Bytes& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Copies sample bytes in the order in which the offsets were given out; any other order would make
// the chunk offsets wrong. The buffer never exceeds kChunkBytes, so a larger piece is copied in
// several reads.
Status WriteMediaData(FILE* f, const std::vector<TrackOut>& tracks) {
  Bytes buffer;
  for (const TrackOut& t : tracks) {
    for (const ChunkOut& chunk : t.chunks) {
      for (const SampleRun& piece : chunk.pieces) {
        uint64_t left = uint64_t(piece.count) * piece.size;
        uint64_t at = piece.offset;
        while (left > 0) {
          uint32_t n = uint32_t(std::min<uint64_t>(left, kChunkBytes));
          buffer.resize(n);
          if (!piece.source || !piece.source->Read(at, n, buffer.data())) return ioErr;
          if (!WriteAll(f, buffer)) return ioErr;
          at += n;
          left -= n;
        }
      }
    }
  }
  return noErr;
}

}  // namespace

// Walks the top-level atoms by their headers and loads only the movie atom, so media data of any
// size is skipped unread. The result stays null unless everything succeeds.
Status ReadMovieFile(const std::string& path, std::unique_ptr<MovieState>* out) {
  out->reset();
  std::shared_ptr<FileSource> file = FileSource::Open(path);
  if (!file) return fnfErr;
  uint64_t size = file->Size();
  uint64_t pos = 0;
  std::unique_ptr<ContainerAtom> moov;
  while (pos < size) {
    uint8_t header[16];
    if (size - pos < 8) {
      break;  // a few stray bytes after the last atom
    }
    if (!file->Read(pos, 8, header)) return ioErr;
    uint64_t atomSize = (uint64_t(header[0]) << 24) | (uint64_t(header[1]) << 16) |
                        (uint64_t(header[2]) << 8) | header[3];
    OSType type = (OSType(header[4]) << 24) | (OSType(header[5]) << 16) | (OSType(header[6]) << 8) |
                  header[7];
    uint64_t headerSize = 8;
    // A size of 1 means that the real size follows as 64 bits, making the header 16 bytes long. A
    // size of 0 means that the atom reaches to the end of the file.
    if (atomSize == 1) {
      if (size - pos < 16 || !file->Read(pos + 8, 8, header + 8)) return movieFileCorrupt;
      atomSize = 0;
      for (int i = 8; i < 16; ++i) atomSize = (atomSize << 8) | header[i];
      headerSize = 16;
    } else if (atomSize == 0) {
      atomSize = size - pos;
    }
    // Besides keeping reads inside the file, this makes every atom at least as long as its header,
    // so pos moves forward each time and the loop ends.
    if (atomSize < headerSize || atomSize > size - pos) return movieFileCorrupt;
    if (type == FourCC("moov")) {
      if (moov) return movieFileCorrupt;  // two movies: which one is meant is unclear
      uint64_t payload = atomSize - headerSize;
      // The limit also keeps the payload within the 32-bit size that Read takes.
      if (payload > kMaxMovieAtomBytes) return movieFileTooLarge;
      Bytes bytes(static_cast<size_t>(payload));
      if (!file->Read(pos + headerSize, uint32_t(payload), bytes.data())) return ioErr;
      moov = std::make_unique<ContainerAtom>(type);
      AtomReader reader(bytes.data(), bytes.size());
      Status status = ParseChildren(reader, 1, *moov);
      if (!status.ok()) return status;
    }
    pos += atomSize;
  }
  if (!moov) return noMovieFound;
  auto movie = std::make_unique<MovieState>();
  Status status = MovieFromAtoms(*moov, file, *movie);
  if (!status.ok()) return status;
  *out = std::move(movie);
  return noErr;
}

Status WriteMovieFile(const MovieState& movie, const std::string& path,
                      const WriteOptions& options) {
  std::vector<TrackOut> tracks;
  uint64_t mediaBytes = 0;
  for (const auto& track : movie.tracks) {
    // Tracks without media cannot be written, as TrackAtom reads from the media unconditionally.
    if (!track->media || (options.activeTracksOnly && !track->enabled)) continue;
    TrackOut out{track.get(), ChunksOf(*track->media)};
    for (const ChunkOut& chunk : out.chunks) mediaBytes += chunk.bytes;
    tracks.push_back(std::move(out));
  }
  Bytes ftyp;
  {
    AtomWriter w(ftyp);
    FtypAtom().Write(w);
  }
  // The atom's own 8-byte header counts towards its 32-bit size.
  bool wideMdat = mediaBytes + 8 > UINT32_MAX;
  uint64_t mdatHeader = wideMdat ? 16 : 8;
  // Tests the end of the media data rather than the last chunk's start, so 64-bit offsets are
  // chosen slightly early but never too late.
  bool wideOffsets = ftyp.size() + mdatHeader + mediaBytes > UINT32_MAX;

  // Lay the chunks out from `base`, the first byte of media data.
  auto layOut = [&](uint64_t base) {
    // Tracks follow one another whole, without interleaving, just as WriteMediaData copies them.
    for (TrackOut& t : tracks) {
      for (ChunkOut& chunk : t.chunks) {
        chunk.offset = base;
        base += chunk.bytes;
      }
    }
  };
  // Rebuilds the atom tree from the offsets and the width in force at the time of the call, so it
  // must be called again after either changes.
  auto serialize = [&]() {
    Bytes bytes;
    AtomWriter w(bytes);
    MovieAtom(movie, tracks, wideOffsets)->Write(w);
    return bytes;
  };
  Bytes moov;
  // With the movie atom in front, chunk offsets depend on its size, so it is serialized once just
  // to be measured. If its size pushes the media data past 32 bits, offsets become 64-bit and the
  // atom grows, so it is measured again before the final layout.
  if (options.movieFirst) {
    layOut(0);
    uint64_t moovSize = serialize().size();  // offsets do not change its size
    wideOffsets = wideOffsets || ftyp.size() + moovSize + mdatHeader + mediaBytes > UINT32_MAX;
    moovSize = serialize().size();
    layOut(ftyp.size() + moovSize + mdatHeader);
  } else {
    layOut(ftyp.size() + mdatHeader);
  }
  // Serialized only now, with the final offsets in place.
  moov = serialize();

  Bytes mdat;
  {
    AtomWriter w(mdat);
    // Written by hand because only the header goes here; the payload is streamed afterwards. The 1
    // in the size field announces the 64-bit size, which includes the 16 header bytes.
    if (wideMdat) {
      w.U32(1);
      w.U32(FourCC("mdat"));
      w.U64(mediaBytes + 16);
    } else {
      w.U32(uint32_t(mediaBytes + 8));
      w.U32(FourCC("mdat"));
    }
  }

  // Samples may still be read from the file at path while the new one is written, so output goes
  // to a second file. Being in the same folder, it can replace the old one with a rename.
  std::string temp = path + ".writing";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return ioErr;
  bool ok = WriteAll(f, ftyp);
  if (ok && options.movieFirst) ok = WriteAll(f, moov);
  ok = ok && WriteAll(f, mdat);
  Status status = ok ? WriteMediaData(f, tracks) : Status(ioErr);
  if (status.ok() && !options.movieFirst) status = WriteAll(f, moov) ? Status() : Status(ioErr);
  // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed write
  // and prevents the rename.
  if (std::fclose(f) != 0 && status.ok()) status = ioErr;
  if (status.ok() && std::rename(temp.c_str(), path.c_str()) != 0) status = ioErr;
  // On failure the partial file is removed, and whatever was at path is left as it was.
  if (!status.ok()) ::unlink(temp.c_str());
  return status;
}

}  // namespace zelkqt::standin
