// Movie edits: segments, clipboard, edit states.
#include <algorithm>
#include <cstring>

#include "edits.h"
#include "movie_calls.h"
#include "objects.h"
#include "progress/progress.h"

namespace zelkqt::standin {
namespace {

// Answers a handle to a new movie, or 0 on failure. An empty selection still gives a handle, to a
// movie without tracks, as CopyMovieSegment finds no edits to take.
int32_t DoCopyMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return Word(NewMovieHandle(CopyMovieSegment(*m, m->selectionStart, m->selectionDuration)));
}
// Collapses the selection to its start. SetTime is run again on the unchanged current time because
// the movie may now be shorter.
int32_t DoClearMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  if (m->selectionDuration > 0) {
    DeleteMovieSegment(*m, m->selectionStart, m->selectionDuration);
    Touch(*m);
  }
  m->selectionDuration = 0;
  SetTime(*m, m->currentTime);
  return noErr;
}
int32_t DoCutMovieSelection(const Args& a) {
  // Copying comes first, since clearing deletes the range and sets selectionDuration to 0. A copy
  // that answers 0 leaves the movie as it was.
  int32_t copy = DoCopyMovieSelection(a);
  if (copy == 0) return 0;
  (void)DoClearMovieSelection(a);
  return copy;
}
// Replaces the selection with the whole second movie; selectionStart stays put, so the new
// material begins where the old did. A source of length 0 just removes the selection.
int32_t DoPasteMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  MovieState* source = a.MovieAt(1);
  if (source == nullptr) return Fail(invalidMovie);
  if (m->selectionDuration > 0) DeleteMovieSegment(*m, m->selectionStart, m->selectionDuration);
  TimeValue length = source->Duration();
  if (length > 0) {
    // Pasting a movie into itself pastes what it held before.
    std::unique_ptr<MovieState> copy = source == m ? CopyMovie(*source) : nullptr;
    Status status = InsertMovieSegment(copy ? *copy : *source, *m, 0, length, m->selectionStart);
    if (!status.ok()) return Fail(status.code);
  }
  // `length` counts in the source's time scale: 1200 units at scale 600, pasted into a movie at
  // scale 1000, select 1200 * 1000 / 600 = 2000 units.
  m->selectionDuration = TimeValue(int64_t(length) * m->timeScale / source->timeScale);
  Touch(*m);
  return noErr;
}
// Lays the selection of the second movie alongside the first one's tracks, each part in a new
// track, so existing material does not move. `part` is a separate movie, so both arguments may
// name the same one.
int32_t DoAddMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  MovieState* source = a.MovieAt(1);
  if (source == nullptr) return Fail(invalidMovie);
  std::unique_ptr<MovieState> part =
      CopyMovieSegment(*source, source->selectionStart, source->selectionDuration);
  for (auto& track : part->tracks) {
    TrackState& added = AddTrackLike(*m, *track);
    Status status = InsertTrackSegment(*track, added, 0, track->Duration(), m->selectionStart);
    if (!status.ok()) return Fail(status.code);
  }
  Touch(*m);
  return noErr;
}
int32_t DoInsertMovieSegment(const Args& a) {
  MovieState* source = a.MovieAt(0);
  if (source == nullptr) return Fail(invalidMovie);
  MovieState* dest = a.MovieAt(1);
  if (dest == nullptr) return Fail(invalidMovie);
  // A movie inserted into itself is read from a copy, so the source stays fixed while the
  // destination's tracks and sample runs grow.
  std::unique_ptr<MovieState> copy = source == dest ? CopyMovie(*source) : nullptr;
  ProgressReport report(*dest, "InsertMovieSegment");
  Status status =
      InsertMovieSegment(copy ? *copy : *source, *dest, a.Int32At(2), a.Int32At(3), a.Int32At(4));
  if (!status.ok()) return Fail(status.code);
  report.Finish();
  Touch(*dest);
  return noErr;
}
int32_t DoInsertEmptyMovieSegment(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // Checked here because InsertEmptyMovieSegment ignores negative values without an error.
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  if (a.Int32At(2) < 0) return Fail(invalidDuration);
  InsertEmptyMovieSegment(*m, a.Int32At(1), a.Int32At(2));
  Touch(*m);
  return noErr;
}
int32_t DoScaleMovieSegment(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  ProgressReport report(*m, "ScaleMovieSegment");
  Status status = ScaleMovieSegment(*m, a.Int32At(1), a.Int32At(2), a.Int32At(3));
  if (!status.ok()) return Fail(status.code);
  report.Finish();
  Touch(*m);
  return noErr;
}
int32_t DoDeleteMovieSegment(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  if (a.Int32At(2) < 0) return Fail(invalidDuration);
  DeleteMovieSegment(*m, a.Int32At(1), a.Int32At(2));
  Touch(*m);
  return noErr;
}
int32_t DoNewMovieEditState(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  auto snapshot = std::make_unique<EditSnapshot>();
  snapshot->movieId = a.UInt32At(0);
  snapshot->copy = CopyMovie(*m);
  uint32_t id = NewId();
  AllObjects().editStates.emplace(id, std::move(snapshot));
  return int32_t(id);
}
// Brings `track` to the content of `saved`, keeping the track and media objects.
void RestoreTrack(TrackState& track, const TrackState& saved) {
  // Works from a fresh copy, so the saved state stays intact and can be restored again.
  std::unique_ptr<TrackState> copy = CopyTrack(saved, track.movie);
  track.edits = copy->edits;
  track.enabled = copy->enabled;
  track.volume = copy->volume;
  track.layer = copy->layer;
  track.width = copy->width;
  track.height = copy->height;
  track.matrix = copy->matrix;
  track.userData = copy->userData;
  track.references = copy->references;
  if (!copy->media) {
    ForgetMedia(track.media.get());
    track.media.reset();
  } else if (!track.media) {
    track.media = std::move(copy->media);
    // The media arrives with a temporary track that dies at the end of this function, so its back
    // pointer must name the live one.
    track.media->track = &track;
  } else {
    // Assigning over the existing object keeps its address but overwrites `track` and `added` too.
    // Both are set again, so the media keeps the `added` source it had before the restore.
    std::shared_ptr<MemorySource> added = track.media->added;
    *track.media = *copy->media;
    track.media->track = &track;
    track.media->added = added;
  }
}
// Builds the track list anew in the saved order. With tracks 1 and 3 live and 1 and 2 saved, track
// 1 is restored in place, 2 is copied from the snapshot and 3 is forgotten.
int32_t DoUseMovieEditState(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  auto it = AllObjects().editStates.find(a.UInt32At(1));
  if (it == AllObjects().editStates.end()) return Fail(invalidEditState);
  const MovieState& saved = *it->second->copy;
  std::vector<std::unique_ptr<TrackState>> tracks;
  for (const auto& savedTrack : saved.tracks) {
    // Tracks already moved to the new list leave null pointers behind, hence the check of `t`
    // before its id is read.
    auto live = std::find_if(m->tracks.begin(), m->tracks.end(),
                             [&](const auto& t) { return t && t->id == savedTrack->id; });
    if (live != m->tracks.end()) {
      RestoreTrack(**live, *savedTrack);
      tracks.push_back(std::move(*live));
    } else {
      tracks.push_back(CopyTrack(*savedTrack, m));
    }
  }
  for (auto& gone : m->tracks) {
    // What is still non-null has no counterpart in the snapshot. It must be forgotten before the
    // assignment below destroys it.
    if (gone) ForgetTrack(gone.get());
  }
  m->tracks = std::move(tracks);
  // Ids handed out since the snapshot are not given again: saved 3 and current 5 keep 5.
  m->nextTrackID = std::max(m->nextTrackID, saved.nextTrackID);
  m->selectionStart = saved.selectionStart;
  m->selectionDuration = saved.selectionDuration;
  SetTime(*m, m->currentTime);
  Touch(*m);
  return noErr;
}
int32_t DoDisposeMovieEditState(const Args& a) {
  if (AllObjects().editStates.erase(a.UInt32At(0)) == 0) return Fail(invalidEditState);
  return noErr;
}
int32_t DoPutMovieOnScrap(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  AllObjects().scrap = CopyMovie(*m);
  return noErr;
}
int32_t DoNewMovieFromScrap(const Args& a) {
  if (!AllObjects().scrap) return FailAnswering(scrapNoTypeErr, 0);
  // The scrap is copied once more rather than handed over, so further movies can be made from it.
  auto movie = CopyMovie(*AllObjects().scrap);
  movie->active = true;
  return Word(NewMovieHandle(std::move(movie)));
}

}  // namespace

// The table is static because the span merely points at it and has to stay valid after the return.
std::span<const Call> EditCalls() {
  static const Call calls[] = {
      {Selector::CutMovieSelection, DoCutMovieSelection},
      {Selector::CopyMovieSelection, DoCopyMovieSelection},
      {Selector::PasteMovieSelection, DoPasteMovieSelection},
      {Selector::ClearMovieSelection, DoClearMovieSelection},
      {Selector::AddMovieSelection, DoAddMovieSelection},
      {Selector::InsertMovieSegment, DoInsertMovieSegment},
      {Selector::InsertEmptyMovieSegment, DoInsertEmptyMovieSegment},
      {Selector::ScaleMovieSegment, DoScaleMovieSegment},
      {Selector::DeleteMovieSegment, DoDeleteMovieSegment},
      {Selector::NewMovieEditState, DoNewMovieEditState},
      {Selector::UseMovieEditState, DoUseMovieEditState},
      {Selector::DisposeMovieEditState, DoDisposeMovieEditState},
      {Selector::PutMovieOnScrap, DoPutMovieOnScrap},
      {Selector::NewMovieFromScrap, DoNewMovieFromScrap},
  };
  return calls;
}

}  // namespace zelkqt::standin
