// The stand-in's entry points and its one table of calls.
//
// theQuickTimeDispatcher(selector, words...) looks the selector up, reads
// exactly the number of 32-bit words the table gives for it and runs the
// handler. Every handler sets the status GetMoviesError reports.
#include "Edits.h"
#include "Model.h"
#include "MovieFile.h"
#include "TimeMath.h"

#include <zelkqt/StandInControl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>

// Gives a function a C name and default visibility, so that it can be found by name from outside
// the library even when other symbols are built hidden.
#define ZELKQT_EXPORT extern "C" __attribute__((visibility("default")))

namespace zelkqt::standin {
namespace {

// ---------------------------------------------------------------- state

OSErr lastError = noErr;
// The answer DoGestalt gives for the QuickTime selector, and whether it gives one at all. Both are
// set through ZelkQTSetVersion.
int32_t versionAnswer = kDefaultVersion;
bool versionPresent = true;

// Stores the status and returns it, so a handler can record an error and leave in one expression.
// It serves success too: passing on a Status code of noErr simply stores noErr.
int32_t Fail(OSErr code) {
  lastError = code;
  return code;
}

// A file reference is only this record. No system file stays open behind it; each read or write
// opens the path again, and the permission is checked by WriteResource.
struct OpenFile {
  std::string path;
  int8_t permission = fsRdPerm;
};

// A full copy of a movie taken by DoNewMovieEditState. It stays independent of the movie, so later
// edits do not reach it, and it lives until its own id is disposed.
struct EditSnapshot {
  uint32_t movieId = 0;
  std::unique_ptr<MovieState> copy;
};

// Opaque handles are ids that are never reused, so that a disposed object
// is told apart from a live one.
enum class Kind { Movie, Track, Media, Handler, UserData, TimeBase, EditState };

// Everything that handles can name. Movies, user-made lists and edit states are owned here;
// tracks, media and the lists inside them are owned by their movie and only pointed to from
// `borrowed`. Those raw pointers must be removed with Forget before the object they name is
// destroyed.
struct Objects {
  uint32_t nextId = 0x10000;
  std::unordered_map<uint32_t, std::unique_ptr<MovieState>> movies;
  std::unordered_map<const MovieState*, uint32_t> movieIds;
  std::unordered_map<uint32_t, std::pair<Kind, void*>> borrowed;  // tracks, media, lists
  // One map for each Kind, indexed by its number, so a new Kind needs a larger array. The maps are
  // separate because one address can stand for two things: a MediaState is known both as Media and
  // as Handler, with different ids.
  std::unordered_map<const void*, uint32_t> borrowedIds[7];
  std::unordered_map<uint32_t, std::unique_ptr<UserDataList>> ownLists;
  std::unordered_map<uint32_t, std::unique_ptr<EditSnapshot>> editStates;
  std::map<int16_t, OpenFile> files;
  int16_t nextFileRef = 1;
  std::unique_ptr<MovieState> scrap;
};

// Built on first use, which avoids depending on the order in which globals are constructed.
// Callers reach it under the dispatch lock.
Objects& O() {
  static Objects objects;
  return objects;
}

// Ids rise in steps of four: 0x10000, 0x10004, 0x10008. Movies, tracks, media, lists and edit
// states all draw from this one counter, so no two of them share an id.
uint32_t NewId() {
  uint32_t id = O().nextId;
  O().nextId += 4;
  return id;
}

// Dresses an id as the pointer type the interface uses. The result is not an address and must not
// be dereferenced; it has to come back through a lookup such as FindMovie or Borrowed.
template <typename T>
T* AsHandle(uint32_t id) {
  return reinterpret_cast<T*>(uintptr_t(id));
}

// Gives the same id each time for the same object and kind, so that callers can compare handles.
// The id is made on the first request and entered in both directions, by address and by id.
uint32_t IdOf(Kind kind, void* object) {
  auto& ids = O().borrowedIds[int(kind)];
  auto it = ids.find(object);
  if (it != ids.end()) return it->second;
  uint32_t id = NewId();
  ids.emplace(object, id);
  O().borrowed.emplace(id, std::make_pair(kind, object));
  return id;
}

// Ends the life of a handle. Without this, an object later allocated at the same address would
// inherit the old id, and the old handle would appear to be live again. An object that was never
// given a handle is passed over.
void Forget(Kind kind, const void* object) {
  auto& ids = O().borrowedIds[int(kind)];
  auto it = ids.find(object);
  if (it == ids.end()) return;
  O().borrowed.erase(it->second);
  ids.erase(it);
}

// The kind must match as well as the id, which is what makes the cast below valid. A track handle
// passed where a media handle is expected gives null instead of a wrongly typed pointer.
template <typename T>
T* Borrowed(Kind kind, uint32_t id) {
  auto it = O().borrowed.find(id);
  if (it == O().borrowed.end() || it->second.first != kind) return nullptr;
  return static_cast<T*>(it->second.second);
}

// A media can have been handed out under three kinds: itself, its handler and its user data. Each
// has its own id, so each is forgotten separately.
void ForgetMedia(MediaState* media) {
  if (media == nullptr) return;
  Forget(Kind::Media, media);
  Forget(Kind::Handler, media);
  Forget(Kind::UserData, &media->userData);
}

// Also covers the media of the track, and must run while the track is still alive, since it
// follows pointers inside it. ForgetMedia accepts null, so a track without media needs no check
// here.
void ForgetTrack(TrackState* track) {
  Forget(Kind::Track, track);
  Forget(Kind::UserData, &track->userData);
  ForgetMedia(track->media.get());
}

// The time base has no object of its own: its handle is keyed by the address of the movie, under
// another kind.
void ForgetMovieParts(MovieState* movie) {
  for (auto& track : movie->tracks) ForgetTrack(track.get());
  Forget(Kind::UserData, &movie->userData);
  Forget(Kind::TimeBase, movie);
}

// Passes ownership to the table and returns the new handle. The address is entered in movieIds
// first, because movie.get() would be null after the move.
Movie NewMovieHandle(std::unique_ptr<MovieState> movie) {
  uint32_t id = NewId();
  O().movieIds.emplace(movie.get(), id);
  O().movies.emplace(id, std::move(movie));
  return AsHandle<MovieObject>(id);
}

MovieState* FindMovie(uint32_t id) {
  auto it = O().movies.find(id);
  return it == O().movies.end() ? nullptr : it->second.get();
}

// The reverse lookup, from an object to its handle. Copies held by the scrap or by an edit state
// were never entered, so they give null.
Movie MovieHandleOf(const MovieState* movie) {
  auto it = O().movieIds.find(movie);
  return it == O().movieIds.end() ? nullptr : AsHandle<MovieObject>(it->second);
}

// The order matters: the parts are forgotten while the movie still exists, then its address is
// dropped, and erasing the owner last destroys it. A second call with the same id finds nothing
// and does nothing.
void DisposeMovieState(uint32_t id) {
  MovieState* movie = FindMovie(id);
  if (movie == nullptr) return;
  ForgetMovieParts(movie);
  O().movieIds.erase(movie);
  O().movies.erase(id);
}

// Takes a track out of its movie and destroys it, so `track` must not be used afterwards. Its
// handles are forgotten and its id is read before that happens.
void RemoveTrack(MovieState& movie, TrackState* track) {
  ForgetTrack(track);
  uint32_t id = track->id;
  for (auto& other : movie.tracks) {
    // References to the removed track become 0 and keep their place, so the other indexes stay
    // valid. Removing track 5 turns {2, 5, 7} into {2, 0, 7}, and index 3 still names track 7.
    for (auto& [type, ids] : other->references) std::replace(ids.begin(), ids.end(), id, 0u);
  }
  movie.tracks.erase(std::remove_if(movie.tracks.begin(), movie.tracks.end(),
                                    [track](const auto& t) { return t.get() == track; }),
                     movie.tracks.end());
}

// ---------------------------------------------------------------- arguments

struct Args {
  // Twelve words are enough for GetMediaSample, the longest call in the table. Words that a call
  // does not take stay 0.
  uint32_t w[12] = {};
  // The accessors below read the same word in different ways. None of them checks the index, so a
  // handler may ask only for words that its row in kCalls declares.
  int32_t I(int i) const { return int32_t(w[i]); }
  uint32_t U(int i) const { return w[i]; }
  // Keeps the low 16 bits: a word of 0x0001FFFF reads as -1. Whatever the caller left in the upper
  // half has no effect.
  int16_t S(int i) const { return int16_t(w[i]); }
  template <typename T>
  T* P(int i) const {
    // An address travels in a single 32-bit word, so whatever the caller points to must lie in the
    // lowest 4 GiB of the address space.
    return reinterpret_cast<T*>(uintptr_t(w[i]));
  }
  // M, T and D look an id up and give null for a dead or foreign one. H, in contrast, is a real
  // pointer, which the handlers pass to FindHandle or to the handle routines for checking.
  MovieState* M(int i) const { return FindMovie(w[i]); }
  TrackState* T(int i) const { return Borrowed<TrackState>(Kind::Track, w[i]); }
  MediaState* D(int i) const { return Borrowed<MediaState>(Kind::Media, w[i]); }
  Handle H(int i) const { return P<char*>(i); }
};

// Writes an optional result. Callers may pass null for an output they do not want, and then
// nothing is written.
template <typename T>
void Put(T* out, T value) {
  if (out != nullptr) *out = value;
}

// Looks the object up or fails with its status: `MOVIE(m, 0)` etc.
#define MOVIE(name, index)                     \
  MovieState* name = a.M(index);               \
  if (name == nullptr) return Fail(invalidMovie)
// These macros declare a variable and may return from the function around them. They need the
// arguments to be called `a`, must stand as statements of their own, and cannot follow an unbraced
// `if`.
#define TRACK(name, index)                     \
  TrackState* name = a.T(index);               \
  if (name == nullptr) return Fail(invalidTrack)
#define MEDIA(name, index)                     \
  MediaState* name = a.D(index);               \
  if (name == nullptr) return Fail(invalidMedia)

// Values of a dead object read as 0 with the error set.
#define MOVIE_VALUE(name, index)               \
  MovieState* name = a.M(index);               \
  if (name == nullptr) return (void)Fail(invalidMovie), 0
// For calls whose result is the value itself. The comma expression records the error and then
// returns 0, so the caller must ask GetMoviesError to tell a failure from a true 0.
#define TRACK_VALUE(name, index)               \
  TrackState* name = a.T(index);               \
  if (name == nullptr) return (void)Fail(invalidTrack), 0
#define MEDIA_VALUE(name, index)               \
  MediaState* name = a.D(index);               \
  if (name == nullptr) return (void)Fail(invalidMedia), 0

// Marks an edit that a save should keep. The flag stays set until WriteResource succeeds or
// DoClearMovieChanged is called.
void Touch(MovieState& movie) {
  movie.changed = true;
  movie.modificationTime = MacTimeNow();
}

// Packs a handle into the 32-bit result of the dispatcher. It serves both for ids and for the real
// pointers that NewHandle returns.
int32_t Word(const void* handle) { return int32_t(uintptr_t(handle)); }

// ---------------------------------------------------------------- system and handles

int32_t DoGestalt(const Args& a) {
  int32_t* response = a.P<int32_t>(1);
  if (response == nullptr) return Fail(paramErr);
  // With the version marked absent, the QuickTime selector fails just like an unknown one and the
  // response is left untouched.
  if (a.U(0) != kGestaltQuickTime || !versionPresent) return Fail(gestaltUndefSelectorErr);
  *response = versionAnswer;
  return noErr;
}
// Serves both GetMoviesError and MemError, since there is one status for everything. The
// dispatcher does not clear the status before these two, so asking twice gives the same answer.
int32_t DoGetMoviesError(const Args&) { return lastError; }

// The result is the handle, or 0 with memFullErr. The size is first read as signed, so 0xFFFFFFFF
// counts as -1 and is refused rather than taken as a request for 4 GiB.
int32_t DoNewHandle(const Args& a, bool clear) {
  if (a.I(0) < 0) return (void)Fail(memFullErr), 0;
  Handle h = NewHandle(a.U(0), clear);
  if (h == nullptr) return (void)Fail(memFullErr), 0;
  return Word(h);
}
int32_t DoNewHandlePlain(const Args& a) { return DoNewHandle(a, false); }
int32_t DoNewHandleClear(const Args& a) { return DoNewHandle(a, true); }
int32_t DoDisposeHandle(const Args& a) { return Fail(DisposeHandle(a.H(0)).code); }
int32_t DoGetHandleSize(const Args& a) {
  HandleRecord* r = FindHandle(a.H(0));
  if (r == nullptr) return (void)Fail(nilHandleErr), 0;
  return int32_t(r->size);
}
int32_t DoSetHandleSize(const Args& a) {
  // The same signed test as in DoNewHandle: a size with its top bit set is refused before it
  // reaches SetHandleSize.
  if (a.I(1) < 0) return Fail(memFullErr);
  return Fail(SetHandleSize(a.H(0), a.U(1)).code);
}
int32_t DoHLock(const Args& a) {
  HandleRecord* r = FindHandle(a.H(0));
  if (r == nullptr) return Fail(nilHandleErr);
  r->locks = 1;  // handle locks do not nest
  return noErr;
}
int32_t DoHUnlock(const Args& a) {
  HandleRecord* r = FindHandle(a.H(0));
  if (r == nullptr) return Fail(nilHandleErr);
  // A single unlock is enough however many times the handle was locked, because DoHLock sets the
  // count to 1 instead of raising it.
  r->locks = 0;
  return noErr;
}

// ---------------------------------------------------------------- files

bool FileExists(const std::string& path) {
  // Only a regular file counts. A folder of that name gives false, so DoCreateMovieFile goes on
  // and then fails with ioErr when it tries to open it for writing.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds the part before the last slash. "a.mov" gives ".", "/a.mov" gives "/" and "/x/a.mov" gives
// "/x".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The native path of a file specification, or an error.
OSErr PathOf(const FSSpec* spec, std::string* path) {
  if (spec == nullptr) return paramErr;
  // The search stops at the end of the array, so a specification without a terminator is not read
  // past its end. On an error `path` is left as it was.
  size_t length = strnlen(spec->path, sizeof spec->path);
  if (length == 0 || length > kMaxPathBytes) return bdNamErr;
  path->assign(spec->path, length);
  return noErr;
}

int32_t DoNativePathToFSSpec(const Args& a) {
  const char* path = a.P<const char>(0);
  FSSpec* spec = a.P<FSSpec>(1);
  if (path == nullptr || spec == nullptr) return Fail(paramErr);
  // Looking one byte past the limit is enough to notice a path that is too long, without scanning
  // the rest of it.
  size_t length = strnlen(path, kMaxPathBytes + 1);
  if (length == 0 || length > kMaxPathBytes) return Fail(bdNamErr);
  // Clearing first leaves no old bytes behind the new path. The specification is filled before the
  // folder is checked, so it holds the path even when fnfErr is returned.
  std::memset(spec, 0, sizeof *spec);
  std::string native(path, length);
  // Backslashes become slashes, so "clips\a.mov" is stored as "clips/a.mov". The length does not
  // change, which the copy below relies on.
  std::replace(native.begin(), native.end(), '\\', '/');
  std::memcpy(spec->path, native.c_str(), length + 1);
  struct stat st {};
  // A file that does not exist yet is a valid specification when its folder exists.
  if (::stat(FolderOf(native).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(fnfErr);
  return noErr;
}

int32_t DoFSSpecToNativePath(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.P<const FSSpec>(0), &path);
  if (err != noErr) return Fail(err);
  char* out = a.P<char>(1);
  if (out == nullptr || a.I(2) <= 0) return Fail(paramErr);
  // The terminator counts as well: a path of 10 bytes needs room for 11. When it does not fit,
  // nothing is written.
  if (path.size() + 1 > size_t(a.I(2))) return Fail(bdNamErr);
  std::memcpy(out, path.c_str(), path.size() + 1);
  return noErr;
}

// Registers the path and gives it the next positive number. After 32767 the counter turns negative
// and is set back to 1, so 0 stays free to mean no file.
int16_t OpenRef(const std::string& path, int8_t permission) {
  int16_t ref = O().nextFileRef++;
  if (O().nextFileRef <= 0) O().nextFileRef = 1;
  O().files[ref] = OpenFile{path, permission};
  return ref;
}

// The starting point for NewMovie and CreateMovieFile. The movie belongs to the caller until
// NewMovieHandle takes it over.
std::unique_ptr<MovieState> EmptyMovie(bool active) {
  auto movie = std::make_unique<MovieState>();
  movie->matrix = IdentityMatrix();
  movie->active = active;
  movie->creationTime = movie->modificationTime = MacTimeNow();
  return movie;
}

int32_t DoCreateMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.P<const FSSpec>(0), &path);
  int16_t* ref = a.P<int16_t>(4);
  Movie* movieOut = a.P<Movie>(5);
  // Both results are cleared before the path error is looked at, so a failed call leaves 0 and
  // null rather than stale values.
  Put(ref, int16_t(0));
  Put(movieOut, Movie(nullptr));
  if (err != noErr) return Fail(err);
  uint32_t flags = a.U(3);
  // An existing file is replaced only when the caller asked for it; otherwise the call stops
  // before anything is touched.
  if (FileExists(path) && !(flags & createMovieFileDeleteCurFile)) return Fail(dupFNErr);
  {
    // Opening with trunc creates the file or empties it. The braces close the stream again before
    // the path is registered or a movie is tied to it.
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    if (!create) return Fail(ioErr);
  }
  if (!(flags & createMovieFileDontOpenFile)) Put(ref, OpenRef(path, fsRdWrPerm));
  if (!(flags & createMovieFileDontCreateMovie) && movieOut != nullptr) {
    auto movie = EmptyMovie((flags & newMovieActive) != 0);
    // Ties the movie to the new file. DoAddMediaSample appends to this path when the media has no
    // data reference of its own.
    movie->filePath = path;
    *movieOut = NewMovieHandle(std::move(movie));
  }
  return noErr;
}

int32_t DoOpenMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.P<const FSSpec>(0), &path);
  int16_t* ref = a.P<int16_t>(1);
  Put(ref, int16_t(0));
  if (err != noErr) return Fail(err);
  if (ref == nullptr) return Fail(paramErr);
  if (!FileExists(path)) return Fail(fnfErr);
  int8_t permission = int8_t(a.I(2));
  // Asking to write needs a writable file and fails with wrPermErr. Otherwise the file has to be
  // readable, and a refusal is reported as ioErr.
  if (permission & fsWrPerm) {
    if (::access(path.c_str(), W_OK) != 0) return Fail(wrPermErr);
  } else if (::access(path.c_str(), R_OK) != 0) {
    return Fail(ioErr);
  }
  *ref = OpenRef(path, permission == 0 ? fsRdWrPerm : permission);
  return noErr;
}

