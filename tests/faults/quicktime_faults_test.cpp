// The QuickTime stand-in's calls with each call, or each handle it
// allocates for the caller, failing in turn: call sequences written the way
// the movie plugins call (every status checked, GetMoviesError read after a
// call that answers a value) end with memFullErr exactly when a fault was
// injected, and leave no handle, movie, edit state, list or file open.
#include <functional>
#include <string>
#include <vector>

#include "quicktime_test_support.h"
#include "sweep.h"

namespace zelkqt::test {
namespace {

using zelktest::ArmedFault;
using zelktest::FaultKind;
using zelktest::Sweep;

// What a sequence made, disposed of in reverse order when it ends.
class Owned {
 public:
  explicit Owned(QT& qt) : qt_(qt) {}
  // A copy would hold the same undo steps and dispose of everything twice.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // Later things may depend on earlier ones: an edit state made from a movie goes before that
  // movie.
  ~Owned() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }
  // A failed call answers null, which is passed through without an undo step. The caller can
  // therefore wrap the call directly and read GetMoviesError afterwards.
  Movie Keep(Movie m) {
    if (m != nullptr) undo_.push_back([this, m] { DisposeMovie(qt_, m); });
    return m;
  }
  Handle Keep(Handle h) {
    if (h != nullptr) undo_.push_back([this, h] { DisposeHandle(qt_, h); });
    return h;
  }
  MovieEditState Keep(MovieEditState s) {
    if (s != nullptr) undo_.push_back([this, s] { DisposeMovieEditState(qt_, s); });
    return s;
  }
  // There is no null to test for here, so call this only once the file has really been opened.
  void KeepOpen(int16_t fileRef) {
    undo_.push_back([this, fileRef] { CloseMovieFile(qt_, fileRef); });
  }

