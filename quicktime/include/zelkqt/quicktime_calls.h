// Typed wrappers of the QuickTime calls the movie plugins make. Each one is
// a single dispatcher call (QuickTimeLibrary::Call) with its selector; while
// QuickTime is unbound each returns what the dispatcher gives: -2095 for
// statuses, the same word reinterpreted for values (callers check
// GetMoviesError, which then reports -2095 too).
#pragma once

#include <zelkqt/quicktime_library.h>

namespace zelkqt {

using QT = QuickTimeLibrary;
using S = Selector;

// Turns typed C++ arguments into dispatcher calls and turns the 32-bit word that comes back into
// the type the caller expects. The result takes one of three paths: statuses and plain values are
// cast directly, counts and flags pass through Answer, and pointers pass through Object, which
// uses the conversion here. The wrappers keep no state of their own; whether QuickTime is bound
// lives in the library object passed as the first argument. Void wrappers drop the returned word,
// so a caller that needs to know how such a call went has to ask an error call afterwards.
template <typename T>
inline T As(int32_t word) {
  // Decided at compile time, because neither cast would compile for both kinds of type.
  if constexpr (std::is_pointer_v<T>) {
    // Going through uint32_t first zero-extends the word. A direct widening of a word with its top
    // bit set would fill the upper half of a 64-bit pointer with ones; this way 0x80001000 stays
    // 0x80001000.
    return reinterpret_cast<T>(uintptr_t(uint32_t(word)));
  } else {
    // A narrower T keeps the low bits, so -2095 survives a cast to a 16-bit type unchanged.
    return T(word);
  }
}
// A value answered while QuickTime is unbound is 0, not -2095. The call is
// made first, so that it binds QuickTime when it can.
inline int32_t Answer(QT& qt, int32_t word) { return qt.IsBound() ? word : 0; }
// Pointer results are null while QuickTime is unbound, not -2095.
template <typename T>
inline T Object(QT& qt, int32_t word) {
  // The dispatcher call is an argument of this function, so it has finished before IsBound is
  // asked here. Without the test, -2095 would become the non-null pointer 0xFFFFF7D1 and pass a
  // caller's null check.
  return qt.IsBound() ? As<T>(word) : nullptr;
}

// ---------------------------------------------------------------- system
inline OSErr Gestalt(QT& qt, OSType selector, int32_t* response) {
  // The status only tells whether the selector was answered; the answer itself arrives through
  // response, so test the status before reading it.
  return OSErr(qt.Call<S::Gestalt>(selector, response));
}
// Reading the error also clears it in QuickTime, so keep the result in a variable if it is needed
// twice.
inline OSErr GetMoviesError(QT& qt) { return OSErr(qt.Call<S::GetMoviesError>()); }

// ---------------------------------------------------------------- handles
inline Handle NewHandle(QT& qt, int32_t bytes) {
  // A null result means either unbound or out of memory; MemError gives the reason. The caller
  // owns the handle and gives it back with DisposeHandle.
  return Object<Handle>(qt, qt.Call<S::NewHandle>(bytes));
}
inline Handle NewHandleClear(QT& qt, int32_t bytes) {
  // Same ownership as NewHandle, but the block starts out as zero bytes.
  return Object<Handle>(qt, qt.Call<S::NewHandleClear>(bytes));
}
// Meant for handles the caller owns. Movies, tracks and media have dispose calls of their own.
inline void DisposeHandle(QT& qt, Handle h) { qt.Call<S::DisposeHandle>(h); }
// Unbound gives size 0, so a copy loop bounded by this size does nothing instead of working with a
// negative length.
inline int32_t GetHandleSize(QT& qt, Handle h) { return Answer(qt, qt.Call<S::GetHandleSize>(h)); }
// Returns no status: growing a handle can fail, and MemError right afterwards is how to find out.
// The block may move, so a pointer taken from the handle earlier has to be taken again.
inline void SetHandleSize(QT& qt, Handle h, int32_t bytes) { qt.Call<S::SetHandleSize>(h, bytes); }
// Keeps the block in place while a pointer into it is in use. Pair it with HUnlock, and resize
// only while unlocked.
inline void HLock(QT& qt, Handle h) { qt.Call<S::HLock>(h); }
inline void HUnlock(QT& qt, Handle h) { qt.Call<S::HUnlock>(h); }
// Reports on the latest memory call, so ask before making another one.
inline OSErr MemError(QT& qt) { return OSErr(qt.Call<S::MemError>()); }

// ---------------------------------------------------------------- files
inline OSErr NativePathNameToFSSpec(QT& qt, const char* path, FSSpec* location, int32_t flags) {
  // The file calls below take an FSSpec and not a path, so a native path passes through here
  // first.
  return OSErr(qt.Call<S::NativePathNameToFSSpec>(path, location, flags));
}
// The reverse conversion; bytes is the room in path, which the caller provides.
inline OSErr FSSpecToNativePathName(QT& qt, const FSSpec* location, char* path, int32_t bytes,
                                    int32_t flags) {
  return OSErr(qt.Call<S::FSSpecToNativePathName>(location, path, bytes, flags));
}
// Two results come back through pointers: the open file reference, which CloseMovieFile ends, and
// the new movie, which DisposeMovie ends. Creating the file does not store the movie's description
// in it; AddMovieResource does that once the tracks are built.
inline OSErr CreateMovieFile(QT& qt, const FSSpec* location, OSType creator, int16_t script,
                             uint32_t flags, int16_t* fileRef, Movie* movie) {
  return OSErr(qt.Call<S::CreateMovieFile>(location, creator, script, flags, fileRef, movie));
}
// Opens the file only. NewMovieFromFile then builds a movie from the reference, after which the
// file can be closed when nothing more is to be written to it.
inline OSErr OpenMovieFile(QT& qt, const FSSpec* location, int16_t* fileRef, int8_t permission) {
  return OSErr(qt.Call<S::OpenMovieFile>(location, fileRef, permission));
}
inline OSErr CloseMovieFile(QT& qt, int16_t fileRef) {
  return OSErr(qt.Call<S::CloseMovieFile>(fileRef));
}
// resId is a pointer because the id of the resource used is also written back. Keep that id if the
// movie is to be saved again with UpdateMovieResource. The name is a Pascal string, with its
// length in the first byte.
inline OSErr NewMovieFromFile(QT& qt, Movie* movie, int16_t fileRef, int16_t* resId,
                              const unsigned char* name, int16_t flags,
                              uint8_t* dataRefWasChanged) {
  return OSErr(qt.Call<S::NewMovieFromFile>(movie, fileRef, resId, name, flags, dataRefWasChanged));
}
// Takes resId by pointer, since the id may be chosen by the call and reported back.
inline OSErr AddMovieResource(QT& qt, Movie movie, int16_t fileRef, int16_t* resId,
                              const unsigned char* name) {
  return OSErr(qt.Call<S::AddMovieResource>(movie, fileRef, resId, name));
}
// Takes resId by value: it replaces a resource that already exists, so the id has to be known from
// loading or adding.
inline OSErr UpdateMovieResource(QT& qt, Movie movie, int16_t fileRef, int16_t resId,
                                 const unsigned char* name) {
  return OSErr(qt.Call<S::UpdateMovieResource>(movie, fileRef, resId, name));
}
// Gives a movie and not a status, so a failure shows as a null result or through GetMoviesError.
// The movie returned is a new one, separate from the one passed in, and the caller disposes of it.
inline Movie FlattenMovieData(QT& qt, Movie movie, uint32_t flattenFlags, const FSSpec* location,
                              OSType creator, int16_t script, uint32_t createFlags) {
  return Object<Movie>(qt, qt.Call<S::FlattenMovieData>(movie, flattenFlags, location, creator,
                                                        script, createFlags));
}
// Two separate results: target receives the file found, and changed tells whether the alias was
// updated on the way and so needs saving again.
inline OSErr ResolveAlias(QT& qt, const FSSpec* base, Handle alias, FSSpec* target,
                          uint8_t* changed) {
  return OSErr(qt.Call<S::ResolveAlias>(base, alias, target, changed));
}
inline OSErr DeleteMovieFile(QT& qt, const FSSpec* location) {
  return OSErr(qt.Call<S::DeleteMovieFile>(location));
}

// ---------------------------------------------------------------- movies
inline Movie NewMovie(QT& qt, uint32_t flags) {
  // The caller owns the movie and ends it with DisposeMovie.
  return Object<Movie>(qt, qt.Call<S::NewMovie>(flags));
}
// Takes the movie's tracks and media with it, so Track and Media values obtained from the movie
// must not be used afterwards.
inline void DisposeMovie(QT& qt, Movie m) { qt.Call<S::DisposeMovie>(m); }
// Units per second for the movie's time values: with a scale of 600, a duration of 1800 is 3
// seconds. Unbound gives -2095 and not 0, so a caller that divides by the scale should check for
// an error first.
inline TimeScale GetMovieTimeScale(QT& qt, Movie m) { return qt.Call<S::GetMovieTimeScale>(m); }
inline void SetMovieTimeScale(QT& qt, Movie m, TimeScale scale) {
  qt.Call<S::SetMovieTimeScale>(m, scale);
}
inline TimeValue GetMovieDuration(QT& qt, Movie m) { return qt.Call<S::GetMovieDuration>(m); }
// The time comes back as the result; timeRecord may be null when the fuller record is not wanted.
inline TimeValue GetMovieTime(QT& qt, Movie m, TimeRecord* timeRecord) {
  return qt.Call<S::GetMovieTime>(m, timeRecord);
}
// The time is in the movie's own scale: with a scale of 600, 300 is half a second in.
inline void SetMovieTimeValue(QT& qt, Movie m, TimeValue t) { qt.Call<S::SetMovieTimeValue>(m, t); }
// The time base belongs to the movie and is not for the caller to dispose of.
inline TimeBase GetMovieTimeBase(QT& qt, Movie m) {
  return Object<TimeBase>(qt, qt.Call<S::GetMovieTimeBase>(m));
}
inline void SetMovieTime(QT& qt, Movie m, TimeValue value, TimeScale scale, TimeBase base) {
  qt.Call<S::SetMovieTime>(m, value, scale, base);
}
inline void GetMovieSelection(QT& qt, Movie m, TimeValue* start, TimeValue* duration) {
  qt.Call<S::GetMovieSelection>(m, start, duration);
}
// Start and duration, not start and end: selecting 600 to 900 takes a start of 600 and a duration
// of 300. The cut, copy, paste and clear calls below work on this selection.
inline void SetMovieSelection(QT& qt, Movie m, TimeValue start, TimeValue duration) {
  qt.Call<S::SetMovieSelection>(m, start, duration);
}
inline void GetMovieActiveSegment(QT& qt, Movie m, TimeValue* start, TimeValue* duration) {
  qt.Call<S::GetMovieActiveSegment>(m, start, duration);
}
// A start of -1 makes the whole movie active again.
inline void SetMovieActiveSegment(QT& qt, Movie m, TimeValue start, TimeValue duration) {
  qt.Call<S::SetMovieActiveSegment>(m, start, duration);
}
inline TimeValue GetMoviePosterTime(QT& qt, Movie m) { return qt.Call<S::GetMoviePosterTime>(m); }
inline void SetMoviePosterTime(QT& qt, Movie m, TimeValue t) {
  qt.Call<S::SetMoviePosterTime>(m, t);
}
// The bounds at the movie's natural size, whatever box it is shown in at present; GetMovieBox
// gives the latter.
inline void GetMovieNaturalBoundsRect(QT& qt, Movie m, QDRect* r) {
  qt.Call<S::GetMovieNaturalBoundsRect>(m, r);
}
inline void GetMovieBox(QT& qt, Movie m, QDRect* r) { qt.Call<S::GetMovieBox>(m, r); }
// Scaling to the new rectangle is done through the movie's matrix, so this and SetMovieMatrix
// overwrite each other's effect.
inline void SetMovieBox(QT& qt, Movie m, const QDRect* r) { qt.Call<S::SetMovieBox>(m, r); }
inline void GetMovieMatrix(QT& qt, Movie m, MatrixRecord* matrix) {
  qt.Call<S::GetMovieMatrix>(m, matrix);
}
inline void SetMovieMatrix(QT& qt, Movie m, const MatrixRecord* matrix) {
  qt.Call<S::SetMovieMatrix>(m, matrix);
}
// Fixed is 16.16: 65536 is normal speed, 32768 half speed, 0 stopped and a negative value
// backwards.
inline Fixed GetMovieRate(QT& qt, Movie m) { return qt.Call<S::GetMovieRate>(m); }
// Sets the movie going at once when the rate is not 0; SetMoviePreferredRate only stores the rate
// that StartMovie uses.
inline void SetMovieRate(QT& qt, Movie m, Fixed rate) { qt.Call<S::SetMovieRate>(m, rate); }
inline Fixed GetMoviePreferredRate(QT& qt, Movie m) { return qt.Call<S::GetMoviePreferredRate>(m); }
inline void SetMoviePreferredRate(QT& qt, Movie m, Fixed rate) {
  qt.Call<S::SetMoviePreferredRate>(m, rate);
}
// Volumes are 8.8 fixed point in 16 bits: 256 is full volume and 128 half. A negative value is
// silent but keeps its magnitude, so -128 can be turned back to 128.
inline int16_t GetMovieVolume(QT& qt, Movie m) { return int16_t(qt.Call<S::GetMovieVolume>(m)); }
inline void SetMovieVolume(QT& qt, Movie m, int16_t v) { qt.Call<S::SetMovieVolume>(m, v); }
inline int16_t GetMoviePreferredVolume(QT& qt, Movie m) {
  return int16_t(qt.Call<S::GetMoviePreferredVolume>(m));
}
// The preferred volume is stored with the movie, while SetMovieVolume affects only the current
// playback.
inline void SetMoviePreferredVolume(QT& qt, Movie m, int16_t v) {
  qt.Call<S::SetMoviePreferredVolume>(m, v);
}
// mask selects which bits change and hints gives their new values: hints 0 with mask 4 clears that
// one bit and leaves the others as they are.
inline void SetMoviePlayHints(QT& qt, Movie m, uint32_t hints, uint32_t mask) {
  qt.Call<S::SetMoviePlayHints>(m, hints, mask);
}
inline uint32_t GetMoviePlayHints(QT& qt, Movie m) {
  return uint32_t(qt.Call<S::GetMoviePlayHints>(m));
}
// Passes through Answer because -2095 is not 0: without it, an unbound QuickTime would report an
// active movie.
inline bool GetMovieActive(QT& qt, Movie m) {
  return Answer(qt, qt.Call<S::GetMovieActive>(m)) != 0;
}
// The flag is spelled out as a 32-bit 1 or 0, so that the dispatcher gets a full argument word.
inline void SetMovieActive(QT& qt, Movie m, bool active) {
  qt.Call<S::SetMovieActive>(m, int32_t(active ? 1 : 0));
}
// Returned as it comes, so unbound reads as a negative state, below the positive states of a
// loading movie.
inline int32_t GetMovieLoadState(QT& qt, Movie m) { return qt.Call<S::GetMovieLoadState>(m); }
// Stays true after an edit until ClearMovieChanged is called, which a caller does after saving.
inline bool HasMovieChanged(QT& qt, Movie m) {
  return Answer(qt, qt.Call<S::HasMovieChanged>(m)) != 0;
}
inline void ClearMovieChanged(QT& qt, Movie m) { qt.Call<S::ClearMovieChanged>(m); }
// Playback advances only while this is called regularly. milliseconds limits the time spent; 0
// still gives the movie one round of service.
inline void MoviesTask(QT& qt, Movie m, int32_t milliseconds) {
  qt.Call<S::MoviesTask>(m, milliseconds);
}
inline OSErr UpdateMovie(QT& qt, Movie m) { return OSErr(qt.Call<S::UpdateMovie>(m)); }
// Uses the preferred rate, so a movie whose preferred rate is 0 does not move.
inline void StartMovie(QT& qt, Movie m) { qt.Call<S::StartMovie>(m); }
inline void StopMovie(QT& qt, Movie m) { qt.Call<S::StopMovie>(m); }
inline void GoToBeginningOfMovie(QT& qt, Movie m) { qt.Call<S::GoToBeginningOfMovie>(m); }
inline void GoToEndOfMovie(QT& qt, Movie m) { qt.Call<S::GoToEndOfMovie>(m); }
// False while unbound, so a loop that waits for the end also needs an error check, or it would
// never leave.
inline bool IsMovieDone(QT& qt, Movie m) { return Answer(qt, qt.Call<S::IsMovieDone>(m)) != 0; }
// Unbound gives 0, so a loop from 1 to the count runs no rounds.
inline int32_t GetMovieTrackCount(QT& qt, Movie m) {
  return Answer(qt, qt.Call<S::GetMovieTrackCount>(m));
}
// index is a position counted from 1 and shifts when a track is removed. Use GetMovieTrack with an
// ID to find the same track again later.
inline Track GetMovieIndTrack(QT& qt, Movie m, int32_t index) {
  return Object<Track>(qt, qt.Call<S::GetMovieIndTrack>(m, index));
}
// Looks up by the ID that GetTrackID gives, which is not the position used by GetMovieIndTrack.
inline Track GetMovieTrack(QT& qt, Movie m, int32_t trackID) {
  return Object<Track>(qt, qt.Call<S::GetMovieTrack>(m, trackID));
}
// Not passed through Answer, so unbound gives -2095 and not 0; check for an error before adding
// sizes up.
inline int32_t GetMovieDataSize(QT& qt, Movie m, TimeValue start, TimeValue duration) {
  return qt.Call<S::GetMovieDataSize>(m, start, duration);
}
// The list belongs to the movie: change it with the user data calls, but do not hand it to
// DisposeUserData.
inline UserData GetMovieUserData(QT& qt, Movie m) {
  return Object<UserData>(qt, qt.Call<S::GetMovieUserData>(m));
}
// numTypes has to match the length of the types array. The sign of rate sets the direction of the
// search, and next receives -1 when nothing is found.
inline void GetMovieNextInterestingTime(QT& qt, Movie m, int16_t flags, int16_t numTypes,
                                        const OSType* types, TimeValue time, Fixed rate,
                                        TimeValue* next, TimeValue* duration) {
  qt.Call<S::GetMovieNextInterestingTime>(m, flags, numTypes, types, time, rate, next, duration);
}
// proc is the routine's address as a 32-bit word; 0 removes the routine and -1 selects QuickTime's
// own progress display.
inline void SetMovieProgressProc(QT& qt, Movie m, int32_t proc, int32_t refcon) {
  qt.Call<S::SetMovieProgressProc>(m, proc, refcon);
}
inline OSErr LoadMovieIntoRam(QT& qt, Movie m, TimeValue start, TimeValue duration, int32_t flags) {
  return OSErr(qt.Call<S::LoadMovieIntoRam>(m, start, duration, flags));
}
// Unsigned, because counts of seconds above 2147483647 would otherwise turn negative. Unbound
// therefore gives 4294965201, not a small or negative number.
inline uint32_t GetMovieCreationTime(QT& qt, Movie m) {
  return uint32_t(qt.Call<S::GetMovieCreationTime>(m));
}
inline uint32_t GetMovieModificationTime(QT& qt, Movie m) {
  return uint32_t(qt.Call<S::GetMovieModificationTime>(m));
}

// ---------------------------------------------------------------- edits
inline Movie CutMovieSelection(QT& qt, Movie m) {
  // The removed part comes back as a new movie that the caller disposes of; CopyMovieSelection
  // does the same but leaves the source as it was.
  return Object<Movie>(qt, qt.Call<S::CutMovieSelection>(m));
}
inline Movie CopyMovieSelection(QT& qt, Movie m) {
  return Object<Movie>(qt, qt.Call<S::CopyMovieSelection>(m));
}
// Replaces the current selection, whereas AddMovieSelection lays the source in parallel with it.
// The source movie stays the caller's to dispose of.
inline void PasteMovieSelection(QT& qt, Movie m, Movie source) {
  qt.Call<S::PasteMovieSelection>(m, source);
}
inline void ClearMovieSelection(QT& qt, Movie m) { qt.Call<S::ClearMovieSelection>(m); }
inline void AddMovieSelection(QT& qt, Movie m, Movie source) {
  qt.Call<S::AddMovieSelection>(m, source);
}
// The two time scales can differ: sourceIn and sourceDuration count in the source's scale, destIn
// in the destination's. One second is 600 in a movie of scale 600 and 1000 in one of scale 1000.
inline OSErr InsertMovieSegment(QT& qt, Movie source, Movie dest, TimeValue sourceIn,
                                TimeValue sourceDuration, TimeValue destIn) {
  return OSErr(qt.Call<S::InsertMovieSegment>(source, dest, sourceIn, sourceDuration, destIn));
}
inline OSErr InsertEmptyMovieSegment(QT& qt, Movie m, TimeValue destIn, TimeValue duration) {
  return OSErr(qt.Call<S::InsertEmptyMovieSegment>(m, destIn, duration));
}
// Stretches or squeezes the segment in time: an oldDuration of 600 and a newDuration of 1200 make
// it play at half speed.
inline OSErr ScaleMovieSegment(QT& qt, Movie m, TimeValue start, TimeValue oldDuration,
                               TimeValue newDuration) {
  return OSErr(qt.Call<S::ScaleMovieSegment>(m, start, oldDuration, newDuration));
}
inline OSErr DeleteMovieSegment(QT& qt, Movie m, TimeValue start, TimeValue duration) {
  return OSErr(qt.Call<S::DeleteMovieSegment>(m, start, duration));
}
// Captures the movie for undo. The state belongs to the caller, is applied with UseMovieEditState,
// and has to be disposed of before its movie is.
inline MovieEditState NewMovieEditState(QT& qt, Movie m) {
  return Object<MovieEditState>(qt, qt.Call<S::NewMovieEditState>(m));
}
inline OSErr UseMovieEditState(QT& qt, Movie m, MovieEditState state) {
  return OSErr(qt.Call<S::UseMovieEditState>(m, state));
}
inline OSErr DisposeMovieEditState(QT& qt, MovieEditState state) {
  return OSErr(qt.Call<S::DisposeMovieEditState>(state));
}
inline OSErr PutMovieOnScrap(QT& qt, Movie m, int32_t flags) {
  return OSErr(qt.Call<S::PutMovieOnScrap>(m, flags));
}
// Gives a new movie for the caller to dispose of, or null when there is none to be had or
// QuickTime is unbound.
inline Movie NewMovieFromScrap(QT& qt, int32_t flags) {
  return Object<Movie>(qt, qt.Call<S::NewMovieFromScrap>(flags));
}

// ---------------------------------------------------------------- tracks
inline Track NewMovieTrack(QT& qt, Movie m, Fixed width, Fixed height, int16_t volume) {
  return Object<Track>(qt, qt.Call<S::NewMovieTrack>(m, width, height, volume));
}
// Removes the track from its movie, which shifts the positions that GetMovieIndTrack uses; remove
// from the last to the first when looping by index.
inline void DisposeMovieTrack(QT& qt, Track t) { qt.Call<S::DisposeMovieTrack>(t); }
inline Movie GetTrackMovie(QT& qt, Track t) {
  return Object<Movie>(qt, qt.Call<S::GetTrackMovie>(t));
}
// The media stays the track's own, so a caller that only reads it has nothing to release.
inline Media GetTrackMedia(QT& qt, Track t) {
  return Object<Media>(qt, qt.Call<S::GetTrackMedia>(t));
}
inline TimeValue GetTrackDuration(QT& qt, Track t) { return qt.Call<S::GetTrackDuration>(t); }
// The offset, like the track's duration, counts in the movie's time scale and not in the media's.
inline TimeValue GetTrackOffset(QT& qt, Track t) { return qt.Call<S::GetTrackOffset>(t); }
inline void SetTrackOffset(QT& qt, Track t, TimeValue offset) {
  qt.Call<S::SetTrackOffset>(t, offset);
}
inline bool GetTrackEnabled(QT& qt, Track t) {
  return Answer(qt, qt.Call<S::GetTrackEnabled>(t)) != 0;
}
inline void SetTrackEnabled(QT& qt, Track t, bool enabled) {
  qt.Call<S::SetTrackEnabled>(t, int32_t(enabled ? 1 : 0));
}
inline int16_t GetTrackVolume(QT& qt, Track t) { return int16_t(qt.Call<S::GetTrackVolume>(t)); }
inline void SetTrackVolume(QT& qt, Track t, int16_t v) { qt.Call<S::SetTrackVolume>(t, v); }
// Lower layer numbers are drawn in front, so -1 lies over 0.
inline int16_t GetTrackLayer(QT& qt, Track t) { return int16_t(qt.Call<S::GetTrackLayer>(t)); }
inline void SetTrackLayer(QT& qt, Track t, int16_t layer) { qt.Call<S::SetTrackLayer>(t, layer); }
// Both results are 16.16: shift right by 16 for whole pixels, so 20971520 is 320.
inline void GetTrackDimensions(QT& qt, Track t, Fixed* width, Fixed* height) {
  qt.Call<S::GetTrackDimensions>(t, width, height);
}
inline void SetTrackDimensions(QT& qt, Track t, Fixed width, Fixed height) {
  qt.Call<S::SetTrackDimensions>(t, width, height);
}
inline int32_t GetTrackID(QT& qt, Track t) { return Answer(qt, qt.Call<S::GetTrackID>(t)); }
inline uint32_t GetTrackCreationTime(QT& qt, Track t) {
  return uint32_t(qt.Call<S::GetTrackCreationTime>(t));
}
inline uint32_t GetTrackModificationTime(QT& qt, Track t) {
  return uint32_t(qt.Call<S::GetTrackModificationTime>(t));
}
// The time comes before the track here, unlike in the other track wrappers. It takes movie-scale
// time and gives media-scale time; a negative result is no position, be it -1 for a gap or -2095
// while unbound.
inline TimeValue TrackTimeToMediaTime(QT& qt, TimeValue value, Track t) {
  return qt.Call<S::TrackTimeToMediaTime>(value, t);
}
inline void GetTrackNextInterestingTime(QT& qt, Track t, int16_t flags, TimeValue time, Fixed rate,
                                        TimeValue* next, TimeValue* duration) {
  qt.Call<S::GetTrackNextInterestingTime>(t, flags, time, rate, next, duration);
}
// Makes media samples visible in the track, after EndMediaEdits. trackStart is in the movie's
// scale, with -1 for the end of the track, while mediaTime and mediaDuration are in the media's
// scale. A rate of 65536 plays them at normal speed.
inline OSErr InsertMediaIntoTrack(QT& qt, Track t, TimeValue trackStart, TimeValue mediaTime,
                                  TimeValue mediaDuration, Fixed rate) {
  return OSErr(qt.Call<S::InsertMediaIntoTrack>(t, trackStart, mediaTime, mediaDuration, rate));
}
inline OSErr InsertTrackSegment(QT& qt, Track source, Track dest, TimeValue sourceIn,
                                TimeValue sourceDuration, TimeValue destIn) {
  return OSErr(qt.Call<S::InsertTrackSegment>(source, dest, sourceIn, sourceDuration, destIn));
}
inline OSErr InsertEmptyTrackSegment(QT& qt, Track t, TimeValue destIn, TimeValue duration) {
  return OSErr(qt.Call<S::InsertEmptyTrackSegment>(t, destIn, duration));
}
inline OSErr DeleteTrackSegment(QT& qt, Track t, TimeValue start, TimeValue duration) {
  return OSErr(qt.Call<S::DeleteTrackSegment>(t, start, duration));
}
inline OSErr ScaleTrackSegment(QT& qt, Track t, TimeValue start, TimeValue oldDuration,
                               TimeValue newDuration) {
  return OSErr(qt.Call<S::ScaleTrackSegment>(t, start, oldDuration, newDuration));
}
inline int32_t GetTrackDataSize(QT& qt, Track t, TimeValue start, TimeValue duration) {
  return qt.Call<S::GetTrackDataSize>(t, start, duration);
}
inline UserData GetTrackUserData(QT& qt, Track t) {
  return Object<UserData>(qt, qt.Call<S::GetTrackUserData>(t));
}
// index receives the number of the new reference, which counts within its type; GetTrackReference
// and DeleteTrackReference take that number.
inline OSErr AddTrackReference(QT& qt, Track t, Track ref, OSType type, int32_t* index) {
  return OSErr(qt.Call<S::AddTrackReference>(t, ref, type, index));
}
inline OSErr DeleteTrackReference(QT& qt, Track t, OSType type, int32_t index) {
  return OSErr(qt.Call<S::DeleteTrackReference>(t, type, index));
}
inline int32_t GetTrackReferenceCount(QT& qt, Track t, OSType type) {
  return Answer(qt, qt.Call<S::GetTrackReferenceCount>(t, type));
}
// Start a walk with type 0 and pass each result back in; 0 ends it. Unbound also gives 0, so the
// walk stops instead of going on with -2095 as a type.
inline OSType GetNextTrackReferenceType(QT& qt, Track t, OSType type) {
  return OSType(Answer(qt, qt.Call<S::GetNextTrackReferenceType>(t, type)));
}
inline Track GetTrackReference(QT& qt, Track t, OSType type, int32_t index) {
  return Object<Track>(qt, qt.Call<S::GetTrackReference>(t, type, index));
}
// The new track arrives through result and the return value is only a status, so check it before
// using the track.
inline OSErr AddClonedTrackToMovie(QT& qt, Track t, Movie dest, int32_t flags, Track* result) {
  return OSErr(qt.Call<S::AddClonedTrackToMovie>(t, dest, flags, result));
}
inline void GetTrackMatrix(QT& qt, Track t, MatrixRecord* matrix) {
  qt.Call<S::GetTrackMatrix>(t, matrix);
}
inline void SetTrackMatrix(QT& qt, Track t, const MatrixRecord* matrix) {
  qt.Call<S::SetTrackMatrix>(t, matrix);
}
inline int32_t GetTrackEditCount(QT& qt, Track t) {
  return Answer(qt, qt.Call<S::GetTrackEditCount>(t));
}
inline OSErr SetTrackSoundLocalizationSettings(QT& qt, Track t, Handle settings) {
  return OSErr(qt.Call<S::SetTrackSoundLocalizationSettings>(t, settings));
}
inline OSErr GetTrackSoundLocalizationSettings(QT& qt, Track t, Handle* settings) {
  return OSErr(qt.Call<S::GetTrackSoundLocalizationSettings>(t, settings));
}
inline OSErr GetTrackEdit(QT& qt, Track t, int32_t index, TimeValue* trackDuration,
                          TimeValue* mediaTime, Fixed* rate) {
  return OSErr(qt.Call<S::GetTrackEdit>(t, index, trackDuration, mediaTime, rate));
}

// ---------------------------------------------------------------- media
inline Media NewTrackMedia(QT& qt, Track t, OSType type, TimeScale scale, Handle dataRef,
                           OSType dataRefType) {
  return Object<Media>(qt, qt.Call<S::NewTrackMedia>(t, type, scale, dataRef, dataRefType));
}
inline void DisposeTrackMedia(QT& qt, Media m) { qt.Call<S::DisposeTrackMedia>(m); }
inline Track GetMediaTrack(QT& qt, Media m) {
  return Object<Track>(qt, qt.Call<S::GetMediaTrack>(m));
}
// Has to precede AddMediaSample, and each successful call needs its EndMediaEdits, also when
// adding a sample fails.
inline OSErr BeginMediaEdits(QT& qt, Media m) { return OSErr(qt.Call<S::BeginMediaEdits>(m)); }
inline OSErr EndMediaEdits(QT& qt, Media m) { return OSErr(qt.Call<S::EndMediaEdits>(m)); }
inline TimeScale GetMediaTimeScale(QT& qt, Media m) { return qt.Call<S::GetMediaTimeScale>(m); }
inline void SetMediaTimeScale(QT& qt, Media m, TimeScale scale) {
  qt.Call<S::SetMediaTimeScale>(m, scale);
}
inline TimeValue GetMediaDuration(QT& qt, Media m) { return qt.Call<S::GetMediaDuration>(m); }
// name receives a Pascal string, length byte first, so the buffer needs room for 256 bytes.
inline void GetMediaHandlerDescription(QT& qt, Media m, OSType* type, char* name, OSType* creator) {
  qt.Call<S::GetMediaHandlerDescription>(m, type, name, creator);
}
// Gives the component that the media handler calls further down take as their first argument. Null
// means there is nothing to call them on.
inline MediaHandler GetMediaHandler(QT& qt, Media m) {
  return Object<MediaHandler>(qt, qt.Call<S::GetMediaHandler>(m));
}
inline int32_t GetMediaSampleDescriptionCount(QT& qt, Media m) {
  return Answer(qt, qt.Call<S::GetMediaSampleDescriptionCount>(m));
}
// desc has to be an existing handle; the call resizes it to fit. index counts from 1 up to
// GetMediaSampleDescriptionCount.
inline void GetMediaSampleDescription(QT& qt, Media m, int32_t index, Handle desc) {
  qt.Call<S::GetMediaSampleDescription>(m, index, desc);
}
// Takes size bytes from offset within data and stores them as count samples, each lasting
// durationPerSample in the media's scale. sampleTime receives where they landed, which is the
// mediaTime that InsertMediaIntoTrack wants.
inline OSErr AddMediaSample(QT& qt, Media m, Handle data, int32_t offset, int32_t size,
                            TimeValue durationPerSample, Handle desc, int32_t count, int16_t flags,
                            TimeValue* sampleTime) {
  return OSErr(qt.Call<S::AddMediaSample>(m, data, offset, size, durationPerSample, desc, count,
                                          flags, sampleTime));
}
// Results arrive through the pointers: the sample found may start before the requested time, so
// sampleTime can be less than time. The data and desc handles are filled by the call and remain
// the caller's.
inline OSErr GetMediaSample(QT& qt, Media m, Handle data, int32_t maxSize, int32_t* size,
                            TimeValue time, TimeValue* sampleTime, TimeValue* duration, Handle desc,
                            int32_t* descIndex, int32_t maxCount, int32_t* count, int16_t* flags) {
  return OSErr(qt.Call<S::GetMediaSample>(m, data, maxSize, size, time, sampleTime, duration, desc,
                                          descIndex, maxCount, count, flags));
}
inline int32_t GetMediaSampleCount(QT& qt, Media m) {
  return Answer(qt, qt.Call<S::GetMediaSampleCount>(m));
}
inline OSErr GetMediaDataRefCount(QT& qt, Media m, int16_t* count) {
  return OSErr(qt.Call<S::GetMediaDataRefCount>(m, count));
}
// index counts from 1 up to the number from GetMediaDataRefCount. The type has to be read along
// with ref, since it decides how the handle's contents are understood.
inline OSErr GetMediaDataRef(QT& qt, Media m, int16_t index, Handle* ref, OSType* type,
                             int32_t* attributes) {
  return OSErr(qt.Call<S::GetMediaDataRef>(m, index, ref, type, attributes));
}
inline int16_t GetMediaLanguage(QT& qt, Media m) {
  return int16_t(qt.Call<S::GetMediaLanguage>(m));
}
inline int16_t GetMediaQuality(QT& qt, Media m) { return int16_t(qt.Call<S::GetMediaQuality>(m)); }
inline UserData GetMediaUserData(QT& qt, Media m) {
  return Object<UserData>(qt, qt.Call<S::GetMediaUserData>(m));
}

// ---------------------------------------------------------------- user data
inline OSErr NewUserData(QT& qt, UserData* ud) { return OSErr(qt.Call<S::NewUserData>(ud)); }
inline OSErr DisposeUserData(QT& qt, UserData ud) { return OSErr(qt.Call<S::DisposeUserData>(ud)); }
// Passes through Answer before narrowing, so unbound gives 0 items.
inline int16_t CountUserDataType(QT& qt, UserData ud, OSType type) {
  return int16_t(Answer(qt, qt.Call<S::CountUserDataType>(ud, type)));
}
// index counts from 1 among the items of this type. The contents go into data, a handle the caller
// made beforehand.
inline OSErr GetUserData(QT& qt, UserData ud, Handle data, OSType type, int32_t index) {
  return OSErr(qt.Call<S::GetUserData>(ud, data, type, index));
}
inline OSErr AddUserData(QT& qt, UserData ud, Handle data, OSType type) {
  return OSErr(qt.Call<S::AddUserData>(ud, data, type));
}
// Later items of the same type move down by one, so remove index 1 repeatedly or go from the last
// to the first.
inline OSErr RemoveUserData(QT& qt, UserData ud, OSType type, int32_t index) {
  return OSErr(qt.Call<S::RemoveUserData>(ud, type, index));
}
// Adds a region to the key, since one text item can hold a version for each language region.
inline OSErr GetUserDataText(QT& qt, UserData ud, Handle data, OSType type, int32_t index,
                             int16_t region) {
  return OSErr(qt.Call<S::GetUserDataText>(ud, data, type, index, region));
}
inline OSErr AddUserDataText(QT& qt, UserData ud, Handle data, OSType type, int32_t index,
                             int16_t region) {
  return OSErr(qt.Call<S::AddUserDataText>(ud, data, type, index, region));
}
inline OSErr RemoveUserDataText(QT& qt, UserData ud, OSType type, int32_t index, int16_t region) {
  return OSErr(qt.Call<S::RemoveUserDataText>(ud, type, index, region));
}
// Walks the types as GetNextTrackReferenceType does: 0 starts the walk and 0 ends it.
inline OSType GetNextUserDataType(QT& qt, UserData ud, OSType type) {
  return OSType(Answer(qt, qt.Call<S::GetNextUserDataType>(ud, type)));
}

// ---------------------------------------------------------------- media handler calls
inline int32_t MediaGetSoundBalance(QT& qt, MediaHandler mh, int16_t* balance) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundBalance), balance);
}
inline int32_t MediaSetSoundBalance(QT& qt, MediaHandler mh, int16_t balance) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetSoundBalance), balance);
}
inline int32_t MediaGetSoundBassAndTreble(QT& qt, MediaHandler mh, int16_t* bass, int16_t* treble) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundBassAndTreble), bass, treble);
}
inline int32_t MediaSetSoundBassAndTreble(QT& qt, MediaHandler mh, int16_t bass, int16_t treble) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetSoundBassAndTreble), bass, treble);
}
inline int32_t MediaGetGraphicsMode(QT& qt, MediaHandler mh, int32_t* mode, RGBColor* color) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetGraphicsMode), mode, color);
}
inline int32_t MediaSetGraphicsMode(QT& qt, MediaHandler mh, int32_t mode, const RGBColor* color) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetGraphicsMode), mode, color);
}

