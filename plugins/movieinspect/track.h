// QTTrackXKT: one track of the QuickTime movie a host Movie object wraps.
#pragma once

#include "plugin.h"

namespace movieinfo {

// The instance data: the owning Movie (one reference held), the last
// status and the QuickTime track (0: none). All three are direct properties.
struct TrackData {
  HostObject movie;
  int32_t lastError;
  zelkqt::Track track;
};
static_assert(sizeof(TrackData) == 12);
static_assert(offsetof(TrackData, lastError) == 4 && offsetof(TrackData, track) == 8);

inline TrackData& TrackDataOf(HostObject self) { return DataOf<TrackData>(self, ClassId::kTrack); }

// A new QTTrackXKT (or the subclass `className`) for `track` of the host
// Movie `movie`; nil for no track.
HostObject NewTrackObject(zelkqt::Track track, HostObject movie,
                          const char* className = "QTTrackXKT");

// The object's track when it still belongs to its Movie's QuickTime movie;
// null for nil, none, a disposed track or one of another movie.
zelkqt::Track TrackOf(HostObject self);

// The track's media and its handler; null for none.
zelkqt::Media MediaOf(zelkqt::Track track);
zelkqt::MediaHandler HandlerOf(HostObject self);

// Sample descriptions (sample_descriptions.cpp): the count, any kind, and
// the method that fetches one kind.
int32_t MediaSampleDescriptionCount(HostObject self);
HostObject MediaSampleDescription(HostObject self, int32_t index);
using SampleDescriptionGetter = HostObject (*)(HostObject, int32_t);
SampleDescriptionGetter SampleDescriptionGetterOf(ClassId kind);

// Chapters and time codes of a track (track_marks.cpp).
bool HasChapterTrack(HostObject self);
bool IsChapterTrack(HostObject self);
HostObject ChapterTrack(HostObject self);
HostObject TimeCodeAtTime(HostObject self, int32_t mediaTime);
HostObject CurrentTimeCode(HostObject self);
void FrameNumberToTimeCode(HostObject self, HostObject timeCode);
void TimeCodeToFrameNumber(HostObject self, HostObject timeCode);
HostString TimeCodeToString(HostObject self, HostObject timeCode);
// The track's metadata (meta_data.cpp).
HostObject TrackMetaDataXKT(HostObject self);

}  // namespace movieinfo
