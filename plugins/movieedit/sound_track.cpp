// QTSoundTrack: a track of sound media, with what it last knew of the
// media's format and the handler's balance, bass and treble; the owner's
// SoundTrack and NewSoundTrack accessors; sound segments between movies.
#include <cstring>

#include "movieedit.h"

namespace movieedit {
namespace {

qt::Track TrackIn(Object self) { return TrackOf(self).track; }

// Sends one selector to the sound media handler. The arguments travel with the types they are
// given, so readers pass pointers to fields and writers pass values already narrowed to 16 bits.
// Nothing the component answers is handed back to the caller.
template <class... Args>
void HandlerCall(qt::MediaHandler handler, qt::MediaCall call, Args... args) {
  QuickTime().CallComponent(handler, int16_t(call), args...);
}

// Null for an object without a track or a track without media; callers then fall back on the last
// known values or do nothing.
qt::MediaHandler HandlerOf(Object self) {
  qt::Media media = TrackMedia(self);
  return media != nullptr ? qt::GetMediaHandler(QuickTime(), media) : nullptr;
}

// One selector returns both tones, so reading either one refreshes both fields.
void ReadBassAndTreble(qt::MediaHandler handler, SoundTrackData& sound) {
  HandlerCall(handler, qt::MediaCall::GetSoundBassAndTreble, &sound.bass, &sound.treble);
}

// Copies the format fields of a sound description of `size` bytes.
void TakeFormat(const char* bytes, int32_t size, SoundTrackData& sound) {
  // The description starts as zeros and the copy stops at the smaller of the two sizes, so a short
  // description leaves its missing fields 0 and a longer one never overruns the local. `size` must
  // be positive: both callers check that first.
  qt::SoundDescription description{};
  std::memcpy(&description, bytes, std::min<size_t>(size_t(size), sizeof description));
  sound.compressor = description.dataFormat;
  sound.channels = description.numChannels;
  sound.sampleSize = description.sampleSize;
  sound.sampleRate = description.sampleRate;
}

// Sample description 1 of the track's media, when it has one, refreshes
// the last known format.
void Refresh(Object self) {
  qt::Media media = TrackMedia(self);
  if (media == nullptr) return;
  // The handle starts empty and QuickTime grows it to fit the description. A size still 0
  // afterwards means there was none, and the fields keep their last known values.
  qt::Handle handle = qt::NewHandle(QuickTime(), 0);
  if (handle == nullptr) return;
  qt::GetMediaSampleDescription(QuickTime(), media, 1, handle);
  const int32_t size = qt::GetHandleSize(QuickTime(), handle);
  if (size > 0) TakeFormat(*handle, size, SoundOf(self));
  qt::DisposeHandle(QuickTime(), handle);
}

// Opens or closes the media for edits and keeps `editsOpen` in step, so that DestroySoundTrack
// knows whether an end call is still owed.
void SetEdits(qt::Media media, bool open, SoundTrackData& sound) {
  if (open)
    qt::BeginMediaEdits(QuickTime(), media);
  else
    qt::EndMediaEdits(QuickTime(), media);
  sound.editsOpen = open;
}

void RecordMediaDuration(qt::Media media, SoundTrackData& sound) {
  sound.mediaDuration = qt::GetMediaDuration(QuickTime(), media);
}

// Sets only the owner's changed flag. The segment methods also call Bump, which the volume,
// balance, tone and 3D setters do not.
void MarkChanged(Object self) {
  if (Object owner = TrackOf(self).owner) MovieData(owner).changed = 1;
}

// A sound track object of `track` owned by `owner`; nil when none can be made.
Object NewSoundTrackObject(Object owner, qt::Track track) {
  Object object = CallHost<abi::NewInstance>("QTSoundTrack");
  // The owner is stored without taking a reference. Whoever hands the object out must call
  // LockObject on the owner; whoever drops it must clear the owner first.
  if (object != nullptr) TrackOf(object) = {track, owner};
  return object;
}

// With kEnd the destination position is ignored and the track's current duration is used instead.
enum class Destination { kAt, kEnd };

// Insert and Append: the source segment (in the source owner's seconds) at
// `destinationPosition` (this owner's seconds) or at the end of this track.
void InsertSegment(Object self, Object source, double sourcePosition, double sourceDuration,
                   Destination where, double destinationPosition, bool copyMedia,
                   bool showProgress) {
  // Both sides must have a media and a movie before anything is changed, so a nil source or a
  // deleted track makes the call do nothing.
  qt::Media media = TrackMedia(self);
  qt::Movie movie = OwnerMovie(self);
  if (source == nullptr || media == nullptr || movie == nullptr) return;
  qt::Media sourceMedia = TrackMedia(source);
  qt::Movie sourceMovie = OwnerMovie(source);
  if (sourceMedia == nullptr || sourceMovie == nullptr) return;
  SoundTrackData& sound = SoundOf(self);
  const bool editsOnEntry = sound.editsOpen;
  // This is the only place `copyMedia` takes effect: with the destination media open for edits
  // QuickTime copies the samples, with it closed the track refers to the source's data.
  SetEdits(media, copyMedia, sound);
  RecordMediaDuration(media, sound);
  if (showProgress) ShowDefaultProgress(sourceMovie);
  // Source times are counted in the source movie's scale and the destination in this movie's. With
  // scales 600 and 1000, a segment from 1.5 s lasting 2 s and placed at 3 s becomes 900, 1200 and
  // 3000.
  const qt::TimeScale sourceScale = qt::GetMovieTimeScale(QuickTime(), sourceMovie);
  const qt::TimeValue trackDuration = qt::GetTrackDuration(QuickTime(), TrackIn(self));
  const qt::TimeValue destination =
      where == Destination::kEnd
          ? trackDuration
          : ToUnits(destinationPosition, qt::GetMovieTimeScale(QuickTime(), movie));
  if (trackDuration == 0) {
    // An empty track takes over the source media's time scale. The destination worked out above is
    // in movie units, so this does not shift it.
    qt::SetMediaTimeScale(QuickTime(), media, qt::GetMediaTimeScale(QuickTime(), sourceMedia));
    // No empty time before a segment inserted at the start: QuickTime
    // refuses a gap of length 0, which would lose the whole insert.
    if (where == Destination::kAt && destination > 0 &&
        qt::InsertEmptyTrackSegment(QuickTime(), TrackIn(self), 0, destination) != qt::noErr)
      return;
  }
  if (qt::InsertTrackSegment(QuickTime(), TrackIn(source), TrackIn(self),
                             ToUnits(sourcePosition, sourceScale),
                             ToUnits(sourceDuration, sourceScale), destination) != qt::noErr)
    return;
  // Returns the media to the edit state it had on entry, whatever `copyMedia` asked for.
  SetEdits(media, editsOnEntry, sound);
  RecordMediaDuration(media, sound);
  MarkChanged(self);
  Bump(TrackOf(self).owner);
}

}  // namespace

// ---------------------------------------------------------------- accessors of EditableMovie

Object MovieSoundTrack(Object self, int32_t index) {
  // QuickTime counts tracks from 1 and answers null for an index outside the movie, which becomes
  // nil here.
  qt::Track track = qt::GetMovieIndTrack(QuickTime(), MovieData(self).movie, index);
  if (track == nullptr) return nullptr;
  // The object is made before the track is known to be sound, because TrackMedia works from an
  // object; the checks that follow may still discard it.
  Object object = NewSoundTrackObject(self, track);
  if (object == nullptr) return nullptr;
  // Not handed out: the object holds no reference to its owner yet.
  auto discard = [&] {
    // Cleared before the release, since DestroyTrack gives back a reference on whatever owner the
    // object names and none has been taken.
    TrackOf(object).owner = nullptr;
    UnlockObject(object);
    return nullptr;
  };
  qt::Media media = TrackMedia(object);
  // Stays 0 when there is no media, so such a track is turned away by the same test as one of
  // another type.
  qt::OSType type = 0;
  if (media != nullptr) qt::GetMediaHandlerDescription(QuickTime(), media, &type, nullptr, nullptr);
  if (type != qt::SoundMediaType) return discard();
  qt::Handle handle = qt::NewHandle(QuickTime(), 0);
  if (handle == nullptr) return discard();
  qt::GetMediaSampleDescription(QuickTime(), media, 1, handle);
  const int32_t size = qt::GetHandleSize(QuickTime(), handle);
  // A sound track without a sample description is still handed out, but none of the fields below
  // are filled in.
  if (size > 0) {
    SoundTrackData& sound = SoundOf(object);
    sound.editsOpen = 1;
    sound.mediaDuration = qt::GetTrackDuration(QuickTime(), track);
    if (qt::MediaHandler handler = qt::GetMediaHandler(QuickTime(), media)) {
      ReadBassAndTreble(handler, sound);
      HandlerCall(handler, qt::MediaCall::GetSoundBalance, &sound.balance);
    }
    TakeFormat(*handle, size, sound);
  }
  qt::DisposeHandle(QuickTime(), handle);
  // Taken last, once no path can discard the object. It keeps the owner alive for as long as the
  // track object names it.
  LockObject(self);
  return object;
}

Object NewSoundTrack(Object self) {
  EditableMovieData& data = MovieData(self);
  // A sound track has no picture, hence the width and height of 0. The 256 is full volume, the
  // same value stored in the object below.
  qt::Track track = qt::NewMovieTrack(QuickTime(), data.movie, 0, 0, 256);
  if (track == nullptr) return nullptr;
  // At 44100 units a second, one unit of media time is one sample at the default rate.
  // InsertSegment replaces this scale while the track is still empty.
  qt::Media media = qt::NewTrackMedia(QuickTime(), track, qt::SoundMediaType, 44100, nullptr, 0);
  if (media == nullptr) return nullptr;
  data.changed = 1;
  Object object = NewSoundTrackObject(self, track);
  if (object == nullptr) return nullptr;
  LockObject(self);
  SoundTrackData& sound = SoundOf(object);
  sound.editsOpen = 1;
  // The rate is 16.16 fixed point: 44100 << 16 is 2890137600, beyond a signed 32-bit integer, so
  // the shift has to be done unsigned. SoundSampleRate shifts it back down.
  sound.sampleRate = 44100u << 16;
  sound.sampleSize = 16;
  sound.channels = 2;
  sound.compressor = qt::FourCC("NONE");
  sound.volume = 256;
  return object;
}

// Closes media edits still marked open; the cleared flag makes a second call do nothing. It has to
// run while the object still holds its track, because TrackMedia answers null once DestroyTrack
// has emptied the record.
void DestroySoundTrack(Object self) {
  if (!SoundOf(self).editsOpen) return;
  if (qt::Media media = TrackMedia(self)) qt::EndMediaEdits(QuickTime(), media);
  SoundOf(self).editsOpen = 0;
}

// ---------------------------------------------------------------- volume and the handler

int32_t SoundVolume(Object self, int32_t) {
  // The track's own volume wins over the stored one, which answers only when there is no track.
  if (TrackIn(self) != nullptr)
    SoundOf(self).volume = qt::GetTrackVolume(QuickTime(), TrackIn(self));
  return SoundOf(self).volume;
}
void SetSoundVolume(Object self, int32_t, int32_t volume) {
  // Only the upper end is limited: 600 becomes 512, twice full volume, while 300 passes unchanged.
  // The value is stored even without a track, so SoundVolume can still return it.
  if (volume > 512) volume = 512;
  SoundOf(self).volume = volume;
  if (TrackIn(self) == nullptr) return;
  qt::SetTrackVolume(QuickTime(), TrackIn(self), int16_t(volume));
  MarkChanged(self);
}

int32_t SoundBalance(Object self, int32_t) {
  // Asks the handler each time and stores its answer; without a handler the last known balance is
  // returned.
  if (qt::MediaHandler handler = HandlerOf(self))
    HandlerCall(handler, qt::MediaCall::GetSoundBalance, &SoundOf(self).balance);
  return SoundOf(self).balance;
}
void SetSoundBalance(Object self, int32_t, int32_t balance) {
  qt::MediaHandler handler = HandlerOf(self);
  if (handler == nullptr) return;
  // Stored as 16 bits first, so that the handler receives the argument in the width it expects.
  // Without a handler nothing is stored, unlike the volume.
  SoundOf(self).balance = int16_t(balance);
  HandlerCall(handler, qt::MediaCall::SetSoundBalance, SoundOf(self).balance);
  MarkChanged(self);
}

namespace {
enum class Tone { kBass, kTreble };

// Refreshes both tones from the handler when there is one, then picks the one asked for.
int32_t ReadTone(Object self, Tone tone) {
  SoundTrackData& sound = SoundOf(self);
  if (qt::MediaHandler handler = HandlerOf(self)) ReadBassAndTreble(handler, sound);
  return tone == Tone::kBass ? sound.bass : sound.treble;
}
void WriteTone(Object self, Tone tone, int32_t value) {
  qt::MediaHandler handler = HandlerOf(self);
  if (handler == nullptr) return;
  SoundTrackData& sound = SoundOf(self);
  (tone == Tone::kBass ? sound.bass : sound.treble) = int16_t(value);
  // The handler takes bass and treble together, so the tone that is not being set goes along with
  // its stored value.
  HandlerCall(handler, qt::MediaCall::SetSoundBassAndTreble, sound.bass, sound.treble);
  MarkChanged(self);
}
}  // namespace

int32_t SoundBass(Object self, int32_t) { return ReadTone(self, Tone::kBass); }
void SetSoundBass(Object self, int32_t, int32_t bass) { WriteTone(self, Tone::kBass, bass); }
int32_t SoundTreble(Object self, int32_t) { return ReadTone(self, Tone::kTreble); }
void SetSoundTreble(Object self, int32_t, int32_t treble) {
  WriteTone(self, Tone::kTreble, treble);
}

// ---------------------------------------------------------------- format

int32_t SoundSampleRate(Object self, int32_t) {
  // Each format getter refreshes first, so it follows samples added since the last call and falls
  // back on the stored format when the media has no description.
  Refresh(self);
  // Drops the 16 fraction bits: 2890137600 gives 44100.
  return int32_t(SoundOf(self).sampleRate >> 16);
}
int32_t SoundSampleSize(Object self, int32_t) {
  Refresh(self);
  return SoundOf(self).sampleSize;
}
bool SoundStereo(Object self, int32_t) {
  Refresh(self);
  // Exactly two channels count as stereo; mono and any other number answer false.
  return SoundOf(self).channels == 2;
}
HostString SoundCompressor(Object self, int32_t) {
  Refresh(self);
  return CodeString(SoundOf(self).compressor);
}

// ---------------------------------------------------------------- 3D settings

void SetSound3D(Object self, Object audio) {
  if (audio == nullptr || TrackIn(self) == nullptr) return;
  qt::SSpLocalizationData record{};
  // The copy stops at `reserved` and the one field needed after it is set by itself, so the
  // reserved words go to QuickTime as zeros.
  std::memcpy(&record, &ThreeDAudioOf(audio), offsetof(qt::SSpLocalizationData, reserved));
  record.virtualSourceCount = ThreeDAudioOf(audio).virtualSourceCount;
  qt::Handle handle = qt::NewHandle(QuickTime(), sizeof record);
  if (handle == nullptr) return;
  std::memcpy(*handle, &record, sizeof record);
  qt::SetTrackSoundLocalizationSettings(QuickTime(), TrackIn(self), handle);
  // The handle is ours to dispose once the call returns, whether or not the settings were
  // accepted.
  qt::DisposeHandle(QuickTime(), handle);
  MarkChanged(self);
}

// Nil when there is no track, the call fails or the track has no 3D settings. The result is a new
// object holding a copy, so changing it leaves the track alone until SetSound3D is called.
Object GetSound3D(Object self) {
  if (TrackIn(self) == nullptr) return nullptr;
  // QuickTime allocates this handle, which is why it starts null and is disposed even on the
  // failure path if one came back.
  qt::Handle handle = nullptr;
  const qt::OSErr status =
      qt::GetTrackSoundLocalizationSettings(QuickTime(), TrackIn(self), &handle);
  if (status != qt::noErr) {
    if (handle != nullptr) qt::DisposeHandle(QuickTime(), handle);
    return nullptr;
  }
  if (handle == nullptr) return nullptr;
  Object audio = CallHost<abi::NewInstance>("QT3DAudio");
  if (audio != nullptr) {
    qt::SSpLocalizationData record{};
    // Copies no more than the handle holds; a shorter record leaves its remaining fields 0.
    std::memcpy(&record, *handle,
                std::min<size_t>(size_t(qt::GetHandleSize(QuickTime(), handle)), sizeof record));
    qt::SSpLocalizationData& kept = ThreeDAudioOf(audio);
    std::memcpy(&kept, &record, offsetof(qt::SSpLocalizationData, reserved));
    std::memset(kept.reserved, 0, sizeof kept.reserved);
    kept.virtualSourceCount = record.virtualSourceCount;
  }
  qt::DisposeHandle(QuickTime(), handle);
  return audio;
}

// ---------------------------------------------------------------- segments

void InsertSoundTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, double destinationPosition, bool copyMedia,
                             bool showProgress) {
  InsertSegment(self, source, sourcePosition, sourceDuration, Destination::kAt, destinationPosition,
                copyMedia, showProgress);
}

