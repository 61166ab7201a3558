/*
 * Gives the host its Movie and MoviePlayer classes on top of QuickTime, along with the routines
 * plugins call on them. A Movie stores a QuickTime movie in its own object data and notes whether
 * the host opened it, which decides who disposes it. A MoviePlayer keeps a reference to a Movie
 * plus a controller made for it, and forwards Position to MovieMember. QuickTime is reached
 * through HostQuickTime, whose null result makes members do nothing or answer zero. InstallMovies
 * must come first, because the other functions look both classes up by name.
 */
#include "zelk/simhost/movies.h"

#include <zelkqt/quicktime_calls.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "native_members.h"
#include "offered_routine.h"
#include "zelk/simhost/folder_items.h"

namespace zelk::simhost {
namespace {

namespace qt = zelkqt;

// Kept per host through Host::State and filled by HostQuickTime on the first request that finds
// movies enabled.
struct MovieState {
  std::unique_ptr<qt::QuickTimeLibrary> library;
};

// The Movie part of an object of class Movie or a subclass.
struct MovieFields {
  // ReleaseOwnMovie zeroes this with the other fields, so a caller that wants the count to survive
  // has to save it.
  int32_t changeCount;
  // The QuickTime movie pointer held as a 32-bit number, with 0 meaning none; MovieOf turns it
  // back into a pointer.
  uint32_t movie;
  int16_t fileRef;
  // Set to 1 only by OpenMovie. While it is 0, ReleaseOwnMovie forgets the movie without disposing
  // it.
  uint8_t owned;
  uint8_t unused[5];
};
// The struct is laid directly over the object's data, so these checks stop the build if a field
// moves away from the published offsets or the total size changes.
static_assert(sizeof(MovieFields) == kMovieDataBytes);
static_assert(offsetof(MovieFields, movie) == kMovieMovieField);
static_assert(offsetof(MovieFields, fileRef) == kMovieFileField);
static_assert(offsetof(MovieFields, owned) == kMovieOwnedField);

MovieFields* FieldsOf(Host& host, void* object) {
  // Null means the object is not a Movie. For a subclass, asking for the data of class Movie
  // itself picks out the right part of the object.
  const ClassInfo* cls = host.ClassOf(object);
  if (cls == nullptr || !cls->IsA("Movie")) return nullptr;
  return reinterpret_cast<MovieFields*>(host.DataOf(object, *host.FindClass("Movie")));
}

qt::Movie MovieOf(const MovieFields& fields) {
  return reinterpret_cast<qt::Movie>(uintptr_t{fields.movie});
}

// Disposes what the host opened itself; a plugin's movie stays the plugin's.
void ReleaseOwnMovie(Host& host, MovieFields& fields) {
  // The library is looked up only for a movie the host owns, so clearing a plugin's movie makes no
  // QuickTime call.
  qt::QuickTimeLibrary* library = fields.owned != 0 ? HostQuickTime(host) : nullptr;
  if (library != nullptr) {
    // The movie goes before the file it was read from, the reverse of the order in which OpenMovie
    // acquires them.
    if (fields.movie != 0) qt::DisposeMovie(*library, MovieOf(fields));
    if (fields.fileRef != 0) qt::CloseMovieFile(*library, fields.fileRef);
  }
  // Zeroing everything also clears the ownership mark, so a second release finds nothing to
  // dispose.
  fields = MovieFields{};
}

// Converts QuickTime's time units to seconds: a value of 1500 at a scale of 600 units per second
// is 2.5. A scale of 0 gives 0.0 instead of a division by zero.
double Seconds(qt::QuickTimeLibrary& library, qt::Movie movie, qt::TimeValue value) {
  const qt::TimeScale scale = qt::GetMovieTimeScale(library, movie);
  return scale > 0 ? double(value) / scale : 0.0;
}

std::optional<Value> MovieMember(Host& host, void* object, NativeCall& call) {
  // The object must be a Movie, as the result is dereferenced unchecked. PlayerMember meets this
  // because its Movie setter refuses other objects.
  MovieFields& fields = *FieldsOf(host, object);
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  const qt::Movie movie = MovieOf(fields);
  const bool live = library != nullptr && movie != nullptr;
  if (Reads(call, "Duration")) {
    ExpectArguments(call, "Movie.Duration As Double", {});
    return Value(live ? Seconds(*library, movie, qt::GetMovieDuration(*library, movie)) : 0.0);
  }
  if (Reads(call, "Position")) {
    ExpectArguments(call, "Movie.Position As Double", {});
    return Value(live ? Seconds(*library, movie, qt::GetMovieTime(*library, movie, nullptr)) : 0.0);
  }
  if (Assigns(call, "Position")) {
    ExpectArguments(call, "Movie.Position As Double", {"Double"});
    if (live) {
      // The reverse of Seconds: 2.5 at a scale of 600 becomes 1500 units.
      const double units = call.arguments[0].AsDouble() * qt::GetMovieTimeScale(*library, movie);
      const double duration = qt::GetMovieDuration(*library, movie);
      // Clamped while still a double, so a huge request cannot overflow TimeValue in the
      // conversion. With a duration of 3000 units, 10 seconds at scale 600 asks for 6000 and lands
      // on 3000, while -1 lands on 0.
      qt::SetMovieTimeValue(*library, movie,
                            qt::TimeValue(units < 0          ? 0
                                          : units > duration ? duration
                                                             : units));
    }
    return Value();
  }
  return std::nullopt;
}

// ---- MoviePlayer ----

// A player with a movie has a movie controller for it, made with the movie
// and disposed with the player or when the player's movie changes.
struct PlayerData {
  // This reference keeps the Movie object alive for as long as the controller made for it may
  // exist.
  ObjectRef movie;
  qt::MovieController controller = nullptr;
};

void DropController(Host& host, PlayerData& player) {
  if (player.controller == nullptr) return;
  if (qt::QuickTimeLibrary* library = HostQuickTime(host))
    qt::DisposeMovieController(*library, player.controller);
  // Forgotten even when QuickTime could not be reached, so a later call returns at once.
  player.controller = nullptr;
}

// A player's data, made on first use (host code makes players with New).
PlayerData* PlayerOf(Host& host, void* object) {
  const ClassInfo* cls = host.ClassOf(object);
  if (cls == nullptr || !cls->IsA("MoviePlayer")) return nullptr;
  if (host.NativeData(object) == nullptr) host.SetNativeData(object, new PlayerData{});
  return static_cast<PlayerData*>(host.NativeData(object));
}

// Moves the movie `frames` video samples on (back when negative).
void Step(qt::QuickTimeLibrary& library, qt::Movie movie, int32_t frames) {
  const qt::OSType video = qt::VideoMediaType;
  // The rate is a 16.16 fixed-point number, so 0x10000 is 1.0. Here only its sign counts, as it
  // sets the direction of the search.
  const qt::Fixed rate = frames < 0 ? -0x10000 : 0x10000;
  for (int32_t i = 0; i < (frames < 0 ? -int64_t{frames} : frames); ++i) {
    qt::TimeValue next = -1;
    qt::GetMovieNextInterestingTime(library, movie, qt::nextTimeMediaSample, 1, &video,
                                    qt::GetMovieTime(library, movie, nullptr), rate, &next,
                                    nullptr);
    // A negative time means no further sample that way. Stepping 5 frames with 2 left moves 2 and
    // stays there.
    if (next < 0) break;
    // The movie is moved on every pass because the next search starts from its current time.
    qt::SetMovieTimeValue(library, movie, next);
  }
}

std::optional<Value> PlayerMember(Host& host, void* object, NativeCall& call) {
  PlayerData& player = *PlayerOf(host, object);
  if (Reads(call, "Movie")) {
    ExpectArguments(call, "MoviePlayer.Movie As Movie", {});
    return Value(player.movie);
  }
  if (Assigns(call, "Movie")) {
    ExpectArguments(call, "MoviePlayer.Movie As Movie", {"Object"});
    void* movie = call.arguments[0].Object();
    // Checked before anything changes, so a refused object leaves the player with its old movie
    // and controller. Nil is accepted and empties the player.
    if (movie != nullptr && FieldsOf(host, movie) == nullptr)
      throw HostError("MoviePlayer.Movie takes a Movie, not " + host.NameOf(movie));
    // The controller has to go before the reference is replaced, since dropping the last reference
    // destroys the old Movie and may dispose the QuickTime movie the controller uses.
    DropController(host, player);
    player.movie = ObjectRef::Retain(movie);
    const MovieFields* fields = movie != nullptr ? FieldsOf(host, movie) : nullptr;
    qt::QuickTimeLibrary* library = fields != nullptr ? HostQuickTime(host) : nullptr;
    // A Movie that wraps no QuickTime movie yet is still stored, but the player then has no
    // controller.
    if (library != nullptr && MovieOf(*fields) != nullptr) {
      const qt::QDRect box{0, 0, 0, 0};
      player.controller = qt::NewMovieController(*library, MovieOf(*fields), &box, 0);
    }
    return Value();
  }
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  // The movie is read afresh on each call, because SetMovieMovie can change what the Movie object
  // wraps while a player holds it.
  const MovieFields* fields = player.movie ? FieldsOf(host, player.movie.get()) : nullptr;
  const qt::Movie movie = fields != nullptr ? MovieOf(*fields) : nullptr;
  const bool live = library != nullptr && movie != nullptr;
  if (Reads(call, "Play") || Reads(call, "Stop")) {
    ExpectArguments(call, "MoviePlayer.Play()", {});
    if (live) (SameName(call.name, "Play") ? qt::StartMovie : qt::StopMovie)(*library, movie);
    return Value();
  }
  if (Reads(call, "Step")) {
    ExpectArguments(call, "MoviePlayer.Step(frames As Integer)", {"Integer"});
    if (live) Step(*library, movie, call.arguments[0].AsInteger());
    return Value();
  }
  if (Reads(call, "IsPlaying")) {
    ExpectArguments(call, "MoviePlayer.IsPlaying As Boolean", {});
    // A movie running backwards has a negative rate and counts as playing too.
    return Value(live && qt::GetMovieRate(*library, movie) != 0);
  }
  if (Reads(call, "Position") || Assigns(call, "Position")) {
    // Without a movie, setting the position is ignored and reading it gives 0.0.
    if (!player.movie) return call.assignment ? Value() : Value(0.0);
    // The call is passed on unchanged, so conversion and clamping are the same as for the Movie
    // itself.
    return MovieMember(host, player.movie.get(), call);
  }
  return std::nullopt;
}

// ---- Routines ----

// ZELKinRuntime(): whether the host runs a built application.
bool InRuntime(Host& host) { return host.Options().builtApplication; }

// ZELKenterMovies(): true once QuickTime is bound for the process.
bool EnterMovies(Host& host) { return HostQuickTime(host) != nullptr; }

// getMovieMovie(movie): the QuickTime movie a Movie wraps; 0 for nil or
// anything but a live Movie.
abi::QtMovie GetMovieMovie(Host& host, HostObject object) {
  // Only reports; the lookup below returns null by itself for an object that is not a Movie.
  if (FieldsOf(host, object) == nullptr)
    host.ReportProblem("getMovieMovie given " + host.NameOf(object) + ", not a live Movie");
  return static_cast<abi::QtMovie>(QuickTimeMovieOf(host, object));
}

// ZELKSetMovieMovie(movie, qtMovie): the object wraps qtMovie from now on;
// the caller keeps owning it. A movie the host had opened is disposed.
void SetMovieMovie(Host& host, HostObject object, abi::QtMovie movie) {
  MovieFields* fields = FieldsOf(host, object);
  if (fields == nullptr)
    return host.ReportProblem("ZELKSetMovieMovie given " + host.NameOf(object) +
                              ", not a live Movie");
  // Saved because the release below zeroes all the fields, and the count has to outlive the swap.
  const int32_t changes = fields->changeCount;
  ReleaseOwnMovie(host, *fields);
  fields->changeCount = changes;
  // The release left the ownership mark at 0, so neither the next swap nor the object's
  // destruction will dispose this movie.
  fields->movie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(movie));
}

constexpr auto kMovieUnlessNil = [](const Host& host, HostObject object,
                                    abi::QtMovie) -> CallDetail {
  if (object == nullptr) return std::nullopt;
  return host.NameOf(object);
};

// getMoviePlayerController(player): the controller of the player's movie,
// or 0 while it has none.
abi::QtController GetMoviePlayerController(Host& host, HostObject player) {
  PlayerData* data = PlayerOf(host, player);
  // Only a wrong object is reported. A player without a movie returns its null controller
  // silently.
  if (data == nullptr) {
    host.ReportProblem("getMoviePlayerController given " + host.NameOf(player) +
                       ", not a live MoviePlayer");
    return nullptr;
  }
  return reinterpret_cast<abi::QtController>(data->controller);
}

}  // namespace

