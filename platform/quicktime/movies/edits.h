// Edit-list work on tracks and movies: segments out, in, removed and scaled,
// and media samples copied from one media into another.
#pragma once

#include "model.h"

namespace zelkqt::standin {

// Edits of `track` covering movie time [start, start + duration), clipped;
// only the part the track covers.
std::vector<Edit> ExtractEdits(const TrackState& track, TimeValue start, TimeValue duration);
// Removes [start, start + duration) from the track; later edits move up.
void DeleteEdits(TrackState& track, TimeValue start, TimeValue duration);
// Inserts edits at `at`; a track shorter than `at` gets empty time first.
void InsertEdits(TrackState& track, TimeValue at, const std::vector<Edit>& edits);
// Stretches [start, start + oldDuration) to newDuration.
Status ScaleEdits(TrackState& track, TimeValue start, TimeValue oldDuration, TimeValue newDuration);
// Merges neighbouring empty edits, drops empty edits of no length and
// trailing empty time.
void NormalizeEdits(TrackState& track);

// Appends to `dest` the samples of `source` that overlap media time
// [mediaStart, mediaStart + mediaDuration); gives the media time in `dest`
// that corresponds to mediaStart.
Status AppendMediaRange(const MediaState& source, TimeValue mediaStart, TimeValue mediaDuration,
                        MediaState& dest, TimeValue* destStart);

// Track segment from one track (any movie) into another.
Status InsertTrackSegment(const TrackState& source, TrackState& dest, TimeValue sourceIn,
                          TimeValue sourceDuration, TimeValue destIn);

// A new empty track in `movie` with the settings and an empty media like
// `model`'s (same type, time scale, sample descriptions).
TrackState& AddTrackLike(MovieState& movie, const TrackState& model);
TrackState& AddTrack(MovieState& movie);

// Movie segment from one movie into another; tracks are matched by media
// type in order, and new ones are made for the rest.
Status InsertMovieSegment(const MovieState& source, MovieState& dest, TimeValue sourceIn,
                          TimeValue sourceDuration, TimeValue destIn);
void InsertEmptyMovieSegment(MovieState& movie, TimeValue at, TimeValue duration);
void DeleteMovieSegment(MovieState& movie, TimeValue start, TimeValue duration);
Status ScaleMovieSegment(MovieState& movie, TimeValue start, TimeValue oldDuration,
                         TimeValue newDuration);
// A new movie holding [start, start + duration) of `movie`.
std::unique_ptr<MovieState> CopyMovieSegment(const MovieState& movie, TimeValue start,
                                             TimeValue duration);

// Movie time to media time through the edits; -1 in empty time or past the end.
TimeValue TrackTimeToMediaTime(const TrackState& track, TimeValue movieTime);

// Next (or previous, rate < 0) interesting time of a track, in movie time:
// sample starts (sync samples only when asked), edit edges.
struct InterestingTime {
  TimeValue time = -1;
  TimeValue duration = 0;
};
InterestingTime NextInterestingTime(const TrackState& track, int16_t flags, TimeValue from,
                                    Fixed rate);

}  // namespace zelkqt::standin
