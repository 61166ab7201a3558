// The members this plugin adds to the host class Movie (the extension
// "movie"): each finds the QuickTime movie the object wraps and, when there
// is none, answers its nothing value without calling QuickTime.
#include <zelkqt/quicktime_calls.h>

#include "conversions.h"
#include "pictures.h"
#include "plugin.h"
#include "time_codes.h"
#include "track.h"
#include "units.h"
#include "zelk/declared.h"
#include "zelk/wrapping.h"

namespace movieinfo {
namespace {

using zelk::AssignableMethod;
using zelk::ClassMethod;
using zelk::MethodDefinition;
namespace qt = zelkqt;

// Turns script calls into QuickTime calls and converts between the two sides' units. Movie state
// stays in QuickTime: the movie is looked up again on each call that needs it, and seconds are
// converted with that movie's own time scale. Methods with "Frames" in their name skip this
// conversion and work in raw movie time units. Drawing into a world runs through DrawIntoWorld,
// which puts back what it borrowed, while saving reads GetMoviesError where QuickTime returns no
// status itself. MovieExtensionMethods ties the functions to their script declarations.
constexpr qt::OSType kCreator = qt::FourCC("TVOD");
constexpr int16_t kCurrentScript = -1;
constexpr int16_t kSystemScript = -2;
constexpr int32_t kDefaultProgress = -1;
constexpr int16_t kMovieResourceId = 128;
constexpr uint32_t kSaveCreateFlags = 0xC0000000u;     // replace; no new movie
constexpr uint32_t kFlattenCreateFlags = 0x90000000u;  // replace; do not open the new file
constexpr int32_t kNoGraphics = -1;  // drawing into a host Graphics is not offered here
constexpr int32_t kNoWorld = -1;
constexpr int32_t kNoMovie = -2;

qt::TimeScale ScaleOf(qt::Movie m) { return qt::GetMovieTimeScale(QT(), m); }
// Widens the 16-bit status with its sign, so -50 stays -50 for the script.
int32_t Status16(qt::OSErr status) { return int32_t(status); }

// ---------------------------------------------------------------- time, scale and duration

int32_t TimeScaleXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? ScaleOf(m) : 0;
}
double DurationXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  // A movie of 1500 units at a time scale of 600 lasts 2.5 seconds. The -1.0 keeps a missing movie
  // apart from an empty one, which gives 0.
  return m ? UnitsToSeconds(qt::GetMovieDuration(QT(), m), ScaleOf(m)) : -1.0;
}
double DurationFramesXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  // Gives time units, not a count of video frames: the 2.5-second movie at scale 600 answers
  // 1500.0.
  return m ? double(qt::GetMovieDuration(QT(), m)) : -1.0;
}
int32_t TimeXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  // The null argument declines the full time record; the plain value in movie units is enough
  // here.
  return m ? qt::GetMovieTime(QT(), m, nullptr) : -1;
}
void SetTimeXKT(HostObject self, int32_t value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMovieTimeValue(QT(), m, value);
}
int32_t PosterTimeXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMoviePosterTime(QT(), m) : -1;
}
void SetPosterTimeXKT(HostObject self, int32_t value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMoviePosterTime(QT(), m, value);
}
int32_t LoadStateXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMovieLoadState(QT(), m) : -1;
}
int32_t UpdateXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? Status16(qt::UpdateMovie(QT(), m)) : -1;
}

// ---------------------------------------------------------------- active segment