void InstallMovies(Host& host) {
  host.DefineHostClass(
      "Movie", kMovieDataBytes,
      NativeClass{
          .destroy = [&host](void* movie) { ReleaseOwnMovie(host, *FieldsOf(host, movie)); },
          .member = &MovieMember});
  host.DefineHostClass("MoviePlayer", 0,
                       NativeClass{.destroy =
                                       [&host](void* player) {
                                         // Reads the native data directly because PlayerOf would
                                         // create it for a player that was never used.
                                         auto* data =
                                             static_cast<PlayerData*>(host.NativeData(player));
                                         // The controller is disposed first, since deleting the
                                         // data releases the reference to its movie.
                                         if (data != nullptr) DropController(host, *data);
                                         delete data;
                                       },
                                   .member = &PlayerMember});
  OfferRecorded<abi::InRuntime, kNoDetail, &InRuntime>(host);
  OfferRecorded<abi::EnterMovies, kNoDetail, &EnterMovies>(host);
  OfferRecorded<abi::GetMovieMovie, kObjectNameUnlessNil, &GetMovieMovie>(host);
  OfferRecorded<abi::SetMovieMovie, kMovieUnlessNil, &SetMovieMovie>(host);
  OfferRecorded<abi::GetMoviePlayerController, kObjectNameUnlessNil, &GetMoviePlayerController>(
      host);
}