// Gives null for a number that was never opened or is already closed. The pointer holds until that
// reference is closed, because a map does not move its entries.
OpenFile* FindFile(int16_t ref) {
  auto it = O().files.find(ref);
  return it == O().files.end() ? nullptr : &it->second;
}

int32_t DoCloseMovieFile(const Args& a) {
  // Erasing reports how many entries went, so closing the same reference twice gives rfNumErr the
  // second time.
  if (O().files.erase(a.S(0)) == 0) return Fail(rfNumErr);
  return noErr;
}

int32_t DoNewMovieFromFile(const Args& a) {
  Movie* out = a.P<Movie>(0);
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  // The movie is read by path from the recorded file. The reference may be closed afterwards,
  // since the movie keeps its own copy of the path.
  OpenFile* file = FindFile(a.S(1));
  if (file == nullptr) return Fail(rfNumErr);
  std::unique_ptr<MovieState> movie;
  Status status = ReadMovieFile(file->path, &movie);
  if (!status.ok()) return Fail(status.code);
  // The handle is made only after the read has succeeded; on a failure the caller's pointer stays
  // null and nothing is left in the tables.
  movie->active = (a.S(4) & newMovieActive) != 0;
  movie->filePath = file->path;
  Put(a.P<int16_t>(2), movieInDataForkResID);
  Put(a.P<uint8_t>(5), uint8_t(0));
  *out = NewMovieHandle(std::move(movie));
  return noErr;
}

// The common part of AddMovieResource and UpdateMovieResource. It writes the whole movie to the
// path behind the reference, which must have been opened with write permission.
int32_t WriteResource(MovieState& movie, int16_t ref) {
  OpenFile* file = FindFile(ref);
  if (file == nullptr) return Fail(rfNumErr);
  if (!(file->permission & fsWrPerm)) return Fail(wrPermErr);
  Status status = WriteMovieFile(movie, file->path, WriteOptions{});
  if (!status.ok()) return Fail(status.code);
  // Cleared only after a successful write, so a movie whose save failed still reports that it has
  // changed.
  movie.changed = false;
  // The file was replaced: later samples go to the new one.
  if (file->path == movie.filePath) movie.dataFile.reset();
  return noErr;
}

int32_t DoAddMovieResource(const Args& a) {
  MOVIE(movie, 0);
  int32_t status = WriteResource(*movie, a.S(1));
  if (status == noErr) Put(a.P<int16_t>(2), movieInDataForkResID);
  return status;
}

int32_t DoUpdateMovieResource(const Args& a) {
  MOVIE(movie, 0);
  return WriteResource(*movie, a.S(1));
}

int32_t DoFlattenMovieData(const Args& a) {
  // Writes a separate file and returns a new movie read back from it, or 0 with the error set. The
  // source movie keeps its changed flag, since this is not a save of that movie.
  MOVIE_VALUE(movie, 0);
  uint32_t flatten = a.U(1);
  std::string path;
  OSErr err = PathOf(a.P<const FSSpec>(2), &path);
  if (err != noErr) return (void)Fail(err), 0;
  // Two sets of flags arrive: word 1 says how to flatten and word 5 how to treat an existing file.
  uint32_t create = a.U(5);
  if (FileExists(path) && !(create & createMovieFileDeleteCurFile)) return (void)Fail(dupFNErr), 0;
  WriteOptions options;
  options.activeTracksOnly = (flatten & flattenActiveTracksOnly) != 0;
  options.movieFirst = (flatten & flattenForceMovieResourceBeforeMovieData) != 0;
  Status status = WriteMovieFile(*movie, path, options);
  if (!status.ok()) return (void)Fail(status.code), 0;
  // Flattening onto the movie's own file replaces it, so the open append source is dropped, as in
  // WriteResource.
  if (path == movie->filePath) movie->dataFile.reset();
  // The new file's own movie, as QuickTime hands it back; the caller disposes it.
  std::unique_ptr<MovieState> written;
  status = ReadMovieFile(path, &written);
  if (!status.ok()) return (void)Fail(status.code), 0;
  written->filePath = path;
  return Word(NewMovieHandle(std::move(written)));
}

int32_t DoDeleteMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.P<const FSSpec>(0), &path);
  if (err != noErr) return Fail(err);
  if (::unlink(path.c_str()) != 0) return Fail(fnfErr);
  return noErr;
}

// The aliases of data references name their file by its zero-terminated
// native path.
int32_t DoResolveAlias(const Args& a) {
  HandleRecord* alias = FindHandle(a.H(1));
  FSSpec* target = a.P<FSSpec>(2);
  // Answered with 0 before the checks, so the caller finds a defined value even when the call
  // fails.
  Put(a.P<uint8_t>(3), uint8_t(0));
  if (alias == nullptr) return Fail(nilHandleErr);
  if (target == nullptr) return Fail(paramErr);
  // Bounded by the size of the handle, so an alias without a terminator is not read beyond its
  // block.
  size_t length = strnlen(alias->bytes, alias->size);
  if (length == 0 || length > kMaxPathBytes) return Fail(bdNamErr);
  // Clearing first also supplies the terminator, since the copy below takes the text bytes alone.
  // The target is filled even when the file turns out to be missing and fnfErr is returned.
  std::memset(target, 0, sizeof *target);
  std::memcpy(target->path, alias->bytes, length);
  if (!FileExists(target->path)) return Fail(fnfErr);
  return noErr;
}

// ---------------------------------------------------------------- movies

int32_t DoNewMovie(const Args& a) { return Word(NewMovieHandle(EmptyMovie((a.U(0) & newMovieActive) != 0))); }
int32_t DoDisposeMovie(const Args& a) {
  MOVIE(movie, 0);
  (void)movie;
  // Besides the movie this ends the handles of its tracks, media, time base and the lists inside
  // them. Edit states taken from it remain until they are disposed themselves.
  DisposeMovieState(a.U(0));
  return noErr;
}

