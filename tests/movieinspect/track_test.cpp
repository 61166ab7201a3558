// QTTrackXKT on the tracks of ffmpeg's movies: timing, identity, geometry,
// clip masks, data files, sound settings, graphics mode, Lasterror, and
// tracks that are gone, foreign or none.
#include <cstring>
#include <functional>

#include "movie_inspect_test.h"
#include "zelk/simhost/folder_items.h"
#include "zelk/simhost/memory_blocks.h"
#include "zelk/simhost/pictures.h"

namespace zelktest {
namespace {

using zelk::simhost::FolderItemPath;
using zelk::simhost::MakeMemoryBlock;
using zelk::simhost::MakePicture;
using zelk::simhost::MemoryBlockBytes;
using zelk::simhost::PictureView;

class TrackTest : public MovieInspectTest {
 protected:
  int32_t LastError(const ObjectRef& track) { return Get(track, "Lasterror").AsInteger(); }
  zelkqt::Track QuickTimeTrack(const ObjectRef& track) {
    return reinterpret_cast<zelkqt::Track>(
        uintptr_t(uint32_t(Get(track, "TrackHandle").AsInteger())));
  }
};

TEST_F(TrackTest, TimingIdentityAndMedia) {
  ObjectRef movie = Open(Peers()->both);
  const struct {
    int32_t index;
    const char* type;
    int32_t width, height;
  } tracks[] = {{1, "vide", 160, 120}, {2, "soun", 0, 0}};
  for (const auto& t : tracks) {
    ObjectRef track = Track(movie, t.index);
    ASSERT_TRUE(track);
    Value type = Call(track, "MediaType");
    EXPECT_EQ(type.AsString(), t.type);
    EXPECT_EQ(type.Encoding(), 0x600u) << "a code of plain ASCII";
    EXPECT_EQ(Call(track, "Duration").AsInteger(), 1200) << t.type;
    EXPECT_EQ(Call(track, "TrackID").AsInteger(), t.index);
    EXPECT_EQ(Call(track, "Width").AsInteger(), t.width);
    EXPECT_EQ(Call(track, "Height").AsInteger(), t.height);
    EXPECT_NE(Call(track, "MediaHandle").AsInteger(), 0);
    EXPECT_NE(Call(track, "MediaHandlerHandle").AsInteger(), 0);
    EXPECT_EQ(Call(track, "TrackModificationTime").AsInteger() != 0,
              Call(track, "TrackCreationTime").AsInteger() != 0);
    EXPECT_EQ(LastError(track), 0) << "a new track object";
  }
  ObjectRef video = Track(movie, 1);
  Set(video, "TimeOffset", 300);
  EXPECT_EQ(Get(video, "TimeOffset").AsInteger(), 300);
  Set(video, "Layer", 0x1FFFF);  // the low 16 bits, sign-extended
  EXPECT_EQ(Get(video, "Layer").AsInteger(), -1);
  Set(video, "TrackEnabled", false);
  EXPECT_FALSE(Get(video, "TrackEnabled").AsBoolean());
  Set(video, "TrackEnabled", true);
  EXPECT_TRUE(Get(video, "TrackEnabled").AsBoolean());
}

TEST_F(TrackTest, NextSampleEdgeFlagByForm) {
  ObjectRef track = Track(Open(Peers()->video), 1);  // a sample every 60 units
  const struct {
    int32_t from;
    bool withRate;
    int32_t found;
  } cases[] = {
      {0, false, 0}, {5, false, 60},  {60, false, 60},  // edge whenever time >= 0
      {0, true, 0},  {60, true, 120},                   // with a rate only at 0
  };
  for (const auto& c : cases) {
    std::vector<Value> arguments = {c.from, 0};
    if (c.withRate) arguments.push_back(1.0);
    Set(track, "Lasterror", 7);
    EXPECT_TRUE(CallByRef(track, "NextInterestingTimeXKT", arguments).AsBoolean());
    EXPECT_EQ(arguments[0].AsInteger(), c.found) << c.from << (c.withRate ? " at a rate" : "");
    EXPECT_EQ(LastError(track), 0);
  }
}

TEST_F(TrackTest, DimensionsAndAMatrixOntoARectangle) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef track = Track(movie, 1);
  EXPECT_EQ(Call(track, "Width").AsInteger(), 320);
  EXPECT_EQ(Call(track, "Height").AsInteger(), 240);
  Call(track, "SetTrackMatrix", {10, 20, 160, 120});
  EXPECT_EQ(LastError(track), 0);
  zelkqt::MatrixRecord matrix{};
  zelkqt::GetTrackMatrix(qt(), QuickTimeTrack(track), &matrix);
  EXPECT_EQ(matrix.matrix[0][0], 0x8000) << "half the width";
  EXPECT_EQ(matrix.matrix[1][1], 0x8000) << "half the height";
  EXPECT_EQ(matrix.matrix[2][0], 10 << 16);
  EXPECT_EQ(matrix.matrix[2][1], 20 << 16);
  EXPECT_EQ(matrix.matrix[0][1], 0);
  EXPECT_EQ(matrix.matrix[1][0], 0);
  // Corners are 16-bit: x + w wraps as host integers do, to 0 beside x's -1.
  Call(track, "SetTrackMatrix", {2147483647, 0, 1, 120});
  EXPECT_EQ(LastError(track), 0);
  zelkqt::GetTrackMatrix(qt(), QuickTimeTrack(track), &matrix);
  EXPECT_EQ(matrix.matrix[2][0], -(1 << 16));