void SetActiveSegmentFramesXKT(HostObject self, int32_t start, int32_t duration) {
  if (qt::Movie m = MovieOf(self)) qt::SetMovieActiveSegment(QT(), m, start, duration);
}
// Both outputs are cleared before the movie is looked up, so a script without a movie reads 0 and
// 0 instead of whatever its variables held.
void GetActiveSegmentFramesXKT(HostObject self, int32_t* start, int32_t* duration) {
  *start = 0, *duration = 0;
  if (qt::Movie m = MovieOf(self)) qt::GetMovieActiveSegment(QT(), m, start, duration);
}
void SetActiveSegmentXKT(HostObject self, double start, double duration) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  // One scale serves both values, so start and duration are converted on the same basis: at 600, a
  // start of 1.5 and a duration of 2.0 become 900 and 1200.
  const qt::TimeScale ts = ScaleOf(m);
  qt::SetMovieActiveSegment(QT(), m, SecondsToUnits(start, ts), SecondsToUnits(duration, ts));
}
void GetActiveSegmentXKT(HostObject self, double* start, double* duration) {
  *start = 0.0, *duration = 0.0;
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  // QuickTime writes integer time units, so they land here first and are converted into the
  // caller's doubles afterwards.
  qt::TimeValue units[2] = {0, 0};
  qt::GetMovieActiveSegment(QT(), m, &units[0], &units[1]);
  const qt::TimeScale ts = ScaleOf(m);
  *start = UnitsToSeconds(units[0], ts), *duration = UnitsToSeconds(units[1], ts);
}

// ---------------------------------------------------------------- selection

struct Selection {
  qt::TimeValue start = 0, duration = 0;
};
// QuickTime reads and sets start and duration as a pair. The getters pick one half of this result,
// and the setters use it to carry over the half they do not change.
Selection SelectionOf(qt::Movie m) {
  Selection s;
  qt::GetMovieSelection(QT(), m, &s.start, &s.duration);
  return s;
}
double SelectionStartXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? UnitsToSeconds(SelectionOf(m).start, ScaleOf(m)) : 0.0;
}
double SelectionLengthXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? UnitsToSeconds(SelectionOf(m).duration, ScaleOf(m)) : 0.0;
}
int32_t SelectionStartFramesXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? SelectionOf(m).start : 0;
}
int32_t SelectionLengthFramesXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? SelectionOf(m).duration : 0;
}
void SetSelectionStartFramesXKT(HostObject self, int32_t value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  // Keeps the duration, so the end moves along with the start: a selection at 100 lasting 50,
  // given start 200, runs from 200 to 250.
  qt::SetMovieSelection(QT(), m, value, SelectionOf(m).duration);
}
void SetSelectionLengthFramesXKT(HostObject self, int32_t value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  // Keeps the start, so a new length moves the end alone.
  qt::SetMovieSelection(QT(), m, SelectionOf(m).start, value);
}
void SetSelectionStartXKT(HostObject self, double value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  // The new start is converted from seconds, while the old duration is already in movie units and
  // goes back unconverted, free of rounding.
  qt::SetMovieSelection(QT(), m, SecondsToUnits(value, ScaleOf(m)), SelectionOf(m).duration);
}
void SetSelectionLengthXKT(HostObject self, double value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  qt::SetMovieSelection(QT(), m, SelectionOf(m).start, SecondsToUnits(value, ScaleOf(m)));
}
int32_t AddMovieSelectionXKT(HostObject self, HostObject source) {
  qt::Movie m = MovieOf(self);
  qt::Movie from = MovieOf(source);
  // Both movies are needed; a missing source gives the same -1 as a missing target.
  if (m == nullptr || from == nullptr) return -1;
  qt::AddMovieSelection(QT(), m, from);
  // AddMovieSelection returns no status, so the error is fetched right after it, before another
  // Movie Toolbox call can replace it.
  return Status16(qt::GetMoviesError(QT()));
}
int32_t DeleteMovieSelectionXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return -1;
  qt::ClearMovieSelection(QT(), m);
  // Read directly after the clearing call for the same reason as in AddMovieSelectionXKT.
  return Status16(qt::GetMoviesError(QT()));
}

// ---------------------------------------------------------------- playback and state