// Sets which bands are measured; do this before asking for levels.
inline int32_t MediaSetSoundEqualizerBands(QT& qt, MediaHandler mh,
                                           const MediaEQSpectrumBandsRecord* bands) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetSoundEqualizerBands), bands);
}
// levels holds one byte per band, so eight bands need eight bytes.
inline int32_t MediaGetSoundEqualizerBandLevels(QT& qt, MediaHandler mh, uint8_t* levels,
                                                int32_t bytes) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundEqualizerBandLevels), levels, bytes);
}
inline int32_t MediaGetSoundEffectiveBalance(QT& qt, MediaHandler mh, int16_t* balance) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundEffectiveBalance), balance);
}
inline int32_t MediaGetSoundEffectiveVolume(QT& qt, MediaHandler mh, int16_t* volume) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundEffectiveVolume), volume);
}
inline int32_t MediaGetSoundOutputComponent(QT& qt, MediaHandler mh, ComponentInstance* output) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundOutputComponent), output);
}
inline int32_t MediaSetSoundOutputComponent(QT& qt, MediaHandler mh, ComponentInstance output) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetSoundOutputComponent), output);
}
inline int32_t MediaGetSoundLevelMeteringEnabled(QT& qt, MediaHandler mh, uint8_t* enabled) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundLevelMeteringEnabled), enabled);
}
// Metering has to be on before MediaGetSoundLevelMeterInfo has levels to report.
inline int32_t MediaSetSoundLevelMeteringEnabled(QT& qt, MediaHandler mh, bool enabled) {
  return qt.CallComponent(mh, int16_t(MediaCall::SetSoundLevelMeteringEnabled),
                          int32_t(enabled ? 1 : 0));
}
inline int32_t MediaGetSoundLevelMeterInfo(QT& qt, MediaHandler mh, LevelMeterInfo* info) {
  return qt.CallComponent(mh, int16_t(MediaCall::GetSoundLevelMeterInfo), info);
}

