// EditableMovie: a host Movie whose QuickTime movie is open for editing,
// with the movie file it lives in. Made by the FolderItem extension
// (folder_item_extension.cpp); saved by CommitChanges, by Flatten into
// another file, or by its destructor when SaveOnClose is set.
#include <windows.h>

#include "movieedit.h"

namespace movieedit {
namespace {

// Units per second of this movie. It is asked for at each use, because SetMovieTimeScale can
// change it and a source movie may have another scale.
qt::TimeScale Scale(qt::Movie movie) { return qt::GetMovieTimeScale(QuickTime(), movie); }

void SetTime(qt::Movie movie, qt::TimeValue value) {
  qt::SetMovieTime(QuickTime(), movie, value, Scale(movie),
                   qt::GetMovieTimeBase(QuickTime(), movie));
}

// QuickTime takes start and duration together, so a setter that changes one sends the other as
// last cached in the record.
void ApplySelection(EditableMovieData& data) {
  qt::SetMovieSelection(QuickTime(), data.movie, data.selectionStart, data.selectionDuration);
  data.changed = 1;
}

void ReadSelection(EditableMovieData& data) {
  qt::GetMovieSelection(QuickTime(), data.movie, &data.selectionStart, &data.selectionDuration);
}

bool SameRect(const qt::QDRect& a, const qt::QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// A commit leaves the movie in use, so Save must put the editing state back; the destructor is
// about to dispose the movie and needs none of that.
enum class Saver { kCommit, kDestructor };

// The save steps shared by CommitChanges and the destructor; false when the
// resource could not be written.
bool Save(EditableMovieData& data, Saver saver) {
  // The resource records the movie as it stands, so selection, time and box are brought to neutral
  // values before writing. Otherwise the state of the editing session would be saved with it.
  qt::SetMovieSelection(QuickTime(), data.movie, 0, 0);
  SetTime(data.movie, 0);
  qt::QDRect natural{};
  qt::QDRect box{};
  qt::GetMovieNaturalBoundsRect(QuickTime(), data.movie, &natural);
  qt::GetMovieBox(QuickTime(), data.movie, &box);
  qt::SetMovieBox(QuickTime(), data.movie, &natural);

  bool written = true;
  int16_t resourceId = qt::movieInDataForkResID;
  // A movie that has no resource yet gets one added; later saves update the one in the data fork.
  if (data.newMovie) {
    written = qt::AddMovieResource(QuickTime(), data.movie, data.fileRef, &resourceId, nullptr) ==
              qt::noErr;
    if (saver == Saver::kDestructor && written) data.newMovie = 0;
  } else if (saver == Saver::kCommit || data.changed) {
    written = qt::UpdateMovieResource(QuickTime(), data.movie, data.fileRef, resourceId, nullptr) ==
              qt::noErr;
    if (saver == Saver::kDestructor && written) data.changed = 0;
  }
  if (saver == Saver::kDestructor || !written) return written;

  // The movie's own selection and time were reset above, so the values come back from the cached
  // fields of the record.
  qt::SetMovieSelection(QuickTime(), data.movie, data.selectionStart, data.selectionDuration);
  SetTime(data.movie, data.currentTime);
  if (!SameRect(box, natural)) qt::SetMovieBox(QuickTime(), data.movie, &box);
  data.changed = 0;
  data.newMovie = 0;
  return true;
}

// Each slot holds one state and owns it, so the old one is disposed before it is replaced. This
// gives a single level of undo and of redo.
void StoreEditState(qt::Movie movie, qt::MovieEditState& slot) {
  if (slot != nullptr) qt::DisposeMovieEditState(QuickTime(), slot);
  slot = qt::NewMovieEditState(QuickTime(), movie);
}

// The state stays in its slot after use, so it can be restored again; it is disposed when replaced
// or when the object is destroyed.
void RestoreEditState(Object self, qt::MovieEditState state) {
  EditableMovieData& data = MovieData(self);
  if (state != nullptr) qt::UseMovieEditState(QuickTime(), data.movie, state);
  data.changed = 1;
  Bump(self);
}

// The QuickTime movie a host Movie wraps; nil wraps none.
qt::Movie MovieOfHostMovie(Object movie) {
  return movie != nullptr ? CallHost<abi::GetMovieMovie>(movie) : nullptr;
}

}  // namespace

// The order matters: saving needs both the movie and its open file, the edit states belong to the
// movie and go before it, and the file is closed last. Each field is cleared once released, so a
// second call finds nothing to release.
void DestroyEditableMovie(Object self) {
  EditableMovieData& data = MovieData(self);
  if (data.movie != nullptr && data.saveOnClose) (void)Save(data, Saver::kDestructor);
  for (qt::MovieEditState* state : {&data.undoState, &data.redoState}) {
    if (*state != nullptr) qt::DisposeMovieEditState(QuickTime(), *state);
    *state = nullptr;
  }
  if (data.movie != nullptr) qt::DisposeMovie(QuickTime(), data.movie);
  data.movie = nullptr;
  if (data.fileRef != 0) qt::CloseMovieFile(QuickTime(), data.fileRef);
  data.fileRef = 0;
}

// ---------------------------------------------------------------- properties

int32_t MovieTrackCount(Object self, int32_t) {
  return qt::GetMovieTrackCount(QuickTime(), MovieData(self).movie);
}

// Reading the position also refreshes the cached currentTime, which MovieEOF, MoviePicture and a
// commit rely on.
double MoviePosition(Object self, int32_t) {
  EditableMovieData& data = MovieData(self);
  data.currentTime = qt::GetMovieTime(QuickTime(), data.movie, nullptr);
  return ToSeconds(data.currentTime, Scale(data.movie));
}
void SetMoviePosition(Object self, int32_t, double seconds) {
  EditableMovieData& data = MovieData(self);
  const qt::TimeValue duration = qt::GetMovieDuration(QuickTime(), data.movie);
  qt::TimeValue units = ToUnits(seconds, Scale(data.movie));
  // Limits the time to the movie: at scale 600 with a duration of 1200 units, 5 seconds is 3000
  // units and becomes 1200, and a negative time becomes 0. The change flag is left alone, as Save
  // rewinds to 0 before writing and the position would not reach the file.
  if (units > duration) units = duration;
  if (units < 0) units = 0;
  data.currentTime = units;
  SetTime(data.movie, units);
  Bump(self);
}

double MovieDuration(Object self, int32_t) {
  qt::Movie movie = MovieData(self).movie;
  return ToSeconds(qt::GetMovieDuration(QuickTime(), movie), Scale(movie));
}

// Tests the cached currentTime, not the movie's clock. While a movie plays, read the position or
// the time value first to bring it up to date.
bool MovieEOF(Object self, int32_t) {
  EditableMovieData& data = MovieData(self);
  return data.currentTime >= qt::GetMovieDuration(QuickTime(), data.movie);
}

namespace {
// A host picture of a QuickTime picture, which is disposed; nil for none.
Object HostPictureOf(qt::PicHandle picture) {
  if (picture == nullptr) return nullptr;
  void* dib = nullptr;
  Object result = nullptr;
  // If the conversion fails the result stays nil, but control still reaches the disposal of the
  // QuickTime picture below.
  if (qt::PictureToPackedDib(QuickTime(), picture, &dib) == qt::noErr && dib != nullptr) {
    result = CallHost<abi::BuildPictureFromDib>(dib, 1);
    GlobalFree(dib);
  }
  qt::KillPicture(QuickTime(), picture);
  return result;
}
}  // namespace

// Shows the frame at the cached currentTime, so it follows the last position read or set through
// this object.
Object MoviePicture(Object self, int32_t) {
  const EditableMovieData& data = MovieData(self);
  return HostPictureOf(qt::GetMoviePict(QuickTime(), data.movie, data.currentTime));
}
Object MoviePoster(Object self, int32_t) {
  return HostPictureOf(qt::GetMoviePosterPict(QuickTime(), MovieData(self).movie));
}

Object MovieUserData(Object self, int32_t) {
  qt::UserData list = qt::GetMovieUserData(QuickTime(), MovieData(self).movie);
  if (list == nullptr) return nullptr;
  Object userData = CallHost<abi::NewInstance>("QTUserData");
  // This is the movie's own list and not a copy: it is valid as long as the movie is, and edits
  // made through it are edits to the movie.
  if (userData != nullptr) UserDataOf(userData).list = list;
  return userData;
}

int32_t MovieTimeScale(Object self, int32_t) { return Scale(MovieData(self).movie); }
void SetMovieTimeScale(Object self, int32_t, int32_t scale) {
  qt::SetMovieTimeScale(QuickTime(), MovieData(self).movie, scale);
  MovieData(self).changed = 1;
  Bump(self);
}

int32_t MovieTimeValue(Object self, int32_t) {
  EditableMovieData& data = MovieData(self);
  data.currentTime = qt::GetMovieTime(QuickTime(), data.movie, nullptr);
  return data.currentTime;
}
// Takes raw units and, unlike SetMoviePosition, neither limits them to the duration nor leaves the
// change flag alone.
void SetMovieTimeValue(Object self, int32_t, int32_t units) {
  EditableMovieData& data = MovieData(self);
  data.currentTime = units;
  SetTime(data.movie, units);
  data.changed = 1;
  Bump(self);
}

int32_t MovieTimeDuration(Object self, int32_t) {
  return qt::GetMovieDuration(QuickTime(), MovieData(self).movie);
}

int32_t MovieHandle(Object self, int32_t) {
  // The pointer is passed to the host as a 32-bit integer, which holds all of it where addresses
  // are 32 bits wide.
  return int32_t(reinterpret_cast<uintptr_t>(MovieData(self).movie));
}

double MovieSelStart(Object self, int32_t) {
  EditableMovieData& data = MovieData(self);
  // Refreshes start and duration together, so a later SetMovieSelStart or SetMovieSelLength sends
  // the current value of the other one.
  ReadSelection(data);
  return ToSeconds(data.selectionStart, Scale(data.movie));
}
void SetMovieSelStart(Object self, int32_t, double seconds) {
  EditableMovieData& data = MovieData(self);
  // At scale 600, a start of 2 seconds is stored as 1200 units.
  data.selectionStart = ToUnits(seconds, Scale(data.movie));
  ApplySelection(data);
}

double MovieSelLength(Object self, int32_t) {
  EditableMovieData& data = MovieData(self);
  ReadSelection(data);
  return ToSeconds(data.selectionDuration, Scale(data.movie));
}
void SetMovieSelLength(Object self, int32_t, double seconds) {
  EditableMovieData& data = MovieData(self);
  data.selectionDuration = ToUnits(seconds, Scale(data.movie));
  ApplySelection(data);
}

bool MovieSaveOnClose(Object self, int32_t) { return MovieData(self).saveOnClose != 0; }
void SetMovieSaveOnClose(Object self, int32_t, bool save) { MovieData(self).saveOnClose = save; }

// ---------------------------------------------------------------- segments

int32_t MovieDataSize(Object self, int32_t start, int32_t duration) {
  // Start and duration are already in movie units here, unlike the segment methods below, which
  // take seconds.
  return qt::GetMovieDataSize(QuickTime(), MovieData(self).movie, start, duration);
}

void InsertMovieSegment(Object self, Object sourceMovie, double sourcePosition,
                        double sourceDuration, double destinationPosition, bool showProgress) {
  qt::Movie source = MovieOfHostMovie(sourceMovie);
  if (source == nullptr) return;
  qt::Movie movie = MovieData(self).movie;
  // Times in the source use the source's scale, and the destination uses this movie's. With scales
  // 600 and 1000, two seconds is 1200 units in the source but 2000 in this movie.
  const qt::TimeScale sourceScale = Scale(source);
  const qt::TimeValue destination = ToUnits(destinationPosition, Scale(movie));
  // An empty movie has no later point to insert at, so blank time up to the destination comes
  // first: at scale 600, inserting at 3 seconds starts with 1800 empty units.
  if (qt::GetMovieDuration(QuickTime(), movie) == 0)
    qt::InsertEmptyMovieSegment(QuickTime(), movie, 0, destination);
  if (showProgress) ShowDefaultProgress(movie);
  qt::InsertMovieSegment(QuickTime(), source, movie, ToUnits(sourcePosition, sourceScale),
                         ToUnits(sourceDuration, sourceScale), destination);
  Bump(self);
}

void AppendMovieSegment(Object self, Object sourceMovie, double sourcePosition,
                        double sourceDuration, bool showProgress) {
  qt::Movie source = MovieOfHostMovie(sourceMovie);
  if (source == nullptr) return;
  qt::Movie movie = MovieData(self).movie;
  const qt::TimeScale sourceScale = Scale(source);
  if (showProgress) ShowDefaultProgress(movie);
  // The insertion point is this movie's present duration, already in its own units, so no
  // conversion is needed. An empty movie simply starts at 0.
  qt::InsertMovieSegment(QuickTime(), source, movie, ToUnits(sourcePosition, sourceScale),
                         ToUnits(sourceDuration, sourceScale),
                         qt::GetMovieDuration(QuickTime(), movie));
  Bump(self);
}

void ScaleMovieSegment(Object self, double start, double oldDuration, double newDuration,
                       bool showProgress) {
  EditableMovieData& data = MovieData(self);
  const qt::TimeScale scale = Scale(data.movie);
  if (showProgress) ShowDefaultProgress(data.movie);
  // Stretches or squeezes the stretch of time in place: at scale 600, start 1, old duration 2 and
  // new duration 4 become 600, 1200 and 2400, so the segment lasts twice as long. The movie is
  // marked as changed when QuickTime reports success.
  if (qt::ScaleMovieSegment(QuickTime(), data.movie, ToUnits(start, scale),
                            ToUnits(oldDuration, scale), ToUnits(newDuration, scale)) == qt::noErr)
    data.changed = 1;
  Bump(self);
}

// ---------------------------------------------------------------- the clipboard

void ClearMovie(Object self) {
  qt::ClearMovieSelection(QuickTime(), MovieData(self).movie);
  (void)qt::GetMoviesError(QuickTime());
  Bump(self);
  MovieData(self).changed = 1;
}

// The clipboard keeps its own copy: the movies handed back here are disposed.
void CopyMovie(Object self) {
  // Copying leaves this movie as it was, so there is no change flag and no Bump here, unlike in
  // CutMovie.
  if (qt::Movie copy = qt::CopyMovieSelection(QuickTime(), MovieData(self).movie)) {
    qt::PutMovieOnScrap(QuickTime(), copy, 0);
    qt::DisposeMovie(QuickTime(), copy);
  }
}

void CutMovie(Object self) {
  // The selection leaves the movie and comes back as a new movie owned by this method. Without
  // one, the scrap and the change flag stay as they were.
  if (qt::Movie cut = qt::CutMovieSelection(QuickTime(), MovieData(self).movie)) {
    qt::PutMovieOnScrap(QuickTime(), cut, 0);
    qt::DisposeMovie(QuickTime(), cut);
    MovieData(self).changed = 1;
    Bump(self);
  }
}

void PasteMovie(Object self) {
  // The scrap yields a new movie that this method must dispose once its contents are pasted. If
  // the scrap holds none, nothing happens.
  if (qt::Movie pasted = qt::NewMovieFromScrap(QuickTime(), 0)) {
    qt::PasteMovieSelection(QuickTime(), MovieData(self).movie, pasted);
    qt::DisposeMovie(QuickTime(), pasted);
    MovieData(self).changed = 1;
    Bump(self);
  }
}

// ---------------------------------------------------------------- undo and redo

void SetUndoEditState(Object self) {
  StoreEditState(MovieData(self).movie, MovieData(self).undoState);
}
void SetRedoEditState(Object self) {
  StoreEditState(MovieData(self).movie, MovieData(self).redoState);
}
// Restoring does not record the present state. To be able to redo, call SetRedoEditState before
// this.
void RestoreUndoEditState(Object self) { RestoreEditState(self, MovieData(self).undoState); }
void RestoreRedoEditState(Object self) { RestoreEditState(self, MovieData(self).redoState); }

// ---------------------------------------------------------------- saving

bool CommitChanges(Object self) { return Save(MovieData(self), Saver::kCommit); }

// Writes a separate file and leaves the change flags alone, so the movie's own file still has to
// be saved by a commit or on close. An existing file at the destination is replaced. The unnamed
// argument is ignored.
void FlattenMovie(Object self, Object destination, bool, bool fastStart, bool showProgress) {
  qt::Movie movie = CallHost<abi::GetMovieMovie>(self);
  if (movie == nullptr) return;
  qt::FSSpec location{};
  // A destination whose location cannot be worked out ends the call before any file is touched.
  if (destination != nullptr && !FileLocationOf(destination, &location)) return;
  if (showProgress) ShowDefaultProgress(movie);
  // Fast start puts the movie resource ahead of the media data, so a player reading the file from
  // the front can begin before it has all of it.
  const uint32_t flags =
      fastStart ? qt::flattenAddMovieToDataFork | qt::flattenForceMovieResourceBeforeMovieData
                : qt::flattenAddMovieToDataFork;
  // The movie of the new file is not used; it is disposed rather than leaked.
  if (qt::Movie written = qt::FlattenMovieData(
          QuickTime(), movie, flags, &location, qt::FourCC("TVOD"), 0,
          qt::createMovieFileDeleteCurFile | qt::createMovieFileDontCreateResFile))
    qt::DisposeMovie(QuickTime(), written);
}

}  // namespace movieedit