void PlayXKT(HostObject self) {
  if (qt::Movie m = MovieOf(self)) qt::StartMovie(QT(), m);
}
void StopXKT(HostObject self) {
  if (qt::Movie m = MovieOf(self)) qt::StopMovie(QT(), m);
}
void GoToBeginningXKT(HostObject self) {
  if (qt::Movie m = MovieOf(self)) qt::GoToBeginningOfMovie(QT(), m);
}
void GoToEndXKT(HostObject self) {
  if (qt::Movie m = MovieOf(self)) qt::GoToEndOfMovie(QT(), m);
}
bool IsMovieDoneXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m && qt::IsMovieDone(QT(), m);
}
bool ActiveXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m && qt::GetMovieActive(QT(), m);
}
void SetActiveXKT(HostObject self, bool value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMovieActive(QT(), m, value);
}
int32_t RateXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  // The rate is a 16.16 fixed-point number handed over unconverted: 65536 is normal speed, 32768
  // is half speed and -65536 plays backwards.
  return m ? qt::GetMovieRate(QT(), m) : -1;
}
void SetRateXKT(HostObject self, int32_t value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMovieRate(QT(), m, value);
}
int32_t PreferredRateXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMoviePreferredRate(QT(), m) : -1;
}
void SetPreferredRateXKT(HostObject self, int32_t value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMoviePreferredRate(QT(), m, value);
}
int32_t VolumeXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMovieVolume(QT(), m) : 0;
}
void SetVolumeXKT(HostObject self, int32_t value) {
  // Volume is 8.8 fixed point, with 256 as full volume. The cast keeps the low 16 bits, so a value
  // outside that range wraps: 65792 is set as 256.
  if (qt::Movie m = MovieOf(self)) qt::SetMovieVolume(QT(), m, int16_t(value));
}
int32_t PreferredVolumeXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMoviePreferredVolume(QT(), m) : 0;
}
void SetPreferredVolumeXKT(HostObject self, int32_t value) {
  if (qt::Movie m = MovieOf(self)) qt::SetMoviePreferredVolume(QT(), m, int16_t(value));
}
bool HasMovieChangedXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m && qt::HasMovieChanged(QT(), m);
}
void ClearMovieChangedXKT(HostObject self) {
  if (qt::Movie m = MovieOf(self)) qt::ClearMovieChanged(QT(), m);
}
int32_t LoadIntoRamFramesXKT(HostObject self, double start, double duration, int32_t flags) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return -1;
  // The doubles already hold movie time units, so they are cut to integers without using the time
  // scale. LoadIntoRamXKT is the variant that takes seconds.
  return Status16(
      qt::LoadMovieIntoRam(QT(), m, TruncatedWord(start), TruncatedWord(duration), flags));
}
int32_t LoadIntoRamXKT(HostObject self, double start, double duration, int32_t flags) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return -1;
  const qt::TimeScale ts = ScaleOf(m);
  return Status16(qt::LoadMovieIntoRam(QT(), m, SecondsToUnits(start, ts),
                                       SecondsToUnits(duration, ts), flags));
}

// ---------------------------------------------------------------- play hints

// Sets or clears one hint bit, leaving the others alone.
template <uint32_t kMask>
void SetHint(HostObject self, bool value) {
  // The last argument names the bits that may change and the one before it their new values. With
  // mask 0x100, true passes 0x100 and 0x100, false passes 0 and 0x100. As a template argument, the
  // mask gives each hint its own function with one common signature, which the method table can
  // bind.
  if (qt::Movie m = MovieOf(self)) qt::SetMoviePlayHints(QT(), m, value ? kMask : 0, kMask);
}
// Each hint is a single bit, as SetHint writes the whole mask at once; a mask of two bits would
// switch both together.
constexpr uint32_t kHintHighQuality = 0x100;
constexpr uint32_t kHintSingleField = 0x100000;
constexpr uint32_t kHintDeinterlaceFields = 0x4000000;
constexpr uint32_t kHintAllowBlacklining = 0x4000;
constexpr uint32_t kHintAllowInterlace = 0x40;
constexpr uint32_t kHintPlayingEveryFrame = 0x40000;

// ---------------------------------------------------------------- next video sample

