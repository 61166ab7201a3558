// QTTrackXKT: one track of the QuickTime movie a host Movie object wraps.
#pragma once

#include "plugin.h"

namespace movieinspect {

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

// A new QTTrackXKT for `track` of the host Movie `movie`; nil for no track.
HostObject NewTrackObject(zelkqt::Track track, HostObject movie);

// The object's track when it still belongs to its Movie's QuickTime movie;
// null for nil, none, a disposed track or one of another movie.
zelkqt::Track TrackOf(HostObject self);

}  // namespace movieinspect
