// Calls on file locations and movie files.
#include "file_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "movie_file.h"
#include "objects.h"
#include "progress/progress.h"

namespace zelkqt::standin {
namespace {

// A directory or other non-regular file counts as absent here, and so does a path that stat cannot
// reach.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Works on the text alone: "/x/a.mov" gives "/x", "/a.mov" gives "/" and "a.mov" gives ".", so the
// result is never empty for stat.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The native path of a file location, or an error.
OSErr PathOf(const FSSpec* location, std::string* path) {
  if (location == nullptr) return paramErr;
  // The bounded scan keeps a location without a terminating zero from being read past its array.
  // On an error `path` is left as it was.
  size_t length = strnlen(location->path, sizeof location->path);
  if (length == 0 || length > kMaxPathBytes) return bdNamErr;
  path->assign(location->path, length);
  return noErr;
}

int32_t DoNativePathToFSSpec(const Args& a) {
  const char* path = a.PointerAt<const char>(0);
  FSSpec* location = a.PointerAt<FSSpec>(1);
  if (path == nullptr || location == nullptr) return Fail(paramErr);
  // Scanning one byte past the limit is enough to tell a path of exactly kMaxPathBytes, which is
  // accepted, from a longer one, without reading the rest of it.
  size_t length = strnlen(path, kMaxPathBytes + 1);
  if (length == 0 || length > kMaxPathBytes) return Fail(bdNamErr);
  std::memset(location, 0, sizeof *location);
  std::string native(path, length);
  // Separators are changed before FolderOf looks for '/': "clips\a.mov" becomes "clips/a.mov",
  // whose folder "clips" is then checked. One byte replaces another, so `length` still holds for
  // the copy, and the extra byte is the terminating zero. The location is already filled in when a
  // missing folder gives fnfErr.
  std::replace(native.begin(), native.end(), '\\', '/');
  std::memcpy(location->path, native.c_str(), length + 1);
  struct stat st {};
  // A file that does not exist yet can still be named when its folder exists.
  if (::stat(FolderOf(native).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(fnfErr);
  return noErr;
}

int32_t DoFSSpecToNativePath(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.PointerAt<const FSSpec>(0), &path);
  if (err != noErr) return Fail(err);
  char* out = a.PointerAt<char>(1);
  if (out == nullptr || a.Int32At(2) <= 0) return Fail(paramErr);
  // The caller's size must cover the terminating zero: a path of 10 bytes needs 11. A buffer that
  // is too small is left untouched rather than given a cut-off path. The check above has ruled out
  // negative sizes, which the cast would turn into huge ones.
  if (path.size() + 1 > size_t(a.Int32At(2))) return Fail(bdNamErr);
  std::memcpy(out, path.c_str(), path.size() + 1);
  return noErr;
}

// A reference from 1 to 32767 not in use.
int16_t OpenRef(const std::string& path, int8_t permission) {
  // The search goes on from the last reference given out, so a closed one is not reused at once.
  // After 32767 it wraps to 1, and if 1 is still open, to 2. The entry holds only a path and a
  // permission; reads and writes open the file by its path.
  int16_t ref;
  do {
    ref = AllObjects().nextFileRef;
    AllObjects().nextFileRef = ref == INT16_MAX ? 1 : int16_t(ref + 1);
  } while (AllObjects().files.count(ref) != 0);
  AllObjects().files[ref] = OpenFile{path, permission};
  return ref;
}

int32_t DoCreateMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.PointerAt<const FSSpec>(0), &path);
  int16_t* ref = a.PointerAt<int16_t>(4);
  Movie* movieOut = a.PointerAt<Movie>(5);
  // Both results are cleared before the first check, so a failed call does not leave an old
  // reference or movie in them.
  Put(ref, int16_t(0));
  Put(movieOut, Movie(nullptr));
  if (err != noErr) return Fail(err);
  uint32_t flags = a.UInt32At(3);
  if (FileExists(path) && !(flags & createMovieFileDeleteCurFile)) return Fail(dupFNErr);
  // Asked to replace it or not, a read-only file is kept.
  err = WriteAccess(path);
  if (err != noErr) return Fail(err);
  {
    // The inner scope closes the stream, so the emptied file is complete on disk before a
    // reference or movie for it is handed out.
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    if (!create) return Fail(ioErr);
  }
  if (!(flags & createMovieFileDontOpenFile)) Put(ref, OpenRef(path, fsRdWrPerm));
  if (!(flags & createMovieFileDontCreateMovie) && movieOut != nullptr) {
    auto movie = EmptyMovie((flags & newMovieActive) != 0);
    // The path ties the new movie to this file, and WriteResource compares it with the path it has
    // written.
    movie->filePath = path;
    movie->fileWritable = true;
    *movieOut = NewMovieHandle(std::move(movie));
  }
  return noErr;
}

int32_t DoOpenMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.PointerAt<const FSSpec>(0), &path);
  int16_t* ref = a.PointerAt<int16_t>(1);
  Put(ref, int16_t(0));
  if (err != noErr) return Fail(err);
  if (ref == nullptr) return Fail(paramErr);
  if (!FileExists(path)) return Fail(fnfErr);
  int8_t permission = int8_t(a.Int32At(2));
  // Write access is checked only when the write bit is set. Permission 0 needs a readable file but
  // is recorded as read/write; a later write still has to pass the WriteAccess check in
  // WriteMovieFile.
  if (permission & fsWrPerm) {
    err = WriteAccess(path);
    if (err != noErr) return Fail(err);
  } else if (::access(path.c_str(), R_OK) != 0) {
    return Fail(ioErr);
  }
  *ref = OpenRef(path, permission == 0 ? fsRdWrPerm : permission);
  return noErr;
}

