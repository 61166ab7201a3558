/*
 * Cuts, copies, inserts and stretches movie time by rewriting each track's list of edits. An edit
 * maps a stretch of movie time to a range of media time, or is empty, with media time -1; its
 * position is not stored but follows from the durations before it. The track-level functions make
 * boundaries with SplitAt, change whole edits between them and finish with NormalizeEdits, and the
 * movie-level ones apply this track by track. Removing edits leaves the samples in the media,
 * while copying between two media appends sample runs first and then edits that point at them.
 */
#include "edits.h"

#include <algorithm>

#include "time_math.h"

namespace zelkqt::standin {
namespace {

// Makes an edit boundary at movie time t; gives the index of the edit that
// starts there (edits.size() when t is at or past the end).
size_t SplitAt(std::vector<Edit>& edits, TimeValue t) {
  // t must not be negative; the callers check this. A t already on a boundary changes nothing.
  int64_t pos = 0;
  for (size_t i = 0; i < edits.size(); ++i) {
    if (pos == t) return i;
    int64_t end = pos + edits[i].duration;
    if (t < end) {
      Edit first = edits[i], second = edits[i];
      TimeValue into = TimeValue(t - pos);
      first.duration = into;
      second.duration = edits[i].duration - into;
      if (!edits[i].empty()) {
        // The media range is divided in proportion, and the second part takes the rest so that no
        // unit is lost. An edit of 100 units over media 1000 to 1250, split after 40, gives 40
        // units over 1000 to 1100 and 60 over 1100 to 1250.
        TimeValue media = TimeValue(MulDiv(edits[i].mediaDuration, into, edits[i].duration));
        first.mediaDuration = media;
        second.mediaTime = edits[i].mediaTime + media;
        second.mediaDuration = edits[i].mediaDuration - media;
      }
      edits[i] = first;
      edits.insert(edits.begin() + ptrdiff_t(i) + 1, second);
      return i + 1;
    }
    pos = end;
  }
  return edits.size();
}

// Compares the ratios of movie to media time by cross-multiplying, which avoids rounding: for
// 40/100 and 60/150 both products are 6000.
bool SameRate(const Edit& a, const Edit& b) {
  return int64_t(a.duration) * b.mediaDuration == int64_t(b.duration) * a.mediaDuration;
}

// First sample start at or after media time m, or -1.
TimeValue FirstSampleAtOrAfter(const MediaState& media, int64_t m, bool syncOnly) {
  int64_t start = 0;
  for (const SampleRun& run : media.runs) {
    int64_t end = start + int64_t(run.count) * run.duration;
    if (run.duration > 0 && (!syncOnly || run.sync) && m < end) {
      if (m <= start) return TimeValue(start);
      // Rounds up to the next sample start: with start 0 and duration 100, m = 150 gives k = 2 and
      // time 200. When m lies inside the run's last sample, k equals the count and the search goes
      // on to the next run.
      int64_t k = (m - start + run.duration - 1) / run.duration;
      if (k < run.count) return TimeValue(start + k * run.duration);
    }
    start = end;
  }
  return -1;
}

// Last sample start at or before media time m, or -1.
TimeValue LastSampleAtOrBefore(const MediaState& media, int64_t m, bool syncOnly) {
  int64_t start = 0;
  TimeValue best = -1;
  for (const SampleRun& run : media.runs) {
    if (start > m) break;
    int64_t end = start + int64_t(run.count) * run.duration;
    if (run.duration > 0 && (!syncOnly || run.sync)) {
      // Capped at the run's last sample when m lies beyond the run: 5 samples of 100 from 0 with m
      // = 730 give k = 4 and time 400.
      int64_t k = std::min<int64_t>(run.count - 1, (m - start) / run.duration);
      best = TimeValue(start + k * run.duration);
    }
    start = end;
  }
  return best;
}

bool SyncAt(const MediaState& media, TimeValue m) {
  int run = media.RunAt(m, nullptr);
  return run >= 0 && media.runs[size_t(run)].sync;
}

// `pos` is the movie time at which the edit starts, and e.mediaDuration must not be 0. For an edit
// at 200 that shows media 1000 to 1250 in 100 units, media time 1100 gives 200 + 100 * 100 / 250 =
// 240.
TimeValue MovieTimeOf(int64_t pos, const Edit& e, TimeValue mediaTime) {
  return TimeValue(pos + MulDiv(mediaTime - e.mediaTime, e.duration, e.mediaDuration));
}

// Answers a 1-based index, as the runs store it; an equal description already in the list is
// reused.
uint32_t DescriptionIn(MediaState& dest, const Bytes& description) {
  for (size_t i = 0; i < dest.descriptions.size(); ++i) {
    if (dest.descriptions[i] == description) return uint32_t(i + 1);
  }
  dest.descriptions.push_back(description);
  return uint32_t(dest.descriptions.size());
}

// Inserts already-extracted edits of a track whose media is `sourceMedia`
// and whose movie runs at `sourceScale` into `dest` at destIn.
Status InsertExtracted(std::vector<Edit> edits, const MediaState& sourceMedia,
                       TimeScale sourceScale, TrackState& dest, TimeValue destIn) {
  if (!dest.media) return invalidMedia;
  if (dest.media->type != sourceMedia.type) return mediaTypesDontMatch;
  TimeScale destScale = dest.movie->timeScale;
  // Within one media the samples are already there, so the edits can point at the same ranges and
  // nothing is appended.
  bool sameMedia = dest.media.get() == &sourceMedia;
  for (Edit& e : edits) {
    if (sourceScale != destScale)
      e.duration = TimeValue(MulDiv(e.duration, destScale, sourceScale));
    if (e.empty() || sameMedia) continue;
    TimeValue at = 0;
    Status status = AppendMediaRange(sourceMedia, e.mediaTime, e.mediaDuration, *dest.media, &at);
    if (!status.ok()) return status;
    if (sourceMedia.timeScale != dest.media->timeScale) {
      e.mediaDuration =
          TimeValue(MulDiv(e.mediaDuration, dest.media->timeScale, sourceMedia.timeScale));
    }
    e.mediaTime = at;
  }
  InsertEdits(dest, destIn, edits);
  return noErr;
}

TimeValue TotalDuration(const std::vector<Edit>& edits) {
  int64_t total = 0;
  for (const Edit& e : edits) total += e.duration;
  return TimeValue(total);
}

bool HasMaterial(const std::vector<Edit>& edits) {
  return std::any_of(edits.begin(), edits.end(), [](const Edit& e) { return !e.empty(); });
}

}  // namespace

std::vector<Edit> ExtractEdits(const TrackState& track, TimeValue start, TimeValue duration) {
  if (duration <= 0 || start < 0) return {};
  // Splits a copy, so the track keeps its edits as they were.
  std::vector<Edit> edits = track.edits;
  size_t first = SplitAt(edits, start);
  // The end is summed in 64 bits and capped, as start plus duration can exceed a 32-bit time. A
  // range wholly past the end gives an empty list.
  size_t last = SplitAt(edits, TimeValue(std::min<int64_t>(int64_t(start) + duration, INT32_MAX)));
  return std::vector<Edit>(edits.begin() + ptrdiff_t(first), edits.begin() + ptrdiff_t(last));
}

void DeleteEdits(TrackState& track, TimeValue start, TimeValue duration) {
  if (duration <= 0 || start < 0) return;
  // The earlier boundary is made first: a split at a later time inserts behind `first` and leaves
  // that index valid.
  size_t first = SplitAt(track.edits, start);
  size_t last =
      SplitAt(track.edits, TimeValue(std::min<int64_t>(int64_t(start) + duration, INT32_MAX)));
  track.edits.erase(track.edits.begin() + ptrdiff_t(first), track.edits.begin() + ptrdiff_t(last));
  NormalizeEdits(track);
}

// Pushes later material back rather than overwriting it. `edits` must not be the track's own list,
// which changes here while `edits` is still needed.
void InsertEdits(TrackState& track, TimeValue at, const std::vector<Edit>& edits) {
  if (at < 0 || edits.empty()) return;
  TimeValue length = track.Duration();
  // Fills the gap with an empty edit: inserting at 500 in a track of length 300 first appends 200
  // empty units.
  if (at > length) track.edits.push_back(Edit{at - length, -1, 0});
  size_t index = SplitAt(track.edits, at);
  track.edits.insert(track.edits.begin() + ptrdiff_t(index), edits.begin(), edits.end());
  NormalizeEdits(track);
}

Status ScaleEdits(TrackState& track, TimeValue start, TimeValue oldDuration,
                  TimeValue newDuration) {
  if (start < 0) return invalidTime;
  if (oldDuration <= 0 || newDuration < 0) return invalidDuration;
  size_t first = SplitAt(track.edits, start);
  size_t last =
      SplitAt(track.edits, TimeValue(std::min<int64_t>(int64_t(start) + oldDuration, INT32_MAX)));
  int64_t before = 0, after = 0;
  for (size_t i = first; i < last; ++i) {
    before += track.edits[i].duration;
    // Scales the running total, not each duration, so rounding errors do not add up. Three edits
    // of 10 scaled from 30 to 20 end at 30 * 20 / 30 = 20; rounding 10 * 20 / 30 three times would
    // give 18 or 21. The media ranges stay, so the playing speed changes.
    int64_t position = MulDiv(before, newDuration, oldDuration);
    track.edits[i].duration = TimeValue(position - after);
    after = position;
  }
  NormalizeEdits(track);
  return noErr;
}

// Indexes obtained from SplitAt are no longer valid after this, so callers run it last. It also
// drops edits that ScaleEdits has shrunk to 0.
void NormalizeEdits(TrackState& track) {
  std::vector<Edit> tidy;
  for (const Edit& e : track.edits) {
    if (e.duration <= 0) continue;
    if (!tidy.empty()) {
      Edit& last = tidy.back();
      if (last.empty() && e.empty()) {
        last.duration += e.duration;
        continue;
      }
      // Joined when the media continues without a gap at the same rate, which undoes a split.
      // Parts whose media share was rounded may fail the test and stay apart.
      if (!last.empty() && !e.empty() && e.mediaTime == last.mediaTime + last.mediaDuration &&
          SameRate(last, e)) {
        last.duration += e.duration;
        last.mediaDuration += e.mediaDuration;
        continue;
      }
    }
    tidy.push_back(e);
  }
  track.edits = std::move(tidy);
}

// Copies the run records of the samples that touch the range, moving no sample data, and reports
// where mediaStart falls in the destination. *destStart is set on success alone.
Status AppendMediaRange(const MediaState& source, TimeValue mediaStart, TimeValue mediaDuration,
                        MediaState& dest, TimeValue* destStart) {
  if (source.type != dest.type) return mediaTypesDontMatch;
  if (mediaStart < 0 || mediaDuration <= 0) return invalidDuration;
  int64_t from = mediaStart, to = int64_t(mediaStart) + mediaDuration;
  int64_t destBefore = dest.Duration();
  int64_t firstSampleStart = -1;
  std::map<uint32_t, uint32_t> chunks;  // source chunk -> dest chunk
  int64_t runStart = 0;
  for (const SampleRun& run : source.runs) {
    int64_t runEnd = runStart + int64_t(run.count) * run.duration;
    if (run.duration > 0 && runEnd > from && runStart < to) {
      // Samples cut by the range are taken whole, so k0 rounds down and k1 rounds up. For samples
      // of 100 from 0 and a range of 150 to 420, k0 = 1 and k1 = 5, which takes the samples from
      // 100 to 500.
      int64_t k0 = std::max<int64_t>(0, (from - runStart) / run.duration);
      int64_t k1 = std::min<int64_t>(run.count, (to - runStart + run.duration - 1) / run.duration);
      if (k1 > k0) {
        if (firstSampleStart < 0) firstSampleStart = runStart + k0 * run.duration;
        SampleRun part = run;
        part.offset = run.offset + uint64_t(k0) * run.size;
        part.count = uint32_t(k1 - k0);
        if (run.description < 1 || run.description > source.descriptions.size())
          return invalidSampleDescIndex;
        part.description = DescriptionIn(dest, source.descriptions[run.description - 1]);
        // A duration that scales to less than one unit is kept at 1, because the sample searches
        // skip runs with duration 0.
        if (source.timeScale != dest.timeScale) {
          part.duration = std::max<TimeValue>(
              1, TimeValue(MulDiv(run.duration, dest.timeScale, source.timeScale)));
        }
        // Runs that shared a chunk in the source share a new one in the destination, within this
        // call.
        auto [it, fresh] = chunks.emplace(run.chunk, dest.nextChunk);
        if (fresh) ++dest.nextChunk;
        part.chunk = it->second;
        dest.runs.push_back(part);
      }
    }
    runStart = runEnd;
  }
  if (firstSampleStart < 0) return invalidDuration;  // no samples in the range
  // The range may begin inside its first sample. Starting at 150 in a sample that began at 100
  // leaves a lead of 50, so at equal scales and an old length of 1000 the answer is 1050.
  int64_t lead = MulDiv(from - firstSampleStart, dest.timeScale, source.timeScale);
  *destStart = TimeValue(destBefore + lead);
  return noErr;
}

// sourceIn and sourceDuration count in the source movie's time scale, destIn in the destination's.
// The edits are taken out before anything is inserted, so both tracks may be the same.
Status InsertTrackSegment(const TrackState& source, TrackState& dest, TimeValue sourceIn,
                          TimeValue sourceDuration, TimeValue destIn) {
  if (!source.media || !dest.media) return invalidMedia;
  if (sourceIn < 0 || destIn < 0) return invalidTime;
  if (sourceDuration <= 0) return invalidDuration;
  return InsertExtracted(ExtractEdits(source, sourceIn, sourceDuration), *source.media,
                         source.movie->timeScale, dest, destIn);
}

TrackState& AddTrack(MovieState& movie) {
  auto track = std::make_unique<TrackState>();
  track->movie = &movie;
  track->id = movie.nextTrackID++;
  track->matrix = IdentityMatrix();
  track->creationTime = track->modificationTime = MacTimeNow();
  movie.tracks.push_back(std::move(track));
  return *movie.tracks.back();
}

// Copies settings, but no edits, samples or descriptions; the caller inserts those. A model
// without media gives a track without media.
TrackState& AddTrackLike(MovieState& movie, const TrackState& model) {
  TrackState& track = AddTrack(movie);
  track.enabled = model.enabled;
  track.volume = model.volume;
  track.layer = model.layer;
  track.alternateGroup = model.alternateGroup;
  track.width = model.width;
  track.height = model.height;
  track.matrix = model.matrix;
  if (model.media) {
    track.media = std::make_unique<MediaState>();
    MediaState& media = *track.media;
    media.track = &track;
    media.type = model.media->type;
    media.timeScale = model.media->timeScale;
    media.language = model.media->language;
    media.quality = model.media->quality;
    media.handlerName = model.media->handlerName;
    media.balance = model.media->balance;
    media.creationTime = media.modificationTime = MacTimeNow();
  }
  return track;
}

Status InsertMovieSegment(const MovieState& source, MovieState& dest, TimeValue sourceIn,
                          TimeValue sourceDuration, TimeValue destIn) {
  if (sourceIn < 0 || destIn < 0) return invalidTime;
  if (sourceDuration <= 0) return invalidDuration;
  TimeValue inserted = TimeValue(MulDiv(sourceDuration, dest.timeScale, source.timeScale));
  // Take everything out first: source and destination may be one movie.
  struct Piece {
    const TrackState* track;
    std::vector<Edit> edits;
  };
  std::vector<Piece> pieces;
  for (const auto& track : source.tracks) {
    if (!track->media) continue;
    std::vector<Edit> edits = ExtractEdits(*track, sourceIn, sourceDuration);
    if (HasMaterial(edits)) pieces.push_back({track.get(), std::move(edits)});
  }
  // Fixed before tracks are added, so a track made for one piece is not taken as a target for
  // another.
  std::vector<TrackState*> existing;
  for (const auto& track : dest.tracks) existing.push_back(track.get());
  std::vector<TrackState*> used;
  for (Piece& piece : pieces) {
    TrackState* target = nullptr;
    for (TrackState* candidate : existing) {
      // The first track of the same media type that is still unused takes the piece. Two sound
      // tracks going into a movie with one fill that one and a new track.
      if (candidate->media && candidate->media->type == piece.track->media->type &&
          std::find(used.begin(), used.end(), candidate) == used.end()) {
        target = candidate;
        break;
      }
    }
    bool fresh = target == nullptr;
    if (fresh) target = &AddTrackLike(dest, *piece.track);
    used.push_back(target);
    TimeValue pieceLength = TotalDuration(piece.edits);
    if (source.timeScale != dest.timeScale)
      pieceLength = TimeValue(MulDiv(pieceLength, dest.timeScale, source.timeScale));
    TimeValue lengthBefore = target->Duration();
    Status status =
        InsertExtracted(piece.edits, *piece.track->media, source.timeScale, *target, destIn);
    if (!status.ok()) return status;
    // Keep later material of this track in step with the other tracks.
    if (!fresh && pieceLength < inserted && int64_t(destIn) < lengthBefore) {
      InsertEdits(*target, destIn + pieceLength, {Edit{inserted - pieceLength, -1, 0}});
    }
  }
  for (TrackState* track : existing) {
    if (std::find(used.begin(), used.end(), track) != used.end()) continue;
    // Tracks that got nothing are held in step by a gap of the full length; one that ends by
    // destIn has nothing to move.
    if (destIn < track->Duration()) InsertEdits(*track, destIn, {Edit{inserted, -1, 0}});
  }
  return noErr;
}

void InsertEmptyMovieSegment(MovieState& movie, TimeValue at, TimeValue duration) {
  if (at < 0 || duration <= 0) return;
  for (const auto& track : movie.tracks) {
    // Shorter tracks are left out, as InsertEdits would otherwise pad them up to `at`. One that
    // ends exactly there does grow.
    if (at <= track->Duration()) InsertEdits(*track, at, {Edit{duration, -1, 0}});
  }
}

void DeleteMovieSegment(MovieState& movie, TimeValue start, TimeValue duration) {
  for (const auto& track : movie.tracks) DeleteEdits(*track, start, duration);
}

Status ScaleMovieSegment(MovieState& movie, TimeValue start, TimeValue oldDuration,
                         TimeValue newDuration) {
  // Checked before the loop so that an error comes before a track has changed.
  if (start < 0) return invalidTime;
  if (oldDuration <= 0 || newDuration < 0) return invalidDuration;
  for (const auto& track : movie.tracks) {
    Status status = ScaleEdits(*track, start, oldDuration, newDuration);
    if (!status.ok()) return status;
  }
  return noErr;
}

std::unique_ptr<MovieState> CopyMovieSegment(const MovieState& movie, TimeValue start,
                                             TimeValue duration) {
  auto copy = std::make_unique<MovieState>();
  copy->timeScale = movie.timeScale;
  copy->matrix = movie.matrix;
  copy->preferredRate = movie.preferredRate;
  copy->preferredVolume = movie.preferredVolume;
  copy->volume = movie.volume;
  copy->creationTime = copy->modificationTime = MacTimeNow();
  for (const auto& track : movie.tracks) {
    if (!track->media) continue;
    std::vector<Edit> edits = ExtractEdits(*track, start, duration);
    if (!HasMaterial(edits)) continue;
    TrackState& target = AddTrackLike(*copy, *track);
    if (!InsertExtracted(edits, *track->media, movie.timeScale, target, 0).ok()) {
      // Removes the track just added: one whose samples cannot be copied is left out of the
      // result.
      copy->tracks.pop_back();
    }
  }
  return copy;
}

// Answers -1 for a negative time, inside an empty edit and from the track's end on.
TimeValue TrackTimeToMediaTime(const TrackState& track, TimeValue movieTime) {
  if (movieTime < 0) return -1;
  int64_t pos = 0;
  for (const Edit& e : track.edits) {
    int64_t end = pos + e.duration;
    if (movieTime < end) {
      if (e.empty()) return -1;
      return TimeValue(e.mediaTime + MulDiv(movieTime - pos, e.mediaDuration, e.duration));
    }
    pos = end;
  }
  return -1;
}

// Works in two passes over the edits: the first picks the nearest time in the direction of `rate`,
// the second measures how long the sample there is shown. `found` comes back as constructed when
// there is no media or no candidate.
InterestingTime NextInterestingTime(const TrackState& track, int16_t flags, TimeValue from,
                                    Fixed rate) {
  InterestingTime found;
  if (!track.media) return found;
  const MediaState& media = *track.media;
  bool samples = (flags & (nextTimeMediaSample | nextTimeStep | nextTimeSyncSample)) != 0;
  // Sync samples are singled out when asked for alone; with one of the other two flags each sample
  // counts.
  bool syncOnly =
      (flags & nextTimeSyncSample) != 0 && (flags & (nextTimeMediaSample | nextTimeStep)) == 0;
  bool edges = (flags & (nextTimeTrackEdit | nextTimeMediaEdit)) != 0;
  bool edgeOK = (flags & nextTimeEdgeOK) != 0;
  // A rate of 0 searches forward. Without nextTimeEdgeOK `from` itself is excluded: from 100, x is
  // 101 forward and 99 backward.
  bool forward = rate >= 0;
  // Forward: the first candidate >= x; backward: the last candidate <= x.
  int64_t x = forward ? (edgeOK ? int64_t(from) : int64_t(from) + 1)
                      : (edgeOK ? int64_t(from) : int64_t(from) - 1);
  int64_t best = -1;
  // Keeps the candidate nearest to x, so candidates may come in any order; -1 means none yet.
  auto consider = [&](int64_t candidate) {
    if (candidate < 0) return;
    if (forward ? candidate < x : candidate > x) return;
    if (best < 0 || (forward ? candidate < best : candidate > best)) best = candidate;
  };
  int64_t pos = 0;
  for (const Edit& e : track.edits) {
    int64_t end = pos + e.duration;
    if (edges) {
      consider(pos);
      consider(end);
    }
    if (!e.empty() && samples && e.mediaDuration > 0) {
      int64_t mediaEnd = int64_t(e.mediaTime) + e.mediaDuration;
      bool startCounts = !syncOnly || SyncAt(media, e.mediaTime);
      if (forward) {
        if (x <= pos) {
          if (startCounts) consider(pos);
        } else if (x < end) {
          int64_t m = e.mediaTime + MulDiv(x - pos, e.mediaDuration, e.duration);
          // Rounding can place the sample found from m before x in movie time; the search then
          // resumes one media unit after it, with four searches at most.
          for (int tries = 0; tries < 4 && m < mediaEnd; ++tries) {
            TimeValue s = FirstSampleAtOrAfter(media, m, syncOnly);
            if (s < 0 || s >= mediaEnd) break;
            int64_t t = MovieTimeOf(pos, e, s);
            if (t >= x) {
              consider(t);
              break;
            }
            m = int64_t(s) + 1;
          }
        }
      } else if (pos <= x) {
        int64_t last = std::min<int64_t>(x, end - 1);
        int64_t m = e.mediaTime + MulDiv(last - pos, e.mediaDuration, e.duration);
        TimeValue s = LastSampleAtOrBefore(media, m, syncOnly);
        // A sample that began before the edit is first visible at the edit's start, so that start
        // is the candidate instead.
        if (s >= e.mediaTime) {
          consider(MovieTimeOf(pos, e, s));
        } else if (startCounts) {
          consider(pos);
        }
      }
    }
    pos = end;
  }
  if (best < 0) return found;
  found.time = TimeValue(best);
  // Duration: up to the end of the sample shown there, within its edit.
  pos = 0;
  for (const Edit& e : track.edits) {
    int64_t end = pos + e.duration;
    if (best < end && best >= pos) {
      if (e.empty() || e.mediaDuration <= 0) {
        found.duration = TimeValue(end - best);
      } else {
        TimeValue m = TimeValue(e.mediaTime + MulDiv(best - pos, e.mediaDuration, e.duration));
        TimeValue runStart = 0;
        int run = media.RunAt(m, &runStart);
        int64_t sampleEnd = int64_t(e.mediaTime) + e.mediaDuration;
        if (run >= 0) {
          const SampleRun& r = media.runs[size_t(run)];
          // For a run at 0 with samples of 100, m = 230 gives k = 2 and a sample end of 300, or
          // the edit's media end if that comes sooner.
          int64_t k = (m - runStart) / r.duration;
          sampleEnd = std::min<int64_t>(sampleEnd, runStart + (k + 1) * r.duration);
        }
        int64_t movieEnd = pos + (MulDiv(sampleEnd - e.mediaTime, e.duration, e.mediaDuration));
        found.duration = TimeValue(std::max<int64_t>(0, std::min(movieEnd, end) - best));
      }
      break;
    }
    pos = end;
  }
  return found;
}

}  // namespace zelkqt::standin
