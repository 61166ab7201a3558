/*
 * Turns a 'trak' atom into a track with its media, edits and references, and back again. Reading
 * goes through the track header, the media and then the edits, because each step uses values set
 * by the one before, and the track joins the movie only after the steps that can fail. Writing
 * builds the same tree from the track and its laid-out chunks, leaving out references to tracks
 * that are not written. Small pairs of functions, one reading and one building, handle each atom.
 */
#include "track_atoms.h"

#include <algorithm>
#include <optional>

#include "kept_atoms.h"
#include "time_math.h"
#include "timecode_settings.h"

namespace zelkqt::standin {
namespace {

// A full atom's payload of flags and 16-bit words.
Bytes FullAtomPayload(uint32_t flags, std::initializer_list<uint16_t> words) {
  // Laid out by hand in big-endian order, with a version byte of 0 first: flags of 1 give 00 00 00
  // 01, and the word 0x8000 gives 80 00.
  Bytes b = {0, uint8_t(flags >> 16), uint8_t(flags >> 8), uint8_t(flags)};
  for (uint16_t w : words) {
    b.push_back(uint8_t(w >> 8));
    b.push_back(uint8_t(w));
  }
  return b;
}

// ---------------------------------------------------------------- track header 'tkhd'

Status ReadTrackHeader(const TkhdAtom& tkhd, const MovieState& movie, TrackState& track) {
  // IDs run from 1 to INT32_MAX and are unique in the movie. As ReadTrack adds each track once it
  // is read, the second of two tracks with one ID is refused.
  if (tkhd.trackID == 0 || tkhd.trackID > uint32_t(INT32_MAX) || movie.TrackByID(tkhd.trackID))
    return movieFileCorrupt;
  track.id = tkhd.trackID;
  track.enabled = (tkhd.header.flags & 1) != 0;
  track.layer = tkhd.layer;
  track.alternateGroup = tkhd.alternateGroup;
  track.volume = tkhd.volume;
  track.matrix = tkhd.matrix;
  track.width = tkhd.width;
  track.height = tkhd.height;
  // The atom's times are narrowed to the 32 bits the model keeps.
  track.creationTime = uint32_t(tkhd.creationTime);
  track.modificationTime = uint32_t(tkhd.modificationTime);
  return noErr;
}

std::unique_ptr<TkhdAtom> TrackHeaderAtom(const TrackState& track) {
  auto tkhd = std::make_unique<TkhdAtom>();
  // The two values differ only in bit 0, the one ReadTrackHeader reads back as enabled.
  tkhd->header.flags = track.enabled ? 0xF : 0xE;  // in movie, preview and poster either way
  tkhd->creationTime = track.creationTime;
  tkhd->modificationTime = track.modificationTime;
  tkhd->trackID = track.id;
  tkhd->duration = uint32_t(track.Duration());
  tkhd->layer = track.layer;
  tkhd->alternateGroup = track.alternateGroup;
  tkhd->volume = track.volume;
  tkhd->matrix = track.matrix;
  tkhd->width = track.width;
  tkhd->height = track.height;
  return tkhd;
}

// ---------------------------------------------------------------- edits 'edts' / 'elst'

// The edit one entry of an edit list makes, or none for an entry that
// covers nothing.
Status EditFromEntry(const ElstAtom::Entry& e, TimeValue mediaDuration, TimeScale mediaScale,
                     TimeScale movieScale, std::optional<Edit>* out) {
  // Cleared first, so that noErr with an empty `*out` tells ReadEdits to skip the entry.
  out->reset();
  if (!FitsTimeValue(e.duration)) return movieFileTooLarge;
  if (e.duration == 0) return noErr;
  Edit edit;
  edit.duration = TimeValue(e.duration);
  if (e.mediaTime >= 0) {
    if (e.mediaTime > mediaDuration) return movieFileCorrupt;
    // A rate of zero or less is taken as normal speed, 1.0 in 16.16 fixed point.
    Fixed rate = e.rate > 0 ? e.rate : 0x10000;
    // The duration goes from movie units to media units and is then scaled by the rate. 600 units
    // at a movie scale of 600 are 30 at a media scale of 30, and a rate of 0x8000 (one half) makes
    // that 15. The clamp to 0 comes before the cast, which would turn a negative number into a
    // huge one.
    uint64_t covered = uint64_t(std::max<int64_t>(
        0, MulDiv(MulDiv(int64_t(e.duration), mediaScale, movieScale), rate, 65536)));
    edit.mediaTime = TimeValue(e.mediaTime);
    // Trimmed to what the media has left: 15 units from 90 in a media of 100 become 10. The edit
    // keeps its full duration in the movie.
    edit.mediaDuration =
        TimeValue(std::min<uint64_t>(covered, uint64_t(mediaDuration - edit.mediaTime)));
    // An edit too short to cover a media unit still shows one.
    if (edit.mediaDuration <= 0)
      edit.mediaDuration = std::min<TimeValue>(1, mediaDuration - edit.mediaTime);
    // Reached with nothing left only when the entry starts at the very end of the media; it makes
    // no edit and is no error.
    if (edit.mediaDuration <= 0) return noErr;
  } else if (e.mediaTime != -1) {
    // Of the negative media times only -1 has a meaning, an empty edit; it passes this test and
    // leaves the edit's media fields at their defaults.
    return movieFileCorrupt;
  }
  *out = edit;
  return noErr;
}

// The track's edit list, or the whole media once when there is none.
Status ReadEdits(const ContainerAtom& trak, const MediaState& media, TimeScale movieScale,
                 TrackState& track) {
  auto* edts = trak.Get<ContainerAtom>(FourCC("edts"));
  auto* elst = edts ? edts->Get<ElstAtom>(FourCC("elst")) : nullptr;
  TimeValue mediaDuration = media.Duration();
  if (elst == nullptr) {
    if (mediaDuration <= 0) return noErr;
    // Converts media units to movie units: 300 at a media scale of 30 last 6000 at a movie scale
    // of 600. A media so short that this gives 0 gets no edit.
    uint64_t duration = uint64_t(MulDiv(mediaDuration, movieScale, media.timeScale));
    if (!FitsTimeValue(duration)) return movieFileTooLarge;
    if (duration > 0) track.edits.push_back(Edit{TimeValue(duration), 0, mediaDuration});
    return noErr;
  }
  // A list that is present but empty leaves the track without edits, unlike a missing list, which
  // shows the whole media.
  for (const auto& e : elst->entries) {
    std::optional<Edit> edit;
    Status status = EditFromEntry(e, mediaDuration, media.timeScale, movieScale, &edit);
    if (!status.ok()) return status;
    if (edit) track.edits.push_back(*edit);
  }
  return noErr;
}

// Gives the rate that EditFromEntry will read back. Empty edits have no media to measure and get
// 1.0, and the limit of INT32_MAX is applied before the value is narrowed to Fixed.
Fixed EntryRate(const Edit& e, TimeScale movieScale, TimeScale mediaScale) {
  if (e.empty() || e.duration == 0) return 0x10000;
  int64_t rate =
      std::min<int64_t>(EditRate(e.mediaDuration, e.duration, movieScale, mediaScale), INT32_MAX);
  if (std::abs(rate - 0x10000) <= 2) rate = 0x10000;  // rounding of the split, not a real change
  return Fixed(rate);
}

// The list is written even when the track has no edits; without it, reading would show the whole
// media instead.
std::unique_ptr<ContainerAtom> EditsAtom(const TrackState& track, TimeScale movieScale) {
  auto edts = std::make_unique<ContainerAtom>(FourCC("edts"));
  auto& elst = edts->Add(std::make_unique<ElstAtom>());
  for (const Edit& e : track.edits) {
    // Empty edits are marked by a media time of -1, as EditFromEntry expects.
    elst.entries.push_back({uint64_t(e.duration), e.empty() ? -1 : int64_t(e.mediaTime),
                            EntryRate(e, movieScale, track.media->timeScale)});
  }
  return edts;
}

// ---------------------------------------------------------------- track references 'tref'

void ReadReferences(const ContainerAtom& trak, TrackState& track) {
  // The IDs are kept without looking them up, since a reference may name a track that comes later
  // in the file. Children of another atom type are passed over.
  auto* tref = trak.Get<ContainerAtom>(FourCC("tref"));
  if (tref == nullptr) return;
  for (const AtomPtr& child : tref->children) {
    if (auto* ref = dynamic_cast<const TrackReferenceAtom*>(child.get()))
      track.references.emplace_back(ref->type(), ref->trackIDs);
  }
}

// References to the tracks written only; null when none is left.
std::unique_ptr<ContainerAtom> ReferencesAtom(const TrackState& track,
                                              const std::vector<uint32_t>& writtenIDs) {
  auto tref = std::make_unique<ContainerAtom>(FourCC("tref"));
  for (const auto& [type, ids] : track.references) {
    auto ref = std::make_unique<TrackReferenceAtom>(type);
    for (uint32_t id : ids) {
      // An ID left out of the file would refer to nothing there. If a reference names tracks 2 and
      // 3 and only 3 is written, it keeps 3 alone; one that loses all its IDs is dropped.
      if (std::find(writtenIDs.begin(), writtenIDs.end(), id) != writtenIDs.end())
        ref->trackIDs.push_back(id);
    }
    if (!ref->trackIDs.empty()) tref->Add(std::move(ref));
  }
  if (tref->children.empty()) tref.reset();
  return tref;
}

// ---------------------------------------------------------------- media header 'mdhd', handler
// 'hdlr'

Status ReadMediaHeader(const MdhdAtom& mdhd, const HdlrAtom& hdlr, MediaState& media) {
  // Checked while still unsigned, before the cast to TimeScale below.
  if (!FitsTimeValue(mdhd.timeScale)) return movieFileCorrupt;
  // Must be set before the media information is read, because the time code settings and the byte
  // swap of the descriptions depend on it.
  media.type = hdlr.componentSubtype;
  media.timeScale = TimeScale(mdhd.timeScale);
  media.language = mdhd.language;
  media.quality = mdhd.quality;
  media.handlerName = hdlr.name;
  media.creationTime = uint32_t(mdhd.creationTime);
  media.modificationTime = uint32_t(mdhd.modificationTime);
  return noErr;
}

std::unique_ptr<MdhdAtom> MediaHeaderAtom(const MediaState& media) {
  auto mdhd = std::make_unique<MdhdAtom>();
  mdhd->creationTime = media.creationTime;
  mdhd->modificationTime = media.modificationTime;
  mdhd->timeScale = uint32_t(media.timeScale);
  mdhd->duration = uint32_t(media.Duration());
  mdhd->language = media.language;
  mdhd->quality = media.quality;
  return mdhd;
}

// Serves both 'hdlr' atoms of a track: the media handler in 'mdia' and the data handler in 'minf'.
// The manufacturer is the same for both, as reading keeps none.
std::unique_ptr<HdlrAtom> HandlerAtom(OSType type, OSType subtype, std::string name) {
  auto hdlr = std::make_unique<HdlrAtom>();
  hdlr->componentType = type;
  hdlr->componentSubtype = subtype;
  hdlr->manufacturer = FourCC("appl");
  hdlr->name = std::move(name);
  return hdlr;
}

// ---------------------------------------------------------------- media information 'minf'

// The media handler's settings: 'vmhd' for video, 'smhd' for sound.
void ReadHandlerSettings(const ContainerAtom& minf, MediaState& media) {
  // Each header is used if present, whatever the media type; a missing one leaves the media's
  // values as they were.
  if (auto* smhd = minf.Get<SmhdAtom>(FourCC("smhd"))) media.balance = smhd->balance;
  if (auto* vmhd = minf.Get<VmhdAtom>(FourCC("vmhd"))) {
    media.graphicsMode = vmhd->graphicsMode;
    media.opColor = RGBColor{vmhd->opColor[0], vmhd->opColor[1], vmhd->opColor[2]};
  }
  if (auto* gmhd = minf.Get<ContainerAtom>(FourCC("gmhd"))) ReadTimeCodeSettings(*gmhd, media);
}

// 'vmhd', 'smhd', or a base media header ('gmhd') for other media.
AtomPtr HandlerSettingsAtom(const MediaState& media) {
  if (media.type == VideoMediaType) {
    auto vmhd = std::make_unique<VmhdAtom>();
    vmhd->graphicsMode = uint16_t(media.graphicsMode);
    vmhd->opColor[0] = media.opColor.red;
    vmhd->opColor[1] = media.opColor.green;
    vmhd->opColor[2] = media.opColor.blue;
    return vmhd;
  }
  if (media.type == SoundMediaType) {
    auto smhd = std::make_unique<SmhdAtom>();
    smhd->balance = media.balance;
    return smhd;
  }
  auto gmhd = std::make_unique<ContainerAtom>(FourCC("gmhd"));
  // These words are the same for every media written this way, and ReadHandlerSettings takes
  // nothing from them.
  gmhd->Add(std::make_unique<RawAtom>(FourCC("gmin"),
                                      FullAtomPayload(0, {0x40, 0x8000, 0x8000, 0x8000, 0, 0})));
  if (media.type == TimeCodeMediaType) gmhd->Add(TimeCodeSettingsAtom(media));
  return gmhd;
}

// Samples are read from this file only: a reference to another file would
// make every chunk offset point into the wrong bytes.
Status CheckDataReferences(const ContainerAtom& minf) {
  auto* dinf = minf.Get<ContainerAtom>(FourCC("dinf"));
  auto* dref = dinf ? dinf->Get<DrefAtom>(FourCC("dref")) : nullptr;
  // Without a reference table the samples are taken to be in this file.
  if (dref == nullptr) return noErr;
  for (const AtomPtr& entry : dref->children) {
    auto* raw = dynamic_cast<const RawAtom*>(entry.get());
    // The payload starts with a version byte and three flag bytes, so byte 3 holds the lowest
    // flags and its bit 0 says "this file". An entry too short to hold them counts as a reference
    // elsewhere.
    bool self = raw != nullptr && raw->payload.size() >= 4 && (raw->payload[3] & 1) != 0;
    // One such entry refuses the media, even if no sample description uses it.
    if (!self) return invalidDataRef;
  }
  return noErr;
}

// One data reference: this file (an alias entry with the self flag).
std::unique_ptr<ContainerAtom> DataInformationAtom() {
  auto dinf = std::make_unique<ContainerAtom>(FourCC("dinf"));
  auto& dref = dinf->Add(std::make_unique<DrefAtom>());
  // Flags of 1 with no words after them make the four bytes 00 00 00 01, which CheckDataReferences
  // accepts on reading.
  dref.Add(std::make_unique<RawAtom>(AliasDataHandlerSubType, FullAtomPayload(1, {})));
  return dinf;
}

Status ReadMediaInformation(const ContainerAtom& minf, const std::shared_ptr<FileSource>& file,
                            MediaState& media) {
  // Comes first so that no chunk offset is applied to this file unless the samples are in it.
  Status status = CheckDataReferences(minf);
  if (!status.ok()) return status;
  ReadHandlerSettings(minf, media);
  auto* stbl = minf.Get<ContainerAtom>(FourCC("stbl"));
  // A missing sample table is not an error; the media then has no descriptions and no samples.
  return stbl ? ReadSampleTable(*stbl, file, media) : Status();
}

std::unique_ptr<ContainerAtom> MediaInformationAtom(const MediaState& media,
                                                    const std::vector<ChunkOut>& chunks,
                                                    bool wideOffsets) {
  auto minf = std::make_unique<ContainerAtom>(FourCC("minf"));
  minf->Add(HandlerSettingsAtom(media));
  minf->Add(HandlerAtom(DataHandlerType, AliasDataHandlerSubType, "Alias Data Handler"));
  minf->Add(DataInformationAtom());
  minf->Add(SampleTableAtom(media, chunks, wideOffsets));
  return minf;
}

// ---------------------------------------------------------------- media 'mdia'

Status ReadMedia(const ContainerAtom& mdia, const std::shared_ptr<FileSource>& file,
                 MediaState& media) {
  auto* mdhd = mdia.Get<MdhdAtom>(FourCC("mdhd"));
  auto* hdlr = mdia.Get<HdlrAtom>(FourCC("hdlr"));
  // The time scale and the media type come from these two atoms, and nothing after them can be
  // read without both. The media information may be missing.
  if (mdhd == nullptr || hdlr == nullptr) return movieFileCorrupt;
  Status status = ReadMediaHeader(*mdhd, *hdlr, media);
  if (!status.ok()) return status;
  auto* minf = mdia.Get<ContainerAtom>(FourCC("minf"));
  return minf ? ReadMediaInformation(*minf, file, media) : Status();
}

std::unique_ptr<ContainerAtom> MediaAtom(const MediaState& media,
                                         const std::vector<ChunkOut>& chunks, bool wideOffsets) {
  auto mdia = std::make_unique<ContainerAtom>(FourCC("mdia"));
  mdia->Add(MediaHeaderAtom(media));
  mdia->Add(HandlerAtom(MediaHandlerType, media.type, media.handlerName));
  mdia->Add(MediaInformationAtom(media, chunks, wideOffsets));
  return mdia;
}

}  // namespace

// ---------------------------------------------------------------- track 'trak'

Status ReadTrack(const ContainerAtom& trak, const std::shared_ptr<FileSource>& file,
                 MovieState& movie) {
  auto* tkhd = trak.Get<TkhdAtom>(FourCC("tkhd"));
  auto* mdia = trak.Get<ContainerAtom>(FourCC("mdia"));
  if (tkhd == nullptr || mdia == nullptr) return movieFileCorrupt;
  // Owned here until the end, so an early return frees the track and its media and leaves the
  // movie as it was.
  auto track = std::make_unique<TrackState>();
  track->movie = &movie;
  Status status = ReadTrackHeader(*tkhd, movie, *track);
  if (!status.ok()) return status;
  auto media = std::make_unique<MediaState>();
  // Set before ReadMedia because the time code settings look at whether the track is enabled,
  // which ReadTrackHeader has filled in by now.
  media->track = track.get();
  status = ReadMedia(*mdia, file, *media);
  // Edits come after the media, whose duration and time scale they are converted with; the movie's
  // time scale must be set before ReadTrack is called. The media is passed by itself, since the
  // track does not own it yet.
  if (status.ok()) status = ReadEdits(trak, *media, movie.timeScale, *track);
  if (!status.ok()) return status;
  track->media = std::move(media);
  ReadReferences(trak, *track);
  ReadUserData(trak.Get<ContainerAtom>(FourCC("udta")), &track->userData);
  // Kept so that TrackAtom can write them back at the end of the atom.
  track->otherAtoms = OtherAtoms(trak);
  // From here on the track's ID is taken, and ReadTrackHeader will refuse it for later tracks.
  movie.tracks.push_back(std::move(track));
  return noErr;
}

// The track must have a media, and its chunks must be laid out already. `writtenIDs` has to name
// all tracks that go into the file, not just those built so far, or references to later tracks
// would be lost.
std::unique_ptr<ContainerAtom> TrackAtom(const TrackOut& out, const MovieState& movie,
                                         bool wideOffsets,
                                         const std::vector<uint32_t>& writtenIDs) {
  const TrackState& track = *out.track;
  auto trak = std::make_unique<ContainerAtom>(FourCC("trak"));
  trak->Add(TrackHeaderAtom(track));
  trak->Add(EditsAtom(track, movie.timeScale));
  if (auto tref = ReferencesAtom(track, writtenIDs)) trak->Add(std::move(tref));
  trak->Add(MediaAtom(*track.media, out.chunks, wideOffsets));
  AddUserData(*trak, track.userData);
  AddOtherAtoms(*trak, track.otherAtoms);
  return trak;
}

}  // namespace zelkqt::standin