  Call(track, "SetTrackDimensions", {100, 50});
  EXPECT_EQ(Call(track, "Width").AsInteger(), 100);
  EXPECT_EQ(Call(track, "Height").AsInteger(), 50);
  // Sizes beyond 16.16 are held at its largest value, never wrapped.
  Call(track, "SetTrackDimensions", {1 << 20, 1 << 20});
  EXPECT_EQ(Call(track, "Width").AsInteger(), 0x7FFF);
}

// A 32-bit picture, white but for a black rectangle.
ObjectRef MaskPicture(zelk::simhost::Host& host, int width, int height, zelkqt::QDRect black,
                      zelk::simhost::PictureShape shape = {}) {
  shape.width = width, shape.height = height;
  ObjectRef picture = MakePicture(host, shape);
  auto view = PictureView::Of(host, picture.get());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= black.left && x < black.right && y >= black.top && y < black.bottom;
      view->SetPixel(x, view->topDown() ? y : height - 1 - y, inside ? 0xFF000000u : 0xFFFFFFFFu);
    }
  return picture;
}

TEST_F(TrackTest, ClipMaskRoundTripAndRemoval) {
  ObjectRef movie = Open(Peers()->both);
  ObjectRef track = Track(movie, 1);  // 160 x 120
  EXPECT_TRUE(Get(track, "TrackClipMask").IsNil()) << "no clip region yet";
  EXPECT_EQ(LastError(track), 0);

  const zelkqt::QDRect black{10, 20, 70, 100};
  Set(track, "TrackClipMask", MaskPicture(host(), 160, 120, black));
  EXPECT_EQ(LastError(track), 0);
  Value mask = Get(track, "TrackClipMask");
  ASSERT_TRUE(mask.IsObject());
  auto view = PictureView::Of(host(), mask.AsObject().get());
  ASSERT_EQ(view->width(), 160);
  ASSERT_EQ(view->height(), 120);
  int wrong = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool inside = x >= black.left && x < black.right && y >= black.top && y < black.bottom;
      wrong += (view->Colour(x, 119 - y) == 0) != inside;
    }
  EXPECT_EQ(wrong, 0) << "black where the track shows";

  zelk::simhost::FailNextNewPictures(host(), 1);
  EXPECT_TRUE(Get(track, "TrackClipMask").IsNil()) << "no picture: nil, and no world left";

  Set(track, "TrackClipMask", Nil{});
  EXPECT_EQ(LastError(track), 0);
  EXPECT_TRUE(Get(track, "TrackClipMask").IsNil()) << "nil removes the clip";
}

// Masks are read from packed bitmaps of 24 or 32 bits in either row order;
// a picture whose pixels the plugin cannot reach gives no region, which
// removes the clip.
TEST_F(TrackTest, ClipMasksFromPicturesOfEachStorage) {
  using zelk::simhost::PixelStorage;
  ObjectRef movie = Open(Peers()->both);
  ObjectRef track = Track(movie, 1);
  const zelkqt::QDRect black{0, 0, 60, 80};
  const struct {
    const char* name;
    zelk::simhost::PictureShape shape;
    bool clips;
  } cases[] = {
      {"32-bit bottom-up", {.depth = 32}, true},
      {"32-bit top-down", {.depth = 32, .topDown = true}, true},
      {"24-bit", {.depth = 24}, true},
      {"DIB section", {.depth = 32, .storage = PixelStorage::kDibSection}, false},
      {"8-bit", {.depth = 8}, false},
  };
  for (const auto& c : cases) {
    Set(track, "TrackClipMask", MaskPicture(host(), 160, 120, black, c.shape));
    EXPECT_EQ(LastError(track), 0) << c.name;
    Value mask = Get(track, "TrackClipMask");
    ASSERT_EQ(mask.IsObject(), c.clips) << c.name;
    if (!c.clips) continue;
    auto view = PictureView::Of(host(), mask.AsObject().get());
    EXPECT_EQ(view->Colour(10, 119 - 10), 0u) << c.name << ": inside";
    EXPECT_EQ(view->Colour(100, 119 - 100), 0xFFFFFFu) << c.name << ": outside";
  }
}

