// Calls on movies: times, geometry, playback state, tracks.
#include "movie_calls.h"

#include <algorithm>
#include <cstring>

#include "edits.h"
#include "images/image_calls.h"
#include "objects.h"
#include "time_math.h"

namespace zelkqt::standin {
namespace {

// Each handler reads its arguments by slot number from Args, finds its MovieState there, reads or
// changes it and returns one 32-bit word. Where the word is itself the answer, a bad movie is
// reported through FailAnswering with 0 as the answer; elsewhere Fail gives the error. Times, box
// and matrix are plain fields, so a setter also has to keep related fields in step, as the box and
// matrix setters do. BoxOf and EndOf derive values that more than one rule depends on. The
// handlers are local to the file and are reached through the table in MovieCalls.
int32_t DoNewMovie(const Args& a) {
  return Word(NewMovieHandle(EmptyMovie((a.UInt32At(0) & newMovieActive) != 0)));
}
int32_t DoDisposeMovie(const Args& a) {
  // The lookup serves only as a check here, because DisposeMovieState takes the handle word and
  // not the pointer.
  if (a.MovieAt(0) == nullptr) return Fail(invalidMovie);
  DisposeMovieState(a.UInt32At(0));
  return noErr;
}

int32_t DoGetMovieTimeScale(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->timeScale;
}
int32_t DoSetMovieTimeScale(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  TimeScale scale = a.Int32At(1);
  // The new scale becomes the divisor of later conversions, so zero and negative values are
  // refused before anything is changed.
  if (scale <= 0) return Fail(paramErr);
  if (scale == m->timeScale) return noErr;
  // Converts one time from the old scale to the new: 300 units at scale 600 become 500 at scale
  // 1000. The clamp keeps a large result within a 32-bit TimeValue instead of letting it wrap.
  auto rescale = [&](TimeValue& v) {
    v = TimeValue(std::clamp<int64_t>(MulDiv(v, scale, m->timeScale), INT32_MIN, INT32_MAX));
  };
  // Only an edit's duration is counted in movie time. Its mediaTime and mediaDuration are in the
  // media's own scale and must stay as they are. Each edit is converted separately, so the new
  // total can differ by a few units from the old total converted at once.
  for (auto& track : m->tracks) {
    for (Edit& e : track->edits) rescale(e.duration);
  }
  rescale(m->currentTime);
  rescale(m->selectionStart);
  rescale(m->selectionDuration);
  rescale(m->posterTime);
  // Assigned after all conversions, because rescale reads the old scale from this field as its
  // divisor.
  m->timeScale = scale;
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieDuration(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->Duration();
}
int32_t DoGetMovieTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // The record is optional; without one the caller still gets the time as the returned word.
  if (TimeRecord* record = a.PointerAt<TimeRecord>(1)) {
    record->valueLow = uint32_t(m->currentTime);
    // Extends the sign into the high half, so that both halves together read as one 64-bit number:
    // -5 gives a low word of 0xFFFFFFFB and a high word of -1.
    record->valueHigh = m->currentTime < 0 ? -1 : 0;
    record->scale = m->timeScale;
    // The time base has no state of its own here; its id is made from the movie, just as in
    // DoGetMovieTimeBase.
    record->base = AsHandle<TimeBaseObject>(IdOf(Kind::TimeBase, m));
  }
  return m->currentTime;
}
int32_t DoSetMovieTimeValue(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  SetTime(*m, a.Int32At(1));
  return noErr;
}
int32_t DoGetMovieTimeBase(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return int32_t(IdOf(Kind::TimeBase, m));
}
int32_t DoSetMovieTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  TimeScale scale = a.Int32At(2);
  if (scale <= 0) return Fail(paramErr);
  // Converts from the caller's scale to the movie's: 50 at scale 100 is 300 in a movie of scale
  // 600. The product is formed in 64 bits because two 32-bit factors can overflow, and the
  // division drops any fraction.
  SetTime(*m, int64_t(a.Int32At(1)) * m->timeScale / scale);
  return noErr;
}
int32_t DoGetMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  Put(a.PointerAt<TimeValue>(1), m->selectionStart);
  Put(a.PointerAt<TimeValue>(2), m->selectionDuration);
  return noErr;
}
int32_t DoSetMovieSelection(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // Negative values become 0 and are not refused, so the call succeeds for any start and duration.
  // The selection is not compared with the movie's length.
  m->selectionStart = std::max(0, a.Int32At(1));
  m->selectionDuration = std::max(0, a.Int32At(2));
  return noErr;
}
int32_t DoGetMovieActiveSegment(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  Put(a.PointerAt<TimeValue>(1), m->activeStart);
  Put(a.PointerAt<TimeValue>(2), m->activeDuration);
  return noErr;
}
int32_t DoSetMovieActiveSegment(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // A negative start means that no active segment is set. It is stored as -1 and the duration as
  // 0, whatever was passed: -7 and 100 become -1 and 0. DoGoToBeginning and EndOf rely on the sign
  // of activeStart to tell the two cases apart.
  m->activeStart = a.Int32At(1) < 0 ? -1 : a.Int32At(1);
  m->activeDuration = a.Int32At(1) < 0 ? 0 : std::max(0, a.Int32At(2));
  return noErr;
}
int32_t DoGetMoviePosterTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->posterTime;
}
int32_t DoSetMoviePosterTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->posterTime = a.Int32At(1);
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieNaturalBoundsRect(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  QDRect* out = a.PointerAt<QDRect>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = m->NaturalBounds();
  return noErr;
}
// Gives the box set explicitly if there is one, and otherwise derives it from the natural bounds
// and the matrix. With natural bounds 320 wide, a horizontal scale of 0x20000 and a shift of 10,
// left is 10 and right is 650. Only the two scales and the shift are used, so rotation and skew do
// not show in the result. The natural right and bottom are taken as width and height, which
// presumes bounds that begin at 0.
QDRect BoxOf(const MovieState& m) {
  if (m.boxSet) return m.box;
  QDRect natural = m.NaturalBounds();
  int32_t sx = m.matrix.matrix[0][0], sy = m.matrix.matrix[1][1];
  int16_t left = int16_t(m.matrix.matrix[2][0] >> 16), top = int16_t(m.matrix.matrix[2][1] >> 16);
  // The products need 64 bits: a height of 20000 at a scale of 2.0 is already too large for 32
  // bits before the shift.
  return QDRect{top, left, int16_t(top + ((int64_t(natural.bottom) * sy) >> 16)),
                int16_t(left + ((int64_t(natural.right) * sx) >> 16))};
}
int32_t DoGetMovieBox(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  QDRect* out = a.PointerAt<QDRect>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = BoxOf(*m);
  return noErr;
}
int32_t DoSetMovieBox(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  const QDRect* box = a.PointerAt<const QDRect>(1);
  if (box == nullptr) return Fail(paramErr);
  m->box = *box;
  // From here on BoxOf returns the stored box, until DoSetMovieMatrix clears the flag.
  m->boxSet = true;
  // Keep the matrix in step so that a written file shows the same box.
  QDRect natural = m->NaturalBounds();
  // Starting from identity discards any rotation or skew of the former matrix; only scale and
  // position are filled in below.
  m->matrix = IdentityMatrix();
  // A movie with no natural width keeps a scale of 1.0, which avoids a division by zero; the
  // height is treated likewise. A box 640 wide over natural bounds 320 wide gives 0x20000, which
  // is 2.0 in 16.16.
  if (natural.right > 0)
    m->matrix.matrix[0][0] = Fixed((int64_t(box->right - box->left) << 16) / natural.right);
  if (natural.bottom > 0)
    m->matrix.matrix[1][1] = Fixed((int64_t(box->bottom - box->top) << 16) / natural.bottom);
  // A 16-bit coordinate times 65536 still fits in 32 bits, negative ones included.
  m->matrix.matrix[2][0] = Fixed(int32_t(box->left) * 65536);
  m->matrix.matrix[2][1] = Fixed(int32_t(box->top) * 65536);
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieMatrix(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  MatrixRecord* out = a.PointerAt<MatrixRecord>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = m->matrix;
  return noErr;
}
int32_t DoSetMovieMatrix(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  const MatrixRecord* matrix = a.PointerAt<const MatrixRecord>(1);
  // A null pointer is a valid argument and resets the matrix to identity.
  m->matrix = matrix ? *matrix : IdentityMatrix();
  // The explicit box has to give way, or BoxOf would go on returning it and ignore the new matrix.
  m->boxSet = false;
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieRate(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->rate;
}
int32_t DoSetMovieRate(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // The current rate is set without Touch, while the preferred rate goes through it. The current
  // and preferred volumes are split in the same way.
  m->rate = a.Int32At(1);
  return noErr;
}
int32_t DoGetMoviePreferredRate(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->preferredRate;
}
int32_t DoSetMoviePreferredRate(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->preferredRate = a.Int32At(1);
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieVolume(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->volume;
}
int32_t DoSetMovieVolume(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->volume = a.Int16At(1);
  return noErr;
}
int32_t DoGetMoviePreferredVolume(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->preferredVolume;
}
int32_t DoSetMoviePreferredVolume(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->preferredVolume = a.Int16At(1);
  Touch(*m);
  return noErr;
}
int32_t DoSetMoviePlayHints(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // Slot 2 is a mask of the hints to change and slot 1 holds their new values; hints outside the
  // mask are kept. With hints 0101, values 0010 and mask 0011 the result is 0110.
  m->playHints = (m->playHints & ~a.UInt32At(2)) | (a.UInt32At(1) & a.UInt32At(2));
  return noErr;
}
int32_t DoGetMoviePlayHints(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return int32_t(m->playHints);
}
int32_t DoGetMovieActive(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->active ? 1 : 0;
}
int32_t DoSetMovieActive(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // The flag is a one-byte Boolean carried in a 32-bit word, so only the low byte counts: 0x100
  // reads as off.
  m->active = (a.UInt32At(1) & 0xFF) != 0;
  return noErr;
}
int32_t DoGetMovieLoadState(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // A valid movie is reported as completely loaded at any time, so a caller that polls for this
  // state stops at its first call.
  return kMovieLoadStateComplete;
}
int32_t DoHasMovieChanged(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return m->changed ? 1 : 0;
}
int32_t DoClearMovieChanged(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->changed = false;
  return noErr;
}
int32_t DoMoviesTask(const Args& a) {
  // A zero handle is accepted and does nothing, while a nonzero handle that finds no movie is an
  // error.
  if (a.UInt32At(0) != 0) {
    if (a.MovieAt(0) == nullptr) return Fail(invalidMovie);
    DrawMovieIntoItsWorld(*a.MovieAt(0));
  }
  return noErr;
}
// Checks the movie and draws nothing; drawing is done in DoMoviesTask.
int32_t DoUpdateMovie(const Args& a) {
  if (a.MovieAt(0) == nullptr) return Fail(invalidMovie);
  return noErr;
}
int32_t DoStartMovie(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  // Playing starts from the current time, which is left alone. A preferred rate of 0 leaves the
  // movie stopped.
  m->rate = m->preferredRate;
  return noErr;
}
int32_t DoStopMovie(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->rate = 0;
  return noErr;
}
int32_t DoGoToBeginning(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  SetTime(*m, m->activeStart >= 0 ? m->activeStart : 0);
  return noErr;
}
// End of playing in movie time, shared by DoGoToEnd and DoIsMovieDone so that both go by the same
// point. An active segment ends it early but cannot extend it: in a movie of 1000 units, a segment
// at 200 lasting 300 ends at 500, and one at 900 lasting 300 ends at 1000.
TimeValue EndOf(const MovieState& m) {
  return m.activeStart >= 0 ? std::min<TimeValue>(m.Duration(), m.activeStart + m.activeDuration)
                            : m.Duration();
}
int32_t DoGoToEnd(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  SetTime(*m, EndOf(*m));
  return noErr;
}
int32_t DoIsMovieDone(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // Decided by position alone, so a movie of no length is done at time 0.
  return m->currentTime >= EndOf(*m) ? 1 : 0;
}
int32_t DoGetMovieTrackCount(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return int32_t(m->tracks.size());
}
int32_t DoGetMovieIndTrack(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  int32_t index = a.Int32At(1);
  // Tracks are counted from 1: with three tracks, index 3 reads tracks[2], while 0 and 4 give
  // badTrackIndex.
  if (index < 1 || size_t(index) > m->tracks.size()) return FailAnswering(badTrackIndex, 0);
  return int32_t(IdOf(Kind::Track, m->tracks[size_t(index - 1)].get()));
}
int32_t DoGetMovieTrack(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // This looks for a track's ID, which is unrelated to its position in the list. Zero and negative
  // values are not looked up and end in the same error as an unknown ID.
  TrackState* track = a.Int32At(1) > 0 ? m->TrackByID(a.UInt32At(1)) : nullptr;
  if (track == nullptr) return FailAnswering(badTrackIndex, 0);
  return int32_t(IdOf(Kind::Track, track));
}
int32_t DoGetMovieDataSize(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // Summed in 64 bits, since several tracks together can exceed 32 bits; Clamp32 narrows only the
  // final total.
  uint64_t bytes = 0;
  for (const auto& track : m->tracks) bytes += TrackDataSize(*track, a.Int32At(1), a.Int32At(2));
  return Clamp32(bytes);
}
int32_t DoGetMovieUserData(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // The user data is a member of the movie, so this id stands for a part of it and does not
  // outlive it.
  return int32_t(IdOf(Kind::UserData, &m->userData));
}
int32_t DoGetMovieNextInterestingTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  int16_t flags = a.Int16At(1);
  int16_t typeCount = a.Int16At(2);
  const OSType* types = a.PointerAt<const OSType>(3);
  // A count of 0 means every media type, and only then may the type list be null.
  if (typeCount < 0 || (typeCount > 0 && types == nullptr)) return Fail(paramErr);
  Fixed rate = a.Int32At(5);
  // Begins with time -1 and duration 0, which is also what the caller receives, together with
  // noErr, when no track has anything to offer.
  InterestingTime best;
  for (const auto& track : m->tracks) {
    if (!track->enabled || !track->media) continue;
    if (typeCount > 0 &&
        std::find(types, types + typeCount, track->media->type) == types + typeCount)
      continue;
    InterestingTime t = NextInterestingTime(*track, flags, a.Int32At(4), rate);
    if (t.time < 0) continue;
    // Keeps the candidate nearest in the direction of play: of 240 and 300, a rate of zero or more
    // picks 240 and a negative one 300. The comparison is strict, so on a tie the earlier track's
    // duration is kept.
    if (best.time < 0 || (rate >= 0 ? t.time < best.time : t.time > best.time)) best = t;
  }
  Put(a.PointerAt<TimeValue>(6), best.time);
  Put(a.PointerAt<TimeValue>(7), best.duration);
  return noErr;
}
int32_t DoSetMovieProgressProc(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return Fail(invalidMovie);
  m->progressProc = a.Int32At(1);
  return noErr;
}
// Only checks its arguments, in the order movie, time, duration, so the first bad one decides the
// error code.
int32_t DoLoadMovieIntoRam(const Args& a) {
  if (a.MovieAt(0) == nullptr) return Fail(invalidMovie);
  if (a.Int32At(1) < 0) return Fail(invalidTime);
  if (a.Int32At(2) < 0) return Fail(invalidDuration);
  return noErr;
}
int32_t DoGetMovieCreationTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  // A count above INT32_MAX comes out negative in the returned word and has to be read back as
  // unsigned.
  return int32_t(m->creationTime);
}
int32_t DoGetMovieModificationTime(const Args& a) {
  MovieState* m = a.MovieAt(0);
  if (m == nullptr) return FailAnswering(invalidMovie, 0);
  return int32_t(m->modificationTime);
}

}  // namespace

