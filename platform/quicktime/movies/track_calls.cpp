// Calls on tracks: settings, segments, references, clones.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "edits.h"
#include "movie_calls.h"
#include "objects.h"
#include "progress/progress.h"
#include "time_math.h"

namespace zelkqt::standin {
namespace {

// Handlers here find a TrackState from a handle and read it, change its fields or rework its edit
// list, mostly through the functions of edits.h. Edit positions and lengths are in movie time and
// media ranges in the media's own scale, so handlers that relate the two need both time scales. A
// change ends with Touch on the movie that holds the track, reached through the track's movie
// pointer. References between tracks are stored as track IDs and have meaning only within one
// movie. TrackCalls publishes the handlers in a table.
int32_t DoNewMovieTrack(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  TrackState& track = AddTrack(*m);
  track.width = a.Int32At(1);
  track.height = a.Int32At(2);
  track.volume = a.Int16At(3);
  Touch(*m);
  return int32_t(IdOf(Kind::Track, &track));
}
int32_t DoDisposeMovieTrack(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  // Read before the removal, because the track can no longer be used afterwards and Touch still
  // needs its movie.
  MovieState* m = t->movie;
  RemoveTrack(*m, t);
  Touch(*m);
  return noErr;
}
int32_t DoGetTrackMovie(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return Word(MovieHandleOf(t->movie));
}
int32_t DoGetTrackMedia(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  // A track without media is a normal state: the answer is 0 and no error is recorded.
  if (!t->media) return 0;
  return int32_t(IdOf(Kind::Media, t->media.get()));
}
int32_t DoGetTrackDuration(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return t->Duration();
}
int32_t DoGetTrackOffset(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return t->Offset();
}
int32_t DoSetTrackOffset(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  t->SetOffset(a.Int32At(1));
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackEnabled(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return t->enabled ? 1 : 0;
}
int32_t DoSetTrackEnabled(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  // Only the low byte counts, as in DoSetMovieActive.
  t->enabled = (a.UInt32At(1) & 0xFF) != 0;
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackVolume(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return t->volume;
}
int32_t DoSetTrackVolume(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  t->volume = a.Int16At(1);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackLayer(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return t->layer;
}
int32_t DoSetTrackLayer(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  t->layer = a.Int16At(1);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackDimensions(const Args& a) {
  TrackState* t = a.TrackAt(0);
  // The outputs are written before the track is judged, so a caller that ignores the error reads
  // zeros and not leftover memory.
  Put(a.PointerAt<Fixed>(1), t ? t->width : 0);
  Put(a.PointerAt<Fixed>(2), t ? t->height : 0);
  return t ? noErr : Fail(invalidTrack);
}
int32_t DoSetTrackDimensions(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  // Zero is allowed, as for a track with nothing to show; only negative sizes are refused.
  if (a.Int32At(1) < 0 || a.Int32At(2) < 0) return Fail(paramErr);
  t->width = a.Int32At(1);
  t->height = a.Int32At(2);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackID(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return int32_t(t->id);
}
int32_t DoGetTrackCreationTime(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return int32_t(t->creationTime);
}
int32_t DoGetTrackModificationTime(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return int32_t(t->modificationTime);
}
int32_t DoTrackTimeToMediaTime(const Args& a) {
  // The time comes first and the track second in this call. Failure answers -1, because 0 is a
  // valid media time.
  TrackState* t = a.TrackAt(1);
  if (t == nullptr) return FailAnswering(invalidTrack, -1);
  return TrackTimeToMediaTime(*t, a.Int32At(0));
}
int32_t DoGetTrackNextInterestingTime(const Args& a) {
  TrackState* t = a.TrackAt(0);
  // Preset to the values for nothing found, so that a bad track also leaves defined results.
  Put(a.PointerAt<TimeValue>(4), TimeValue(-1));
  Put(a.PointerAt<TimeValue>(5), TimeValue(0));
  if (t == nullptr) return Fail(invalidTrack);
  InterestingTime found = NextInterestingTime(*t, a.Int16At(1), a.Int32At(2), a.Int32At(3));
  Put(a.PointerAt<TimeValue>(4), found.time);
  Put(a.PointerAt<TimeValue>(5), found.duration);
  return noErr;
}
// Adds one edit that refers to a range of the track's existing media; no samples are copied. The
// range is given in media time and the start in movie time.
int32_t DoInsertMediaIntoTrack(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (!t->media) return Fail(invalidMedia);
  TimeValue start = a.Int32At(1), mediaTime = a.Int32At(2), mediaDuration = a.Int32At(3);
  Fixed rate = a.Int32At(4);
  // A rate of zero or below gives no usable duration in movie time.
  if (rate <= 0) return Fail(paramErr);
  // The sum is taken in 64 bits so that large values cannot wrap past the test. In a media of 120
  // units, start 100 with duration 50 ends at 150 and is refused. A negative duration can pass
  // here and is caught by the next check.
  if (mediaTime < 0 || int64_t(mediaTime) + mediaDuration > t->media->Duration())
    return Fail(invalidTime);
  if (mediaDuration <= 0) return Fail(invalidDuration);
  // Exactly -1 asks for the end of the track; other negative starts are refused below.
  if (start == -1) start = t->Duration();
  if (start < 0) return Fail(invalidTime);
  // Turns the media range into movie time: at rate 1.0, 1000 units of a media at scale 1000 last
  // 600 units in a movie at scale 600.
  int64_t duration = MovieDuration(mediaDuration, t->movie->timeScale, t->media->timeScale, rate);
  // A result of 0 would make an edit of no length, and one above INT32_MAX would not fit in the
  // TimeValue it is narrowed to.
  if (duration <= 0 || duration > INT32_MAX) return Fail(invalidDuration);
  InsertEdits(*t, start, {Edit{TimeValue(duration), mediaTime, mediaDuration}});
  Touch(*t->movie);
  return noErr;
}
int32_t DoInsertTrackSegment(const Args& a) {
  TrackState* source = a.TrackAt(0);
  if (source == nullptr) return Fail(invalidTrack);
  TrackState* dest = a.TrackAt(1);
  if (dest == nullptr) return Fail(invalidTrack);
  // A track inserted into itself reads from a copy taken first.
  std::unique_ptr<TrackState> copy = source == dest ? CopyTrack(*source, source->movie) : nullptr;
  // The source's movie shows the progress, as the callers of this call expect.
  ProgressReport report(*source->movie, "InsertTrackSegment");
  // Slots 2 to 4 are the source start, the source duration and the destination time. The two
  // branches differ only in which source is read. On an error the handler returns before it
  // reaches Finish and Touch.
  Status status =
      copy ? InsertTrackSegment(*copy, *dest, a.Int32At(2), a.Int32At(3), a.Int32At(4))
           : InsertTrackSegment(*source, *dest, a.Int32At(2), a.Int32At(3), a.Int32At(4));
  if (!status.ok()) return Fail(status.code);
  report.Finish();
  Touch(*dest->movie);
  return noErr;
}
int32_t DoInsertEmptyTrackSegment(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  if (a.Int32At(2) <= 0) return Fail(invalidDuration);
  // A media time of -1 with a media duration of 0 marks an edit as empty, so this stretch of the
  // track plays nothing.
  InsertEdits(*t, a.Int32At(1), {Edit{a.Int32At(2), -1, 0}});
  Touch(*t->movie);
  return noErr;
}
int32_t DoDeleteTrackSegment(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  // A duration of 0 is accepted here, unlike in DoInsertEmptyTrackSegment.
  if (a.Int32At(2) < 0) return Fail(invalidDuration);
  DeleteEdits(*t, a.Int32At(1), a.Int32At(2));
  Touch(*t->movie);
  return noErr;
}
int32_t DoScaleTrackSegment(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  // This handler tests no times itself and passes on the status code of ScaleEdits.
  Status status = ScaleEdits(*t, a.Int32At(1), a.Int32At(2), a.Int32At(3));
  if (!status.ok()) return Fail(status.code);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackDataSize(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return Clamp32(TrackDataSize(*t, a.Int32At(1), a.Int32At(2)));
}
int32_t DoGetTrackUserData(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return int32_t(IdOf(Kind::UserData, &t->userData));
}
// Finds the ID list for one reference type by walking the pairs in the order they were added.
// Without create, an unknown type gives null; with it, an empty list is appended. The result
// points into t.references, so it must not be kept across adding or erasing a type.
std::vector<uint32_t>* ReferencesOf(TrackState& t, OSType type, bool create) {
  for (auto& [kind, ids] : t.references) {
    if (kind == type) return &ids;
  }
  if (!create) return nullptr;
  t.references.emplace_back(type, std::vector<uint32_t>{});
  return &t.references.back().second;
}
int32_t DoAddTrackReference(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  TrackState* ref = a.TrackAt(1);
  if (ref == nullptr) return Fail(invalidTrack);
  // A reference must lead to another track of the same movie, since its ID is later looked up in
  // that movie. Type 0 is refused because DoGetNextTrackReferenceType uses 0 for both the start
  // and the end of its walk.
  if (ref->movie != t->movie || ref == t || a.UInt32At(2) == 0) return Fail(paramErr);
  std::vector<uint32_t>& ids = *ReferencesOf(*t, a.UInt32At(2), true);
  // Adding a track twice returns the index it already has. With IDs 2 and 5 stored, adding 5 gives
  // index 2, while adding 7 appends it and gives index 3.
  auto found = std::find(ids.begin(), ids.end(), ref->id);
  // The iterator is taken anew from insert, because growing the vector can invalidate the old one.
  if (found == ids.end()) found = ids.insert(ids.end(), ref->id);
  Put(a.PointerAt<int32_t>(3), int32_t(found - ids.begin() + 1));
  Touch(*t->movie);
  return noErr;
}
int32_t DoDeleteTrackReference(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.UInt32At(1), false);
  int32_t index = a.Int32At(2);
  if (ids == nullptr || index < 1 || size_t(index) > ids->size()) return Fail(badTrackIndex);
  // Later references move down by one: removing index 1 from 2 and 5 leaves 5 at index 1. Indexes
  // held by a caller have to be fetched again.
  ids->erase(ids->begin() + (index - 1));
  // A type with no references left is dropped, so DoGetNextTrackReferenceType does not report it.
  // The erase also ends the life of the list behind ids, which must not be used after it.
  if (ids->empty()) {
    OSType type = a.UInt32At(1);
    t->references.erase(std::remove_if(t->references.begin(), t->references.end(),
                                       [type](const auto& r) { return r.first == type; }),
                        t->references.end());
  }
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackReferenceCount(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.UInt32At(1), false);
  // A type the track does not have counts as 0 references and is not an error.
  return ids ? int32_t(ids->size()) : 0;
}
int32_t DoGetNextTrackReferenceType(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  // Walks the types one call at a time: 0 gives the first, and passing back a returned type gives
  // the one after it. The last type and an unknown one both give 0, so removing the type just
  // returned ends the walk early.
  bool passed = a.UInt32At(1) == 0;
  for (const auto& [type, ids] : t->references) {
    if (passed) return int32_t(type);
    if (type == a.UInt32At(1)) passed = true;
  }
  return 0;
}
int32_t DoGetTrackReference(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.UInt32At(1), false);
  int32_t index = a.Int32At(2);
  if (ids == nullptr || index < 1 || size_t(index) > ids->size())
    return FailAnswering(badTrackIndex, 0);
  // An ID that no longer matches a track in the movie gives 0 without recording an error.
  TrackState* ref = t->movie->TrackByID((*ids)[size_t(index - 1)]);
  return ref ? int32_t(IdOf(Kind::Track, ref)) : 0;
}
int32_t DoAddClonedTrackToMovie(const Args& a) {
  Track* out = a.PointerAt<Track>(3);
  // Cleared before the checks, so that a failed call leaves a null track in the output.
  Put(out, Track(nullptr));
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  MovieState* dest = a.MovieAt(1);
  if (dest == nullptr) return Fail(invalidMovie);
  std::unique_ptr<TrackState> clone = CopyTrack(*t, dest);
  // IDs are unique only within a movie, so the clone takes the next one from its new movie's
  // counter.
  clone->id = dest->nextTrackID++;
  // The copied references hold IDs from the source's movie, which could name unrelated tracks in
  // the destination.
  clone->references.clear();
  clone->creationTime = clone->modificationTime = MacTimeNow();
  // Taken before the move, since clone is null once the list owns the track.
  TrackState* added = clone.get();
  dest->tracks.push_back(std::move(clone));
  Touch(*dest);
  Put(out, AsHandle<TrackObject>(IdOf(Kind::Track, added)));
  return noErr;
}
int32_t DoGetTrackMatrix(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  MatrixRecord* out = a.PointerAt<MatrixRecord>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = t->matrix;
  return noErr;
}
int32_t DoSetTrackMatrix(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  const MatrixRecord* matrix = a.PointerAt<const MatrixRecord>(1);
  // A null pointer resets the matrix to identity.
  t->matrix = matrix ? *matrix : IdentityMatrix();
  Touch(*t->movie);
  return noErr;
}
int32_t DoSetTrackSoundLocalization(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (!t->media || t->media->type != SoundMediaType) return Fail(paramErr);
  HandleRecord* settings = FindHandle(a.HandleAt(1));
  if (settings == nullptr) return Fail(nilHandleErr);
  // Shorter records leave the rest zero; longer ones keep the first 196 bytes.
  t->localization = SSpLocalizationData{};
  std::memcpy(&t->localization, settings->bytes,
              std::min<size_t>(settings->size, sizeof t->localization));
  // A separate flag is needed because a record of all zeros is a valid setting and must differ
  // from having none.
  t->hasLocalization = true;
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackSoundLocalization(const Args& a) {
  Handle* out = a.PointerAt<Handle>(1);
  // Set to null first, so that the early returns below, including the successful one, leave no
  // stale handle.
  Put(out, Handle(nullptr));
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  if (out == nullptr || !t->media || t->media->type != SoundMediaType) return Fail(paramErr);
  if (!t->hasLocalization) return noErr;  // no settings: no handle
  // Each call makes a new handle with its own copy of the settings, which passes to the caller;
  // later changes to it do not reach the track.
  Handle h = NewHandle(sizeof t->localization, false);
  if (h == nullptr) return Fail(memFullErr);
  // A handle points to a pointer to its block, so the bytes go to what it refers to.
  std::memcpy(*h, &t->localization, sizeof t->localization);
  *out = h;
  return noErr;
}
int32_t DoGetTrackEditCount(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return FailAnswering(invalidTrack, 0);
  return int32_t(t->edits.size());
}
int32_t DoGetTrackEdit(const Args& a) {
  TrackState* t = a.TrackAt(0);
  if (t == nullptr) return Fail(invalidTrack);
  int32_t index = a.Int32At(1);
  // Edits are counted from 1, and empty edits have a number of their own too.
  if (index < 1 || size_t(index) > t->edits.size()) return Fail(badEditList);
  const Edit& e = t->edits[size_t(index - 1)];
  // The duration is in movie time and the start in media time, where -1 tells the caller that the
  // edit is empty.
  Put(a.PointerAt<TimeValue>(2), e.duration);
  Put(a.PointerAt<TimeValue>(3), e.mediaTime);
  // An empty edit, one with no media duration, or a track without media has no rate to work out
  // and reports 1.0, which is 0x10000. Otherwise the rate compares media time with movie time:
  // 2000 units at media scale 1000 shown in 600 units at movie scale 600 gives 2.0.
  int64_t rate =
      e.empty() || e.mediaDuration == 0 || !t->media
          ? 0x10000
          : EditRate(e.mediaDuration, e.duration, t->movie->timeScale, t->media->timeScale);
  // A very short edit over a long media range can exceed what 16.16 holds, so the rate stops at
  // the largest value.
  Put(a.PointerAt<Fixed>(4), Fixed(std::min<int64_t>(rate, INT32_MAX)));
  return noErr;
}

// The matrix that maps quadrilateral `source` onto `dest` (four 16.16
// points each, in order): a projective map, found by solving the eight
// equations the corners give.
int32_t DoQuadToQuadMatrix(const Args& a) {
  // Both arrays must hold eight values, the x and then the y of each corner.
  const Fixed* source = a.PointerAt<const Fixed>(0);
  const Fixed* dest = a.PointerAt<const Fixed>(1);
  MatrixRecord* out = a.PointerAt<MatrixRecord>(2);
  if (source == nullptr || dest == nullptr || out == nullptr) return Fail(paramErr);
  // Unknowns: a, b, c, d, tx, ty, u, v; with rows [x y 1] * M:
  // X (u x + v y + 1) = a x + c y + tx and Y (u x + v y + 1) = b x + d y + ty.
  double m[8][9] = {};
  // Each corner fills two rows, one for X and one for Y, with the known side in the ninth column.
  // A corner at (1, 0) going to (2, 0) gives the X row 1 0 0 0 1 0 -2 0 and 2, which says a + tx -
  // 2u = 2.
  for (int i = 0; i < 4; ++i) {
    double x = source[2 * i] / 65536.0, y = source[2 * i + 1] / 65536.0;
    double X = dest[2 * i] / 65536.0, Y = dest[2 * i + 1] / 65536.0;
    double rowX[9] = {x, 0, y, 0, 1, 0, -x * X, -y * X, X};
    double rowY[9] = {0, x, 0, y, 0, 1, -x * Y, -y * Y, Y};
    std::memcpy(m[2 * i], rowX, sizeof rowX);
    std::memcpy(m[2 * i + 1], rowY, sizeof rowY);
  }
  // Gauss-Jordan elimination: each column is cleared both above and below its pivot, so only the
  // diagonal remains and no back substitution is needed.
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    // Takes the largest value left in the column as pivot. The diagonal itself can be zero, as it
    // is at the start when the first source corner has x = 0, and small pivots magnify rounding
    // errors.
    for (int r = col + 1; r < 8; ++r) {
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    }
    if (std::fabs(m[pivot][col]) < 1e-12) return Fail(paramErr);  // corners in a line
    if (pivot != col) std::swap(m[pivot], m[col]);
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      double f = m[r][col] / m[col][col];
      // Starts at col because the pivot row already has zeros to the left of it.
      for (int k = col; k < 9; ++k) m[r][k] -= f * m[col][k];
    }
  }
  double v[8];
  // With only the diagonal left, each unknown is its right-hand side divided by its own
  // coefficient.
  for (int i = 0; i < 8; ++i) v[i] = m[i][8] / m[i][i];
  auto fixed = [](double value, double one) -> int64_t { return std::llround(value * one); };
  // Arranged by rows as a b u, c d v, tx ty w. The third column is 2.30 and the others are 16.16:
  // a tx of 10 is stored as 655360 and a u of 0.5 as 536870912. The last cell is the fixed 1.0 of
  // the equations, 0x40000000 in 2.30.
  int64_t cells[9] = {fixed(v[0], 65536), fixed(v[1], 65536), fixed(v[6], 1073741824.0),
                      fixed(v[2], 65536), fixed(v[3], 65536), fixed(v[7], 1073741824.0),
                      fixed(v[4], 65536), fixed(v[5], 65536), 0x40000000};
  // In 32 bits the third column can hold only values from -2 to just under 2, and the others from
  // -32768 to just under 32768.
  for (int64_t c : cells) {
    if (c > INT32_MAX || c < INT32_MIN) return Fail(paramErr);  // not representable
  }
  // Written only after every cell has passed, so a failed call leaves the caller's matrix
  // unchanged. Cell 5, which is v, goes to row 1, column 2.
  for (int i = 0; i < 9; ++i) out->matrix[i / 3][i % 3] = Fixed(cells[i]);
  return noErr;
}

}  // namespace

// As in MovieCalls, the span refers to a static table, and a handler has to be listed in it to be
// reachable.
std::span<const Call> TrackCalls() {
  static const Call calls[] = {
      {Selector::NewMovieTrack, DoNewMovieTrack},
      {Selector::DisposeMovieTrack, DoDisposeMovieTrack},
      {Selector::GetTrackMovie, DoGetTrackMovie},
      {Selector::GetTrackMedia, DoGetTrackMedia},
      {Selector::GetTrackDuration, DoGetTrackDuration},
      {Selector::GetTrackOffset, DoGetTrackOffset},
      {Selector::SetTrackOffset, DoSetTrackOffset},
      {Selector::GetTrackEnabled, DoGetTrackEnabled},
      {Selector::SetTrackEnabled, DoSetTrackEnabled},
      {Selector::GetTrackVolume, DoGetTrackVolume},
      {Selector::SetTrackVolume, DoSetTrackVolume},
      {Selector::GetTrackLayer, DoGetTrackLayer},
      {Selector::SetTrackLayer, DoSetTrackLayer},
      {Selector::GetTrackDimensions, DoGetTrackDimensions},
      {Selector::SetTrackDimensions, DoSetTrackDimensions},
      {Selector::GetTrackID, DoGetTrackID},
      {Selector::GetTrackCreationTime, DoGetTrackCreationTime},
      {Selector::GetTrackModificationTime, DoGetTrackModificationTime},
      {Selector::TrackTimeToMediaTime, DoTrackTimeToMediaTime},
      {Selector::GetTrackNextInterestingTime, DoGetTrackNextInterestingTime},
      {Selector::InsertMediaIntoTrack, DoInsertMediaIntoTrack},
      {Selector::InsertTrackSegment, DoInsertTrackSegment},
      {Selector::InsertEmptyTrackSegment, DoInsertEmptyTrackSegment},
      {Selector::DeleteTrackSegment, DoDeleteTrackSegment},
      {Selector::ScaleTrackSegment, DoScaleTrackSegment},
      {Selector::GetTrackDataSize, DoGetTrackDataSize},
      {Selector::GetTrackUserData, DoGetTrackUserData},
      {Selector::AddTrackReference, DoAddTrackReference},
      {Selector::DeleteTrackReference, DoDeleteTrackReference},
      {Selector::GetTrackReferenceCount, DoGetTrackReferenceCount},
      {Selector::GetNextTrackReferenceType, DoGetNextTrackReferenceType},
      {Selector::GetTrackReference, DoGetTrackReference},
      {Selector::AddClonedTrackToMovie, DoAddClonedTrackToMovie},
      {Selector::GetTrackMatrix, DoGetTrackMatrix},
      {Selector::SetTrackMatrix, DoSetTrackMatrix},
      {Selector::GetTrackEditCount, DoGetTrackEditCount},
      {Selector::SetTrackSoundLocalizationSettings, DoSetTrackSoundLocalization},
      {Selector::GetTrackSoundLocalizationSettings, DoGetTrackSoundLocalization},
      {Selector::GetTrackEdit, DoGetTrackEdit},
      {Selector::QuadToQuadMatrix, DoQuadToQuadMatrix},
  };
  return calls;
}

}  // namespace zelkqt::standin