TEST_F(TrackTest, DataFilesNameTheMovieFileThroughAnAliasOnly) {
  ObjectRef movie = Open(Peers()->video);
  ObjectRef track = Track(movie, 1);
  EXPECT_EQ(Call(track, "FileCount").AsInteger(), 1);
  Value file = Call(track, "File", {1});
  ASSERT_TRUE(file.IsObject());
  EXPECT_EQ(FolderItemPath(host(), file.AsObject().get()), zelkqt::test::RealPath(Peers()->video));
  for (int32_t index : {0, 2, -1}) EXPECT_TRUE(Call(track, "File", {index}).IsNil()) << index;

  // A track whose media names its data by URL.
  const zelkqt::Movie m = QuickTimeMovie(movie);
  zelkqt::Track web = zelkqt::NewMovieTrack(qt(), m, 0, 0, 0);
  const std::string url = "http://example.invalid/movie.mov";
  zelkqt::Handle ref = zelkqt::test::HandleOf(qt(), {url.begin(), url.end() + 1});
  ASSERT_NE(
      zelkqt::NewTrackMedia(qt(), web, zelkqt::VideoMediaType, 600, ref, zelkqt::FourCC("url ")),
      nullptr);
  zelkqt::DisposeHandle(qt(), ref);
  ObjectRef webTrack = Track(movie, 2);
  EXPECT_EQ(Call(webTrack, "FileCount").AsInteger(), 1);
  EXPECT_TRUE(Call(webTrack, "File", {1}).IsNil());

  // And one whose alias names another file.
  zelkqt::Track elsewhere = zelkqt::NewMovieTrack(qt(), m, 0, 0, 0);
  const std::string other = zelkqt::test::RealPath(Peers()->sound);
  ref = zelkqt::test::HandleOf(qt(), {other.begin(), other.end() + 1});
  ASSERT_NE(zelkqt::NewTrackMedia(qt(), elsewhere, zelkqt::SoundMediaType, 600, ref,
                                  zelkqt::AliasDataHandlerSubType),
            nullptr);
  zelkqt::DisposeHandle(qt(), ref);
  Value aliased = Call(Track(movie, 3), "File", {1});
  ASSERT_TRUE(aliased.IsObject());
  EXPECT_EQ(FolderItemPath(host(), aliased.AsObject().get()), other);
}

TEST_F(TrackTest, MediaTypesOfOtherBytesAreMarkedMacRoman) {
  ObjectRef movie = Open(Peers()->video);
  const zelkqt::OSType copyright = 0xA9787972;  // the byte 0xA9, then "xyr"
  zelkqt::Track track = zelkqt::NewMovieTrack(qt(), QuickTimeMovie(movie), 0, 0, 0);
  ASSERT_NE(zelkqt::NewTrackMedia(qt(), track, copyright, 600, nullptr, 0), nullptr);
  Value type = Call(Track(movie, 2), "MediaType");
  EXPECT_EQ(type.AsString(), "\xA9xyr");
  EXPECT_EQ(type.Encoding(), 0u);
}

TEST_F(TrackTest, VolumeLeavesLasterrorAtZeroOnATrackAndMinusOneWithout) {
  ObjectRef track = Track(Open(Peers()->sound), 1);
  Set(track, "TrackVolume", 0x10080);
  EXPECT_EQ(LastError(track), 0);
  Set(track, "Lasterror", 5);
  EXPECT_EQ(Get(track, "TrackVolume").AsInteger(), 0x80);
  EXPECT_EQ(LastError(track), 0);

  Set(track, "TrackHandle", 0);
  Set(track, "TrackVolume", 10);
  EXPECT_EQ(LastError(track), -1);
  EXPECT_EQ(Get(track, "TrackVolume").AsInteger(), 0);
  EXPECT_EQ(LastError(track), 0) << "the get asks QuickTime even without a track";
}

