/*
 * Keeps the registry that stands between the 32-bit ids callers hold and the objects behind them.
 * One static `Objects` owns the movies and records tracks, media, user data and time bases as raw
 * pointers, in two maps that mirror each other. Since those pointers do not keep anything alive,
 * an object's entries must be forgotten before it is destroyed. The disposal and removal functions
 * here follow that order.
 */
#include "objects.h"

#include <zelkqt/stand_in_control.h>

#include <algorithm>

#include "movies/edits.h"

namespace zelkqt::standin {

OSErr& LastError() {
  static OSErr last = noErr;
  return last;
}

VersionAnswer& Version() {
  static VersionAnswer answer{kDefaultVersion, true};
  return answer;
}

Objects& AllObjects() {
  static Objects objects;
  return objects;
}

// One counter serves all kinds of object, so a movie and a list never get the same id: 0x10000,
// then 0x10004, and so on.
uint32_t NewId() {
  uint32_t id = AllObjects().nextId;
  AllObjects().nextId += 4;
  return id;
}

// The kind is part of the key because one address can stand for two things: a media pointer has
// one id as Media and another as Handler. Both maps are filled together, and `Forget` relies on
// that.
uint32_t IdOf(Kind kind, void* object) {
  auto& ids = AllObjects().borrowedIds[int(kind)];
  auto it = ids.find(object);
  if (it != ids.end()) return it->second;
  uint32_t id = NewId();
  ids.emplace(object, id);
  AllObjects().borrowed.emplace(id, std::make_pair(kind, object));
  return id;
}

void Forget(Kind kind, const void* object) {
  auto& ids = AllObjects().borrowedIds[int(kind)];
  auto it = ids.find(object);
  if (it == ids.end()) return;
  // Must come first: `it` supplies the id and is invalid after the next erase.
  AllObjects().borrowed.erase(it->second);
  ids.erase(it);
}

void ForgetMedia(MediaState* media) {
  if (media == nullptr) return;
  Forget(Kind::Media, media);
  Forget(Kind::Handler, media);
  Forget(Kind::UserData, &media->userData);
}

void ForgetTrack(TrackState* track) {
  Forget(Kind::Track, track);
  Forget(Kind::UserData, &track->userData);
  ForgetMedia(track->media.get());
}

namespace {
void ForgetMovieParts(MovieState* movie) {
  for (auto& track : movie->tracks) ForgetTrack(track.get());
  Forget(Kind::UserData, &movie->userData);
  Forget(Kind::TimeBase, movie);
}

}  // namespace

Movie NewMovieHandle(std::unique_ptr<MovieState> movie) {
  uint32_t id = NewId();
  // The raw pointer is read here because the next line moves the movie away.
  AllObjects().movieIds.emplace(movie.get(), id);
  AllObjects().movies.emplace(id, std::move(movie));
  return AsHandle<MovieObject>(id);
}

MovieState* FindMovie(uint32_t id) {
  auto it = AllObjects().movies.find(id);
  return it == AllObjects().movies.end() ? nullptr : it->second.get();
}

Movie MovieHandleOf(const MovieState* movie) {
  auto it = AllObjects().movieIds.find(movie);
  return it == AllObjects().movieIds.end() ? nullptr : AsHandle<MovieObject>(it->second);
}

void DisposeMovieState(uint32_t id) {
  MovieState* movie = FindMovie(id);
  if (movie == nullptr) return;
  // Walks the tracks, so the movie must still be alive.
  ForgetMovieParts(movie);
  AllObjects().movieIds.erase(movie);
  AllObjects().movies.erase(id);
}

void RemoveTrack(MovieState& movie, TrackState* track) {
  ForgetTrack(track);
  // Kept for the loop below, as the final erase destroys the track.
  uint32_t id = track->id;
  for (auto& other : movie.tracks) {
    // Zeroed rather than removed, so the other references keep their positions.
    for (auto& [type, ids] : other->references) std::replace(ids.begin(), ids.end(), id, 0u);
  }
  movie.tracks.erase(std::remove_if(movie.tracks.begin(), movie.tracks.end(),
                                    [track](const auto& t) { return t.get() == track; }),
                     movie.tracks.end());
}

std::unique_ptr<MovieState> EmptyMovie(bool active) {
  auto movie = std::make_unique<MovieState>();
  movie->matrix = IdentityMatrix();
  movie->active = active;
  movie->creationTime = movie->modificationTime = MacTimeNow();
  return movie;
}

void SetTime(MovieState& m, int64_t t) {
  // Clamped in 64 bits before narrowing: with a duration of 600, 700 becomes 600 and -5 becomes 0.
  m.currentTime = TimeValue(std::clamp<int64_t>(t, 0, m.Duration()));
}

uint64_t TrackDataSize(const TrackState& track, TimeValue start, TimeValue duration) {
  if (!track.media) return 0;
  uint64_t bytes = 0;
  for (const Edit& e : ExtractEdits(track, start, duration)) {
    if (!e.empty()) bytes += track.media->DataSize(e.mediaTime, e.mediaDuration);
  }
  return bytes;
}

void Touch(MovieState& movie) {
  movie.changed = true;
  movie.modificationTime = MacTimeNow();
}

}  // namespace zelkqt::standin