int32_t DoGetMovieTimeScale(const Args& a) { MOVIE_VALUE(m, 0); return m->timeScale; }
int32_t DoSetMovieTimeScale(const Args& a) {
  MOVIE(m, 0);
  TimeScale scale = a.I(1);
  if (scale <= 0) return Fail(paramErr);
  if (scale == m->timeScale) return noErr;
  // Converts a movie time from the old scale to the new one: 300 at scale 600 becomes 15 at scale
  // 30. The result is kept within 32 bits. It reads m->timeScale, so that field must change last.
  auto rescale = [&](TimeValue& v) { v = TimeValue(std::clamp<int64_t>(MulDiv(v, scale, m->timeScale), INT32_MIN, INT32_MAX)); };
  for (auto& track : m->tracks) {
    // Only the duration of an edit is in movie time. Its media time and media duration count in
    // the scale of the media and stay as they are.
    for (Edit& e : track->edits) rescale(e.duration);
  }
  rescale(m->currentTime);
  rescale(m->selectionStart);
  rescale(m->selectionDuration);
  rescale(m->posterTime);
  m->timeScale = scale;
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieDuration(const Args& a) { MOVIE_VALUE(m, 0); return m->Duration(); }
int32_t DoGetMovieTime(const Args& a) {
  MOVIE_VALUE(m, 0);
  if (TimeRecord* record = a.P<TimeRecord>(1)) {
    // The 64-bit value is split into two words. The upper one carries the sign, so -5 is stored as
    // -1 above 0xFFFFFFFB.
    record->valueLow = uint32_t(m->currentTime);
    record->valueHigh = m->currentTime < 0 ? -1 : 0;
    record->scale = m->timeScale;
    record->base = AsHandle<TimeBaseObject>(IdOf(Kind::TimeBase, m));
  }
  return m->currentTime;
}
// Keeps the current time between 0 and the duration. The 64-bit parameter lets callers pass a
// product that would not fit in 32 bits and have it clamped here.
void SetTime(MovieState& m, int64_t t) { m.currentTime = TimeValue(std::clamp<int64_t>(t, 0, m.Duration())); }
int32_t DoSetMovieTimeValue(const Args& a) { MOVIE(m, 0); SetTime(*m, a.I(1)); return noErr; }
int32_t DoGetMovieTimeBase(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(IdOf(Kind::TimeBase, m)); }
int32_t DoSetMovieTime(const Args& a) {
  MOVIE(m, 0);
  // The time arrives with its own scale and is converted to that of the movie: 5 at scale 10
  // becomes 300 in a movie of scale 600. The division drops fractions.
  TimeScale scale = a.I(2);
  if (scale <= 0) return Fail(paramErr);
  SetTime(*m, int64_t(a.I(1)) * m->timeScale / scale);
  return noErr;
}
int32_t DoGetMovieSelection(const Args& a) {
  MOVIE(m, 0);
  Put(a.P<TimeValue>(1), m->selectionStart);
  Put(a.P<TimeValue>(2), m->selectionDuration);
  return noErr;
}
int32_t DoSetMovieSelection(const Args& a) {
  MOVIE(m, 0);
  // Negative values become 0. The end is not compared with the duration, and the movie is not
  // marked as changed.
  m->selectionStart = std::max(0, a.I(1));
  m->selectionDuration = std::max(0, a.I(2));
  return noErr;
}
int32_t DoGetMovieActiveSegment(const Args& a) {
  MOVIE(m, 0);
  Put(a.P<TimeValue>(1), m->activeStart);
  Put(a.P<TimeValue>(2), m->activeDuration);
  return noErr;
}
int32_t DoSetMovieActiveSegment(const Args& a) {
  MOVIE(m, 0);
  // A negative start means that no segment is set. It is stored as -1 with duration 0, which EndOf
  // and DoGoToBeginning take as the whole movie.
  m->activeStart = a.I(1) < 0 ? -1 : a.I(1);
  m->activeDuration = a.I(1) < 0 ? 0 : std::max(0, a.I(2));
  return noErr;
}
int32_t DoGetMoviePosterTime(const Args& a) { MOVIE_VALUE(m, 0); return m->posterTime; }
int32_t DoSetMoviePosterTime(const Args& a) { MOVIE(m, 0); m->posterTime = a.I(1); Touch(*m); return noErr; }
int32_t DoGetMovieNaturalBoundsRect(const Args& a) {
  MOVIE(m, 0);
  QDRect* out = a.P<QDRect>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = m->NaturalBounds();
  return noErr;
}
QDRect BoxOf(const MovieState& m) {
  // A box set by the caller is returned as it was given. Otherwise it is worked out from the
  // natural bounds and the matrix.
  if (m.boxSet) return m.box;
  QDRect natural = m.NaturalBounds();
  // The matrix entries read here are 16.16 fixed point. A natural width of 320 with scale 0x20000,
  // which is 2.0, and an offset of 10 gives left 10 and right 10 + 640 = 650.
  int32_t sx = m.matrix.matrix[0][0], sy = m.matrix.matrix[1][1];
  int16_t left = int16_t(m.matrix.matrix[2][0] >> 16), top = int16_t(m.matrix.matrix[2][1] >> 16);
  return QDRect{top, left, int16_t(top + ((int64_t(natural.bottom) * sy) >> 16)),
                int16_t(left + ((int64_t(natural.right) * sx) >> 16))};
}
int32_t DoGetMovieBox(const Args& a) {
  MOVIE(m, 0);
  QDRect* out = a.P<QDRect>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = BoxOf(*m);
  return noErr;
}
int32_t DoSetMovieBox(const Args& a) {
  MOVIE(m, 0);
  const QDRect* box = a.P<const QDRect>(1);
  if (box == nullptr) return Fail(paramErr);
  m->box = *box;
  m->boxSet = true;
  // Keep the matrix in step so that a written file shows the same box.
  QDRect natural = m->NaturalBounds();
  m->matrix = IdentityMatrix();
  // Scale is the box width over the natural width: (160 << 16) / 320 is 0x8000, or 0.5. A movie
  // without natural width keeps the 1.0 of the identity matrix, which avoids dividing by zero.
  if (natural.right > 0) m->matrix.matrix[0][0] = Fixed((int64_t(box->right - box->left) << 16) / natural.right);
  if (natural.bottom > 0) m->matrix.matrix[1][1] = Fixed((int64_t(box->bottom - box->top) << 16) / natural.bottom);
  // Multiplied rather than shifted, because a box may start at a negative coordinate.
  m->matrix.matrix[2][0] = Fixed(int32_t(box->left) * 65536);
  m->matrix.matrix[2][1] = Fixed(int32_t(box->top) * 65536);
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieMatrix(const Args& a) {
  MOVIE(m, 0);
  MatrixRecord* out = a.P<MatrixRecord>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = m->matrix;
  return noErr;
}
int32_t DoSetMovieMatrix(const Args& a) {
  MOVIE(m, 0);
  const MatrixRecord* matrix = a.P<const MatrixRecord>(1);
  // No matrix means the identity. Clearing boxSet lets the new matrix take effect, since BoxOf
  // would otherwise go on returning the box set earlier.
  m->matrix = matrix ? *matrix : IdentityMatrix();
  m->boxSet = false;
  Touch(*m);
  return noErr;
}
int32_t DoGetMovieRate(const Args& a) { MOVIE_VALUE(m, 0); return m->rate; }
int32_t DoSetMovieRate(const Args& a) { MOVIE(m, 0); m->rate = a.I(1); return noErr; }
int32_t DoGetMoviePreferredRate(const Args& a) { MOVIE_VALUE(m, 0); return m->preferredRate; }
int32_t DoSetMoviePreferredRate(const Args& a) { MOVIE(m, 0); m->preferredRate = a.I(1); Touch(*m); return noErr; }
int32_t DoGetMovieVolume(const Args& a) { MOVIE_VALUE(m, 0); return m->volume; }
int32_t DoSetMovieVolume(const Args& a) { MOVIE(m, 0); m->volume = a.S(1); return noErr; }
int32_t DoGetMoviePreferredVolume(const Args& a) { MOVIE_VALUE(m, 0); return m->preferredVolume; }
int32_t DoSetMoviePreferredVolume(const Args& a) { MOVIE(m, 0); m->preferredVolume = a.S(1); Touch(*m); return noErr; }
int32_t DoSetMoviePlayHints(const Args& a) {
  MOVIE(m, 0);
  // Word 2 selects the bits to change and word 1 gives their new values. Hints 0110 with flags
  // 0001 and mask 0011 become 0101.
  m->playHints = (m->playHints & ~a.U(2)) | (a.U(1) & a.U(2));
  return noErr;
}
int32_t DoGetMoviePlayHints(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(m->playHints); }
int32_t DoGetMovieActive(const Args& a) { MOVIE_VALUE(m, 0); return m->active ? 1 : 0; }
// A Boolean occupies the low byte of its word, so the rest is masked off before the test.
int32_t DoSetMovieActive(const Args& a) { MOVIE(m, 0); m->active = (a.U(1) & 0xFF) != 0; return noErr; }
int32_t DoGetMovieLoadState(const Args& a) { MOVIE_VALUE(m, 0); return kMovieLoadStateComplete; }
int32_t DoHasMovieChanged(const Args& a) { MOVIE_VALUE(m, 0); return m->changed ? 1 : 0; }
int32_t DoClearMovieChanged(const Args& a) { MOVIE(m, 0); m->changed = false; return noErr; }
int32_t DoMoviesTask(const Args& a) {
  // 0 is accepted and stands for no particular movie. Any other value must name a live one, though
  // no work is done for it.
  if (a.U(0) != 0) { MOVIE(m, 0); (void)m; }
  return noErr;
}
int32_t DoUpdateMovie(const Args& a) { MOVIE(m, 0); (void)m; return noErr; }
// Starting only sets the rate to the preferred one; the current time does not move by itself here.
int32_t DoStartMovie(const Args& a) { MOVIE(m, 0); m->rate = m->preferredRate; return noErr; }
int32_t DoStopMovie(const Args& a) { MOVIE(m, 0); m->rate = 0; return noErr; }
int32_t DoGoToBeginning(const Args& a) {
  MOVIE(m, 0);
  // The start of the active segment, or 0 when none is set. SetTime then keeps it within the
  // movie.
  SetTime(*m, m->activeStart >= 0 ? m->activeStart : 0);
  return noErr;
}
// The end of the active segment, but not past the end of the movie: in a movie of 600, a segment
// of 50 starting at 100 ends at 150. Without a segment it is the duration.
TimeValue EndOf(const MovieState& m) {
  return m.activeStart >= 0 ? std::min<TimeValue>(m.Duration(), m.activeStart + m.activeDuration) : m.Duration();
}
int32_t DoGoToEnd(const Args& a) { MOVIE(m, 0); SetTime(*m, EndOf(*m)); return noErr; }
// Done means at or past the end, so an empty movie is done at once: 0 >= 0.
int32_t DoIsMovieDone(const Args& a) { MOVIE_VALUE(m, 0); return m->currentTime >= EndOf(*m) ? 1 : 0; }
int32_t DoGetMovieTrackCount(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(m->tracks.size()); }
int32_t DoGetMovieIndTrack(const Args& a) {
  MOVIE_VALUE(m, 0);
  int32_t index = a.I(1);
  // Track indexes start at 1, and 0 is refused like one past the last. The position in the vector
  // is therefore index - 1.
  if (index < 1 || size_t(index) > m->tracks.size()) return (void)Fail(badTrackIndex), 0;
  return int32_t(IdOf(Kind::Track, m->tracks[size_t(index - 1)].get()));
}
int32_t DoGetMovieTrack(const Args& a) {
  MOVIE_VALUE(m, 0);
  // Looks a track up by its lasting id, not by its position as DoGetMovieIndTrack does. The id
  // stays the same when other tracks are removed.
  TrackState* track = a.I(1) > 0 ? m->TrackByID(a.U(1)) : nullptr;
  if (track == nullptr) return (void)Fail(badTrackIndex), 0;
  return int32_t(IdOf(Kind::Track, track));
}
// Adds up the sample bytes behind a stretch of the track. Each edit is counted on its own, so
// media shown by two edits is counted twice; empty edits add nothing.
uint64_t TrackDataSize(const TrackState& track, TimeValue start, TimeValue duration) {
  if (!track.media) return 0;
  uint64_t bytes = 0;
  for (const Edit& e : ExtractEdits(track, start, duration)) {
    if (!e.empty()) bytes += track.media->DataSize(e.mediaTime, e.mediaDuration);
  }
  return bytes;
}
// Sizes are summed in 64 bits and reported in a signed word, so anything larger answers INT32_MAX
// instead of turning negative.
int32_t Clamp32(uint64_t v) { return int32_t(std::min<uint64_t>(v, INT32_MAX)); }
int32_t DoGetMovieDataSize(const Args& a) {
  MOVIE_VALUE(m, 0);
  uint64_t bytes = 0;
  for (const auto& track : m->tracks) bytes += TrackDataSize(*track, a.I(1), a.I(2));
  return Clamp32(bytes);
}
int32_t DoGetMovieUserData(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(IdOf(Kind::UserData, &m->userData)); }
int32_t DoGetMovieNextInterestingTime(const Args& a) {
  MOVIE(m, 0);
  int16_t flags = a.S(1);
  int16_t typeCount = a.S(2);
  const OSType* types = a.P<const OSType>(3);
  if (typeCount < 0 || (typeCount > 0 && types == nullptr)) return Fail(paramErr);
  Fixed rate = a.I(5);
  // Holds the best answer so far. A negative time means that nothing has been found yet, and the
  // comparison below depends on that.
  InterestingTime best;
  for (const auto& track : m->tracks) {
    if (!track->enabled || !track->media) continue;
    // With a type count of 0, every enabled track that has media takes part; otherwise the type of
    // the media must be in the list.
    if (typeCount > 0 && std::find(types, types + typeCount, track->media->type) == types + typeCount) continue;
    InterestingTime t = NextInterestingTime(*track, flags, a.I(4), rate);
    if (t.time < 0) continue;
    // Going forward the earliest time wins and going backward the latest. Answers of 120 and 200
    // give 120 for a rate of 0 or more and 200 for a negative one.
    if (best.time < 0 || (rate >= 0 ? t.time < best.time : t.time > best.time)) best = t;
  }
  Put(a.P<TimeValue>(6), best.time);
  Put(a.P<TimeValue>(7), best.duration);
  return noErr;
}
int32_t DoSetMovieProgressProc(const Args& a) { MOVIE(m, 0); (void)m; return noErr; }
int32_t DoLoadMovieIntoRam(const Args& a) {
  MOVIE(m, 0);
  (void)m;
  // There is nothing to load, so just the time and the duration are checked.
  if (a.I(1) < 0) return Fail(invalidTime);
  if (a.I(2) < 0) return Fail(invalidDuration);
  return noErr;
}
int32_t DoGetMovieCreationTime(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(m->creationTime); }
int32_t DoGetMovieModificationTime(const Args& a) { MOVIE_VALUE(m, 0); return int32_t(m->modificationTime); }

// ---------------------------------------------------------------- edits

int32_t DoCopyMovieSelection(const Args& a) {
  MOVIE_VALUE(m, 0);
  // The copy gets a handle of its own that the caller must dispose. The movie and its selection
  // stay as they were.
  return Word(NewMovieHandle(CopyMovieSegment(*m, m->selectionStart, m->selectionDuration)));
}
int32_t DoClearMovieSelection(const Args& a) {
  MOVIE(m, 0);
  if (m->selectionDuration > 0) {
    DeleteMovieSegment(*m, m->selectionStart, m->selectionDuration);
    Touch(*m);
  }
  m->selectionDuration = 0;
  // The movie may now be shorter than its current time, so the time is set again to bring it back
  // into range.
  SetTime(*m, m->currentTime);
  return noErr;
}
int32_t DoCutMovieSelection(const Args& a) {
  // The copy is taken before anything is deleted. A result of 0 means the movie is dead and its
  // error is already set, so nothing is cleared.
  int32_t copy = DoCopyMovieSelection(a);
  if (copy == 0) return 0;
  (void)DoClearMovieSelection(a);
  return copy;
}
int32_t DoPasteMovieSelection(const Args& a) {
  MOVIE(m, 0);
  MOVIE(source, 1);
  // The pasted material replaces the selection. The length is read after this step, so that it
  // matches what the source holds when source and destination are the same movie.
  if (m->selectionDuration > 0) DeleteMovieSegment(*m, m->selectionStart, m->selectionDuration);
  TimeValue length = source->Duration();
  if (length > 0) {
    // Pasting a movie into itself pastes what it held before.
    std::unique_ptr<MovieState> copy = source == m ? CopyMovie(*source) : nullptr;
    Status status = InsertMovieSegment(copy ? *copy : *source, *m, 0, length, m->selectionStart);
    if (!status.ok()) return Fail(status.code);
  }
  // The new selection covers what was pasted, converted to the scale of the destination: 300 at
  // 600 becomes 500 at 1000. An empty source leaves the selection with length 0.
  m->selectionDuration = TimeValue(int64_t(length) * m->timeScale / source->timeScale);
  Touch(*m);
  return noErr;
}
int32_t DoAddMovieSelection(const Args& a) {
  MOVIE(m, 0);
  MOVIE(source, 1);
  // Works from an extracted copy, so a movie may be added to itself without its track list
  // changing under the loop.
  std::unique_ptr<MovieState> part =
      CopyMovieSegment(*source, source->selectionStart, source->selectionDuration);
  for (auto& track : part->tracks) {
    // Each track of the copy gets a new track in the destination, placed at the selection start.
    // The existing tracks are not moved, unlike with a paste.
    TrackState& added = AddTrackLike(*m, *track);
    Status status = InsertTrackSegment(*track, added, 0, track->Duration(), m->selectionStart);
    if (!status.ok()) return Fail(status.code);
  }
  Touch(*m);
  return noErr;
}
int32_t DoInsertMovieSegment(const Args& a) {
  MOVIE(source, 0);
  MOVIE(dest, 1);
  // Inserting a movie into itself would read the tracks while changing them, so a copy serves as
  // the source.
  std::unique_ptr<MovieState> copy = source == dest ? CopyMovie(*source) : nullptr;
  Status status = InsertMovieSegment(copy ? *copy : *source, *dest, a.I(2), a.I(3), a.I(4));
  if (!status.ok()) return Fail(status.code);
  Touch(*dest);
  return noErr;
}
int32_t DoInsertEmptyMovieSegment(const Args& a) {
  MOVIE(m, 0);
  if (a.I(1) < 0) return Fail(invalidTime);
  if (a.I(2) < 0) return Fail(invalidDuration);
  InsertEmptyMovieSegment(*m, a.I(1), a.I(2));
  Touch(*m);
  return noErr;
}
int32_t DoScaleMovieSegment(const Args& a) {
  MOVIE(m, 0);
  Status status = ScaleMovieSegment(*m, a.I(1), a.I(2), a.I(3));
  if (!status.ok()) return Fail(status.code);
  Touch(*m);
  return noErr;
}
int32_t DoDeleteMovieSegment(const Args& a) {
  MOVIE(m, 0);
  if (a.I(1) < 0) return Fail(invalidTime);
  if (a.I(2) < 0) return Fail(invalidDuration);
  DeleteMovieSegment(*m, a.I(1), a.I(2));
  Touch(*m);
  return noErr;
}
int32_t DoNewMovieEditState(const Args& a) {
  MOVIE_VALUE(m, 0);
  // The snapshot gets an id of its own and must be disposed through DisposeMovieEditState; until
  // then it counts in ZelkQTLiveObjects.
  auto snapshot = std::make_unique<EditSnapshot>();
  snapshot->movieId = a.U(0);
  snapshot->copy = CopyMovie(*m);
  uint32_t id = NewId();
  O().editStates.emplace(id, std::move(snapshot));
  return int32_t(id);
}
// Brings `track` to the content of `saved`, keeping the track and media objects.
void RestoreTrack(TrackState& track, const TrackState& saved) {
  // Works on a fresh copy, so the snapshot is not used up and can be restored again.
  std::unique_ptr<TrackState> copy = CopyTrack(saved, track.movie);
  track.edits = copy->edits;
  track.enabled = copy->enabled;
  track.volume = copy->volume;
  track.layer = copy->layer;
  track.width = copy->width;
  track.height = copy->height;
  track.matrix = copy->matrix;
  // Assigned in place: the list keeps its address, so a user data handle the caller already has
  // remains valid.
  track.userData = copy->userData;
  track.references = copy->references;
  if (!copy->media) {
    // The snapshot had no media, so the present one goes. Its handles are forgotten first, while
    // the object still exists.
    ForgetMedia(track.media.get());
    track.media.reset();
  } else if (!track.media) {
    track.media = std::move(copy->media);
    // The copied media pointed at the temporary track, which ends with this function, so the link
    // back is set to the live track.
    track.media->track = &track;
  } else {
    // The assignment below overwrites the whole object. The memory source is kept aside and put
    // back, so samples added later go on using the one this media had.
    std::shared_ptr<MemorySource> added = track.media->added;
    *track.media = *copy->media;
    track.media->track = &track;
    track.media->added = added;
  }
}
int32_t DoUseMovieEditState(const Args& a) {
  MOVIE(m, 0);
  auto it = O().editStates.find(a.U(1));
  if (it == O().editStates.end()) return Fail(invalidEditState);
  const MovieState& saved = *it->second->copy;
  // The new track list is built apart, in the order of the snapshot. Tracks that still exist are
  // moved into it, which leaves null entries behind in the movie.
  std::vector<std::unique_ptr<TrackState>> tracks;
  for (const auto& savedTrack : saved.tracks) {
    auto live = std::find_if(m->tracks.begin(), m->tracks.end(),
                             [&](const auto& t) { return t && t->id == savedTrack->id; });
    // A track with the same id is brought back in place, so its handle survives the undo. One that
    // was deleted since returns as a new object, and its old handle stays dead.
    if (live != m->tracks.end()) {
      RestoreTrack(**live, *savedTrack);
      tracks.push_back(std::move(*live));
    } else {
      tracks.push_back(CopyTrack(*savedTrack, m));
    }
  }
  for (auto& gone : m->tracks) {
    // What is left was added after the snapshot. These tracks are destroyed by the assignment
    // below, so their handles have to go now.
    if (gone) ForgetTrack(gone.get());
  }
  m->tracks = std::move(tracks);
  // The counter is not turned back: ids given out since the snapshot are not given again to other
  // tracks.
  m->nextTrackID = std::max(m->nextTrackID, saved.nextTrackID);
  m->selectionStart = saved.selectionStart;
  m->selectionDuration = saved.selectionDuration;
  SetTime(*m, m->currentTime);
  Touch(*m);
  return noErr;
}
int32_t DoDisposeMovieEditState(const Args& a) {
  if (O().editStates.erase(a.U(0)) == 0) return Fail(invalidEditState);
  return noErr;
}
int32_t DoPutMovieOnScrap(const Args& a) {
  MOVIE(m, 0);
  // The scrap holds its own copy and replaces the previous one, so the movie can be changed or
  // disposed afterwards.
  O().scrap = CopyMovie(*m);
  return noErr;
}
int32_t DoNewMovieFromScrap(const Args& a) {
  if (!O().scrap) return (void)Fail(scrapNoTypeErr), 0;
  // Copied once more, so the scrap can be taken any number of times and each caller owns a
  // separate movie.
  auto movie = CopyMovie(*O().scrap);
  movie->active = true;
  return Word(NewMovieHandle(std::move(movie)));
}

// ---------------------------------------------------------------- tracks

int32_t DoNewMovieTrack(const Args& a) {
  MOVIE_VALUE(m, 0);
  // The reference is used up to the end of the function, while Touch changes only fields of the
  // movie. Width and height arrive as fixed-point words and are stored unconverted.
  TrackState& track = AddTrack(*m);
  track.width = a.I(1);
  track.height = a.I(2);
  track.volume = a.S(3);
  Touch(*m);
  return int32_t(IdOf(Kind::Track, &track));
}
int32_t DoDisposeMovieTrack(const Args& a) {
  TRACK(t, 0);
  // Read first, because RemoveTrack destroys the track and Touch still needs its movie.
  MovieState* m = t->movie;
  RemoveTrack(*m, t);
  Touch(*m);
  return noErr;
}
int32_t DoGetTrackMovie(const Args& a) { TRACK_VALUE(t, 0); return Word(MovieHandleOf(t->movie)); }
int32_t DoGetTrackMedia(const Args& a) {
  TRACK_VALUE(t, 0);
  // A track without media is no error: the answer is 0 and the status stays noErr.
  if (!t->media) return 0;
  return int32_t(IdOf(Kind::Media, t->media.get()));
}
int32_t DoGetTrackDuration(const Args& a) { TRACK_VALUE(t, 0); return t->Duration(); }
int32_t DoGetTrackOffset(const Args& a) { TRACK_VALUE(t, 0); return t->Offset(); }
int32_t DoSetTrackOffset(const Args& a) {
  TRACK(t, 0);
  if (a.I(1) < 0) return Fail(invalidTime);
  t->SetOffset(a.I(1));
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackEnabled(const Args& a) { TRACK_VALUE(t, 0); return t->enabled ? 1 : 0; }
int32_t DoSetTrackEnabled(const Args& a) { TRACK(t, 0); t->enabled = (a.U(1) & 0xFF) != 0; Touch(*t->movie); return noErr; }
int32_t DoGetTrackVolume(const Args& a) { TRACK_VALUE(t, 0); return t->volume; }
int32_t DoSetTrackVolume(const Args& a) { TRACK(t, 0); t->volume = a.S(1); Touch(*t->movie); return noErr; }
int32_t DoGetTrackLayer(const Args& a) { TRACK_VALUE(t, 0); return t->layer; }
int32_t DoSetTrackLayer(const Args& a) { TRACK(t, 0); t->layer = a.S(1); Touch(*t->movie); return noErr; }
int32_t DoGetTrackDimensions(const Args& a) {
  // Looked up by hand rather than with TRACK, so that both outputs are set to 0 even for a dead
  // track.
  TrackState* t = a.T(0);
  Put(a.P<Fixed>(1), t ? t->width : 0);
  Put(a.P<Fixed>(2), t ? t->height : 0);
  return t ? noErr : Fail(invalidTrack);
}
int32_t DoSetTrackDimensions(const Args& a) {
  TRACK(t, 0);
  if (a.I(1) < 0 || a.I(2) < 0) return Fail(paramErr);
  t->width = a.I(1);
  t->height = a.I(2);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackID(const Args& a) { TRACK_VALUE(t, 0); return int32_t(t->id); }
int32_t DoGetTrackCreationTime(const Args& a) { TRACK_VALUE(t, 0); return int32_t(t->creationTime); }
int32_t DoGetTrackModificationTime(const Args& a) { TRACK_VALUE(t, 0); return int32_t(t->modificationTime); }
int32_t DoTrackTimeToMediaTime(const Args& a) {
  // The time is word 0 and the track word 1. A dead track answers -1 instead of the usual 0, which
  // would be a valid media time.
  TrackState* t = a.T(1);
  if (t == nullptr) return (void)Fail(invalidTrack), -1;
  return TrackTimeToMediaTime(*t, a.I(0));
}
int32_t DoGetTrackNextInterestingTime(const Args& a) {
  TrackState* t = a.T(0);
  // The outputs say "nothing found" before the track is checked, so they are defined on failure
  // too.
  Put(a.P<TimeValue>(4), TimeValue(-1));
  Put(a.P<TimeValue>(5), TimeValue(0));
  if (t == nullptr) return Fail(invalidTrack);
  InterestingTime found = NextInterestingTime(*t, a.S(1), a.I(2), a.I(3));
  Put(a.P<TimeValue>(4), found.time);
  Put(a.P<TimeValue>(5), found.duration);
  return noErr;
}
int32_t DoInsertMediaIntoTrack(const Args& a) {
  TRACK(t, 0);
  if (!t->media) return Fail(invalidMedia);
  TimeValue start = a.I(1), mediaTime = a.I(2), mediaDuration = a.I(3);
  Fixed rate = a.I(4);
  if (rate <= 0) return Fail(paramErr);
  // The sum is made in 64 bits so that it cannot overflow. The stretch must lie wholly inside the
  // media; a negative duration passes here and is refused on the next line.
  if (mediaTime < 0 || int64_t(mediaTime) + mediaDuration > t->media->Duration()) return Fail(invalidTime);
  if (mediaDuration <= 0) return Fail(invalidDuration);
  // -1 means append. Other negative starts are refused below.
  if (start == -1) start = t->Duration();
  if (start < 0) return Fail(invalidTime);
  // Converts the media stretch to movie time. At rate 1.0, 1000 units of a media with scale 500
  // last two seconds, or 1200 in a movie of scale 600.
  int64_t duration = MovieDuration(mediaDuration, t->movie->timeScale, t->media->timeScale, rate);
  // A stretch so short that it rounds to nothing in movie time is refused, as is one that does not
  // fit in 32 bits.
  if (duration <= 0 || duration > INT32_MAX) return Fail(invalidDuration);
  InsertEdits(*t, start, {Edit{TimeValue(duration), mediaTime, mediaDuration}});
  Touch(*t->movie);
  return noErr;
}
int32_t DoInsertTrackSegment(const Args& a) {
  TRACK(source, 0);
  TRACK(dest, 1);
  // A track inserted into itself reads from a copy taken first.
  std::unique_ptr<TrackState> copy = source == dest ? CopyTrack(*source, source->movie) : nullptr;
  Status status = copy ? InsertTrackSegment(*copy, *dest, a.I(2), a.I(3), a.I(4))
                       : InsertTrackSegment(*source, *dest, a.I(2), a.I(3), a.I(4));
  if (!status.ok()) return Fail(status.code);
  Touch(*dest->movie);
  return noErr;
}
int32_t DoInsertEmptyTrackSegment(const Args& a) {
  TRACK(t, 0);
  if (a.I(1) < 0) return Fail(invalidTime);
  if (a.I(2) <= 0) return Fail(invalidDuration);
  // An empty edit has media time -1 and no media duration: it takes up time in the track and shows
  // nothing. A length of 0 was refused above, although DoInsertEmptyMovieSegment accepts it.
  InsertEdits(*t, a.I(1), {Edit{a.I(2), -1, 0}});
  Touch(*t->movie);
  return noErr;
}
int32_t DoDeleteTrackSegment(const Args& a) {
  TRACK(t, 0);
  if (a.I(1) < 0) return Fail(invalidTime);
  if (a.I(2) < 0) return Fail(invalidDuration);
  DeleteEdits(*t, a.I(1), a.I(2));
  Touch(*t->movie);
  return noErr;
}
int32_t DoScaleTrackSegment(const Args& a) {
  TRACK(t, 0);
  Status status = ScaleEdits(*t, a.I(1), a.I(2), a.I(3));
  if (!status.ok()) return Fail(status.code);
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackDataSize(const Args& a) { TRACK_VALUE(t, 0); return Clamp32(TrackDataSize(*t, a.I(1), a.I(2))); }
int32_t DoGetTrackUserData(const Args& a) { TRACK_VALUE(t, 0); return int32_t(IdOf(Kind::UserData, &t->userData)); }
// Finds the list of track ids for one reference type, or adds an empty one on request. The pointer
// leads into the vector of the track, so it must not be kept across a call that adds or removes a
// type.
std::vector<uint32_t>* ReferencesOf(TrackState& t, OSType type, bool create) {
  for (auto& [kind, ids] : t.references) {
    if (kind == type) return &ids;
  }
  if (!create) return nullptr;
  t.references.emplace_back(type, std::vector<uint32_t>{});
  return &t.references.back().second;
}
int32_t DoAddTrackReference(const Args& a) {
  TRACK(t, 0);
  TRACK(ref, 1);
  // Both tracks must belong to one movie and differ, since references are stored as plain ids that
  // mean something only inside it. Type 0 is refused because DoGetNextTrackReferenceType uses it
  // for the start and the end.
  if (ref->movie != t->movie || ref == t || a.U(2) == 0) return Fail(paramErr);
  std::vector<uint32_t>& ids = *ReferencesOf(*t, a.U(2), true);
  auto found = std::find(ids.begin(), ids.end(), ref->id);
  // Adding the same track again does not create a duplicate but reports the existing index. With
  // ids {4, 9}, adding 9 answers 2, and adding 6 answers 3.
  if (found == ids.end()) found = ids.insert(ids.end(), ref->id);
  Put(a.P<int32_t>(3), int32_t(found - ids.begin() + 1));
  Touch(*t->movie);
  return noErr;
}
int32_t DoDeleteTrackReference(const Args& a) {
  TRACK(t, 0);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.U(1), false);
  int32_t index = a.I(2);
  if (ids == nullptr || index < 1 || size_t(index) > ids->size()) return Fail(badTrackIndex);
  // Later references move down by one index here, whereas RemoveTrack leaves a 0 in place.
  ids->erase(ids->begin() + (index - 1));
  // A type without references is dropped, so that DoGetNextTrackReferenceType does not list it.
  if (ids->empty()) {
    OSType type = a.U(1);
    t->references.erase(std::remove_if(t->references.begin(), t->references.end(),
                                       [type](const auto& r) { return r.first == type; }),
                        t->references.end());
  }
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackReferenceCount(const Args& a) {
  TRACK_VALUE(t, 0);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.U(1), false);
  return ids ? int32_t(ids->size()) : 0;
}
int32_t DoGetNextTrackReferenceType(const Args& a) {
  TRACK_VALUE(t, 0);
  // The caller starts with 0 and passes each answer back in. Type 0 gives the first entry, a known
  // type the one after it, and the last or an unknown one gives 0.
  bool passed = a.U(1) == 0;
  for (const auto& [type, ids] : t->references) {
    if (passed) return int32_t(type);
    if (type == a.U(1)) passed = true;
  }
  return 0;
}
int32_t DoGetTrackReference(const Args& a) {
  TRACK_VALUE(t, 0);
  std::vector<uint32_t>* ids = ReferencesOf(*t, a.U(1), false);
  int32_t index = a.I(2);
  if (ids == nullptr || index < 1 || size_t(index) > ids->size()) return (void)Fail(badTrackIndex), 0;
  TrackState* ref = t->movie->TrackByID((*ids)[size_t(index - 1)]);
  // An entry whose track has been removed answers 0 with no error, while an index outside the list
  // sets badTrackIndex.
  return ref ? int32_t(IdOf(Kind::Track, ref)) : 0;
}
int32_t DoAddClonedTrackToMovie(const Args& a) {
  Track* out = a.P<Track>(3);
  // Cleared before the lookups, whose macros may return early.
  Put(out, Track(nullptr));
  TRACK(t, 0);
  MOVIE(dest, 1);
  std::unique_ptr<TrackState> clone = CopyTrack(*t, dest);
  // The clone needs an id that is unused in its new movie. Its references are dropped because they
  // hold ids of tracks in the source movie.
  clone->id = dest->nextTrackID++;
  clone->references.clear();
  clone->creationTime = clone->modificationTime = MacTimeNow();
  // Kept as a plain pointer because `clone` is null after the move into the list.
  TrackState* added = clone.get();
  dest->tracks.push_back(std::move(clone));
  Touch(*dest);
  Put(out, AsHandle<TrackObject>(IdOf(Kind::Track, added)));
  return noErr;
}
int32_t DoGetTrackMatrix(const Args& a) {
  TRACK(t, 0);
  MatrixRecord* out = a.P<MatrixRecord>(1);
  if (out == nullptr) return Fail(paramErr);
  *out = t->matrix;
  return noErr;
}
int32_t DoSetTrackMatrix(const Args& a) {
  TRACK(t, 0);
  const MatrixRecord* matrix = a.P<const MatrixRecord>(1);
  t->matrix = matrix ? *matrix : IdentityMatrix();
  Touch(*t->movie);
  return noErr;
}
int32_t DoSetTrackSoundLocalization(const Args& a) {
  TRACK(t, 0);
  if (!t->media || t->media->type != SoundMediaType) return Fail(paramErr);
  HandleRecord* settings = FindHandle(a.H(1));
  if (settings == nullptr) return Fail(nilHandleErr);
  // Shorter records leave the rest zero; longer ones keep the first 196 bytes.
  t->localization = SSpLocalizationData{};
  // Copies the smaller of the two sizes, so neither the handle nor the stored record is overrun.
  std::memcpy(&t->localization, settings->bytes, std::min<size_t>(settings->size, sizeof t->localization));
  t->hasLocalization = true;
  Touch(*t->movie);
  return noErr;
}
int32_t DoGetTrackSoundLocalization(const Args& a) {
  Handle* out = a.P<Handle>(1);
  Put(out, Handle(nullptr));
  TRACK(t, 0);
  if (out == nullptr || !t->media || t->media->type != SoundMediaType) return Fail(paramErr);
  if (!t->hasLocalization) return noErr;  // no settings: no handle
  // A new handle on each call, which the caller must dispose. Later changes to it do not reach the
  // track.
  Handle h = NewHandle(sizeof t->localization, false);
  if (h == nullptr) return Fail(memFullErr);
  std::memcpy(*h, &t->localization, sizeof t->localization);
  *out = h;
  return noErr;
}
int32_t DoGetTrackEditCount(const Args& a) { TRACK_VALUE(t, 0); return int32_t(t->edits.size()); }
int32_t DoGetTrackEdit(const Args& a) {
  TRACK(t, 0);
  int32_t index = a.I(1);
  if (index < 1 || size_t(index) > t->edits.size()) return Fail(badEditList);
  const Edit& e = t->edits[size_t(index - 1)];
  Put(a.P<TimeValue>(2), e.duration);
  Put(a.P<TimeValue>(3), e.mediaTime);
  // The rate compares the media time used with the movie time filled. An empty edit, or a track
  // without media, has nothing to compare and answers 1.0, which also avoids a division by zero.
  int64_t rate = e.empty() || e.mediaDuration == 0 || !t->media
                     ? 0x10000
                     : EditRate(e.mediaDuration, e.duration, t->movie->timeScale, t->media->timeScale);
  Put(a.P<Fixed>(4), Fixed(std::min<int64_t>(rate, INT32_MAX)));
  return noErr;
}

// ---------------------------------------------------------------- media

std::string HandlerNameFor(OSType type) {
  switch (type) {
    case VideoMediaType: return "Video Media Handler";
    case SoundMediaType: return "Sound Media Handler";
    case TextMediaType: return "Text Media Handler";
    case TimeCodeMediaType: return "Time Code Media Handler";
    default: return "Media Handler";
  }
}

int32_t DoNewTrackMedia(const Args& a) {
  TRACK_VALUE(t, 0);
  // A track holds one media; the old one must be disposed before another can be made.
  if (t->media) return (void)Fail(paramErr), 0;
  if (a.U(1) == 0 || a.I(2) <= 0) return (void)Fail(paramErr), 0;
  auto media = std::make_unique<MediaState>();
  media->track = t;
  media->type = a.U(1);
  media->timeScale = a.I(2);
  media->handlerName = HandlerNameFor(media->type);
  media->creationTime = media->modificationTime = MacTimeNow();
  // The data reference is optional. Its bytes are copied, so the caller may dispose the handle. A
  // bad handle returns before the media is attached, and the track stays as it was.
  if (Handle ref = a.H(3)) {
    HandleRecord* r = FindHandle(ref);
    if (r == nullptr) return (void)Fail(nilHandleErr), 0;
    media->dataRef.assign(r->bytes, r->bytes + r->size);
    media->dataRefType = a.U(4);
  }
  t->media = std::move(media);
  Touch(*t->movie);
  return int32_t(IdOf(Kind::Media, t->media.get()));
}
int32_t DoDisposeTrackMedia(const Args& a) {
  MEDIA(media, 0);
  // Read before the media is destroyed. The edits go as well, because their media times would
  // refer to nothing.
  TrackState* t = media->track;
  ForgetMedia(media);
  t->media.reset();
  t->edits.clear();
  Touch(*t->movie);
  return noErr;
}
// The link back to the track has to be right at all times; RestoreTrack therefore sets it again
// after copying a media.
int32_t DoGetMediaTrack(const Args& a) { MEDIA_VALUE(d, 0); return int32_t(IdOf(Kind::Track, d->track)); }
int32_t DoBeginMediaEdits(const Args& a) { MEDIA(d, 0); d->editing = true; return noErr; }
int32_t DoEndMediaEdits(const Args& a) { MEDIA(d, 0); d->editing = false; return noErr; }
int32_t DoGetMediaTimeScale(const Args& a) { MEDIA_VALUE(d, 0); return d->timeScale; }
int32_t DoSetMediaTimeScale(const Args& a) {
  MEDIA(d, 0);
  if (a.I(1) <= 0) return Fail(paramErr);
  TimeScale scale = a.I(1);
  if (scale == d->timeScale) return noErr;
  // Sample durations keep their unit count; edits keep their movie time.
  for (Edit& e : d->track->edits) {
    if (e.empty()) continue;
    // Moves the media side of the edit to the new scale: media time 500 at scale 1000 becomes 300
    // at 600. The old scale is still needed here, so d->timeScale is set after both loops.
    e.mediaTime = TimeValue(int64_t(e.mediaTime) * scale / d->timeScale);
    e.mediaDuration = TimeValue(int64_t(e.mediaDuration) * scale / d->timeScale);
  }
  for (SampleRun& run : d->runs) {
    // Run durations are converted too, and never fall below 1: a duration of 1 going from 1000 to
    // 600 would be cut to 0. DoGetMediaSample divides by this value.
    run.duration = std::max<TimeValue>(1, TimeValue(int64_t(run.duration) * scale / d->timeScale));
  }
  d->timeScale = scale;
  Touch(*d->track->movie);
  return noErr;
}
int32_t DoGetMediaDuration(const Args& a) { MEDIA_VALUE(d, 0); return d->Duration(); }
int32_t DoGetMediaHandlerDescription(const Args& a) {
  MEDIA(d, 0);
  Put(a.P<OSType>(1), d->type);
  // The name goes out as a length byte followed by the text. It is cut at 255 bytes, so the buffer
  // of the caller needs room for up to 256.
  if (unsigned char* name = a.P<unsigned char>(2)) {
    size_t length = std::min<size_t>(d->handlerName.size(), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, d->handlerName.data(), length);
  }
  Put(a.P<OSType>(3), FourCC("appl"));
  return noErr;
}
// Names the same object as the media handle, but under the kind Handler. DoComponentCall accepts
// this id and not the one of the media.
int32_t DoGetMediaHandler(const Args& a) { MEDIA_VALUE(d, 0); return int32_t(IdOf(Kind::Handler, d)); }
int32_t DoGetMediaSampleDescriptionCount(const Args& a) { MEDIA_VALUE(d, 0); return int32_t(d->descriptions.size()); }
int32_t DoGetMediaSampleDescription(const Args& a) {
  MEDIA(d, 0);
  Handle h = a.H(2);
  if (h != nullptr && FindHandle(h) == nullptr) return Fail(nilHandleErr);
  int32_t index = a.I(1);
  if (index < 1 || size_t(index) > d->descriptions.size()) {
    // A wrong index also empties the handle, so no earlier description can be mistaken for an
    // answer.
    if (h != nullptr) (void)SetHandleSize(h, 0);
    return Fail(invalidSampleDescIndex);
  }
  // Without a handle the call only tells whether the index exists.
  if (h == nullptr) return noErr;
  const Bytes& desc = d->descriptions[size_t(index - 1)];
  return Fail(HandleFromBytes(h, desc.data(), desc.size()).code);
}

int32_t DoAddMediaSample(const Args& a) {
  MEDIA(d, 0);
  HandleRecord* data = FindHandle(a.H(1));
  HandleRecord* desc = a.H(5) ? FindHandle(a.H(5)) : nullptr;
  if (data == nullptr) return Fail(nilHandleErr);
  int32_t offset = a.I(2), size = a.I(3), count = a.I(6);
  TimeValue duration = a.I(4);
  // Added in 64 bits, so a large offset plus a large size cannot wrap around and pass the test.
  if (offset < 0 || size < 0 || uint64_t(offset) + uint64_t(size) > data->size) return Fail(paramErr);
  // The samples of one call share one size, so the bytes must divide evenly: 1000 bytes in 4
  // samples give 250 each, and 1001 are refused.
  if (count < 1 || size % count != 0) return Fail(paramErr);
  if (duration <= 0) return Fail(invalidDuration);
  uint32_t descIndex;
  if (desc != nullptr) {
    if (desc->size < sizeof(SampleDescription)) return Fail(paramErr);
    Bytes bytes(desc->bytes, desc->bytes + desc->size);
    int32_t declared = 0;
    // A description begins with its own size. If the handle is larger than that, the extra bytes
    // are cut off, so they neither get stored nor hinder the comparison below.
    std::memcpy(&declared, bytes.data(), 4);
    if (declared >= int32_t(sizeof(SampleDescription)) && uint32_t(declared) < bytes.size()) bytes.resize(size_t(declared));
    // An identical description is used again instead of being stored twice. Indexes start at 1: a
    // new one gets the size of the list after the push.
    auto found = std::find(d->descriptions.begin(), d->descriptions.end(), bytes);
    if (found == d->descriptions.end()) {
      d->descriptions.push_back(std::move(bytes));
      descIndex = uint32_t(d->descriptions.size());
    } else {
      descIndex = uint32_t(found - d->descriptions.begin() + 1);
    }
  } else {
    if (d->descriptions.empty()) return Fail(paramErr);
    // With no description given, the samples take the one of the last run, or the first
    // description when there are no runs yet.
    descIndex = d->runs.empty() ? 1 : d->runs.back().description;
  }
  if (int64_t(d->Duration()) + int64_t(duration) * count > INT32_MAX) return Fail(invalidDuration);
  // New samples go at the end, so the old duration is their start time. It is read before the run
  // is added and is reported through word 8.
  TimeValue at = d->Duration();
  SampleRun run;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->bytes) + offset;
  // By default the bytes go into the movie's own file; without one, or
  // when it cannot be written, they stay in memory.
  MovieState& movie = *d->track->movie;
  // A media with a data reference of its own, or a movie without a file, skips this step and uses
  // memory.
  if (d->dataRef.empty() && !movie.filePath.empty()) {
    if (!movie.dataFile) movie.dataFile = AppendFileSource::Open(movie.filePath);
    if (movie.dataFile && movie.dataFile->Append(bytes, size_t(size), &run.offset)) run.source = movie.dataFile;
  }
  // Still unset when the file was not tried or could not be appended to. The memory source is made
  // at the first need and shared by the later runs of this media.
  if (!run.source) {
    if (!d->added) d->added = std::make_shared<MemorySource>();
    run.source = d->added;
    run.offset = d->added->Append(bytes, size_t(size));
  }
  run.count = uint32_t(count);
  run.size = uint32_t(size / count);
  run.duration = duration;
  run.description = descIndex;
  // Samples count as sync samples unless the caller sets the flag that says otherwise. The flag
  // applies to the whole run.
  run.sync = (a.S(7) & mediaSampleNotSync) == 0;
  // Each call starts a new chunk, so samples added separately are not taken to lie next to each
  // other.
  run.chunk = d->nextChunk++;
  d->runs.push_back(run);
  d->modificationTime = MacTimeNow();
  Put(a.P<TimeValue>(8), at);
  Touch(*d->track->movie);
  return noErr;
}

int32_t DoGetMediaSample(const Args& a) {
  MEDIA(d, 0);
  TimeValue runStart = 0;
  int index = d->RunAt(a.I(4), &runStart);
  if (index < 0) return Fail(invalidTime);
  const SampleRun& run = d->runs[size_t(index)];
  // The position of the sample inside its run. With a run starting at 0 and a duration of 20, time
  // 50 gives k = 2, and the sample starts at 40.
  uint32_t k = uint32_t((a.I(4) - runStart) / run.duration);
  uint32_t count = std::max<int32_t>(1, a.I(9));
  // One answer does not cross into another run, whose size, duration or description may differ. In
  // a run of 10 with k = 2, at most 8 samples are returned.
  count = std::min(count, run.count - k);
  int32_t maxSize = a.I(2);
  // Only whole samples are returned. A limit of 2500 bytes with samples of 1000 gives 2; a limit
  // of 500 still gives 1.
  if (maxSize > 0 && run.size > 0) count = std::min<uint32_t>(count, std::max<uint32_t>(1, uint32_t(maxSize) / run.size));
  uint64_t bytes = uint64_t(count) * run.size;
  if (bytes > 0x7FFFFFFF) return Fail(memFullErr);
  // Without a data handle nothing is read, but the size, times and counts below are still
  // reported, so a caller can ask first and fetch later.
  if (Handle h = a.H(1)) {
    if (FindHandle(h) == nullptr) return Fail(nilHandleErr);
    Status status = SetHandleSize(h, uint32_t(bytes));
    if (!status.ok()) return Fail(status.code);
    // The handle is followed only after it has been resized, because resizing can move its block.
    if (!run.source->Read(run.offset + uint64_t(k) * run.size, uint32_t(bytes), reinterpret_cast<uint8_t*>(*h))) {
      return Fail(ioErr);
    }
  }
  Put(a.P<int32_t>(3), int32_t(bytes));
  Put(a.P<TimeValue>(5), TimeValue(runStart + TimeValue(k) * run.duration));
  Put(a.P<TimeValue>(6), run.duration);
  if (Handle h = a.H(7)) {
    if (FindHandle(h) == nullptr) return Fail(nilHandleErr);
    // Descriptions are numbered from 1 in a run, hence the step back.
    const Bytes& desc = d->descriptions[run.description - 1];
    Status status = HandleFromBytes(h, desc.data(), desc.size());
    if (!status.ok()) return Fail(status.code);
  }
  Put(a.P<int32_t>(8), int32_t(run.description));
  Put(a.P<int32_t>(10), int32_t(count));
  Put(a.P<int16_t>(11), int16_t(run.sync ? 0 : mediaSampleNotSync));
  return noErr;
}
int32_t DoGetMediaSampleCount(const Args& a) { MEDIA_VALUE(d, 0); return Clamp32(d->SampleCount()); }
int32_t DoGetMediaDataRefCount(const Args& a) {
  MEDIA(d, 0);
  // There is exactly one data reference for each media, so DoGetMediaDataRef accepts index 1 and
  // nothing else.
  Put(a.P<int16_t>(1), int16_t(1));
  return noErr;
}
int32_t DoGetMediaDataRef(const Args& a) {
  MEDIA(d, 0);
  Handle* refOut = a.P<Handle>(2);
  Put(refOut, Handle(nullptr));
  if (a.S(1) != 1) return Fail(invalidDataRefIndex);
  Put(a.P<OSType>(3), d->dataRefType);
  Put(a.P<int32_t>(4), int32_t(0));
  if (refOut != nullptr) {
    // The default reference names the movie's own file by its native path.
    std::string path = d->track->movie->filePath;
    // A reference given by the caller goes back byte for byte. The default path gets a terminator,
    // in the form that DoResolveAlias reads.
    Bytes bytes = d->dataRef.empty() ? Bytes(path.begin(), path.end()) : d->dataRef;
    if (d->dataRef.empty()) bytes.push_back(0);
    // The caller owns this handle and must dispose it.
    Handle h = NewHandle(uint32_t(bytes.size()), false);
    if (h == nullptr) return Fail(memFullErr);
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    *refOut = h;
  }
  return noErr;
}
int32_t DoGetMediaUserData(const Args& a) { MEDIA_VALUE(d, 0); return int32_t(IdOf(Kind::UserData, &d->userData)); }
int32_t DoGetMediaLanguage(const Args& a) { MEDIA_VALUE(d, 0); return d->language; }
int32_t DoGetMediaQuality(const Args& a) { MEDIA_VALUE(d, 0); return d->quality; }

// ---------------------------------------------------------------- user data

UserDataList* List(uint32_t id) {
  auto own = O().ownLists.find(id);
  if (own != O().ownLists.end()) return own->second.get();
  return Borrowed<UserDataList>(Kind::UserData, id);
}
// Used like MOVIE, with paramErr for an unknown list. Handlers that return a value do the lookup
// themselves, because they have to answer 0.
#define LIST(name, index)                          \
  UserDataList* name = List(a.U(index));           \
  if (name == nullptr) return Fail(paramErr)

int32_t DoNewUserData(const Args& a) {
  UserData* out = a.P<UserData>(0);
  if (out == nullptr) return Fail(paramErr);
  uint32_t id = NewId();
  O().ownLists.emplace(id, std::make_unique<UserDataList>());
  *out = AsHandle<UserDataObject>(id);
  return noErr;
}
int32_t DoDisposeUserData(const Args& a) {
  // Only lists made by NewUserData can be disposed. One inside a movie is not in this table and
  // gives paramErr.
  if (O().ownLists.erase(a.U(0)) == 0) return Fail(paramErr);
  return noErr;
}
void TouchOwner(const UserDataList* list) {
  // A list does not know where it belongs, so its address is compared with those in the live
  // movies and their tracks. A list made by NewUserData matches none, and nothing is marked.
  for (auto& [id, movie] : O().movies) {
    if (&movie->userData == list) return Touch(*movie);
    for (auto& track : movie->tracks) {
      if (&track->userData == list) return Touch(*movie);
    }
  }
}
int32_t DoCountUserDataType(const Args& a) {
  UserDataList* list = List(a.U(0));
  if (list == nullptr) return (void)Fail(paramErr), 0;
  return list->Count(a.U(1));
}
int32_t DoGetUserData(const Args& a) {
  LIST(list, 0);
  // The index counts among items of the same type, not over the whole list.
  Bytes* item = list->Find(a.U(2), a.I(3));
  if (item == nullptr) return Fail(userDataItemNotFound);
  if (a.H(1) == nullptr) return Fail(paramErr);
  return Fail(HandleFromBytes(a.H(1), item->data(), item->size()).code);
}
int32_t DoAddUserData(const Args& a) {
  LIST(list, 0);
  HandleRecord* data = FindHandle(a.H(1));
  if (data == nullptr) return Fail(nilHandleErr);
  if (a.U(2) == 0) return Fail(paramErr);
  // The bytes are copied, so the caller keeps its handle. An item of a type already present is
  // added behind the others.
  list->items.emplace_back(a.U(2), Bytes(data->bytes, data->bytes + data->size));
  TouchOwner(list);
  return noErr;
}
int32_t DoRemoveUserData(const Args& a) {
  LIST(list, 0);
  Bytes* item = list->Find(a.U(1), a.I(2));
  if (item == nullptr) return Fail(userDataItemNotFound);
  // Compared by address rather than by content, because two items may hold equal bytes and only
  // the one found must go.
  list->items.erase(std::find_if(list->items.begin(), list->items.end(),
                                 [item](const auto& i) { return &i.second == item; }));
  TouchOwner(list);
  return noErr;
}

// International text records inside one item: 16-bit length, 16-bit
// region, then the text, big-endian. Gives false for a malformed item.
struct TextRecord {
  size_t at;      // offset of the record
  size_t length;  // text bytes
  int16_t region;
};
bool ParseText(const Bytes& item, std::vector<TextRecord>* records) {
  size_t at = 0;
  // Runs while a full 4-byte header is left. Bytes 00 05 00 00 give length 5 and region 0, and the
  // next record starts at offset 9.
  while (at + 4 <= item.size()) {
    size_t length = (size_t(item[at]) << 8) | item[at + 1];
    int16_t region = int16_t((item[at + 2] << 8) | item[at + 3]);
    // The loop condition ensures that at + 4 is within the item, so the subtraction cannot wrap; a
    // record claiming more text than is left is refused.
    if (length > item.size() - at - 4) return false;
    records->push_back({at, length, region});
    at += 4 + length;
  }
  // One to three bytes left over make the item malformed. An empty item is well formed and has no
  // records.
  return at == item.size();
}
int32_t DoGetUserDataText(const Args& a) {
  LIST(list, 0);
  Bytes* item = list->Find(a.U(2), a.I(3));
  std::vector<TextRecord> records;
  if (item == nullptr || !ParseText(*item, &records)) return Fail(userDataItemNotFound);
  for (const TextRecord& r : records) {
    // The first record of the wanted region answers the call; only its text is returned, without
    // the 4-byte header.
    if (r.region != a.S(4)) continue;
    if (a.H(1) == nullptr) return Fail(paramErr);
    return Fail(HandleFromBytes(a.H(1), item->data() + r.at + 4, r.length).code);
  }
  return Fail(userDataItemNotFound);
}
int32_t DoAddUserDataText(const Args& a) {
  LIST(list, 0);
  HandleRecord* data = FindHandle(a.H(1));
  if (data == nullptr) return Fail(nilHandleErr);
  // The length field has 16 bits, so 65535 bytes is the longest text that can be stored.
  if (data->size > 0xFFFF || a.U(2) == 0) return Fail(paramErr);
  OSType type = a.U(2);
  int32_t index = a.I(3);
  int16_t region = a.S(4);
  // Size and region are stored with the high byte first, as ParseText reads them: 300 bytes of
  // text start with 01 2C.
  Bytes record = {uint8_t(data->size >> 8), uint8_t(data->size), uint8_t(uint16_t(region) >> 8), uint8_t(region)};
  record.insert(record.end(), data->bytes, data->bytes + data->size);
  Bytes* item = list->Find(type, index);
  if (item == nullptr) {
    // A missing item is created only directly after the last one. With two items of this type,
    // index 3 makes a new one and index 5 fails.
    if (index != list->Count(type) + 1) return Fail(userDataItemNotFound);
    list->items.emplace_back(type, record);
  } else {
    std::vector<TextRecord> records;
    if (!ParseText(*item, &records)) return Fail(paramErr);
    auto same = std::find_if(records.begin(), records.end(), [region](const TextRecord& r) { return r.region == region; });
    if (same != records.end()) {
      // The old record is cut out and the new one put at the same offset, so the other regions
      // keep their order even when the length changes.
      item->erase(item->begin() + ptrdiff_t(same->at), item->begin() + ptrdiff_t(same->at + 4 + same->length));
      item->insert(item->begin() + ptrdiff_t(same->at), record.begin(), record.end());
    } else {
      item->insert(item->end(), record.begin(), record.end());
    }
  }
  TouchOwner(list);
  return noErr;
}
int32_t DoRemoveUserDataText(const Args& a) {
  LIST(list, 0);
  Bytes* item = list->Find(a.U(1), a.I(2));
  std::vector<TextRecord> records;
  if (item == nullptr || !ParseText(*item, &records)) return Fail(userDataItemNotFound);
  for (const TextRecord& r : records) {
    if (r.region != a.S(3)) continue;
    item->erase(item->begin() + ptrdiff_t(r.at), item->begin() + ptrdiff_t(r.at + 4 + r.length));
    // When its last text is gone the item itself is removed, so that it no longer counts and the
    // items after it move down by one index.
    if (item->empty()) {
      list->items.erase(std::find_if(list->items.begin(), list->items.end(),
                                     [item](const auto& i) { return &i.second == item; }));
    }
    TouchOwner(list);
    return noErr;
  }
  return Fail(userDataItemNotFound);
}
int32_t DoGetNextUserDataType(const Args& a) {
  UserDataList* list = List(a.U(0));
  if (list == nullptr) return (void)Fail(paramErr), 0;
  return int32_t(list->NextType(a.U(1)));
}

// ---------------------------------------------------------------- media handler calls

int32_t DoComponentCall(const Args& a) {
  // Looks up by the kind Handler, so the id must come from GetMediaHandler; that of the media
  // itself is refused.
  MediaState* d = Borrowed<MediaState>(Kind::Handler, a.U(0));
  const ComponentParameters* block = a.P<const ComponentParameters>(1);
  if (d == nullptr) return Fail(badComponentSelector);
  // The stated size must fit the parameter array. This is tested before a parameter is read.
  if (block == nullptr || block->paramSize > sizeof block->params) return Fail(paramErr);
  auto param = [block](int i) { return block->params[i]; };
  // Parameters are signed words. The step through uint32_t stops an address above 2 GiB from being
  // sign-extended when pointers are wider.
  auto ptr = [block](int i) { return reinterpret_cast<void*>(uintptr_t(uint32_t(block->params[i]))); };
  bool sound = d->type == SoundMediaType;
  // A call that does not suit the type of the media breaks out and ends, like an unknown one, in
  // badComponentSelector below.
  switch (MediaCall(block->what)) {
    case MediaCall::GetSoundBalance:
      if (!sound) break;
      Put(static_cast<int16_t*>(ptr(0)), d->balance);
      return noErr;
    case MediaCall::SetSoundBalance:
      if (!sound) break;
      d->balance = int16_t(param(0));
      return noErr;
    case MediaCall::GetSoundBassAndTreble:
      if (!sound) break;
      Put(static_cast<int16_t*>(ptr(0)), d->bass);
      Put(static_cast<int16_t*>(ptr(1)), d->treble);
      return noErr;
    case MediaCall::SetSoundBassAndTreble:
      if (!sound) break;
      d->bass = int16_t(param(0));
      d->treble = int16_t(param(1));
      return noErr;
    case MediaCall::GetGraphicsMode:
      if (d->type != VideoMediaType) break;
      Put(static_cast<int32_t*>(ptr(0)), d->graphicsMode);
      if (auto* color = static_cast<RGBColor*>(ptr(1))) *color = d->opColor;
      return noErr;
    case MediaCall::SetGraphicsMode:
      if (d->type != VideoMediaType) break;
      d->graphicsMode = param(0);
      // The colour is optional: without it the mode changes and the earlier colour stays.
      if (auto* color = static_cast<const RGBColor*>(ptr(1))) d->opColor = *color;
      return noErr;
  }
  return Fail(badComponentSelector);
}

// ---------------------------------------------------------------- the table

using Handler = int32_t (*)(const Args&);
// One row of the table. `words` must agree both with what callers pass and with the highest word
// the handler reads.
struct Call {
  Selector selector;
  int words;  // 32-bit arguments the call takes
  Handler handler;
};

// Adding a call means adding its row here. The word count may not exceed the 12 that Args holds,
// and each selector should appear once, because FindCall keeps the first row it meets.
const Call kCalls[] = {
    {Selector::Gestalt, 2, DoGestalt},
    {Selector::GetMoviesError, 0, DoGetMoviesError},
    {Selector::NewHandle, 1, DoNewHandlePlain},
    {Selector::NewHandleClear, 1, DoNewHandleClear},
    {Selector::DisposeHandle, 1, DoDisposeHandle},
    {Selector::GetHandleSize, 1, DoGetHandleSize},
    {Selector::SetHandleSize, 2, DoSetHandleSize},
    {Selector::HLock, 1, DoHLock},
    {Selector::HUnlock, 1, DoHUnlock},
    {Selector::MemError, 0, DoGetMoviesError},

    {Selector::NativePathNameToFSSpec, 3, DoNativePathToFSSpec},
    {Selector::FSSpecToNativePathName, 4, DoFSSpecToNativePath},
    {Selector::CreateMovieFile, 6, DoCreateMovieFile},
    {Selector::OpenMovieFile, 3, DoOpenMovieFile},
    {Selector::CloseMovieFile, 1, DoCloseMovieFile},
    {Selector::NewMovieFromFile, 6, DoNewMovieFromFile},
    {Selector::AddMovieResource, 4, DoAddMovieResource},
    {Selector::UpdateMovieResource, 4, DoUpdateMovieResource},
    {Selector::FlattenMovieData, 6, DoFlattenMovieData},
    {Selector::DeleteMovieFile, 1, DoDeleteMovieFile},
    {Selector::ResolveAlias, 4, DoResolveAlias},

    {Selector::NewMovie, 1, DoNewMovie},
    {Selector::DisposeMovie, 1, DoDisposeMovie},
    {Selector::GetMovieTimeScale, 1, DoGetMovieTimeScale},
    {Selector::SetMovieTimeScale, 2, DoSetMovieTimeScale},
    {Selector::GetMovieDuration, 1, DoGetMovieDuration},
    {Selector::GetMovieTime, 2, DoGetMovieTime},
    {Selector::SetMovieTimeValue, 2, DoSetMovieTimeValue},
    {Selector::GetMovieTimeBase, 1, DoGetMovieTimeBase},
    {Selector::SetMovieTime, 4, DoSetMovieTime},
    {Selector::GetMovieSelection, 3, DoGetMovieSelection},
    {Selector::SetMovieSelection, 3, DoSetMovieSelection},
    {Selector::GetMovieActiveSegment, 3, DoGetMovieActiveSegment},
    {Selector::SetMovieActiveSegment, 3, DoSetMovieActiveSegment},
    {Selector::GetMoviePosterTime, 1, DoGetMoviePosterTime},
    {Selector::SetMoviePosterTime, 2, DoSetMoviePosterTime},
    {Selector::GetMovieNaturalBoundsRect, 2, DoGetMovieNaturalBoundsRect},
    {Selector::GetMovieBox, 2, DoGetMovieBox},
    {Selector::SetMovieBox, 2, DoSetMovieBox},
    {Selector::GetMovieMatrix, 2, DoGetMovieMatrix},
    {Selector::SetMovieMatrix, 2, DoSetMovieMatrix},
    {Selector::GetMovieRate, 1, DoGetMovieRate},
    {Selector::SetMovieRate, 2, DoSetMovieRate},
    {Selector::GetMoviePreferredRate, 1, DoGetMoviePreferredRate},
    {Selector::SetMoviePreferredRate, 2, DoSetMoviePreferredRate},
    {Selector::GetMovieVolume, 1, DoGetMovieVolume},
    {Selector::SetMovieVolume, 2, DoSetMovieVolume},
    {Selector::GetMoviePreferredVolume, 1, DoGetMoviePreferredVolume},
    {Selector::SetMoviePreferredVolume, 2, DoSetMoviePreferredVolume},
    {Selector::SetMoviePlayHints, 3, DoSetMoviePlayHints},
    {Selector::GetMoviePlayHints, 1, DoGetMoviePlayHints},
    {Selector::GetMovieActive, 1, DoGetMovieActive},
    {Selector::SetMovieActive, 2, DoSetMovieActive},
    {Selector::GetMovieLoadState, 1, DoGetMovieLoadState},
    {Selector::HasMovieChanged, 1, DoHasMovieChanged},
    {Selector::ClearMovieChanged, 1, DoClearMovieChanged},
    {Selector::MoviesTask, 2, DoMoviesTask},
    {Selector::UpdateMovie, 1, DoUpdateMovie},
    {Selector::StartMovie, 1, DoStartMovie},
    {Selector::StopMovie, 1, DoStopMovie},
    {Selector::GoToBeginningOfMovie, 1, DoGoToBeginning},
    {Selector::GoToEndOfMovie, 1, DoGoToEnd},
    {Selector::IsMovieDone, 1, DoIsMovieDone},
    {Selector::GetMovieTrackCount, 1, DoGetMovieTrackCount},
    {Selector::GetMovieIndTrack, 2, DoGetMovieIndTrack},
    {Selector::GetMovieTrack, 2, DoGetMovieTrack},
    {Selector::GetMovieDataSize, 3, DoGetMovieDataSize},
    {Selector::GetMovieUserData, 1, DoGetMovieUserData},
    {Selector::GetMovieNextInterestingTime, 8, DoGetMovieNextInterestingTime},
    {Selector::SetMovieProgressProc, 3, DoSetMovieProgressProc},
    {Selector::LoadMovieIntoRam, 4, DoLoadMovieIntoRam},
    {Selector::GetMovieCreationTime, 1, DoGetMovieCreationTime},
    {Selector::GetMovieModificationTime, 1, DoGetMovieModificationTime},

    {Selector::CutMovieSelection, 1, DoCutMovieSelection},
    {Selector::CopyMovieSelection, 1, DoCopyMovieSelection},
    {Selector::PasteMovieSelection, 2, DoPasteMovieSelection},
    {Selector::ClearMovieSelection, 1, DoClearMovieSelection},
    {Selector::AddMovieSelection, 2, DoAddMovieSelection},
    {Selector::InsertMovieSegment, 5, DoInsertMovieSegment},
    {Selector::InsertEmptyMovieSegment, 3, DoInsertEmptyMovieSegment},
    {Selector::ScaleMovieSegment, 4, DoScaleMovieSegment},
    {Selector::DeleteMovieSegment, 3, DoDeleteMovieSegment},
    {Selector::NewMovieEditState, 1, DoNewMovieEditState},
    {Selector::UseMovieEditState, 2, DoUseMovieEditState},
    {Selector::DisposeMovieEditState, 1, DoDisposeMovieEditState},
    {Selector::PutMovieOnScrap, 2, DoPutMovieOnScrap},
    {Selector::NewMovieFromScrap, 1, DoNewMovieFromScrap},

    {Selector::NewMovieTrack, 4, DoNewMovieTrack},
    {Selector::DisposeMovieTrack, 1, DoDisposeMovieTrack},
    {Selector::GetTrackMovie, 1, DoGetTrackMovie},
    {Selector::GetTrackMedia, 1, DoGetTrackMedia},
    {Selector::GetTrackDuration, 1, DoGetTrackDuration},
    {Selector::GetTrackOffset, 1, DoGetTrackOffset},
    {Selector::SetTrackOffset, 2, DoSetTrackOffset},
    {Selector::GetTrackEnabled, 1, DoGetTrackEnabled},
    {Selector::SetTrackEnabled, 2, DoSetTrackEnabled},
    {Selector::GetTrackVolume, 1, DoGetTrackVolume},
    {Selector::SetTrackVolume, 2, DoSetTrackVolume},
    {Selector::GetTrackLayer, 1, DoGetTrackLayer},
    {Selector::SetTrackLayer, 2, DoSetTrackLayer},
    {Selector::GetTrackDimensions, 3, DoGetTrackDimensions},
    {Selector::SetTrackDimensions, 3, DoSetTrackDimensions},
    {Selector::GetTrackID, 1, DoGetTrackID},
    {Selector::GetTrackCreationTime, 1, DoGetTrackCreationTime},
    {Selector::GetTrackModificationTime, 1, DoGetTrackModificationTime},
    {Selector::TrackTimeToMediaTime, 2, DoTrackTimeToMediaTime},
    {Selector::GetTrackNextInterestingTime, 6, DoGetTrackNextInterestingTime},
    {Selector::InsertMediaIntoTrack, 5, DoInsertMediaIntoTrack},
    {Selector::InsertTrackSegment, 5, DoInsertTrackSegment},
    {Selector::InsertEmptyTrackSegment, 3, DoInsertEmptyTrackSegment},
    {Selector::DeleteTrackSegment, 3, DoDeleteTrackSegment},
    {Selector::ScaleTrackSegment, 4, DoScaleTrackSegment},
    {Selector::GetTrackDataSize, 3, DoGetTrackDataSize},
    {Selector::GetTrackUserData, 1, DoGetTrackUserData},
    {Selector::AddTrackReference, 4, DoAddTrackReference},
    {Selector::DeleteTrackReference, 3, DoDeleteTrackReference},
    {Selector::GetTrackReferenceCount, 2, DoGetTrackReferenceCount},
    {Selector::GetNextTrackReferenceType, 2, DoGetNextTrackReferenceType},
    {Selector::GetTrackReference, 3, DoGetTrackReference},
    {Selector::AddClonedTrackToMovie, 4, DoAddClonedTrackToMovie},
    {Selector::GetTrackMatrix, 2, DoGetTrackMatrix},
    {Selector::SetTrackMatrix, 2, DoSetTrackMatrix},
    {Selector::GetTrackEditCount, 1, DoGetTrackEditCount},
    {Selector::SetTrackSoundLocalizationSettings, 2, DoSetTrackSoundLocalization},
    {Selector::GetTrackSoundLocalizationSettings, 2, DoGetTrackSoundLocalization},
    {Selector::GetTrackEdit, 5, DoGetTrackEdit},

    {Selector::NewTrackMedia, 5, DoNewTrackMedia},
    {Selector::DisposeTrackMedia, 1, DoDisposeTrackMedia},
    {Selector::GetMediaTrack, 1, DoGetMediaTrack},
    {Selector::BeginMediaEdits, 1, DoBeginMediaEdits},
    {Selector::EndMediaEdits, 1, DoEndMediaEdits},
    {Selector::GetMediaTimeScale, 1, DoGetMediaTimeScale},
    {Selector::SetMediaTimeScale, 2, DoSetMediaTimeScale},
    {Selector::GetMediaDuration, 1, DoGetMediaDuration},
    {Selector::GetMediaHandlerDescription, 4, DoGetMediaHandlerDescription},
    {Selector::GetMediaHandler, 1, DoGetMediaHandler},
    {Selector::GetMediaSampleDescriptionCount, 1, DoGetMediaSampleDescriptionCount},
    {Selector::GetMediaSampleDescription, 3, DoGetMediaSampleDescription},
    {Selector::AddMediaSample, 9, DoAddMediaSample},
    {Selector::GetMediaSample, 12, DoGetMediaSample},
    {Selector::GetMediaSampleCount, 1, DoGetMediaSampleCount},
    {Selector::GetMediaDataRefCount, 2, DoGetMediaDataRefCount},
    {Selector::GetMediaDataRef, 5, DoGetMediaDataRef},
    {Selector::GetMediaUserData, 1, DoGetMediaUserData},
    {Selector::GetMediaLanguage, 1, DoGetMediaLanguage},
    {Selector::GetMediaQuality, 1, DoGetMediaQuality},

    {Selector::NewUserData, 1, DoNewUserData},
    {Selector::DisposeUserData, 1, DoDisposeUserData},
    {Selector::CountUserDataType, 2, DoCountUserDataType},
    {Selector::GetUserData, 4, DoGetUserData},
    {Selector::AddUserData, 3, DoAddUserData},
    {Selector::RemoveUserData, 3, DoRemoveUserData},
    {Selector::GetUserDataText, 5, DoGetUserDataText},
    {Selector::AddUserDataText, 5, DoAddUserDataText},
    {Selector::RemoveUserDataText, 4, DoRemoveUserDataText},
    {Selector::GetNextUserDataType, 2, DoGetNextUserDataType},

    {Selector::ComponentCall, 2, DoComponentCall},
};

const Call* FindCall(int32_t selector) {
  // Built once, at the first call. The pointers stay good because kCalls lives as long as the
  // program.
  static const std::unordered_map<int32_t, const Call*> index = [] {
    std::unordered_map<int32_t, const Call*> map;
    for (const Call& call : kCalls) map.emplace(int32_t(call.selector), &call);
    return map;
  }();
  auto it = index.find(selector);
  return it == index.end() ? nullptr : it->second;
}

// One lock for the status, the version and every table. It is not recursive, so a handler that
// needs another one calls it directly, as DoCutMovieSelection does, and must not go through the
// dispatcher.
std::mutex& DispatchMutex() {
  static std::mutex m;
  return m;
}

}  // namespace
}  // namespace zelkqt::standin

using namespace zelkqt;
using namespace zelkqt::standin;

ZELKQT_EXPORT int32_t theQuickTimeDispatcher(int32_t selector, ...) {
  // Held until the handler returns, so calls from several threads run one after another. The
  // status is shared by those threads as well, so another call may change it before it is asked
  // for.
  std::lock_guard lock(DispatchMutex());
  const Call* call = FindCall(selector);
  // An unknown selector has no word count, so its arguments are not read at all.
  if (call == nullptr) return Fail(badComponentSelector);
  Args args;
  va_list list;
  va_start(list, selector);
  // Reads exactly as many words as the row states. Too many would take values that the caller
  // never passed.
  for (int i = 0; i < call->words; ++i) args.w[i] = va_arg(list, uint32_t);
  va_end(list);
  // Status queries report the previous call's status and keep it.
  if (call->selector != Selector::GetMoviesError && call->selector != Selector::MemError) lastError = noErr;
  // The status starts as noErr and a handler stores only failures or codes passed on, so a plain
  // return of a value leaves a success behind.
  return call->handler(args);
}

// Bound by the plugins but never called by them.
ZELKQT_EXPORT int32_t _CallComponent(int32_t, void*) { return badComponentSelector; }
ZELKQT_EXPORT int32_t _CallComponentFunctionWithStorage(void*, void*) { return badComponentSelector; }

// Lets the program around the library choose what DoGestalt answers; a `present` of 0 makes
// QuickTime look absent.
ZELKQT_EXPORT void ZelkQTSetVersion(int32_t version, int32_t present) {
  std::lock_guard lock(DispatchMutex());
  versionAnswer = version;
  versionPresent = present != 0;
}
// This count and those below show what is still held, which helps to find objects a plugin forgot
// to release. They take the lock but do not change the status.
ZELKQT_EXPORT size_t ZelkQTLiveHandles() {
  std::lock_guard lock(DispatchMutex());
  return LiveHandles();
}
ZELKQT_EXPORT size_t ZelkQTLockedHandles() {
  std::lock_guard lock(DispatchMutex());
  return LockedHandles();
}
// Counts movies that have a handle. The scrap and the copies inside edit states are not included.
ZELKQT_EXPORT size_t ZelkQTLiveMovies() {
  std::lock_guard lock(DispatchMutex());
  return O().movies.size();
}
// Counts edit states and lists made by NewUserData, the two kinds with a dispose call of their own
// besides movies and handles.
ZELKQT_EXPORT size_t ZelkQTLiveObjects() {
  std::lock_guard lock(DispatchMutex());
  return O().editStates.size() + O().ownLists.size();
}
// Counts references that were opened and not yet closed; the same path opened twice counts twice.
ZELKQT_EXPORT size_t ZelkQTOpenMovieFiles() {
  std::lock_guard lock(DispatchMutex());
  return O().files.size();
}