 private:
  QT& qt_;
  std::vector<std::function<void()>> undo_;
};

Handle Bytes(QT& qt, Owned& owned, const std::vector<uint8_t>& bytes) {
  return owned.Keep(HandleOf(qt, bytes));
}

// A raw video track of two frames; the first failing status, or noErr.
OSErr AddVideo(QT& qt, Owned& owned, Movie movie) {
  // Width and height are 16.16 fixed-point numbers: 8 << 16 is 524288, which stands for 8.0.
  Track track = NewMovieTrack(qt, movie, 8 << 16, 6 << 16, 0);
  // NewMovieTrack answers a track, not a status, so its error is fetched before another call can
  // replace it. The same pattern follows each such call below.
  if (OSErr e = GetMoviesError(qt)) return e;
  Media media = NewTrackMedia(qt, track, VideoMediaType, 600, nullptr, 0);
  if (OSErr e = GetMoviesError(qt)) return e;
  // Samples can only be added between BeginMediaEdits and EndMediaEdits.
  if (OSErr e = BeginMediaEdits(qt, media)) return e;
  Handle desc = Bytes(qt, owned, RawImageDescription(8, 6));
  if (OSErr e = GetMoviesError(qt)) return e;
  Handle frame = Bytes(qt, owned, std::vector<uint8_t>(8 * 6 * 3, 0x5A));
  if (OSErr e = GetMoviesError(qt)) return e;
  // Two samples of 60 units each give the media a duration of 120, or 0.2 seconds at 600 units a
  // second.
  if (OSErr e = AddMediaSample(qt, media, frame, 0, 8 * 6 * 3, 60, desc, 2, 0, nullptr)) return e;
  if (OSErr e = EndMediaEdits(qt, media)) return e;
  const TimeValue duration = GetMediaDuration(qt, media);
  if (OSErr e = GetMoviesError(qt)) return e;
  // The whole media goes in at track time 0; the rate 0x10000 is 1.0 in 16.16 fixed point, so it
  // plays at normal speed.
  return InsertMediaIntoTrack(qt, track, 0, 0, duration, 0x10000);
}

// Builds a movie, edits it through the clipboard calls and an edit state,
// titles it and flattens it into `path`.
OSErr BuildEditAndFlatten(QT& qt, const std::string& path) {
  // Declared before anything is made, so each early return below still disposes of what exists by
  // then.
  Owned owned(qt);
  Movie movie = owned.Keep(NewMovie(qt, newMovieActive));
  if (OSErr e = GetMoviesError(qt)) return e;
  if (OSErr e = AddVideo(qt, owned, movie)) return e;
  // Taken before the edits, so that UseMovieEditState can bring the movie back to this point
  // before it is titled and flattened.
  MovieEditState before = owned.Keep(NewMovieEditState(qt, movie));
  if (OSErr e = GetMoviesError(qt)) return e;
  SetMovieSelection(qt, movie, 0, 60);
  if (OSErr e = GetMoviesError(qt)) return e;
  Movie copy = owned.Keep(CopyMovieSelection(qt, movie));
  if (OSErr e = GetMoviesError(qt)) return e;
  // The copied 60 units replace the selection they came from, so this paste leaves the length
  // unchanged.
  PasteMovieSelection(qt, movie, copy);
  if (OSErr e = GetMoviesError(qt)) return e;
  // 30 empty units go in at the start and the next line removes 30 units from time 30 on, so the
  // length comes out even while the content has changed.
  if (OSErr e = InsertEmptyMovieSegment(qt, movie, 0, 30)) return e;
  if (OSErr e = DeleteMovieSegment(qt, movie, 30, 30)) return e;
  if (OSErr e = UseMovieEditState(qt, movie, before)) return e;
  UserData data = GetMovieUserData(qt, movie);
  if (OSErr e = GetMoviesError(qt)) return e;
  Handle title = Bytes(qt, owned, {'Z', 'e', 'l', 'k'});
  if (OSErr e = GetMoviesError(qt)) return e;
  if (OSErr e = AddUserDataText(qt, data, title, FourCC("\xA9nam"), 1, 0)) return e;
  FSSpec fileLocation{};
  if (OSErr e = NativePathNameToFSSpec(qt, path.c_str(), &fileLocation, 0)) return e;
  // The call answers a new movie, which needs disposing of as well; its error is read only after
  // that movie is kept.
  owned.Keep(FlattenMovieData(qt, movie, flattenAddMovieToDataFork, &fileLocation, FourCC("TVOD"),
                              0, 0x90000000u));
  return GetMoviesError(qt);
}

// Opens `path` and reads what an inspector reads: tracks, sample
// descriptions, a sample and the title.
OSErr OpenAndInspect(QT& qt, const std::string& path) {
  Owned owned(qt);
  FSSpec fileLocation{};
  if (OSErr e = NativePathNameToFSSpec(qt, path.c_str(), &fileLocation, 0)) return e;
  int16_t ref = 0;
  if (OSErr e = OpenMovieFile(qt, &fileLocation, &ref, fsRdPerm)) return e;
  Movie movie = nullptr;
  {
    // This inner owner closes the file at the end of the block, whether or not the movie could be
    // made from it. The movie belongs to the outer owner and is read after the file is closed.
    Owned file(qt);
    file.KeepOpen(ref);
    int16_t resId = 0;
    if (OSErr e = NewMovieFromFile(qt, &movie, ref, &resId, nullptr, newMovieActive, nullptr))
      return e;
    owned.Keep(movie);
  }
  const int32_t tracks = GetMovieTrackCount(qt, movie);
  if (OSErr e = GetMoviesError(qt)) return e;
  // QuickTime numbers tracks from 1, so the last index is the count itself.
  for (int32_t i = 1; i <= tracks; ++i) {
    Track track = GetMovieIndTrack(qt, movie, i);
    if (OSErr e = GetMoviesError(qt)) return e;
    Media media = GetTrackMedia(qt, track);
    if (OSErr e = GetMoviesError(qt)) return e;
    // The handle starts empty; the call that fills it sets its size.
    Handle desc = owned.Keep(NewHandle(qt, 0));
    if (OSErr e = GetMoviesError(qt)) return e;
    GetMediaSampleDescription(qt, media, 1, desc);
    if (OSErr e = GetMoviesError(qt)) return e;
    Handle sample = owned.Keep(NewHandle(qt, 0));
    if (OSErr e = GetMoviesError(qt)) return e;
    int32_t size = 0, count = 0;
    // Asks for at most one sample at media time 0; the 0 after the handle puts no limit on how far
    // it may grow.
    if (OSErr e = GetMediaSample(qt, media, sample, 0, &size, 0, nullptr, nullptr, nullptr, nullptr,
                                 1, &count, nullptr))
      return e;
  }
  UserData data = GetMovieUserData(qt, movie);
  if (OSErr e = GetMoviesError(qt)) return e;
  Handle title = owned.Keep(NewHandle(qt, 0));
  if (OSErr e = GetMoviesError(qt)) return e;
  return GetUserDataText(qt, data, title, FourCC("\xA9nam"), 1, 0);
}

struct Sequence {
  const char* name;
  OSErr (*run)(QT& qt, const std::string& path);
  bool needsTheFile;  // reads the file the building sequence writes
};

void PrintTo(const Sequence& s, std::ostream* out) { *out << s.name; }

const Sequence kSequences[] = {
    {"BuildEditAndFlatten", BuildEditAndFlatten, false},
    {"OpenAndInspect", OpenAndInspect, true},
};

class QuickTimeFaults : public QuickTimeTest, public testing::WithParamInterface<Sequence> {
 protected:
  void TearDown() override {
    // Arming looks up an export of the module, so it is left out when QuickTime was never bound.
    if (qt.IsBound()) Arm(kZelkQTAnyCall, 0);
    QuickTimeTest::TearDown();
  }
  void Arm(int32_t kind, int64_t n) {
    Control<ZelkQTFailNthCallProc>(qt.module(), kFailNthCallExport)(kind, n);
  }
  int64_t Events() { return Control<ZelkQTFaultEventsProc>(qt.module(), kFaultEventsExport)(); }
  FaultKind Kind(const char* name, int32_t kind) {
    return {name, [this, kind](int64_t n) { Arm(kind, n); }, [this] { return Events(); }};
  }
};

TEST_P(QuickTimeFaults, EndWithMemFullExactlyWhenAFaultWasInjectedAndLeaveNothingOpen) {
  const Sequence& s = GetParam();
  const std::string path = dir / "movie.mov";
  // Built with no fault armed, and required to succeed, so that a later failure can only come from
  // reading the file.
  if (s.needsTheFile) {
    ASSERT_EQ(BuildEditAndFlatten(qt, path), noErr);
  }
  // Counted after the file is built, so that the baseline belongs to the runs under test.
  const StandInCounts start = Counts(qt.module());
  // ArmedFault keeps a reference to its kind; the list lives until the loop ends, so that
  // reference stays valid through each sweep.
  for (const FaultKind& kind : {Kind("any call", kZelkQTAnyCall), Kind("handle", kZelkQTHeap)}) {
    SCOPED_TRACE(kind.name);
    Sweep(kind, [&](ArmedFault& fault) {
      const OSErr status = fault.Around([&] { return s.run(qt, path); });
      // Checks both directions: the clean run must not report an error, and an injected fault must
      // reach the caller as memFullErr instead of being lost on the way.
      EXPECT_EQ(status, fault.n() == 0 ? noErr : memFullErr);
      EXPECT_EQ(Counts(qt.module()), start);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, QuickTimeFaults, testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelkqt::test