TEST_F(TrackTest, SoundSettingsThroughTheMediaHandler) {
  ObjectRef movie = Open(Peers()->sound);
  ObjectRef track = Track(movie, 1);
  EXPECT_EQ(Call(track, "SoundSetDefaultEqualizerBands").AsInteger(), 0);
  EXPECT_EQ(LastError(track), 0);
  Value levels = Call(track, "SoundGetEqualizerBandLevels", {8});
  ASSERT_TRUE(levels.IsObject());
  EXPECT_EQ(MemoryBlockBytes(host(), levels.AsObject().get()).size(), 8u);

  ObjectRef bands = MakeMemoryBlock(host(), 8);
  const uint32_t frequencies[2] = {100u << 16, 1000u << 16};
  std::memcpy(MemoryBlockBytes(host(), bands.get()).data(), frequencies, sizeof frequencies);
  EXPECT_EQ(Call(track, "SoundSetEqualizerBands", {2, bands}).AsInteger(), 0);
  for (const Value& count : {Value(0), Value(-3)})
    EXPECT_EQ(Call(track, "SoundSetEqualizerBands", {count, bands}).AsInteger(), -1);
  EXPECT_EQ(Call(track, "SoundSetEqualizerBands", {2, Nil{}}).AsInteger(), -1);
  // Every band's frequency must lie inside the block.
  for (const Value& count : {Value(3), Value(64), Value(INT32_MAX)})
    EXPECT_EQ(Call(track, "SoundSetEqualizerBands", {count, bands}).AsInteger(), -1);

  const struct {
    const char* property;
    int32_t value, readBack;
  } values[] = {
      {"SoundBalance", -64, -64},
      {"SoundBalance", 0x1FFFF, -1},
      {"SoundBass", 40, 40},
      {"SoundTreble", -30, -30},
      {"SoundOutputComponentHandle", 0x12345, 0x12345},
  };
  for (const auto& v : values) {
    Set(track, v.property, v.value);
    EXPECT_EQ(LastError(track), 0) << v.property;
    EXPECT_EQ(Get(track, v.property).AsInteger(), v.readBack) << v.property;
  }
  EXPECT_EQ(Get(track, "SoundBass").AsInteger(), 40) << "setting the treble keeps the bass";
  EXPECT_EQ(Call(track, "SoundGetEffectiveBalance").AsInteger(), -1);
  Set(track, "SoundLevelMeteringEnabled", true);
  EXPECT_TRUE(Get(track, "SoundLevelMeteringEnabled").AsBoolean());
  std::vector<Value> meter = {9, 9, 9};
  CallByRef(track, "SoundLevelMeterInfo", meter);
  EXPECT_EQ(meter[0].AsInteger(), 1) << "one channel";
  EXPECT_EQ(LastError(track), 0);
  Set(movie, "VolumeXKT", 256);
  Set(track, "TrackVolume", 128);
  EXPECT_EQ(Call(track, "SoundGetEffectiveVolume").AsInteger(), 128);
}

TEST_F(TrackTest, HandlerCallsOnTheWrongMediaReportTheHandlersStatus) {
  ObjectRef movie = Open(Peers()->both);
  ObjectRef video = Track(movie, 1), sound = Track(movie, 2);
  EXPECT_EQ(Get(video, "SoundBalance").AsInteger(), 0);
  EXPECT_EQ(LastError(video), zelkqt::badComponentSelector);
  std::vector<Value> meter = {9, 9, 9};
  CallByRef(video, "SoundLevelMeterInfo", meter);
  EXPECT_EQ(meter[0].AsInteger(), 0) << "outputs stay 0 on failure";

  Call(video, "MediaSetGraphicsMode", {0x24, int32_t(0x123456)});
  EXPECT_EQ(LastError(video), 0);
  std::vector<Value> mode = {0, 0};
  CallByRef(video, "MediaGetGraphicsMode", mode);
  EXPECT_EQ(LastError(video), 0);
  EXPECT_EQ(mode[0].AsInteger(), 0x24);
  EXPECT_EQ(uint32_t(mode[1].AsInteger()), 0x123456u);

  CallByRef(sound, "MediaGetGraphicsMode", mode);
  EXPECT_EQ(LastError(sound), zelkqt::badComponentSelector);
  EXPECT_EQ(mode[0].AsInteger(), 0);
}