// The table is static, so the returned span stays valid for the rest of the program. A new handler
// can be reached from outside only once it has an entry here.
std::span<const Call> MovieCalls() {
  static const Call calls[] = {
      {Selector::NewMovie, DoNewMovie},
      {Selector::DisposeMovie, DoDisposeMovie},
      {Selector::GetMovieTimeScale, DoGetMovieTimeScale},
      {Selector::SetMovieTimeScale, DoSetMovieTimeScale},
      {Selector::GetMovieDuration, DoGetMovieDuration},
      {Selector::GetMovieTime, DoGetMovieTime},
      {Selector::SetMovieTimeValue, DoSetMovieTimeValue},
      {Selector::GetMovieTimeBase, DoGetMovieTimeBase},
      {Selector::SetMovieTime, DoSetMovieTime},
      {Selector::GetMovieSelection, DoGetMovieSelection},
      {Selector::SetMovieSelection, DoSetMovieSelection},
      {Selector::GetMovieActiveSegment, DoGetMovieActiveSegment},
      {Selector::SetMovieActiveSegment, DoSetMovieActiveSegment},
      {Selector::GetMoviePosterTime, DoGetMoviePosterTime},
      {Selector::SetMoviePosterTime, DoSetMoviePosterTime},
      {Selector::GetMovieNaturalBoundsRect, DoGetMovieNaturalBoundsRect},
      {Selector::GetMovieBox, DoGetMovieBox},
      {Selector::SetMovieBox, DoSetMovieBox},
      {Selector::GetMovieMatrix, DoGetMovieMatrix},
      {Selector::SetMovieMatrix, DoSetMovieMatrix},
      {Selector::GetMovieRate, DoGetMovieRate},
      {Selector::SetMovieRate, DoSetMovieRate},
      {Selector::GetMoviePreferredRate, DoGetMoviePreferredRate},
      {Selector::SetMoviePreferredRate, DoSetMoviePreferredRate},
      {Selector::GetMovieVolume, DoGetMovieVolume},
      {Selector::SetMovieVolume, DoSetMovieVolume},
      {Selector::GetMoviePreferredVolume, DoGetMoviePreferredVolume},
      {Selector::SetMoviePreferredVolume, DoSetMoviePreferredVolume},
      {Selector::SetMoviePlayHints, DoSetMoviePlayHints},
      {Selector::GetMoviePlayHints, DoGetMoviePlayHints},
      {Selector::GetMovieActive, DoGetMovieActive},
      {Selector::SetMovieActive, DoSetMovieActive},
      {Selector::GetMovieLoadState, DoGetMovieLoadState},
      {Selector::HasMovieChanged, DoHasMovieChanged},
      {Selector::ClearMovieChanged, DoClearMovieChanged},
      {Selector::MoviesTask, DoMoviesTask},
      {Selector::UpdateMovie, DoUpdateMovie},
      {Selector::StartMovie, DoStartMovie},
      {Selector::StopMovie, DoStopMovie},
      {Selector::GoToBeginningOfMovie, DoGoToBeginning},
      {Selector::GoToEndOfMovie, DoGoToEnd},
      {Selector::IsMovieDone, DoIsMovieDone},
      {Selector::GetMovieTrackCount, DoGetMovieTrackCount},
      {Selector::GetMovieIndTrack, DoGetMovieIndTrack},
      {Selector::GetMovieTrack, DoGetMovieTrack},
      {Selector::GetMovieDataSize, DoGetMovieDataSize},
      {Selector::GetMovieUserData, DoGetMovieUserData},
      {Selector::GetMovieNextInterestingTime, DoGetMovieNextInterestingTime},
      {Selector::SetMovieProgressProc, DoSetMovieProgressProc},
      {Selector::LoadMovieIntoRam, DoLoadMovieIntoRam},
      {Selector::GetMovieCreationTime, DoGetMovieCreationTime},
      {Selector::GetMovieModificationTime, DoGetMovieModificationTime},
  };
  return calls;
}

}  // namespace zelkqt::standin