// ---------------------------------------------------------------- matrices
inline OSErr QuadToQuadMatrix(QT& qt, const Fixed* source, const Fixed* dest, MatrixRecord* map) {
  return OSErr(qt.Call<S::QuadToQuadMatrix>(source, dest, map));
}

// ---------------------------------------------------------------- movie inspection: drawing,
// graphics worlds, pictures and regions
inline void GetMovieGWorld(QT& qt, Movie m, CGrafPtr* port, GDHandle* device) {
  qt.Call<S::GetMovieGWorld>(m, port, device);
}
// Chooses where the movie draws, which is separate from the current port that SetGWorld changes.
// Point the movie elsewhere before disposing of a world it draws into.
inline void SetMovieGWorld(QT& qt, Movie m, CGrafPtr port, GDHandle device) {
  qt.Call<S::SetMovieGWorld>(m, port, device);
}
// The region is a copy that the caller ends with DisposeRgn.
inline RgnHandle GetTrackClipRgn(QT& qt, Track t) {
  return Object<RgnHandle>(qt, qt.Call<S::GetTrackClipRgn>(t));
}
inline void SetTrackClipRgn(QT& qt, Track t, RgnHandle region) {
  qt.Call<S::SetTrackClipRgn>(t, region);
}
// The world comes back through the pointer and is ended with DisposeGWorld. To draw: save the port
// with GetGWorld, lock the pixels, set the world, draw, then restore the port and unlock.
inline OSErr NewGWorld(QT& qt, GWorldPtr* world, int16_t depth, const QDRect* bounds, void* ctab,
                       GDHandle device, uint32_t flags) {
  return OSErr(qt.Call<S::NewGWorld>(world, depth, bounds, ctab, device, flags));
}
inline void DisposeGWorld(QT& qt, GWorldPtr world) { qt.Call<S::DisposeGWorld>(world); }
inline void GetGWorld(QT& qt, CGrafPtr* port, GDHandle* device) {
  qt.Call<S::GetGWorld>(port, device);
}
// Sets the port and device together; put the saved pair back before disposing of the world that is
// current.
inline void SetGWorld(QT& qt, CGrafPtr port, GDHandle device) {
  qt.Call<S::SetGWorld>(port, device);
}
inline void GetPort(QT& qt, CGrafPtr* port) { qt.Call<S::GetPort>(port); }
inline void SetPort(QT& qt, CGrafPtr port) { qt.Call<S::SetPort>(port); }
inline PixMapHandle GetGWorldPixMap(QT& qt, GWorldPtr world) {
  return Object<PixMapHandle>(qt, qt.Call<S::GetGWorldPixMap>(world));
}
// Only an answer of exactly 1 counts as locked, so 0 and unbound both give false. Do not touch the
// pixels then.
inline bool LockPixels(QT& qt, PixMapHandle pixels) {
  return Answer(qt, qt.Call<S::LockPixels>(pixels)) == 1;
}
inline void UnlockPixels(QT& qt, PixMapHandle pixels) { qt.Call<S::UnlockPixels>(pixels); }
inline void GetPortBounds(QT& qt, CGrafPtr port, QDRect* bounds) {
  qt.Call<S::GetPortBounds>(port, bounds);
}
// Keeps the whole word, because the result is a set of flags whose top bit marks failure; -2095
// has that bit set too. world goes by pointer since it may be replaced, so fetch its pixel map
// again afterwards.
inline int32_t UpdateGWorld(QT& qt, GWorldPtr* world, int16_t depth, const QDRect* bounds,
                            void* ctab, GDHandle device, uint32_t flags) {
  return qt.Call<S::UpdateGWorld>(world, depth, bounds, ctab, device, flags);
}
// Takes no port: this, the fills and EraseRect act on the current port, so set that first.
inline void RGBForeColor(QT& qt, const RGBColor* color) { qt.Call<S::RGBForeColor>(color); }
inline void FillRect(QT& qt, const QDRect* rect, const Pattern* pattern) {
  qt.Call<S::FillRect>(rect, pattern);
}
inline void FillRgn(QT& qt, RgnHandle region, const Pattern* pattern) {
  qt.Call<S::FillRgn>(region, pattern);
}
// The picture belongs to the caller and is freed with KillPicture.
inline PicHandle GetMoviePict(QT& qt, Movie m, TimeValue time) {
  return Object<PicHandle>(qt, qt.Call<S::GetMoviePict>(m, time));
}
inline PicHandle GetMoviePosterPict(QT& qt, Movie m) {
  return Object<PicHandle>(qt, qt.Call<S::GetMoviePosterPict>(m));
}
inline void KillPicture(QT& qt, PicHandle picture) { qt.Call<S::KillPicture>(picture); }
// The bitmap is a separate block of global memory, so freeing it and killing the picture are two
// steps.
inline OSErr PictureToPackedDib(QT& qt, PicHandle picture, void** globalMemory) {
  return OSErr(qt.Call<S::PictureToPackedDib>(picture, globalMemory));
}
// Rectangles of different sizes scale the image. Both pixel maps have to stay locked during the
// copy; a null mask means no clipping by a region.
inline void CopyBits(QT& qt, PixMapHandle source, PixMapHandle destination,
                     const QDRect* sourceRect, const QDRect* destinationRect, int16_t mode,
                     RgnHandle mask) {
  qt.Call<S::CopyBits>(source, destination, sourceRect, destinationRect, mode, mask);
}
inline void EraseRect(QT& qt, const QDRect* rect) { qt.Call<S::EraseRect>(rect); }
inline RgnHandle NewRgn(QT& qt) { return Object<RgnHandle>(qt, qt.Call<S::NewRgn>()); }
inline void DisposeRgn(QT& qt, RgnHandle region) { qt.Call<S::DisposeRgn>(region); }
// Fills a region that already exists, so call NewRgn first and DisposeRgn at the end.
inline OSErr BitMapToRegion(QT& qt, RgnHandle region, const PixMap* bits) {
  return OSErr(qt.Call<S::BitMapToRegion>(region, bits));
}

}  // namespace zelkqt

// ---------------------------------------------------------------- time code, fonts, metadata
#include <zelkqt/timecode_text_metadata_calls.h>

// Image compression, components, exporters and controllers.
#include <zelkqt/quicktime_image_calls.h>  // IWYU pragma: export