// The pointer leads into the shared table, so it must not be used after DoCloseMovieFile has
// erased that entry.
OpenFile* FindFile(int16_t ref) {
  auto it = AllObjects().files.find(ref);
  return it == AllObjects().files.end() ? nullptr : &it->second;
}

int32_t DoCloseMovieFile(const Args& a) {
  // Erasing nothing means the reference was unknown or already closed. Movies read through it keep
  // their own copy of the path and stay usable.
  if (AllObjects().files.erase(a.Int16At(0)) == 0) return Fail(rfNumErr);
  return noErr;
}

int32_t DoNewMovieFromFile(const Args& a) {
  Movie* out = a.PointerAt<Movie>(0);
  if (out == nullptr) return Fail(paramErr);
  *out = nullptr;
  OpenFile* file = FindFile(a.Int16At(1));
  if (file == nullptr) return Fail(rfNumErr);
  std::unique_ptr<MovieState> movie;
  // The file is parsed anew on each call, so two calls with one reference give two independent
  // movies. On failure the caller's movie stays null.
  Status status = ReadMovieFile(file->path, &movie);
  if (!status.ok()) return Fail(status.code);
  movie->active = (a.Int16At(4) & newMovieActive) != 0;
  movie->filePath = file->path;
  movie->fileWritable = (file->permission & fsWrPerm) != 0;
  Put(a.PointerAt<int16_t>(2), movieInDataForkResID);
  Put(a.PointerAt<uint8_t>(5), uint8_t(0));
  *out = NewMovieHandle(std::move(movie));
  return noErr;
}

// Shared by adding and updating: either way the whole movie is written again and replaces the file
// behind `ref`, which need not be the file the movie came from.
int32_t WriteResource(MovieState& movie, int16_t ref) {
  OpenFile* file = FindFile(ref);
  if (file == nullptr) return Fail(rfNumErr);
  if (!(file->permission & fsWrPerm)) return Fail(wrPermErr);
  Status status = WriteMovieFile(movie, file->path, WriteOptions{});
  if (!status.ok()) return Fail(status.code);
  // Cleared only after a successful write, so a failed one leaves the movie marked as changed.
  movie.changed = false;
  // The file was replaced: later samples go to the new one.
  if (file->path == movie.filePath) movie.dataFile.reset();
  return noErr;
}

int32_t DoAddMovieResource(const Args& a) {
  MovieState* movie = a.MovieAt(0);
  if (movie == nullptr) return Fail(invalidMovie);
  int32_t status = WriteResource(*movie, a.Int16At(1));
  // The resource ID is stored only on success; after a failure the caller's value stays as it was.
  if (status == noErr) Put(a.PointerAt<int16_t>(2), movieInDataForkResID);
  return status;
}

int32_t DoUpdateMovieResource(const Args& a) {
  MovieState* movie = a.MovieAt(0);
  if (movie == nullptr) return Fail(invalidMovie);
  return WriteResource(*movie, a.Int16At(1));
}