bool NextVideoTime(HostObject self, int32_t* time, int32_t* duration, qt::Fixed rate) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return false;
  // At time 0 the edge flag lets a sample that starts exactly there count, so the first one is
  // found. From a later time it is left out, so the search moves on instead of answering the
  // sample it stands on.
  const int16_t flags = int16_t(qt::nextTimeStep | (*time == 0 ? qt::nextTimeEdgeOK : 0));
  const qt::OSType video = qt::VideoMediaType;
  // The search is limited to one media type, video. The variable behind time is the starting point
  // and also receives the answer, so a script can step through the samples by passing the same
  // variable again.
  qt::GetMovieNextInterestingTime(QT(), m, flags, 1, &video, *time, rate, time, duration);
  // True says that there was a movie to ask, not that a sample was found; the outcome of the
  // search is in time and duration.
  return true;
}
bool NextInterestingVideoTimeXKT(HostObject self, int32_t* time, int32_t* duration) {
  // A rate of 0 searches forward, since QuickTime goes backwards for negative rates.
  return NextVideoTime(self, time, duration, 0);
}
bool NextInterestingVideoTimeAtRateXKT(HostObject self, int32_t* time, int32_t* duration,
                                       double rate) {
  // Converts to 16.16 fixed point: 1.0 becomes 65536, and -1.0 becomes -65536, which searches
  // backwards. The method table declares this function under the same script name as the one
  // above, told apart by the extra rate parameter.
  return NextVideoTime(self, time, duration, TruncatedWord(rate * 65536.0));
}

// ---------------------------------------------------------------- tracks

int32_t TrackCountXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? qt::GetMovieTrackCount(QT(), m) : -1;
}
HostObject GetTrackIndexXKT(HostObject self, int32_t index) {
  qt::Movie m = MovieOf(self);
  // QuickTime counts track indexes from 1. An index can shift when tracks are deleted, whereas the
  // ID used by GetTrackIDXKT stays with its track.
  return m ? NewTrackObject(qt::GetMovieIndTrack(QT(), m, index), self) : nullptr;
}
HostObject GetTrackIDXKT(HostObject self, int32_t id) {
  qt::Movie m = MovieOf(self);
  return m ? NewTrackObject(qt::GetMovieTrack(QT(), m, id), self) : nullptr;
}

// ---------------------------------------------------------------- size

qt::QDRect BoxOf(qt::Movie m) {
  // Zero-filled first, so the corners have defined values before QuickTime writes them.
  qt::QDRect box{};
  qt::GetMovieBox(QT(), m, &box);
  return box;
}
int32_t MovieWidthXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return 0;
  const qt::QDRect box = BoxOf(m);
  // The difference is taken in 32 bits because it can exceed 16: a box from -10000 to 30000 is
  // 40000 wide.
  return int32_t(box.right) - box.left;
}
int32_t MovieHeightXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return 0;
  const qt::QDRect box = BoxOf(m);
  return int32_t(box.bottom) - box.top;
}
void SetMovieWidthXKT(HostObject self, int32_t value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  qt::QDRect box = BoxOf(m);
  // Moves the right edge and leaves the left one in place: left 20 and width 320 give right 340.
  // The sum is cut to 16 bits, so left 20 and width 32760 give -32756.
  box.right = int16_t(zelk::WrapAdd(box.left, value));
  qt::SetMovieBox(QT(), m, &box);
}
void SetMovieHeightXKT(HostObject self, int32_t value) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return;
  qt::QDRect box = BoxOf(m);
  // Height works the same way from the top edge, which stays where it is.
  box.bottom = int16_t(zelk::WrapAdd(box.top, value));
  qt::SetMovieBox(QT(), m, &box);
}

// ---------------------------------------------------------------- drawing

int32_t DrawMovieXKT(HostObject, HostObject) { return kNoGraphics; }
int32_t DrawMovieIntoRectXKT(HostObject, HostObject, int32_t, int32_t, int32_t, int32_t) {
  return kNoGraphics;
}

// Remembers the current port for the length of a drawing.
class SavedPort {
 public:
  SavedPort() { qt::GetPort(QT(), &port_); }
  ~SavedPort() { qt::SetPort(QT(), port_); }
  SavedPort(const SavedPort&) = delete;
  SavedPort& operator=(const SavedPort&) = delete;

 private:
  qt::CGrafPtr port_ = nullptr;
};

// The callers fill this by position, so the order of the fields matters: swapping the two flags
// would still compile but would exchange their meaning.
struct DrawRequest {
  bool intoRect = false;    // a box of its own for the drawing, the old one put back
  bool keepsWorld = false;  // the movie stays attached to the world (the Show methods)
  qt::QDRect box{};
};

