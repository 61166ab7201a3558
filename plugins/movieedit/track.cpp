// QTTrack: one track of an EditableMovie (its owner, kept alive by one
// reference), and the owner's Track accessor. After Delete() the object
// holds no track and its members answer 0, "" or nothing.
#include "movieedit.h"

namespace movieedit {
namespace {

qt::Track TrackIn(Object self) { return TrackOf(self).track; }
Object Owner(Object self) { return TrackOf(self).owner; }

void MarkOwnerChanged(Object self) {
  if (Object owner = Owner(self)) MovieData(owner).changed = 1;
}

// The sample search of the Find methods: the owner's currentTime becomes
// the next interesting time of the track from `start`, or the movie's
// duration when QuickTime reports an error or finds no further time (its
// answer -1 would put the movie back before its start, so that a loop of
// FindNextSample until EOF would never end).
void Search(Object self, bool fromCurrent, int16_t flags) {
  Object owner = Owner(self);
  if (owner == nullptr) return;
  EditableMovieData& data = MovieData(owner);
  qt::TimeValue found = qt::GetMovieDuration(QuickTime(), data.movie);
  const qt::TimeValue start = fromCurrent ? data.currentTime : 0;
  qt::GetTrackNextInterestingTime(QuickTime(), TrackIn(self), flags, start, 0x10000, &found,
                                  nullptr);
  const bool none = qt::GetMoviesError(QuickTime()) != qt::noErr || found < 0;
  data.currentTime = none ? qt::GetMovieDuration(QuickTime(), data.movie) : found;
}

}  // namespace

qt::Movie OwnerMovie(Object track) {
  Object owner = Owner(track);
  return owner != nullptr ? MovieData(owner).movie : nullptr;
}

qt::Media TrackMedia(Object track) {
  return TrackIn(track) != nullptr ? qt::GetTrackMedia(QuickTime(), TrackIn(track)) : nullptr;
}

Object MovieTrack(Object self, int32_t index) {
  qt::Track track = qt::GetMovieIndTrack(QuickTime(), MovieData(self).movie, index);
  if (track == nullptr) return nullptr;
  Object object = CallHost<abi::NewInstance>("QTTrack");
  if (object == nullptr) return nullptr;
  TrackOf(object) = {track, self};
  LockObject(self);
  return object;
}

void DestroyTrack(Object self) {
  UnlockObject(Owner(self));
  TrackOf(self) = {};
}

double TrackDuration(Object self, int32_t) {
  qt::Track track = TrackIn(self);
  if (track == nullptr) return 0.0;
  const qt::TimeScale scale =
      qt::GetMovieTimeScale(QuickTime(), qt::GetTrackMovie(QuickTime(), track));
  return scale > 0 ? ToSeconds(qt::GetTrackDuration(QuickTime(), track), scale) : 0.0;
}

bool TrackEnabled(Object self, int32_t) {
  return TrackIn(self) != nullptr && qt::GetTrackEnabled(QuickTime(), TrackIn(self));
}
void SetTrackEnabled(Object self, int32_t, bool enabled) {
  if (TrackIn(self) == nullptr) return;
  qt::SetTrackEnabled(QuickTime(), TrackIn(self), enabled);
  Bump(Owner(self));
}

// "" for a track without media (or no track at all).
HostString TrackMediaType(Object self, int32_t) {
  qt::Media media = TrackMedia(self);
  if (media == nullptr) return CallHost<abi::BuildString>("", 0);
  qt::OSType type = 0;
  qt::GetMediaHandlerDescription(QuickTime(), media, &type, nullptr, nullptr);
  return CodeString(type);
}

int32_t TrackOffset(Object self, int32_t) {
  return TrackIn(self) != nullptr ? qt::GetTrackOffset(QuickTime(), TrackIn(self)) : 0;
}
void SetTrackOffset(Object self, int32_t, int32_t offset) {
  if (TrackIn(self) != nullptr) qt::SetTrackOffset(QuickTime(), TrackIn(self), offset);
}

int32_t TrackTimeScale(Object self, int32_t) {
  qt::Media media = TrackMedia(self);
  return media != nullptr ? qt::GetMediaTimeScale(QuickTime(), media) : 0;
}
void SetTrackTimeScale(Object self, int32_t, int32_t scale) {
  qt::Media media = TrackMedia(self);
  if (media == nullptr) return;
  qt::SetMediaTimeScale(QuickTime(), media, scale);
  Bump(Owner(self));
}

int32_t TrackTimeDuration(Object self, int32_t) {
  qt::Media media = TrackMedia(self);
  return media != nullptr ? qt::GetMediaDuration(QuickTime(), media) : 0;
}

int32_t TrackID(Object self, int32_t) {
  return TrackIn(self) != nullptr ? qt::GetTrackID(QuickTime(), TrackIn(self)) : 0;
}

void FindFirstSample(Object self) {
  Search(self, false, qt::nextTimeEdgeOK | qt::nextTimeMediaSample);
}
void FindNextSample(Object self) {
  Search(self, true, HasQuickTime21() ? qt::nextTimeStep : qt::nextTimeMediaSample);
}
void FindFirstKeyFrame(Object self) {
  Search(self, false, qt::nextTimeEdgeOK | qt::nextTimeSyncSample);
}
void FindNextKeyFrame(Object self) { Search(self, true, qt::nextTimeSyncSample); }

int32_t TrackDataSize(Object self, int32_t start, int32_t duration) {
  return TrackIn(self) != nullptr
             ? qt::GetTrackDataSize(QuickTime(), TrackIn(self), start, duration)
             : 0;
}

void DeleteTrackSegment(Object self, double start, double duration) {
  qt::Media media = TrackMedia(self);
  qt::Movie movie = OwnerMovie(self);
  if (media == nullptr || movie == nullptr) return;
  const qt::TimeScale scale = qt::GetMovieTimeScale(QuickTime(), movie);
  qt::BeginMediaEdits(QuickTime(), media);
  if (qt::DeleteTrackSegment(QuickTime(), TrackIn(self), ToUnits(start, scale),
                             ToUnits(duration, scale)) == qt::noErr)
    MarkOwnerChanged(self);
  qt::EndMediaEdits(QuickTime(), media);
  Bump(Owner(self));
}

void DeleteTrack(Object self) {
  if (TrackIn(self) == nullptr) return;
  qt::DisposeMovieTrack(QuickTime(), TrackIn(self));
  TrackOf(self).track = nullptr;  // the disposed track is never reached again
  MarkOwnerChanged(self);
  Bump(Owner(self));
}

}  // namespace movieedit