TEST_F(TrackTest, ClonesGoIntoTheOtherMovie) {
  ObjectRef source = Open(Peers()->video);
  ObjectRef dest = Open(Peers()->sound);
  ObjectRef track = Track(source, 1);
  Value clone = Call(track, "AddClonedTrackToMovie", {dest, 0});
  ASSERT_TRUE(clone.IsObject());
  EXPECT_EQ(LastError(track), 0);
  EXPECT_EQ(Get(clone.AsObject(), "Movie").AsObject(), dest);
  EXPECT_EQ(Call(dest, "TrackCountXKT").AsInteger(), 2);
  EXPECT_EQ(Call(clone.AsObject(), "MediaType").AsString(), "vide");
  EXPECT_TRUE(Call(track, "AddClonedTrackToMovie", {Nil{}, 0}).IsNil());
  EXPECT_EQ(LastError(track), -1);
}

// Every member on a track object that has no usable track: none, one of
// another movie, one disposed, or a Movie that wraps nothing.
TEST_F(TrackTest, NoTrackForeignOrDisposedGivesNothingValues) {
  ObjectRef movie = Open(Peers()->both);
  ObjectRef other = Open(Peers()->video);
  const int32_t foreign = Get(Track(other, 1), "TrackHandle").AsInteger();
  ObjectRef disposed = Track(movie, 2);
  zelkqt::DisposeMovieTrack(qt(), QuickTimeTrack(disposed));
  const struct {
    const char* how;
    std::function<ObjectRef()> make;
  } shapes[] = {
      {"handle 0",
       [&] {
         ObjectRef t = Track(movie, 1);
         Set(t, "TrackHandle", 0);
         return t;
       }},
      {"another movie's track",
       [&] {
         ObjectRef t = Track(movie, 1);
         Set(t, "TrackHandle", foreign);
         return t;
       }},
      {"a disposed track", [&] { return disposed; }},
      {"a Movie without QuickTime movie",
       [&] {
         ObjectRef t = Track(movie, 1);
         Set(t, "Movie", host().New("Movie"));
         return t;
       }},
  };
  const struct {
    const char* method;
    std::vector<Value> arguments;
    Value nothing;
    int32_t lastError;  // -2: not touched
  } members[] = {
      {"Duration", {}, 0, -2},
      {"TimeOffset", {}, 0, -2},
      {"Layer", {}, 0, -2},
      {"TrackID", {}, 0, -2},
      {"TrackCreationTime", {}, 0, -2},
      {"TrackEnabled", {}, false, -2},
      {"Width", {}, 0, -2},
      {"MediaType", {}, kNilString, -2},
      {"MediaHandle", {}, 0, -2},
      {"MediaHandlerHandle", {}, 0, -2},
      {"FileCount", {}, 0, -2},
      {"File", {1}, Nil{}, -2},
      {"TrackClipMask", {}, Nil{}, -1},
      {"SoundBalance", {}, 0, -1},
      {"SoundBass", {}, 0, -1},
      {"SoundGetEffectiveVolume", {}, 0, -1},
      {"SoundSetDefaultEqualizerBands", {}, -1, -1},
      {"SoundGetEqualizerBandLevels", {8}, Nil{}, -1},
      {"SoundLevelMeteringEnabled", {}, false, -1},
      {"AddClonedTrackToMovie", {other, 0}, Nil{}, -1},
  };
  for (const auto& shape : shapes) {
    ObjectRef track = shape.make();
    for (const auto& m : members) {
      Set(track, "Lasterror", 77);
      EXPECT_TRUE(SameAnswer(Call(track, m.method, m.arguments), m.nothing))
          << shape.how << ": " << m.method;
      EXPECT_EQ(LastError(track), m.lastError == -2 ? 77 : m.lastError)
          << shape.how << ": " << m.method;
    }
    Call(track, "SetTrackMatrix", {0, 0, 1, 1});
    EXPECT_EQ(LastError(track), -1) << shape.how;
    std::vector<Value> next = {0, 0};
    EXPECT_FALSE(CallByRef(track, "NextInterestingTimeXKT", next).AsBoolean()) << shape.how;
  }
}

TEST_F(TrackTest, EqualizerLevelsOfNoBandsAreNil) {
  ObjectRef track = Track(Open(Peers()->sound), 1);
  Set(track, "Lasterror", 3);
  EXPECT_TRUE(Call(track, "SoundGetEqualizerBandLevels", {0}).IsNil());
  EXPECT_EQ(LastError(track), -1);
}

}  // namespace
}  // namespace zelktest