// Draws the movie's current frame into the caller's world: update, then one
// task pass; the status of the update is the result.
int32_t DrawIntoWorld(HostObject self, int32_t worldWord, const DrawRequest& request) {
  // The world is checked before the movie, so a call lacking both answers -1; -2 means that there
  // was a world but no movie.
  if (worldWord == 0) return kNoWorld;
  SavedPort port;
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return kNoMovie;
  // Going through uint32_t first prevents sign extension: a handle such as 0x80001000 is negative
  // as a script integer and would gain high bits where pointers are wider than 32 bits.
  const auto world = reinterpret_cast<qt::GWorldPtr>(uintptr_t(uint32_t(worldWord)));
  qt::CGrafPtr oldWorld = nullptr;
  qt::GDHandle oldDevice = nullptr;
  qt::QDRect oldBox{};
  // The old world and device have to be read before SetMovieGWorld below replaces them.
  if (!request.keepsWorld) qt::GetMovieGWorld(QT(), m, &oldWorld, &oldDevice);
  if (request.intoRect) {
    // Saved before the overwrite, since the movie has one box and the old corners could not be
    // recovered afterwards.
    oldBox = BoxOf(m);
    qt::SetMovieBox(QT(), m, &request.box);
  }
  // The null device leaves QuickTime to use the one belonging to the world.
  qt::SetMovieGWorld(QT(), m, world, nullptr);
  const int32_t status = Status16(qt::UpdateMovie(QT(), m));
  // Drawing happens while the movie is serviced, so this pass has to come before the box and world
  // are put back; otherwise the frame would go to the old place.
  qt::MoviesTask(QT(), m, 0);
  // The box goes back for the Show methods too; what they leave changed is the world.
  if (request.intoRect) qt::SetMovieBox(QT(), m, &oldBox);
  if (!request.keepsWorld) qt::SetMovieGWorld(QT(), m, oldWorld, oldDevice);
  return status;
}
// QuickTime's rectangle lists top before left, unlike the parameters: left 10, top 20, width 320
// and height 240 become 20, 10, 260, 330.
qt::QDRect BoxFrom(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Corners in 16 bits, as QuickTime keeps them: the sums wrap like host integers.
  return {int16_t(top), int16_t(left), int16_t(zelk::WrapAdd(top, height)),
          int16_t(zelk::WrapAdd(left, width))};
}
int32_t DrawMovieGWorldXKT(HostObject self, int32_t world) {
  return DrawIntoWorld(self, world, {});
}
int32_t DrawMovieGWorldIntoRectXKT(HostObject self, int32_t world, int32_t left, int32_t top,
                                   int32_t width, int32_t height) {
  return DrawIntoWorld(self, world, {true, false, BoxFrom(left, top, width, height)});
}
int32_t ShowMovieGWorldXKT(HostObject self, int32_t world) {
  return DrawIntoWorld(self, world, {false, true, {}});
}
int32_t ShowMovieGWorldIntoRectXKT(HostObject self, int32_t world, int32_t left, int32_t top,
                                   int32_t width, int32_t height) {
  return DrawIntoWorld(self, world, {true, true, BoxFrom(left, top, width, height)});
}

// ---------------------------------------------------------------- pictures

HostObject PosterPictureXKT(HostObject self) {
  qt::Movie m = MovieOf(self);
  return m ? PictureFromQuickTimePicture(qt::GetMoviePosterPict(QT(), m), true) : nullptr;
}
HostObject MoviePictureXKT(HostObject self, double position) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return nullptr;
  // Position is in seconds here: 2.5 at a time scale of 600 asks for the picture at time 1500.
  const qt::TimeValue time = SecondsToUnits(position, ScaleOf(m));
  return PictureFromQuickTimePicture(qt::GetMoviePict(QT(), m, time), true);
}
HostObject MoviePictureFramesXKT(HostObject self, double position) {
  qt::Movie m = MovieOf(self);
  if (m == nullptr) return nullptr;
  // Position is already in movie units, so it is cut to an integer and used without the time
  // scale.
  return PictureFromQuickTimePicture(qt::GetMoviePict(QT(), m, TruncatedWord(position)), true);
}

// ---------------------------------------------------------------- saving

// The default progress dialog for the movie while it lasts.
void ShowProgress(qt::Movie m) { qt::SetMovieProgressProc(QT(), m, kDefaultProgress, 0); }
void HideProgress(qt::Movie m) { qt::SetMovieProgressProc(QT(), m, 0, 0); }

