/*
 * Converts between the 'moov' atom tree and the movie model. Reading goes in three steps: header
 * fields first, then each track, then the header values that can only be checked against the
 * finished tracks. Writing builds the header from the tracks chosen for the file, then adds those
 * tracks, the user data and the kept atoms.
 */
#include "movie_atoms.h"

#include <algorithm>

#include "kept_atoms.h"
#include "time_math.h"

namespace zelkqt::standin {
namespace {

// ---------------------------------------------------------------- movie header 'mvhd'

// All but what depends on the tracks (next track ID, current time).
Status ReadMovieHeader(const MvhdAtom& mvhd, MovieState& movie) {
  // The time scale is stored as a signed value, so one that does not fit is refused before the
  // cast.
  if (!FitsTimeValue(mvhd.timeScale)) return movieFileCorrupt;
  movie.timeScale = TimeScale(mvhd.timeScale);
  movie.creationTime = uint32_t(mvhd.creationTime);
  movie.modificationTime = uint32_t(mvhd.modificationTime);
  movie.preferredRate = mvhd.preferredRate;
  movie.preferredVolume = mvhd.preferredVolume;
  movie.volume = mvhd.preferredVolume;
  movie.matrix = mvhd.matrix;
  movie.previewTime = mvhd.previewTime;
  movie.previewDuration = mvhd.previewDuration;
  movie.posterTime = mvhd.posterTime;
  // A negative start or duration is read as 0: a selection time of -5 starts at 0.
  movie.selectionStart = std::max(0, mvhd.selectionTime);
  movie.selectionDuration = std::max(0, mvhd.selectionDuration);
  return noErr;
}

// Once the tracks are read: a next track ID above all of theirs, and a
// current time within the movie.
void ReadMovieHeaderAfterTracks(const MvhdAtom& mvhd, MovieState& movie) {
  uint32_t highest = 0;
  for (const auto& track : movie.tracks) highest = std::max(highest, track->id);
  // With tracks 1 and 4, a stored 3 becomes 5, while a stored 9 stays. A stored value of
  // 0xFFFFFFFF exceeds the signed range and falls back to 5.
  movie.nextTrackID = std::max<uint32_t>(mvhd.nextTrackID, highest + 1);
  if (movie.nextTrackID == 0 || movie.nextTrackID > uint32_t(INT32_MAX))
    movie.nextTrackID = highest + 1;
  // Duration() depends on the tracks, so clamping before they are read would use the wrong limit.
  movie.currentTime = std::clamp<TimeValue>(mvhd.currentTime, 0, movie.Duration());
}

std::unique_ptr<MvhdAtom> MovieHeaderAtom(const MovieState& movie,
                                          const std::vector<TrackOut>& tracks) {
  auto mvhd = std::make_unique<MvhdAtom>();
  mvhd->creationTime = movie.creationTime;
  mvhd->modificationTime = movie.modificationTime;
  mvhd->timeScale = uint32_t(movie.timeScale);
  // The longest written track sets the duration, so leaving out a disabled longer track shortens
  // the movie in the file.
  TimeValue duration = 0;
  for (const TrackOut& t : tracks) duration = std::max(duration, t.track->Duration());
  mvhd->duration = uint32_t(duration);
  mvhd->preferredRate = movie.preferredRate;
  mvhd->preferredVolume = movie.preferredVolume;
  mvhd->matrix = movie.matrix;
  mvhd->previewTime = movie.previewTime;
  mvhd->previewDuration = movie.previewDuration;
  mvhd->posterTime = movie.posterTime;
  mvhd->selectionTime = movie.selectionStart;
  mvhd->selectionDuration = movie.selectionDuration;
  mvhd->currentTime = movie.currentTime;
  // Unlike the duration, this looks at all the movie's tracks, so the ID of one left out is not
  // given out again.
  uint32_t highest = 0;
  for (const auto& t : movie.tracks) highest = std::max(highest, t->id);
  mvhd->nextTrackID = std::max(movie.nextTrackID, highest + 1);
  return mvhd;
}

}  // namespace

// ---------------------------------------------------------------- movie 'moov'

Status MovieFromAtom(const ContainerAtom& moov, const std::shared_ptr<FileSource>& file,
                     MovieState& movie) {
  auto* mvhd = moov.Get<MvhdAtom>(FourCC("mvhd"));
  if (mvhd == nullptr) return movieFileCorrupt;
  // A failure here or in a track can leave `movie` partly filled; ReadMovieFile then discards it.
  Status status = ReadMovieHeader(*mvhd, movie);
  if (!status.ok()) return status;
  for (const AtomPtr& child : moov.children) {
    if (child->type() != FourCC("trak")) continue;
    auto* trak = dynamic_cast<const ContainerAtom*>(child.get());
    if (trak == nullptr) return movieFileCorrupt;
    status = ReadTrack(*trak, file, movie);
    if (!status.ok()) return status;
  }
  ReadMovieHeaderAfterTracks(*mvhd, movie);
  movie.otherAtoms = OtherAtoms(moov);
  ReadUserData(moov.Get<ContainerAtom>(FourCC("udta")), &movie.userData);
  return noErr;
}

std::unique_ptr<ContainerAtom> MovieAtom(const MovieState& movie,
                                         const std::vector<TrackOut>& tracks, bool wideOffsets) {
  auto moov = std::make_unique<ContainerAtom>(FourCC("moov"));
  moov->Add(MovieHeaderAtom(movie, tracks));
  // The list is completed before the first track atom is built, because each one is given the IDs
  // of all written tracks, later ones included.
  std::vector<uint32_t> writtenIDs;
  for (const TrackOut& t : tracks) writtenIDs.push_back(t.track->id);
  for (const TrackOut& t : tracks) moov->Add(TrackAtom(t, movie, wideOffsets, writtenIDs));
  AddUserData(*moov, movie.userData);
  AddOtherAtoms(*moov, movie.otherAtoms);
  return moov;
}

}  // namespace zelkqt::standin