int32_t DoFlattenMovieData(const Args& a) {
  MovieState* movie = a.MovieAt(0);
  // This call answers with a movie rather than an error code, so each failure answers 0.
  if (movie == nullptr) return FailAnswering(invalidMovie, 0);
  uint32_t flatten = a.UInt32At(1);
  std::string path;
  OSErr err = PathOf(a.PointerAt<const FSSpec>(2), &path);
  if (err != noErr) return FailAnswering(err, 0);
  uint32_t create = a.UInt32At(5);
  if (FileExists(path) && !(create & createMovieFileDeleteCurFile))
    return FailAnswering(dupFNErr, 0);
  WriteOptions options;
  options.activeTracksOnly = (flatten & flattenActiveTracksOnly) != 0;
  options.movieFirst = (flatten & flattenForceMovieResourceBeforeMovieData) != 0;
  ProgressReport report(*movie, "FlattenMovieData");
  // The callback refers to `report` on the stack, which works because WriteMovieFile calls it only
  // while it runs.
  options.progress = [&report](uint64_t done, uint64_t total) { report.Update(done, total); };
  Status status = WriteMovieFile(*movie, path, options);
  if (!status.ok()) return FailAnswering(status.code, 0);
  report.Finish();
  // Flattening onto the movie's own file is possible because WriteMovieFile builds a separate file
  // from the old samples and renames it at the end. Only then is the old data file let go.
  if (path == movie->filePath) movie->dataFile.reset();
  // The new file's own movie, as QuickTime hands it back; the caller disposes it.
  std::unique_ptr<MovieState> written;
  status = ReadMovieFile(path, &written);
  if (!status.ok()) return FailAnswering(status.code, 0);
  written->filePath = path;
  return Word(NewMovieHandle(std::move(written)));
}

int32_t DoDeleteMovieFile(const Args& a) {
  std::string path;
  OSErr err = PathOf(a.PointerAt<const FSSpec>(0), &path);
  // A missing file skips the access check and gets its fnfErr from unlink below.
  if (err != noErr) return Fail(err);
  // A read-only file is not deleted either.
  if (FileExists(path) && (err = WriteAccess(path)) != noErr) return Fail(err);
  if (::unlink(path.c_str()) != 0) return Fail(fnfErr);
  return noErr;
}

// The aliases of data references name their file by its zero-terminated
// native path.
int32_t DoResolveAlias(const Args& a) {
  HandleRecord* alias = FindHandle(a.HandleAt(1));
  FSSpec* target = a.PointerAt<FSSpec>(2);
  Put(a.PointerAt<uint8_t>(3), uint8_t(0));
  if (alias == nullptr) return Fail(nilHandleErr);
  if (target == nullptr) return Fail(paramErr);
  // The handle's size bounds the scan, since its bytes may lack a terminating zero.
  size_t length = strnlen(alias->bytes, alias->size);
  if (length == 0 || length > kMaxPathBytes) return Fail(bdNamErr);
  // The copy below leaves out the terminating zero; clearing the location first supplies it. The
  // path stays in `target` even when the file turns out to be missing.
  std::memset(target, 0, sizeof *target);
  std::memcpy(target->path, alias->bytes, length);
  if (!FileExists(target->path)) return Fail(fnfErr);
  return noErr;
}

}  // namespace

std::span<const Call> FileCalls() {
  // Static, because the returned span only points at the table and must outlast this call.
  static const Call calls[] = {
      {Selector::NativePathNameToFSSpec, DoNativePathToFSSpec},
      {Selector::FSSpecToNativePathName, DoFSSpecToNativePath},
      {Selector::CreateMovieFile, DoCreateMovieFile},
      {Selector::OpenMovieFile, DoOpenMovieFile},
      {Selector::CloseMovieFile, DoCloseMovieFile},
      {Selector::NewMovieFromFile, DoNewMovieFromFile},
      {Selector::AddMovieResource, DoAddMovieResource},
      {Selector::UpdateMovieResource, DoUpdateMovieResource},
      {Selector::FlattenMovieData, DoFlattenMovieData},
      {Selector::DeleteMovieFile, DoDeleteMovieFile},
      {Selector::ResolveAlias, DoResolveAlias},
  };
  return calls;
}

}  // namespace zelkqt::standin