// Flattening hands back the new file's movie, which is not kept.
void DisposeFlattened(qt::Movie flattened) {
  // A failed flattening can return no movie, hence the test.
  if (flattened != nullptr) qt::DisposeMovie(QT(), flattened);
}

int32_t SaveXKT(HostObject self, HostObject file, bool flatten, bool activeTracksOnly) {
  qt::Movie m = MovieOf(self);
  qt::FSSpec location{};
  // The condition also fills location. Both checks come before ShowProgress, so a refused call
  // leaves the movie's progress setting alone.
  if (m == nullptr || !FileLocationFromFolderItem(file, &location)) return -1;
  ShowProgress(m);
  int32_t result;
  // Without flattening, the new file receives the movie's description, which may still refer to
  // media in other files. Flattening copies the media into the new file as well.
  if (!flatten) {
    int16_t fileRef = 0;
    const qt::OSErr created = qt::CreateMovieFile(QT(), &location, kCreator, kCurrentScript,
                                                  kSaveCreateFlags, &fileRef, nullptr);
    if (created != qt::noErr) return created;
    // A local copy, because AddMovieResource takes the ID by pointer and may write to it.
    int16_t resourceId = kMovieResourceId;
    // The result is the status of adding the movie; the file is closed afterwards whether or not
    // that worked.
    result = qt::AddMovieResource(QT(), m, fileRef, &resourceId, nullptr);
    qt::CloseMovieFile(QT(), fileRef);
  } else {
    // The activeTracksOnly argument takes effect in this branch alone; a save without flattening
    // ignores it.
    const uint32_t flags =
        qt::flattenAddMovieToDataFork | (activeTracksOnly ? qt::flattenActiveTracksOnly : 0);
    qt::Movie flattened = qt::FlattenMovieData(QT(), m, flags, &location, kCreator, kCurrentScript,
                                               kFlattenCreateFlags);
    // Fetched before the returned movie is disposed of, because that is a toolbox call too and
    // could replace the error.
    result = Status16(qt::GetMoviesError(QT()));
    DisposeFlattened(flattened);
  }
  HideProgress(m);
  return result;
}

int32_t FlattenMovieXKT(HostObject self, HostObject file, HostString creatorCode, bool replace,
                        HostString resourceName) {
  if (file == nullptr) return -1;
  // A nil creator code falls back to the default; a string that is not nil goes through
  // CodeFromString, even when empty.
  const qt::OSType creator = creatorCode != nullptr ? CodeFromString(creatorCode) : kCreator;
  // Without replace, QuickTime is not told to delete an existing file, and the status reports how
  // the attempt ended.
  const uint32_t createFlags = replace ? qt::createMovieFileDeleteCurFile : 0;
  // Movie files here keep their movie in the data fork; a resource name has
  // nowhere to go, so it is accepted and not written.
  (void)resourceName;
  qt::Movie m = MovieOf(self);
  qt::FSSpec location{};
  if (m == nullptr || !FileLocationFromFolderItem(file, &location)) return -1;
  ShowProgress(m);
  qt::Movie flattened = qt::FlattenMovieData(QT(), m, qt::flattenAddMovieToDataFork, &location,
                                             creator, kSystemScript, createFlags);
  // As in SaveXKT, the error is read before DisposeFlattened can change it.
  const int32_t result = Status16(qt::GetMoviesError(QT()));
  DisposeFlattened(flattened);
  return result;
}

}  // namespace