void AppendSoundTrackSegment(Object self, Object source, double sourcePosition,
                             double sourceDuration, bool copyMedia, bool showProgress) {
  InsertSegment(self, source, sourcePosition, sourceDuration, Destination::kEnd, 0.0, copyMedia,
                showProgress);
}

// Position and duration are in the owner's seconds. At a movie scale of 600, half a second of
// silence becomes 300 units.
void InsertEmptySoundTrackSegment(Object self, double position, double duration) {
  qt::Media media = TrackMedia(self);
  qt::Movie movie = OwnerMovie(self);
  if (media == nullptr || movie == nullptr) return;
  SoundTrackData& sound = SoundOf(self);
  const bool editsOnEntry = sound.editsOpen;
  SetEdits(media, true, sound);
  RecordMediaDuration(media, sound);
  const qt::TimeScale scale = qt::GetMovieTimeScale(QuickTime(), movie);
  if (qt::InsertEmptyTrackSegment(QuickTime(), TrackIn(self), ToUnits(position, scale),
                                  ToUnits(duration, scale)) != qt::noErr)
    return;
  SetEdits(media, editsOnEntry, sound);
  RecordMediaDuration(media, sound);
  MarkChanged(self);
  Bump(TrackOf(self).owner);
}

}  // namespace movieedit