qt::QuickTimeLibrary* HostQuickTime(Host& host) {
  // Tested first, so a host with movies switched off never creates the library object.
  if (!host.Options().moviesAvailable) return nullptr;
  MovieState& state = host.State<MovieState>();
  if (!state.library) state.library = std::make_unique<qt::QuickTimeLibrary>();
  // Binding is asked for on each call, and a library that cannot bind is reported as null, just
  // like movies being unavailable.
  return state.library->Bind() ? state.library.get() : nullptr;
}

ObjectRef OpenMovie(Host& host, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = path + ": " + why;
    return ObjectRef();
  };
  namespace fs = std::filesystem;
  // Passing an error code makes the file checks answer false instead of throwing, so a path that
  // cannot be examined ends as "no such file".
  std::error_code ignored;
  if (path.empty()) return fail("no path");
  if (fs::is_directory(path, ignored)) return fail("is a folder, not a movie file");
  if (!fs::is_regular_file(path, ignored)) return fail("no such file");
  qt::QuickTimeLibrary* library = HostQuickTime(host);
  if (library == nullptr) return fail("QuickTime is not available");
  qt::FSSpec location{};
  if (qt::NativePathNameToFSSpec(*library, path.c_str(), &location, 0) != qt::noErr)
    return fail("QuickTime cannot name this file");
  int16_t fileRef = 0;
  // Any nonzero status is a failure. From here on the file is open, and each later exit must close
  // it or hand it to a Movie.
  if (qt::OSErr status = qt::OpenMovieFile(*library, &location, &fileRef, qt::fsRdPerm))
    return fail("QuickTime cannot open it (status " + std::to_string(status) + ")");
  qt::Movie movie = nullptr;
  int16_t resourceId = 0;
  const qt::OSErr status = qt::NewMovieFromFile(*library, &movie, fileRef, &resourceId, nullptr,
                                                int16_t(qt::newMovieActive), nullptr);
  // A success status with a null movie counts as a failure too. No Movie object owns the file yet,
  // so it is closed here.
  if (status != qt::noErr || movie == nullptr) {
    qt::CloseMovieFile(*library, fileRef);
    return fail("QuickTime cannot read a movie from it (status " + std::to_string(status) + ")");
  }
  ObjectRef object = ObjectRef::Adopt(host.NewInstance(*host.FindClass("Movie")));
  MovieFields& fields = *FieldsOf(host, object.get());
  fields.movie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(movie));
  fields.fileRef = fileRef;
  // Hands the movie and the open file to the object, whose destruction then disposes both through
  // ReleaseOwnMovie.
  fields.owned = 1;
  return object;
}

void* QuickTimeMovieOf(Host& host, void* movie) {
  // Nil, an object of another class and a Movie wrapping nothing all end as null, and none of them
  // is reported here.
  const MovieFields* fields = movie != nullptr ? FieldsOf(host, movie) : nullptr;
  return fields != nullptr ? MovieOf(*fields) : nullptr;
}

int32_t MovieChangeCount(Host& host, void* movie) {
  const MovieFields* fields = movie != nullptr ? FieldsOf(host, movie) : nullptr;
  // The 0 for an object that is not a Movie looks the same as a real count of 0.
  return fields != nullptr ? fields->changeCount : 0;
}

ObjectRef MakeMoviePlayer(Host& host) {
  // The new player has no PlayerData yet; PlayerOf adds it on first use.
  return ObjectRef::Adopt(host.NewInstance(*host.FindClass("MoviePlayer")));
}

}  // namespace zelk::simhost