// Each row pairs a function with the declaration scripts see, so parameter order and types must
// agree between the two. AssignableMethod binds a getter and a setter to one name, and a function
// may appear under several names.
std::span<const MethodDefinition> MovieExtensionMethods() {
  // Static because the returned span points into this array and does not own it; a local array
  // would be gone once the function returns.
  static const MethodDefinition methods[] = {
      ClassMethod(&LoadStateXKT, "LoadStateXKT as integer"),
      ClassMethod(&UpdateXKT, "UpdateXKT as integer"),
      ClassMethod(&SaveXKT,
                  "SaveXKT(file as folderitem, Flatten as boolean, FlattenActiveTracksOnly as "
                  "boolean) as integer"),
      ClassMethod(&ChapterTrackXKT, "ChapterTrackXKT as QTChapterTrackXKT"),
      ClassMethod(&HasQTChapterTrackXKT, "HasQTChapterTrackXKT as Boolean"),
      ClassMethod(&SetActiveSegmentFramesXKT,
                  "SetActiveSegmentFramesXKT(StartFrame as integer, DurationFrame as integer)"),
      ClassMethod(&GetActiveSegmentFramesXKT,
                  "GetActiveSegmentFramesXKT(byref StartFrame as integer, byref DurationFrame as "
                  "integer)"),
      ClassMethod(&SetActiveSegmentXKT,
                  "SetActiveSegmentXKT(StartFrame as double, DurationFrame as double)"),
      ClassMethod(&GetActiveSegmentXKT,
                  "GetActiveSegmentXKT(byref StartFrame as double, byref DurationFrame as double)"),
      ClassMethod(&TrackCountXKT, "TrackCountXKT as integer"),
      ClassMethod(&GetTrackIndexXKT, "GetTrackIndexXKT(index as integer) as QTTrackXKT"),
      ClassMethod(&GetTrackIDXKT, "GetTrackIDXKT(id as integer) as QTTrackXKT"),
      ClassMethod(&FlattenMovieXKT,
                  "FlattenMovieXKT(file as folderitem, creatorcode as string, ReplaceFile as "
                  "boolean, ResourceName as string) as integer"),
      AssignableMethod(&TimeXKT, &SetTimeXKT, "TimeXKT as integer"),
      AssignableMethod(&PosterTimeXKT, &SetPosterTimeXKT, "PosterTimeXKT as integer"),
      ClassMethod(&NextInterestingVideoTimeXKT,
                  "NextInterestingVideoTimeXKT(byref time as integer, byref duration as integer) "
                  "as boolean"),
      ClassMethod(&NextInterestingVideoTimeAtRateXKT,
                  "NextInterestingVideoTimeXKT(byref time as integer, byref duration as integer, "
                  "rate as double) as boolean"),
      AssignableMethod(&VolumeXKT, &SetVolumeXKT, "VolumeXKT as integer"),
      AssignableMethod(&PreferredVolumeXKT, &SetPreferredVolumeXKT,
                       "PreferredVolumeXKT as integer"),
      AssignableMethod(&RateXKT, &SetRateXKT, "RateXKT as integer"),
      AssignableMethod(&PreferredRateXKT, &SetPreferredRateXKT, "PreferredRateXKT as integer"),
      ClassMethod(&SetHint<kHintHighQuality>, "SetHighQualityXKT(value as boolean)"),
      ClassMethod(&SetHint<kHintSingleField>, "SetHintsSingleFieldXKT(value as boolean)"),
      ClassMethod(&SetHint<kHintDeinterlaceFields>,
                  "SetHintsDeinterlaceFieldsXKT(value as boolean)"),
      ClassMethod(&SetHint<kHintAllowBlacklining>, "SetAllowBlackliningXKT(active as boolean)"),
      ClassMethod(&SetHint<kHintAllowInterlace>, "SetAllowInterlaceXKT(active as boolean)"),
      ClassMethod(&SetHint<kHintPlayingEveryFrame>, "SetPlayingEveryFrameXKT(active as boolean)"),
      ClassMethod(&DrawMovieXKT, "DrawMovieXKT(g as graphics) as integer"),
      ClassMethod(&DrawMovieIntoRectXKT,
                  "DrawMovieIntoRectXKT(g as graphics, left as integer, top as integer, width as "
                  "integer, height as integer) as integer"),
      ClassMethod(&DrawMovieGWorldXKT, "DrawMovieGWorldXKT(GWorldHandle as integer) as integer"),
      ClassMethod(&DrawMovieGWorldIntoRectXKT,
                  "DrawMovieGWorldIntoRectXKT(GWorldHandle as integer, left as integer, top as "
                  "integer, width as integer, height as integer) as integer"),
      ClassMethod(&DurationXKT, "DurationXKT as double"),
      ClassMethod(&PosterPictureXKT, "PosterPictureXKT as picture"),
      ClassMethod(&MoviePictureXKT, "MoviePictureXKT(position as double) as picture"),
      ClassMethod(&DurationFramesXKT, "DurationFramesXKT as double"),
      ClassMethod(&TimeScaleXKT, "TimeScaleXKT as integer"),
      ClassMethod(&MoviePictureFramesXKT,
                  "MoviePictureFramesXKT(frameposition as double) as picture"),
      ClassMethod(&LoadIntoRamFramesXKT,
                  "LoadIntoRamFramesXKT(FrameStart as double, FrameDuration as double, flags as "
                  "integer) as integer"),
      ClassMethod(&LoadIntoRamXKT,
                  "LoadIntoRamXKT(Start as double, Duration as double, flags as integer) as "
                  "integer"),
      AssignableMethod(&ActiveXKT, &SetActiveXKT, "ActiveXKT as boolean"),
      ClassMethod(&PlayXKT, "PlayXKT"),
      ClassMethod(&AddMovieSelectionXKT, "AddMovieSelectionXKT(sourcemovie as movie) as integer"),
      ClassMethod(&DeleteMovieSelectionXKT, "DeleteMovieSelectionXKT as integer"),
      ClassMethod(&StopXKT, "StopXKT"),
      ClassMethod(&GoToBeginningXKT, "GoToBeginningXKT"),
      ClassMethod(&GoToEndXKT, "GoToEndXKT"),
      ClassMethod(&IsMovieDoneXKT, "IsMovieDoneXKT as boolean"),
      ClassMethod(&DrawMovieXKT, "ShowMovieXKT(g as graphics) as integer"),
      ClassMethod(&DrawMovieIntoRectXKT,
                  "ShowMovieIntoRectXKT(g as graphics, left as integer, top as integer, width as "
                  "integer, height as integer) as integer"),
      ClassMethod(&ShowMovieGWorldXKT, "ShowMovieGWorldXKT(GWorldHandle as integer) as integer"),
      ClassMethod(&ShowMovieGWorldIntoRectXKT,
                  "ShowMovieGWorldIntoRectXKT(GWorldHandle as integer, left as integer, top as "
                  "integer, width as integer, height as integer) as integer"),
      ClassMethod(&HasMovieChangedXKT, "HasMovieChangedXKT as boolean"),
      ClassMethod(&ClearMovieChangedXKT, "ClearMovieChangedXKT"),
      AssignableMethod(&SelectionLengthXKT, &SetSelectionLengthXKT, "SelectionLengthXKT as double"),
      AssignableMethod(&SelectionStartXKT, &SetSelectionStartXKT, "SelectionStartXKT as double"),
      AssignableMethod(&SelectionLengthFramesXKT, &SetSelectionLengthFramesXKT,
                       "SelectionLengthFramesXKT as integer"),
      AssignableMethod(&SelectionStartFramesXKT, &SetSelectionStartFramesXKT,
                       "SelectionStartFramesXKT as integer"),
      AssignableMethod(&MovieWidthXKT, &SetMovieWidthXKT, "MovieWidthXKT as integer"),
      AssignableMethod(&MovieHeightXKT, &SetMovieHeightXKT, "MovieHeightXKT as integer"),
      ClassMethod(&DeleteTimeCodeTracksXKT, "DeleteTimeCodeTracksXKT"),
      ClassMethod(&HasTimeCodeTrackXKT, "HasTimeCodeTrackXKT as boolean"),
      ClassMethod(&CurrentTimeCodeStringXKT, "CurrentTimeCodeStringXKT as string"),
      ClassMethod(&AddTimeCodeToMovieXKT,
                  "AddTimeCodeToMovieXKT(parameters as QTTimeCodeCreationParametersXKT) as "
                  "integer"),
      AssignableMethod(&TimeCodeDisplayedXKT, &SetTimeCodeDisplayedXKT,
                       "TimeCodeDisplayedXKT as boolean"),
      ClassMethod(&MovieMetaDataXKT, "MetaDataXKT as QTMetaDataXKT"),
  };
  // Stops the build when a row is added or dropped without updating the count.
  static_assert(std::size(methods) == 65);
  return methods;
}

}  // namespace movieinfo
